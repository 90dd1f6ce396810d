// Another program run without a shell: found on the search path or by its path, its arguments
// given as they are, its status and its output where they belong.
#include "platform/posix/posix_program_runner.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace zelk {
namespace {

// A program that writes its arguments, one a line, beside itself, then ends with the status
// its first argument names.
constexpr std::string_view kEcho =
    "#!/bin/sh\n"
    "for word in \"$@\"; do printf '%s\\n' \"$word\"; done > \"$(dirname \"$0\")/said\"\n"
    "exit \"$1\"\n";

TEST(PosixProgramRunner, FindsAProgramByItsPathOrOnTheSearchPath) {
    testing::TempFolder scratch;
    scratch.writeFile("bin/tool", kEcho);
    scratch.writeFile("bin/plain", "not a program");
    ASSERT_EQ(::chmod((scratch / "bin/tool").c_str(), 0755), 0);
    PosixProgramRunner programs;
    EXPECT_EQ(programs.find(scratch / "bin/tool"), scratch / "bin/tool");
    EXPECT_EQ(programs.find(scratch / "bin/plain"), "");  // not to be run
    EXPECT_EQ(programs.find(scratch / "bin"), "");        // a folder
    EXPECT_EQ(programs.find(scratch / "bin/none"), "");

    const char* before = std::getenv("PATH");
    const std::string saved = before == nullptr ? "" : before;
    ::setenv("PATH", ("/nowhere::" + scratch / "bin").c_str(), 1);
    EXPECT_EQ(programs.find("tool"), scratch / "bin/tool");
    EXPECT_EQ(programs.find("plain"), "");
    EXPECT_EQ(programs.find(std::string("to\0ol", 5)), "");
    ::setenv("PATH", saved.c_str(), 1);
}

TEST(PosixProgramRunner, PassesEachArgumentAsItStandsAndTellsTheStatus) {
    testing::TempFolder scratch;
    scratch.writeFile("tool", kEcho);
    ASSERT_EQ(::chmod((scratch / "tool").c_str(), 0755), 0);
    PosixProgramRunner programs;
    const std::vector<std::string> arguments = {"3", "--site=a b; rm -rf x", "$(touch y)", "*"};
    const ProgramRunner::Ended ended = programs.run(scratch / "tool", arguments);
    EXPECT_EQ(ended.status, 3);
    EXPECT_EQ(testing::fileBytes(scratch / "said"), "3\n--site=a b; rm -rf x\n$(touch y)\n*\n");

    EXPECT_EQ(programs.run("/bin/sh", {"-c", "kill -TERM $$"}).status, 128 + SIGTERM);
    const ProgramRunner::Ended missing = programs.run(scratch / "none", {});
    EXPECT_FALSE(missing.status);
    EXPECT_NE(missing.failure.find("No such file"), std::string::npos) << missing.failure;
}

// The viewer ignores SIGPIPE, and a host may hold end signals back while it runs: neither
// passes to the program, which a signal then ends as it ends a program started from a shell.
TEST(PosixProgramRunner, TheProgramTakesNoIgnoredOrHeldSignalOfTheViewer) {
    struct Case {
        const char* what;
        int signal_number;
        bool ignored;  // else held back by this thread
    };
    const Case cases[] = {
        {"SIGPIPE ignored, as the viewer ignores it", SIGPIPE, true},
        {"SIGTERM held back", SIGTERM, false},
    };
    PosixProgramRunner programs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        struct sigaction before {};
        sigset_t mask_before;
        if (c.ignored) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            ASSERT_EQ(::sigaction(c.signal_number, &ignore, &before), 0);
        } else {
            sigset_t held;
            sigemptyset(&held);
            sigaddset(&held, c.signal_number);
            ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &held, &mask_before), 0);
        }
        const std::string kill_itself = "kill -" + std::to_string(c.signal_number) + " $$";
        const ProgramRunner::Ended ended = programs.run("/bin/sh", {"-c", kill_itself});
        if (c.ignored) {
            ::sigaction(c.signal_number, &before, nullptr);
        } else {
            ::pthread_sigmask(SIG_SETMASK, &mask_before, nullptr);
        }
        EXPECT_EQ(ended.status, 128 + c.signal_number) << ended.failure;
    }
}

TEST(PosixProgramRunner, ItsOutputGoesToTheStandardError) {
    PosixProgramRunner programs;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(programs.run("/bin/sh", {"-c", "echo out; echo err >&2"}).status, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "out\nerr\n");
}

}  // namespace
}  // namespace zelk
