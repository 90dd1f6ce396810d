#include "export_fixture.h"

#include "export/export_command.h"
#include "platform/posix/posix_output_folder.h"

namespace zelk::testing {

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kCtrlZ = '\x1A';
constexpr int kCodes = 256;
constexpr std::size_t kCodesPerLine = 64;

}  // namespace

std::string sampleFolder() {
    return std::string(ZELK_SOURCE_DIR) + "/examples/magazine";
}

std::string dosText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::string catalogue(const std::vector<std::string>& entries) {
    std::vector<std::string> lines = {std::to_string(entries.size())};
    lines.insert(lines.end(), entries.begin(), entries.end());
    return dosText(lines);
}

void addAwkwardMagazine(MemoryFileSystem& files) {
    // Every code but the two that end a line or the data, 64 to a line.
    std::string codes;
    for (int code = 0; code < kCodes; ++code) {
        if (code != kCarriageReturn && code != kCtrlZ) codes += static_cast<char>(code);
    }
    std::vector<std::string> glyph_lines;
    for (std::size_t start = 0; start < codes.size(); start += kCodesPerLine)
        glyph_lines.push_back(codes.substr(start, kCodesPerLine));
    glyph_lines.push_back("");
    glyph_lines.push_back("Box: \xC9\xCD\xCD\xBB \xB0\xB1\xB2\xDB  symbols: \x01\x02\x03\x04");

    const std::vector<std::string> wrap_lines = {
        std::string(80, 'a'),                        // fills the row; the next stays blank
        std::string(79, 'b') + " " + "after",        // the blank ends the row
        std::string(79, 'c') + "  two blanks",       // the second blank starts the next row
        std::string(80, ' ') + "after a blank row",  // a row of blanks only
        std::string(160, 'd'),                       // two whole rows
        "   leading blanks and trailing blanks   ",
        "<tags> & \"quotes\" stay text",
        "word " + std::string("words ") + std::string(120, 'x') + " end",
    };
    // Longer than a screen: the pager shows a screenful and goes on on the next page.
    const std::string long_line = [] {
        std::string line;
        for (int word = 0; line.size() < 2600; ++word) line += "word" + std::to_string(word) + " ";
        return line;
    }();

    // Names of 11 characters fill the field, so no blank becomes part of them.
    files.addFile("VIEW.DAT",
                  catalogue({"GLYPHS1.TXT Every character", "WRAPPED.TXT Rows that wrap",
                             "LONGONE.TXT A line longer than a screen"}));
    files.addFile("GLYPHS1.TXT", dosText(glyph_lines));
    files.addFile("WRAPPED.TXT", dosText(wrap_lines));
    files.addFile("LONGONE.TXT", dosText({"before", long_line, "after"}));
}

int exportInto(FileSystem& files, std::string_view folder, const std::string& out) {
    PosixOutputFolder output(out);
    return runExport(files, std::string(folder), output);
}

std::vector<std::string> links(std::string_view html) {
    constexpr std::string_view kHref = "href=\"";
    std::vector<std::string> found;
    for (auto at = html.find(kHref); at != std::string_view::npos; at = html.find(kHref, at)) {
        at += kHref.size();
        const auto end = html.find('"', at);
        found.emplace_back(html.substr(at, end - at));
    }
    return found;
}

}  // namespace zelk::testing
