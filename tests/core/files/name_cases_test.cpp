// The name rules, run against every file system that uses them: what a search finds and what
// an open opens must be the same on the host's disk, in memory and inside a ZIP archive (on
// the disk, where the archive is a folder, and held in memory), so that tests on the memory
// double test what the host runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/errors/error_number.h"
#include "core/errors/fatal_error.h"
#include "core/files/magazine_files.h"
#include "core/files/magazine_folder.h"
#include "core/files/text_file.h"
#include "platform/memory/memory_file_system.h"
#include "platform/posix/posix_file_system.h"
#include "platform/zip/archive_file_system.h"
#include "platform/zip/posix_zip_file_system.h"
#include "platform/zip/zip_archive.h"
#include "support/file_bytes.h"
#include "support/read_all.h"
#include "support/temp_folder.h"
#include "support/with_folder.h"
#include "support/zip_builder.h"

namespace zelk {
namespace {

// A tree of files made for one case, on the disk under a fresh temporary folder.
class DiskTree {
  public:
    static constexpr bool kBackslashIsAName = true;

    void add(const std::string& path, const std::string& bytes) { temp_.writeFile(path, bytes); }
    // What "{T}" stands for in a name: the top of the tree.
    std::string top() const { return temp_.path(); }
    FileSystem& files() { return files_; }
    int openFiles() const { return files_.openFiles(); }

  private:
    testing::TempFolder temp_;
    PosixFileSystem files_;
};

// The same tree in memory, whose top is its root.
class MemoryTree {
  public:
    static constexpr bool kBackslashIsAName = true;

    void add(const std::string& path, const std::string& bytes) { files_.addFile(path, bytes); }
    std::string top() const { return {}; }
    FileSystem& files() { return files_; }
    int openFiles() const { return files_.openFiles(); }

  private:
    MemoryFileSystem files_;
};

// The same tree as the members of a ZIP archive on the disk, whose top is the archive, a
// folder among the host's folders. The archive is written when the tree is first used.
class ArchiveOnDiskTree {
  public:
    // Inside an archive a backslash always separates, as the archivers of DOS wrote it.
    static constexpr bool kBackslashIsAName = false;

    void add(const std::string& path, const std::string& bytes) { archive_.add(path, bytes); }
    std::string top() {
        written();
        return temp_ / "T.ZIP";
    }
    FileSystem& files() {
        written();
        return files_;
    }
    int openFiles() const { return files_.openFiles() + files_.openMembers(); }

  private:
    void written() {
        if (!written_) written_ = archive_.write(temp_ / "T.ZIP");
    }

    testing::TempFolder temp_;
    testing::ZipBuilder archive_;
    bool written_ = false;
    PosixZipFileSystem files_;
};

// The same archive held in memory, alone: its top is the root.
class ArchiveInMemoryTree {
  public:
    static constexpr bool kBackslashIsAName = false;

    void add(const std::string& path, const std::string& bytes) { archive_.add(path, bytes); }
    std::string top() { return {}; }
    FileSystem& files() {
        if (!files_) {
            archive_.write(temp_ / "T.ZIP");
            const std::string data = testing::fileBytes(temp_ / "T.ZIP");
            bytes_.assign(data.begin(), data.end());
            files_.emplace(ZipArchive::openBytes(bytes_));
            EXPECT_TRUE(files_->isFolder());
        }
        return *files_;
    }
    int openFiles() const { return files_ ? files_->openFiles() : 0; }

  private:
    testing::TempFolder temp_;
    testing::ZipBuilder archive_;
    std::vector<std::uint8_t> bytes_;
    std::optional<ArchiveFileSystem> files_;
};

using Files = std::vector<std::pair<std::string, std::string>>;  // path and content

// The whole content of a file opened by a name as the viewer hands it over, or the error.
template <typename Tree>
std::string viewerReads(Tree& tree, const std::string& name) {
    TextFile file(tree.files());
    try {
        file.open(name);
        std::string lines;
        while (!file.atEnd()) lines += file.readLine() + "|";
        return lines;
    } catch (const FatalError& failure) {
        return "error " + std::to_string(failure.errorNumber());
    }
}

struct NameCase {
    const char* label;
    Files files;
    std::string name;
    std::string found;  // what a search answers
    int open_error;
    std::string content = {};  // of the file opened
};

template <typename Tree>
class NameRules : public ::testing::Test {};

struct TreeName {
    template <typename Tree>
    static std::string GetName(int) {
        if (std::is_same_v<Tree, DiskTree>) return "OnDisk";
        if (std::is_same_v<Tree, MemoryTree>) return "InMemory";
        if (std::is_same_v<Tree, ArchiveOnDiskTree>) return "InArchiveOnDisk";
        return "InArchiveInMemory";
    }
};

using Trees = ::testing::Types<DiskTree, MemoryTree, ArchiveOnDiskTree, ArchiveInMemoryTree>;
TYPED_TEST_SUITE(NameRules, Trees, TreeName);

TYPED_TEST(NameRules, SearchAndOpenFindWhatDosWouldHave) {
    const std::string nul_inside("{T}/VIEW.DAT\0X", 14);
    const std::vector<NameCase> cases = {
        {"lower-case file", {{"view.dat", "lower"}}, "{T}/VIEW.DAT", "view.dat", 0, "lower"},
        {"exact match preferred",
         {{"view.dat", "lower"}, {"VIEW.DAT", "upper"}},
         "{T}/VIEW.DAT",
         "VIEW.DAT",
         0,
         "upper"},
        {"exact lower-case match preferred",
         {{"view.dat", "lower"}, {"VIEW.DAT", "upper"}},
         "{T}/view.dat",
         "view.dat",
         0,
         "lower"},
        {"first case variant in byte order",
         {{"view.dat", "1"}, {"vIEW.DAT", "2"}, {"View.Dat", "3"}},
         "{T}/VIEW.DAT",
         "View.Dat",
         0,
         "3"},
        {"trailing blanks", {{"art1.txt", "art"}}, "{T}/ART1.TXT   ", "art1.txt", 0, "art"},
        {"catalogue entry with a title",
         {{"art1.txt", "art"}},
         "{T}/ART1.TXT   Editorial",
         "art1.txt",
         0,
         "art"},
        {"blank after the name", {{"a.txt", "a"}}, "{T}/A.TXT INTRO", "a.txt", 0, "a"},
        {"trimmed before cut at the blank",
         {{"ab c", "trimmed"}, {"ab", "cut"}},
         "{T}/AB C  ",
         "ab c",
         0,
         "trimmed"},
        {"cut to 8.3", {{"article1.txt", "8.3"}}, "{T}/ARTICLE12.TXTX", "article1.txt", 0, "8.3"},
        {"cut to 8.3 without an extension",
         {{"longarti", "8"}},
         "{T}/LONGARTICLE",
         "longarti",
         0,
         "8"},
        {"backslashes, folder in another case",
         {{"mag/view.dat", "m"}},
         "{T}\\MAG\\VIEW.DAT",
         "view.dat",
         0,
         "m"},
        {"a folder wins over a file of its name",
         {{"MAG", "not a folder"}, {"mag/view.dat", "m"}},
         "{T}/MAG\\VIEW.DAT",
         "view.dat",
         0,
         "m"},
        {"folder with a blank, upper case",
         {{"My Mags/view.dat", "mine"}},
         "{T}\\MY MAGS\\VIEW.DAT",
         "view.dat",
         0,
         "mine"},
        {"dot and dot-dot",
         {{"mag/view.dat", "m"}},
         "{T}\\MAG\\..\\MAG\\.\\VIEW.DAT",
         "view.dat",
         0,
         "m"},
        {"dot-dot of a missing folder",
         {{"view.dat", ""}},
         "{T}/NOPE/../VIEW.DAT",
         "",
         error::kPathNotFound},
        {"missing folder on the way",
         {{"view.dat", ""}},
         "{T}\\NOPE\\VIEW.DAT",
         "",
         error::kPathNotFound},
        {"a file on the way", {{"mag", ""}}, "{T}\\MAG\\VIEW.DAT", "", error::kPathNotFound},
        {"missing file", {{"view.dat", ""}}, "{T}/ART1.TXT", "", error::kFileNotFound},
        {"dot-file: not searched, but opened",
         {{".view.dat", "hidden"}},
         "{T}/.VIEW.DAT",
         "",
         0,
         "hidden"},
        {"folder named VIEW.DAT",
         {{"VIEW.DAT/inside", ""}},
         "{T}/VIEW.DAT",
         "",
         error::kAccessDenied},
        {"name ending in a separator", {{"mag/inside", ""}}, "{T}/MAG\\", "", error::kAccessDenied},
        {"missing name ending in a separator",
         {{"view.dat", ""}},
         "{T}/NOPE\\",
         "",
         error::kFileNotFound},
        {"file named with a separator after it",
         {{"mag", ""}},
         "{T}/MAG\\",
         "",
         error::kPathNotFound},
        {"drive letter", {{"view.dat", ""}}, "D:{T}\\VIEW.DAT", "", error::kPathNotFound},
        {"drive letter alone", {}, "A:", "", error::kPathNotFound},
        {"NUL inside", {{"view.dat", ""}}, nul_inside, "", error::kBadFileName},
        {"empty name", {}, "", "", error::kBadFileName},
        {"wildcard search, byte order, no dot-files or folders",
         {{".art0.txt", ""}, {"art0.txt/inside", ""}, {"art2.txt", ""}, {"Art1.txt", ""}},
         "{T}/ART?.TXT",
         "Art1.txt",
         error::kBadFileName},
        {"wildcard search by extension",
         {{"readme", ""}, {"art1.txt", ""}, {"view.dat", ""}},
         "{T}/*.DAT",
         "view.dat",
         error::kBadFileName},
        {"a star alone: only names without an extension",
         {{"art1.txt", ""}, {"readme", ""}},
         "{T}/*",
         "readme",
         error::kBadFileName},
        {"wildcard search, nothing but hidden and folders",
         {{".profile", ""}, {"mag/inside", ""}},
         "{T}/*.*",
         "",
         error::kBadFileName},
        {"wildcard search in a folder found by case",
         {{"Mag/Art1.txt", ""}},
         "{T}\\MAG\\*.TXT",
         "Art1.txt",
         error::kBadFileName},
        {"wildcards on the way are plain characters",
         {{"mag/view.dat", ""}},
         "{T}/M*/VIEW.DAT",
         "",
         error::kBadFileName},

        // Host names in UTF-8 against names typed or written in code page 437.
        {"UTF-8 folder typed in code page 437",
         {{"Für/view.dat", "fur"}},
         "{T}/F\x81R/VIEW.DAT",
         "view.dat",
         0,
         "fur"},
        {"accented capital matches its small letter",
         {{"Téléchargements/ZELK/view.dat", "zelk"}},
         "{T}/T\x90L\x82"
         "CHARGEMENTS/ZELK/VIEW.DAT",
         "view.dat",
         0,
         "zelk"},
        {"catalogue entry in code page 437, UTF-8 file",
         {{"müller.txt", "mueller"}},
         "{T}/M\x9ALLER.TXT   Interview",
         "müller.txt",
         0,
         "mueller"},
        {"exact code page 437 form before byte order",
         {{"Für.txt", "capital"}, {"für.txt", "small"}},
         "{T}/f\x81r.txt",
         "für.txt",
         0,
         "small"},
        {"variants of an accented name in byte order",
         {{"für.txt", "small"}, {"FÜR.TXT", "capital"}},
         "{T}/F\x81R.TXT",
         "FÜR.TXT",
         0,
         "capital"},
        {"wildcard over a code page 437 form",
         {{"müller.txt", ""}},
         "{T}/M?LLER.*",
         "müller.txt",
         error::kBadFileName},
        {"an accent code page 437 has in one case only",
         {{"è.txt", "grave"}},
         "{T}/\x8A.TXT",
         "è.txt",
         0,
         "grave"},
        {"a letter code page 437 lacks cannot be typed",
         {{"È.txt", ""}},
         "{T}/\x8A.TXT",
         "",
         error::kFileNotFound},
        {"a name that is no UTF-8 matches by its bytes",
         {{"caf\xE9.txt", "latin"}},
         "{T}/CAF\xE9.TXT",
         "caf\xE9.txt",
         0,
         "latin"},
        {"a name that is no UTF-8 has no code page 437 form",
         {{"caf\xE9.txt", "latin"}},
         "{T}/CAF\x82.TXT",
         "",
         error::kFileNotFound},
    };
    for (const NameCase& test : cases) {
        SCOPED_TRACE(test.label);
        TypeParam tree;
        for (const auto& [path, content] : test.files) tree.add(path, content);
        const std::string name = testing::withFolder(test.name, tree.top());
        FileSystem& files = tree.files();
        EXPECT_EQ(files.findFirst(name), test.found);
        FileHandle handle = -1;
        EXPECT_EQ(files.openForReading(name, handle), test.open_error);
        if (test.open_error == 0) {
            EXPECT_EQ(testing::readAll(files, handle).bytes, test.content);
            EXPECT_EQ(files.close(handle), 0);
        }
        EXPECT_EQ(tree.openFiles(), 0);
    }
}

// The text files upper-case a to z before any file system sees a name; accented letters stay
// as typed and are found by the file system's own rules.
TYPED_TEST(NameRules, NamesAsTheViewerHandsThemOver) {
    TypeParam tree;
    tree.add("Mag/Für/view.dat", "1\r\n");
    tree.add("Mag/Für/müller.txt", "text\r\n");
    const std::string folder = tree.top() + "/mag/f\x81r/";
    EXPECT_EQ(viewerReads(tree, folder + "view.dat"), "1|");
    EXPECT_EQ(viewerReads(tree, folder + "m\x81ller.txt"), "text|");
    EXPECT_EQ(viewerReads(tree, folder + "M\x9ALLER.TXT"), "text|");
    EXPECT_EQ(viewerReads(tree, folder + "*.txt"), "error 64");
}

TYPED_TEST(NameRules, AnExactPrefixNamesItsHostFolderByItsBytes) {
    TypeParam tree;
    // Two folders that differ only in case, and one whose name holds a backslash, characters no
    // PC keyboard types, and more than a typed line can hold.
    const std::string long_name(200, 'x');
    const std::string far_away = "/mag/back\\slash 日本 " + long_name + "/" + long_name + "/";
    tree.add("mag/view.dat", "lower\r\n");
    tree.add("MAG/view.dat", "upper\r\n");
    tree.add(far_away.substr(1) + "view.dat", "far\r\n");
    tree.add(far_away.substr(1) + "deep/art1.txt", "deep\r\n");
    FileSystem& files = tree.files();
    const std::string top = tree.top();

    files.setExactPrefix(top + "/mag/");
    EXPECT_EQ(files.findFirst(top + "/mag/" + std::string(kCatalogueFileName)), "view.dat");
    EXPECT_EQ(viewerReads(tree, top + "/mag/VIEW.DAT"), "lower|");
    // The prefix holds only where a folder ends.
    EXPECT_EQ(viewerReads(tree, top + "/magVIEW.DAT"), "error 53");

    files.setExactPrefix(top + far_away);
    EXPECT_EQ(files.findFirst(top + far_away + "VIEW.DAT"), "view.dat");
    EXPECT_EQ(viewerReads(tree, top + far_away + "view.dat"), "far|");
    EXPECT_EQ(viewerReads(tree, top + far_away + "DEEP\\ART1.TXT  Title"), "deep|");

    // Without its final separator the prefix holds when a separator follows it.
    files.setExactPrefix(top + "/mag");
    EXPECT_EQ(viewerReads(tree, top + "/mag/VIEW.DAT"), "lower|");
    EXPECT_EQ(viewerReads(tree, top + "/magVIEW.DAT"), "error 53");

    // Taken back, the upper-cased name finds the upper-case folder, and the backslash
    // separates again: where it is part of a name, that folder is out of reach.
    files.setExactPrefix("");
    EXPECT_EQ(viewerReads(tree, top + "/mag/VIEW.DAT"), "upper|");
    EXPECT_EQ(files.findFirst(top + far_away + "VIEW.DAT"),
              TypeParam::kBackslashIsAName ? "" : "view.dat");
}

TYPED_TEST(NameRules, WildcardsInAnExactPrefixAreCharactersOfTheHostFolder) {
    TypeParam tree;
    tree.add("Wild*Mag?/view.dat", "wild\r\n");
    tree.add("Wild*Mag?/art1.txt", "art\r\n");
    FileSystem& files = tree.files();
    const std::string folder = tree.top() + "/Wild*Mag?/";
    // Typed or written in a catalogue, the same characters are a bad name.
    EXPECT_EQ(viewerReads(tree, folder + "VIEW.DAT"), "error 64");

    files.setExactPrefix(folder);
    EXPECT_EQ(files.findFirst(folder + "VIEW.DAT"), "view.dat");
    EXPECT_EQ(viewerReads(tree, folder + "VIEW.DAT"), "wild|");
    EXPECT_EQ(viewerReads(tree, folder + "ART1.TXT   Editorial"), "art|");
    // Below the prefix they are wildcards still: a search pattern, never a name to open.
    EXPECT_EQ(files.findFirst(folder + "*.TXT"), "art1.txt");
    EXPECT_EQ(viewerReads(tree, folder + "*.TXT"), "error 64");
    FileHandle handle = -1;
    EXPECT_EQ(files.openForReading(folder + "ART?.TXT", handle), error::kBadFileName);
    EXPECT_EQ(tree.openFiles(), 0);
}

TYPED_TEST(NameRules, TheMagazineOfAHostPathIsThereOrInItsOneFolderThatHoldsOne) {
    struct Case {
        const char* label;
        std::vector<std::string> files;  // each holding its own path
        std::string path;                // under the top of the tree
        std::optional<std::string> magazine;
        std::string catalogue = {};  // the one found there
    };
    const std::vector<Case> cases = {
        {"catalogue in the folder", {"Mag/view.dat"}, "/Mag", "/Mag/", "Mag/view.dat"},
        {"separator kept", {"Mag/view.dat"}, "/Mag/", "/Mag/", "Mag/view.dat"},
        {"the folder's own catalogue first",
         {"Mag/VIEW.DAT", "Mag/Sub/VIEW.DAT"},
         "/Mag",
         "/Mag/",
         "Mag/VIEW.DAT"},
        {"packed with its top folder",
         {"Mag/Zelk 1/VIEW.DAT", "Mag/Other/art1.txt", "Mag/readme"},
         "/Mag",
         "/Mag/Zelk 1/",
         "Mag/Zelk 1/VIEW.DAT"},
        {"hidden folders do not count",
         {"Mag/Zelk/VIEW.DAT", "Mag/.old/VIEW.DAT"},
         "/Mag",
         "/Mag/Zelk/",
         "Mag/Zelk/VIEW.DAT"},
        {"two folders that hold one", {"Mag/A/VIEW.DAT", "Mag/B/view.dat"}, "/Mag", {}},
        {"only deeper down", {"Mag/A/B/VIEW.DAT"}, "/Mag", {}},
        {"a catalogue that is a folder", {"Mag/VIEW.DAT/x"}, "/Mag", {}},
        {"the path is a file", {"Mag"}, "/Mag", {}},
        {"the path taken exactly", {"Mag/VIEW.DAT"}, "/MAG", {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        TypeParam tree;
        for (const std::string& path : test.files) tree.add(path, path);
        const std::optional<std::string> magazine =
            tree.files().findMagazine(tree.top() + test.path);
        if (!test.magazine) {
            EXPECT_EQ(magazine, std::nullopt);
            continue;
        }
        ASSERT_EQ(magazine, tree.top() + *test.magazine);
        // What it answers is a magazine directory the viewer can use once it is named exactly.
        tree.files().setExactPrefix(*magazine);
        EXPECT_EQ(viewerReads(tree, *magazine + std::string(kCatalogueFileName)),
                  test.catalogue + "|");
    }
}

// Named on the command line or dropped on the display, a path is taken as the magazine or
// refused with the reason a reader is told: nothing there (in the host's words), a file, or a
// folder without the catalogue.
TYPED_TEST(NameRules, AHostPathIsAdoptedAsTheMagazineOrRefusedWithItsReason) {
    using Refusal = MagazineFolder::Refusal;
    struct Case {
        const char* label;
        std::string path;  // under the top of the tree
        Refusal refusal;
        std::string directory = {};  // adopted: the magazine directory under the top
    };
    const std::vector<Case> cases = {
        {"a folder that holds it", "/Mag", Refusal::kNone, "/Mag/"},
        {"its one folder that holds it", "/Packed", Refusal::kNone, "/Packed/Zelk/"},
        {"nothing of that name", "/Missing", Refusal::kMissing},
        {"a folder on the way missing", "/Missing/Mag", Refusal::kMissing},
        {"a file on the way", "/plain.txt/Mag", Refusal::kMissing},
        {"a file", "/plain.txt", Refusal::kNotAFolder},
        {"a file, named as a folder", "/plain.txt/", Refusal::kNotAFolder},
        {"a folder without it", "/Empty", Refusal::kNoCatalogue},
        {"two folders that hold it", "/Two", Refusal::kNoCatalogue},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        TypeParam tree;
        for (const char* path : {"Mag/VIEW.DAT", "Packed/Zelk/VIEW.DAT", "plain.txt",
                                 "Empty/readme.txt", "Two/A/VIEW.DAT", "Two/B/VIEW.DAT"}) {
            tree.add(path, "1\r\n");
        }
        const MagazineFolder folder = MagazineFolder::adopt(tree.files(), tree.top() + test.path);
        EXPECT_EQ(folder.refusal(), test.refusal);
        EXPECT_EQ(folder.hostMessage().empty(), test.refusal != Refusal::kMissing);
        if (test.refusal != Refusal::kNone) {
            EXPECT_EQ(folder.directory(), "");
            continue;
        }
        ASSERT_EQ(folder.directory(), tree.top() + test.directory);
        // The path is the host's from now on: byte for byte, where typed it would be a name.
        EXPECT_TRUE(MagazineFolder::holdsCatalogue(tree.files(), folder.directory()));
        EXPECT_EQ(tree.files().exactPrefixLength(folder.directory() + "VIEW.DAT"),
                  folder.directory().size());
    }
}

TYPED_TEST(NameRules, APathThatNamesNothingIsRefusedInTheHostsOwnWords) {
    TypeParam tree;
    tree.add("Mag/VIEW.DAT", "1\r\n");
    const MagazineFolder missing = MagazineFolder::adopt(tree.files(), tree.top() + "/Gone");
    EXPECT_EQ(missing.hostMessage(), "No such file or directory");
    // A NUL would end the host's name early and name a shorter path.
    const MagazineFolder cut =
        MagazineFolder::adopt(tree.files(), tree.top() + std::string("/Mag\0/x", 7));
    EXPECT_EQ(cut.refusal(), MagazineFolder::Refusal::kMissing);
    EXPECT_EQ(cut.hostMessage(), "No such file or directory");
}

}  // namespace
}  // namespace zelk
