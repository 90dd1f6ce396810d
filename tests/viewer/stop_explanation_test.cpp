// The line under an error stop's report: the article's file as the catalogue names it and as it
// was looked for, in the characters its bytes stand for, and nothing a terminal would take for a
// command.
#include "viewer/stop_explanation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/scripted_run.h"

namespace zelk {
namespace {

using testing::ScriptedRun;

const HostParts kHost = {"no X11 or Wayland display", "the print service"};

TEST(StopExplanation, NamesTheArticleByTheCataloguesNameAndTheNameLookedFor) {
    struct Case {
        const char* label;
        std::string directory;  // where the catalogue is
        bool typed;             // at the prompt (code page 437), else named as on the command line
        std::string entry;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"the file part of the entry, upper-cased when looked for", "Mag/", true,
         "gone.txt   The lost article",
         "zelkview: error 53: file not found: article \"gone.txt\" (looked for Mag/GONE.TXT)\n"},
        {"code page 437, typed and in the catalogue", "M\x81/", true, "M\x81LLER.TXT",
         "zelkview: error 53: file not found: article \"M\u00fcLLER.TXT\" (looked for "
         "M\u00fc/M\u00fcLLER.TXT)\n"},
        {"a control code of an entry shows as its glyph", "Mag/", true, "\x1b[2J.TXT",
         "zelkview: error 53: file not found: article \"\u2190[2J.TXT\" (looked for "
         "Mag/\u2190[2J.TXT)\n"},
        {"host bytes that are no character or a control", "M\x1b[31m\xff/", false, "GONE.TXT",
         "zelkview: error 53: file not found: article \"GONE.TXT\" (looked for "
         "M\\x1B[31m\\xFF/GONE.TXT)\n"},
        {"a wildcard is a bad name", "Mag/", true, "*.TXT",
         "zelkview: error 64: bad file name: article \"*.TXT\" (looked for Mag/*.TXT)\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        ScriptedRun run;
        run.files().addFile(test.directory + "VIEW.DAT", "1\r\n" + test.entry + "\r\n");
        if (test.typed) {
            run.toTheMenu(test.directory);
        } else {
            run.chooseMagazine(test.directory).enter();
        }
        run.enter().closeWhenScriptDone();
        EXPECT_NE(run.run(), 0);
        EXPECT_EQ(StopExplanation(run.viewer(), kHost).line(), test.line);
    }
}

TEST(StopExplanation, WritesTheLineItMakes) {
    ScriptedRun run;
    run.files().addFile("Mag/VIEW.DAT", "1\r\nGONE.TXT\r\n");
    run.toTheMenu("Mag/").enter().closeWhenScriptDone();
    ASSERT_EQ(run.run(), 53);
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    StopExplanation(run.viewer(), kHost).write(stream);
    std::rewind(stream);
    std::string written(256, '\0');
    written.resize(std::fread(written.data(), 1, written.size(), stream));
    std::fclose(stream);
    EXPECT_EQ(written, StopExplanation(run.viewer(), kHost).line());
}

}  // namespace
}  // namespace zelk
