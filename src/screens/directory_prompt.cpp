#include "screens/directory_prompt.h"

#include <string>
#include <string_view>

#include "core/colour.h"
#include "core/key_press.h"

namespace zelk {

namespace {

constexpr int kPromptColour = colour::kYellow;
constexpr int kQuestionRow = 12;
constexpr int kQuestionColumn = 20;
constexpr std::string_view kQuestionText = "ENTER THE PATH TO YOUR ZELK DIRECTORY";
constexpr int kFormRow = 13;
constexpr int kFormColumn = 30;
constexpr std::string_view kFormText = "[DRIVE\\PATH\\]";

// The catalogue file, looked for directly after the typed directory: nothing is inserted.
constexpr std::string_view kCatalogueName = "VIEW.DAT";

constexpr int kRepairColour = colour::kLightRed;
constexpr int kRepairFirstRow = 12;
constexpr int kRepairFirstColumn = 10;
constexpr std::string_view kRepairFirstText =
    "THIS DIRECTORY DOES NOT CONTAIN ALL FILES INCLUDED IN YOUR";
constexpr int kRepairSecondRow = 13;
constexpr int kRepairSecondColumn = 10;
constexpr std::string_view kRepairSecondText =
    "ZELK MAGAZINE ZIP FILE.  PLEASE RE-UNZIP THE ORIGINAL FILE.";
constexpr int kRepairPromptRow = 14;
constexpr int kRepairPromptColumn = 28;
constexpr std::string_view kRepairPromptText = "PRESS [ENTER] TO CONTINUE";

constexpr std::string_view kLinePrompt = "? ";
constexpr std::size_t kLongestLine = 255;
// What a key without a character adds to the line; it shows as a blank cell.
constexpr char kNoCharacter = '\0';
constexpr std::string_view kErasedCell = " ";

// The field rule's separators: blanks, tabs and line feeds before the field, the comma after
// it, and the double quote around it.
constexpr std::string_view kLeadingSkipped = " \t\n";
constexpr char kFieldQuote = '"';
constexpr char kFieldEnd = ',';

bool isLeft(const KeyPress& key) {
    return key.isExtended() && key.lastCode() == scan::kLeft;
}

}  // namespace

bool DirectoryPrompt::run(ViewerState& state) {
    console_.clear();
    console_.moveTo(kQuestionRow, kQuestionColumn);
    console_.setColour(kPromptColour);
    console_.write(kQuestionText);
    console_.endLine();
    console_.moveTo(kFormRow, kFormColumn);
    console_.write(kFormText);
    console_.endLine();

    state.magazine_directory = directoryField(readTypedLine());

    // The directory is used exactly as typed, as a prefix of the catalogue's name.
    if (!findFile(files_, state.magazine_directory + std::string(kCatalogueName)).empty()) {
        return true;
    }
    showRepairScreen();
    return false;
}

std::string DirectoryPrompt::readTypedLine() {
    console_.write(kLinePrompt);
    std::string line;
    for (;;) {
        const KeyPress key = waitForKey();
        const int code = key.firstCode();
        if (code == key::kEnter) {
            console_.endLine();
            return line;
        }
        if (code == key::kBackspace || isLeft(key)) {
            eraseLast(line);
        } else if (code == key::kEscape) {
            while (!line.empty()) eraseLast(line);
        } else if (line.size() < kLongestLine) {
            const char character = key.isExtended() ? kNoCharacter : static_cast<char>(code);
            line.push_back(character);
            console_.write(std::string_view(&character, 1));
        }
    }
}

std::string DirectoryPrompt::directoryField(std::string_view typed_line) {
    const std::size_t start = typed_line.find_first_not_of(kLeadingSkipped);
    if (start == std::string_view::npos) return {};
    if (typed_line[start] == kFieldQuote) {
        const std::string_view quoted = typed_line.substr(start + 1);
        return std::string(quoted.substr(0, quoted.find(kFieldQuote)));
    }
    const std::string_view field = typed_line.substr(start);
    return std::string(field.substr(0, field.find(kFieldEnd)));
}

// The cell under the cursor shows inverted while no key is there, and is put back before the
// key changes anything on the screen.
KeyPress DirectoryPrompt::waitForKey() {
    console_.invertCell();
    KeyPress key = console_.pollKey();
    while (key.empty()) key = console_.pollKey();
    console_.invertCell();
    return key;
}

void DirectoryPrompt::eraseLast(std::string& line) {
    if (line.empty()) return;
    line.pop_back();
    console_.stepBack();
    console_.write(kErasedCell);
    console_.stepBack();
}

void DirectoryPrompt::showRepairScreen() {
    console_.clear();
    console_.setColour(kRepairColour);
    console_.moveTo(kRepairFirstRow, kRepairFirstColumn);
    console_.write(kRepairFirstText);
    console_.endLine();
    console_.moveTo(kRepairSecondRow, kRepairSecondColumn);
    console_.write(kRepairSecondText);
    console_.endLine();
    console_.moveTo(kRepairPromptRow, kRepairPromptColumn);
    console_.write(kRepairPromptText);
    console_.endLine();
    console_.waitForEnter();
}

}  // namespace zelk
