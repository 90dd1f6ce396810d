// What opening an archive costs the run at most: it ends at once when the process is asked to
// end, whichever step it is in, and only a few archives stay open however many a run meets.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/errors/fatal_error.h"
#include "platform/posix/stop_request.h"
#include "platform/zip/posix_zip_file_system.h"
#include "platform/zip/zip_archive.h"
#include "support/raw_zip.h"
#include "support/read_all.h"
#include "support/temp_folder.h"
#include "zip_fixtures.h"

namespace zelk {
namespace {

using testing::RawZip;

// Enough members that every step of the opening asks many times: the directory is larger than
// the end of the file the library reads first, so the library reads it entry by entry too.
constexpr int kMembers = 1500;
RawZip manyMembers() {
    RawZip zip;
    zip.add("VIEW.DAT", "1\r\nM0.TXT\r\n");
    for (int member = 0; member < kMembers; ++member) {
        zip.add("DIR" + std::to_string(member % 10) + "/M" + std::to_string(member) + ".TXT",
                "member " + std::to_string(member) + "\r\n");
    }
    return zip;
}

// Asked for the end at its Nth question, the opening asks no further question and ends with
// the end request: no step, the library's reading included, goes on after the answer.
TEST(ArchiveOpening, AnEndAskedForAtAnyStepEndsTheOpeningAtOnce) {
    testing::TempFolder folder;
    ASSERT_TRUE(manyMembers().write(folder / "many.zip"));
    int questions = 0;
    int ending_at = INT_MAX;
    const ZipArchive::StopCheck stop = [&] { return ++questions > ending_at; };

    ASSERT_NE(ZipArchive::openFile(folder / "many.zip", {}, stop), nullptr);
    const int all_questions = questions;
    // Between the entries of the directory, their headers, the library's reading (two reads an
    // entry) and the tree.
    ASSERT_GE(all_questions, 5 * kMembers);
    // Every step is met at many places along the way, its first and last question among them.
    constexpr int kStride = 37;
    for (ending_at = 0; ending_at < all_questions;
         ending_at += ending_at + kStride < all_questions ? kStride : 1) {
        SCOPED_TRACE(ending_at);
        questions = 0;
        EXPECT_THROW(ZipArchive::openFile(folder / "many.zip", {}, stop), EndRequest);
        ASSERT_EQ(questions, ending_at + 1);
    }
}

// The host's signal handlers ask through the process's stop request; an opening it ended
// leaves nothing behind, and the archive opens once the request is answered.
TEST(ArchiveOpening, TheProcesssEndRequestEndsTheOpeningAndLeavesNoVerdict) {
    testing::TempFolder folder;
    ASSERT_TRUE(manyMembers().write(folder / "many.zip"));
    PosixZipFileSystem files;
    requestStop();
    EXPECT_THROW(files.findMagazine(folder / "many.zip"), EndRequest);
    clearStopRequest();
    EXPECT_EQ(files.openArchives(), 0);
    EXPECT_EQ(files.findMagazine(folder / "many.zip"), folder / "many.zip/");
    EXPECT_EQ(files.openArchives(), 1);
}

// A run that reads through many archives keeps only a few open: the one used longest ago
// whose members are all closed makes room, and opens again when a path next needs it. One
// whose member is being read stays open.
TEST(ArchiveOpening, OnlyAFewArchivesStayOpenAndOneBeingReadStays) {
    constexpr int kArchives = 7;
    testing::TempFolder folder;
    for (int archive = 1; archive <= kArchives; ++archive) {
        RawZip zip;
        zip.add("A.TXT", "in archive " + std::to_string(archive) + "\r\n");
        ASSERT_TRUE(zip.write(folder / ("a" + std::to_string(archive) + ".zip")));
    }
    const auto member = [&folder](int archive) {
        return folder / ("a" + std::to_string(archive) + ".zip/A.TXT");
    };
    PosixZipFileSystem files;
    FileHandle held = 0;
    ASSERT_EQ(files.openForReading(member(1), held), 0);
    for (int round = 1; round <= 2; ++round) {
        for (int archive = 2; archive <= kArchives; ++archive) {
            SCOPED_TRACE(::testing::Message() << "round " << round << ", archive " << archive);
            FileHandle handle = 0;
            ASSERT_EQ(files.openForReading(member(archive), handle), 0);
            EXPECT_EQ(testing::readAll(files, handle).bytes,
                      "in archive " + std::to_string(archive) + "\r\n");
            EXPECT_EQ(files.close(handle), 0);
            EXPECT_LE(files.openArchives(),
                      static_cast<int>(PosixZipFileSystem::kMostOpenArchives));
        }
    }
    EXPECT_EQ(files.archiveOpenings(), 1 + 2 * (kArchives - 1));
    EXPECT_EQ(testing::readAll(files, held).bytes, "in archive 1\r\n");
    EXPECT_EQ(files.close(held), 0);
}

}  // namespace
}  // namespace zelk
