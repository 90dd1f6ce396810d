#include "screens/directory_prompt.h"

#include <optional>
#include <string>
#include <string_view>

#include "core/display/colour.h"
#include "core/files/magazine_folder.h"
#include "core/input/key_press.h"
#include "core/text/cp437.h"
#include "core/text/field_rule.h"

namespace zelk {

namespace {

constexpr int kPromptColour = colour::kYellow;
constexpr int kQuestionRow = 12;
constexpr int kQuestionColumn = 20;
constexpr std::string_view kQuestionText = "ENTER THE PATH TO YOUR ZELK DIRECTORY";
constexpr int kFormRow = 13;
constexpr int kFormColumn = 30;
// The form ends in a separator because the catalogue's name is joined straight onto the directory:
// a typed MAG would run into the file name.
constexpr std::string_view kFormText = "[DRIVE\\PATH\\]";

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
// What a dropped path shows for a character code page 437 lacks.
constexpr char kNotShown = '?';

// The extended test comes first, since the last code by itself could equal that of an ordinary
// character.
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

    const EditedLine line = readLine();
    if (line.dropped_path) return takeDroppedMagazine(*line.dropped_path, state);
    state.magazine_directory = directoryField(line.text);

    // The directory is used exactly as typed, as a prefix of the catalogue's name.
    if (MagazineFolder::holdsCatalogue(files_, state.magazine_directory)) return true;
    showRepairScreen();
    return false;
}

std::string DirectoryPrompt::readTypedLine() {
    return readLine().text;
}

DirectoryPrompt::EditedLine DirectoryPrompt::readLine() {
    console_.write(kLinePrompt);
    std::string line;
    for (;;) {
        const LineInput input = waitForInput();
        if (input.dropped_path) {
            // As if the path had been typed over the line and Enter pressed.
            showDroppedPath(line, *input.dropped_path);
            console_.endLine();
            return {line, input.dropped_path};
        }
        const KeyPress key = input.key;
        const int code = key.firstCode();
        if (code == key::kEnter) {
            console_.endLine();
            return {line, std::nullopt};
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

// The cell under the cursor shows inverted while no key is there, and is put back before the
// key changes anything on the screen.
LineInput DirectoryPrompt::waitForInput() {
    console_.invertCell();
    LineInput input = console_.waitForLineInput();
    console_.invertCell();
    return input;
}

// The typed characters go, and the path takes their place as far as code page 437 can show it
// and the line can hold it; the path itself is used as the host has it.
void DirectoryPrompt::showDroppedPath(std::string& line, std::string_view host_path) {
    while (!line.empty()) eraseLast(line);
    line = utf8ToCp437Lossy(host_path, kNotShown).substr(0, kLongestLine);
    console_.write(line);
}

// A dropped folder is taken as a MAGAZINE on the command line is: the catalogue in the folder
// or archive itself, or in its one folder that holds one, and the path byte for byte.
bool DirectoryPrompt::takeDroppedMagazine(const std::string& host_path, ViewerState& state) {
    const MagazineFolder folder = MagazineFolder::adopt(files_, host_path);
    if (!folder.adopted()) {
        state.magazine_directory = host_path;
        showRepairScreen();
        return false;
    }
    state.magazine_directory = folder.directory();
    directory_dropped_ = true;
    return true;
}

void DirectoryPrompt::eraseLast(std::string& line) {
    // Stopping at an empty line keeps the prompt itself from being erased.
    if (line.empty()) return;
    line.pop_back();
    // Writing the blank moves the cursor on again, hence the second step back: from column 10 to
    // 9, blank, 10, and back to 9.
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
