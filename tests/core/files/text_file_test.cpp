/*
 * Checks how TextFile cuts a file's bytes into lines, finds the end of the data and reports
 * misuse. Scripted steps run on real files in a temporary folder, a longer test reads the same
 * bytes from disk and from memory side by side, and a recording file system shows which name
 * reaches it. Failures arrive as FatalError and are turned into plain numbers for comparison.
 * Several tests also count the files still open in PosixFileSystem, so a handle that is never
 * released fails them.
 */
#include "core/files/text_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/errors/error_number.h"
#include "core/errors/fatal_error.h"
#include "platform/memory/memory_file_system.h"
#include "platform/posix/posix_file_system.h"
#include "support/temp_folder.h"

namespace zelk {
namespace {

constexpr char kCtrlZ = '\x1A';

// One call on an open reader and what it must answer.
struct Step {
    enum class Call { kReadLine, kAtEnd, kNotAtEnd, kReadFails } call;
    // Compared only for kReadLine; the other calls leave it empty.
    std::string line;
    // Compared only for kReadFails. readLineError gives 0 when nothing is thrown, so a step that
    // wants a failure must carry a nonzero number.
    int error_number = 0;
};

Step line(std::string text) {
    return {Step::Call::kReadLine, std::move(text)};
}
Step atEnd() {
    return {Step::Call::kAtEnd, {}};
}
Step notAtEnd() {
    return {Step::Call::kNotAtEnd, {}};
}
Step readFails(int error_number) {
    return {Step::Call::kReadFails, {}, error_number};
}

// The steps run in order on one open reader, so each starts where the last one stopped. A script
// may end before the data does.
struct LineCase {
    const char* label;
    std::string bytes;
    std::vector<Step> steps;
};

// A successful read gives 0 and its text is dropped, but the reader has still moved past that
// line.
int readLineError(TextFile& file) {
    try {
        file.readLine();
    } catch (const FatalError& error) {
        return error.errorNumber();
    }
    return 0;
}

TEST(TextFileOnDisk, LinesEndAtCrOrCrLfAndCtrlZEndsTheData) {
    const std::size_t block = TextFile::kBlockBytes;
    // An LF directly after a CR belongs to the same line end, so A CR CR LF B gives "A", an empty
    // line and "B". Text with no line end after it still counts as the last line. The block cases
    // move the line end across the boundary: block - 2 letters put CR and LF in the last two
    // places, while block - 1 letters leave the LF as the first byte of the next block. Ctrl-Z is
    // never consumed, so asking again gives the same answers.
    const std::vector<LineCase> cases = {
        {"A CR LF B", "A\r\nB", {line("A"), notAtEnd(), line("B"), atEnd(), readFails(62)}},
        {"A CR LF", "A\r\n", {line("A"), atEnd(), readFails(62)}},
        {"lone LF is text", "A\nB\r\n", {line("A\nB"), atEnd()}},
        {"A CR CR LF B", "A\r\r\nB", {line("A"), line(""), line("B"), atEnd()}},
        {"ends with an empty line", "A\r\n\r\n", {line("A"), notAtEnd(), line(""), atEnd()}},
        {"Ctrl-Z stays the next byte",
         std::string("A") + kCtrlZ + "B\r\n",
         {line("A"), atEnd(), readFails(62), atEnd(), readFails(62)}},
        {"empty file", "", {atEnd(), readFails(62)}},
        {"starts with Ctrl-Z", std::string(1, kCtrlZ) + "A\r\n", {atEnd(), readFails(62)}},
        {"300 characters", std::string(300, 'x') + "\r\n", {line(std::string(300, 'x')), atEnd()}},
        {"longest text", std::string(kLongestText, 'y'), {line(std::string(kLongestText, 'y'))}},
        {"one over the longest text",
         std::string(kLongestText + 1, 'y') + "\r\n",
         {readFails(error::kStringTooLong)}},
        {"line fills a block exactly",
         std::string(block, 'b') + "\r\nB",
         {line(std::string(block, 'b')), line("B"), atEnd()}},
        {"line end fills a block exactly",
         std::string(block - 2, 'c') + "\r\nB",
         {line(std::string(block - 2, 'c')), notAtEnd(), line("B"), atEnd()}},
        {"CR ends a block, LF starts the next",
         std::string(block - 1, 'd') + "\r\nB",
         {line(std::string(block - 1, 'd')), line("B"), atEnd()}},
        {"last byte of the file at a block end",
         std::string(block - 1, 'e') + "\r",
         {line(std::string(block - 1, 'e')), atEnd(), readFails(62)}},
    };
    for (const LineCase& test : cases) {
        SCOPED_TRACE(test.label);
        testing::TempFolder folder;
        folder.writeFile("ARTICLE.TXT", test.bytes);
        // A file system for each case, so the count of open files below belongs to this case
        // alone.
        PosixFileSystem files;
        TextFile file(files);
        file.open(folder / "ARTICLE.TXT");
        for (std::size_t i = 0; i < test.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            const Step& step = test.steps[i];
            switch (step.call) {
                case Step::Call::kReadLine:
                    EXPECT_EQ(file.readLine(), step.line);
                    break;
                case Step::Call::kAtEnd:
                    EXPECT_TRUE(file.atEnd());
                    break;
                case Step::Call::kNotAtEnd:
                    EXPECT_FALSE(file.atEnd());
                    break;
                case Step::Call::kReadFails:
                    EXPECT_EQ(readLineError(file), step.error_number);
                    break;
            }
        }
        // The reader still exists when the count is checked, so it is close, not the destructor,
        // that must release the handle, even after failed reads.
        file.close();
        EXPECT_EQ(files.openFiles(), 0);
    }
}

// The host reads through a buffer of its own; wherever its refills fall, the lines must be
// the same as from memory.
TEST(TextFileOnDisk, LinesAcrossBufferRefillsMatchTheSameBytesInMemory) {
    // The fixed seed gives the same bytes in every run, so a failing round can be repeated.
    std::mt19937 random(1234);
    const std::string alphabet = "ab \r\r\n\n";
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Two full buffers and more force several refills, and the 37 extra bytes a round move the
        // end of the data: 1000, 1037, 1074 and 1111 bytes past the second buffer.
        std::string bytes(
            PosixFileSystem::kBufferBytes * 2 + 1000 + static_cast<std::size_t>(round) * 37, 'x');
        for (char& c : bytes) {
            const auto pick = random() % 100;
            // The alphabet has 7 characters, so about 7 bytes in 100 change and about 2 in 100
            // become a CR. The rest stay x, which makes most lines dozens of characters long.
            if (pick < alphabet.size()) c = alphabet[pick];
        }
        // The end of the data just past the first refill.
        if (round == 3) bytes[PosixFileSystem::kBufferBytes + 5] = kCtrlZ;
        testing::TempFolder folder;
        folder.writeFile("BIG.TXT", bytes);
        PosixFileSystem disk;
        MemoryFileSystem memory;
        memory.addFile("BIG.TXT", bytes);
        TextFile from_disk(disk);
        TextFile from_memory(memory);
        from_disk.open(folder / "BIG.TXT");
        from_memory.open("BIG.TXT");
        int lines = 0;
        // The reader in memory sets the pace. The checks inside are ASSERTs because after one
        // difference the two readers are out of step and every later line would fail too.
        while (!from_memory.atEnd()) {
            ASSERT_FALSE(from_disk.atEnd()) << "after line " << lines;
            ASSERT_EQ(from_disk.readLine(), from_memory.readLine()) << "line " << lines + 1;
            ++lines;
        }
        EXPECT_TRUE(from_disk.atEnd());
        // Guards against a comparison that passes because hardly any lines were read.
        EXPECT_GT(lines, 100);
    }
}

TEST(TextFileOnDisk, MisuseAndBadNamesStopWithTheirNumbers) {
    testing::TempFolder folder;
    folder.writeFile("A.TXT", "A\r\n");
    PosixFileSystem files;
    TextFile file(files);
    // Takes any callable, so open, readLine and atEnd share it. Both returns must have the same
    // type for the lambda to compile, so errorNumber has to give an int, like the 0.
    const auto errorOf = [](auto&& call) {
        try {
            call();
        } catch (const FatalError& error) {
            return error.errorNumber();
        }
        return 0;
    };
    EXPECT_EQ(errorOf([&] { file.readLine(); }), error::kFileNotOpen);
    EXPECT_EQ(errorOf([&] { file.atEnd(); }), error::kFileNotOpen);
    // The last name needs its length of 7: built from the bare literal, the string would stop at
    // the zero byte and be the good name A.TXT. One reader takes all four names, so a refused name
    // must also leave it ready for the next open.
    for (const std::string& bad :
         {std::string(), folder / "*.TXT", folder / "A.TX?", folder / std::string("A.TXT\0B", 7)}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(errorOf([&] { file.open(bad); }), error::kBadFileName);
    }
    EXPECT_EQ(files.openFiles(), 0);
    file.open(folder / "a.txt");
    // The refused second open must not disturb the first, so the count stays at 1.
    EXPECT_EQ(errorOf([&] { file.open(folder / "A.TXT"); }), error::kFileAlreadyOpen);
    EXPECT_EQ(files.openFiles(), 1);
    file.close();
    file.close();  // closing with nothing open does nothing
    EXPECT_EQ(errorOf([&] { file.readLine(); }), error::kFileNotOpen);
    EXPECT_EQ(files.openFiles(), 0);
}

// Remembers the names it is asked to open, and opens none.
class NameRecorder : public FileSystem {
  public:
    std::string findFirst(std::string_view) override { return {}; }
    // Fails each time, so no handle is ever given out and read and close can answer
    // kBadFileHandle.
    int openForReading(std::string_view name, FileHandle&) override {
        names.emplace_back(name);
        return error::kFileNotFound;
    }
    int read(FileHandle, std::span<std::uint8_t>, std::size_t&) override {
        return error::kBadFileHandle;
    }
    int close(FileHandle) override { return error::kBadFileHandle; }
    void setExactPrefix(std::string) override {}
    std::optional<std::string> findMagazine(std::string_view) override { return std::nullopt; }

    std::vector<std::string> names;
};

TEST(TextFile, NamesReachTheFileSystemWithAToZUpperCasedOnly) {
    NameRecorder recorder;
    TextFile file(recorder);
    // Accented small letters (u umlaut, e acute), the bytes around a to z and blanks stay.
    const std::string typed = "a:\\mag\\f\x81r\\caf\x82 `{z@[ ";
    EXPECT_THROW(file.open(typed), FatalError);
    // Comparing the whole list also shows that open asked exactly once and tried no other spelling
    // after the failure.
    EXPECT_EQ(recorder.names, std::vector<std::string>{"A:\\MAG\\F\x81R\\CAF\x82 `{Z@[ "});
}

TEST(TextFileOnDisk, FileIsClosedWhenAFatalErrorPassesItsOwner) {
    testing::TempFolder folder;
    folder.writeFile("A.TXT", "only line\r\n");
    PosixFileSystem files;
    // The lambda gives the reader a scope of its own: the exception leaves it, the destructor
    // runs, and files outlives both, so its count can be checked afterwards.
    const auto readPastTheEnd = [&] {
        TextFile file(files);
        file.open(folder / "A.TXT");
        EXPECT_EQ(files.openFiles(), 1);
        // Only the exception ends this loop. The first call reads the one line, the second finds
        // no more data.
        for (;;) file.readLine();
    };
    try {
        readPastTheEnd();
        ADD_FAILURE() << "no error";
    } catch (const FatalError& error) {
        EXPECT_EQ(error.errorNumber(), error::kInputPastEnd);
    }
    EXPECT_EQ(files.openFiles(), 0);
}

}  // namespace
}  // namespace zelk
