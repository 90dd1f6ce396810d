// Puts the viewer's table of error numbers into the manual page's scdoc source, so that the page
// lists exactly the numbers an error stop can end with, in the words of the desktop's box.
//
// Usage: manual_page_errors in.scd out.scd
//
// The line that starts with kMarker is replaced by the list; every other line is copied.

#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "viewer/error_table.h"

namespace {

constexpr std::string_view kMarker = "; The list of error numbers";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: manual_page_errors in.scd out.scd\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    std::ofstream out(argv[2]);
    bool placed = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(kMarker)) {
            out << zelk::errorNumbersForManualPage();
            placed = true;
        } else {
            out << line << '\n';
        }
    }
    out.close();
    if (!in.eof() || !out || !placed) {
        std::cerr << "manual_page_errors: " << argv[1] << " -> " << argv[2]
                  << (placed ? ": cannot read or write" : ": no line for the list") << "\n";
        return 1;
    }
    return 0;
}
