/*
 * Prints pages through a Printer onto a port that writes to a file, then compares the file's
 * bytes. Lines go in with printLine(), and the file is examined after finishPage() hands the page
 * over. The cases cover an existing file, a missing one and paths that cannot be written.
 */
#include "platform/print/file_printer_port.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/console/printer.h"
#include "core/errors/error_number.h"
#include "core/errors/location.h"
#include "support/expect_fatal.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace zelk {
namespace {

using testing::fileBytes;

TEST(FilePrinterPort, PagesAreAppendedByteForByteAndNothingIsTruncated) {
    testing::TempFolder folder;
    const std::filesystem::path out = std::filesystem::path(folder.path()) / "pages.prn";
    folder.writeFile("pages.prn", "earlier\r\n");
    FilePrinterPort port(out.string());
    Printer printer(port);
    printer.printLine(
        "\x1b"
        "E tab\there \xc9\xcd\xbb");
    printer.finishPage();
    printer.printLine(std::string(80, 'x'));
    printer.finishPage();
    // The earlier bytes stay in front. A line of exactly 80 characters gets two line ends: one for
    // the full row, one for the line itself.
    EXPECT_EQ(fileBytes(out),
              "earlier\r\n\x1b"
              "E tab\there \xc9\xcd\xbb\r\n" +
                  std::string(80, 'x') + "\r\n\r\n");
}

TEST(FilePrinterPort, AMissingFileIsCreated) {
    testing::TempFolder folder;
    const std::filesystem::path out = std::filesystem::path(folder.path()) / "new.prn";
    FilePrinterPort port(out.string());
    Printer printer(port);
    printer.printLine("one");
    printer.finishPage();
    EXPECT_EQ(fileBytes(out), "one\r\n");
}

// A file that cannot be written is the printer's I/O error, and the page is not half written.
TEST(FilePrinterPort, AFileThatCannotBeWrittenIsError57) {
    testing::TempFolder folder;
    const std::string cases[] = {
        folder.path() + "/no-such-folder/out.prn",  // cannot be created
        folder.path(),                              // a folder
        "/dev/full",                                // every write fails: the disk is full
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        FilePrinterPort port(path);
        Printer printer(port);
        // This call stands outside the check, so a path that cannot be written must raise nothing
        // until the page is finished; /dev/full can even be opened, and fails only on writing.
        printer.printLine("lost");
        testing::expectFatal([&] { printer.finishPage(); }, error::kDeviceIoError,
                             location::kPrinterFinishPage);
    }
}

}  // namespace
}  // namespace zelk
