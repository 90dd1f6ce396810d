// Writes the viewer's own code page 437 glyphs in the .hex form (a code, a colon, 32 hex digits),
// one line per code, keyed by the Unicode character the code stands for, for the web font maker
// (tools/make_web_font.py). So the web pages show exactly the glyphs the viewer draws.
//
// Usage: web_font_glyphs out.hex
//
// Code 0 is left out: it shows a blank cell, and pages write it as a blank.

#include <cstdio>
#include <fstream>
#include <iostream>

#include "core/display/font.h"
#include "core/text/cp437.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: web_font_glyphs out.hex\n";
        return 2;
    }
    std::ofstream out(argv[1]);
    for (int code = 1; code < 256; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        char key[16];
        std::snprintf(key, sizeof key, "%04X:", static_cast<unsigned>(zelk::cp437ToUnicode(byte)));
        out << key;
        for (const std::uint8_t row : zelk::fontGlyphs()[byte]) {
            char digits[4];
            std::snprintf(digits, sizeof digits, "%02X", row);
            out << digits;
        }
        out << '\n';
    }
    out.close();
    if (!out) {
        std::cerr << "web_font_glyphs: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
