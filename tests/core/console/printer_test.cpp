/*
 * Checks which bytes a Printer sends to an in-memory port and how it raises faults. printLine
 * counts printable characters, adds a CR LF after the 80th and closes the line with its own CR LF;
 * finishPage hands the collected bytes over as a page. The tests compare the port's record with
 * expected strings, and the fault tests also count the bytes offered, so that a byte sent after a
 * refusal is noticed.
 */
#include "core/console/printer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/errors/error_number.h"
#include "core/errors/fatal_error.h"
#include "core/errors/location.h"
#include "platform/memory/memory_printer_port.h"

namespace zelk {
namespace {

// A std::string, so that + can join it to literals and to itself in the expected values.
const std::string kLineEnd = "\r\n";

std::string repeated(char c, int count) {
    return std::string(static_cast<std::size_t>(count), c);
}

// Counts every byte offered, also the ones a faulty printer never takes.
class CountingPrinterPort : public MemoryPrinterPort {
  public:
    std::uint8_t sendByte(std::uint8_t byte) override {
        // Counted before the base class answers, so a refused byte is included: a fault on the
        // first byte means one offered and none taken.
        ++bytes_offered_;
        return MemoryPrinterPort::sendByte(byte);
    }
    int bytesOffered() const { return bytes_offered_; }

  private:
    int bytes_offered_ = 0;
};

struct LineCase {
    const char* what;
    std::vector<std::string> lines;
    std::string expected;
};

TEST(PrinterPrintLine, SendsTheBytesOfTheRules) {
    const std::string a80 = repeated('a', 80);
    // Control characters leave the count alone, so 70 letters, a CR LF and 10 more reach 80 and
    // bring the automatic line end. The two lines of 50 would break after the 30th 'b' if the
    // count ran on from line to line.
    const std::vector<LineCase> cases = {
        {"empty line: a bare line end", {""}, kLineEnd},
        {"short line", {"ABC"}, "ABC" + kLineEnd},
        {"80 printable: the automatic line end, then the line's own",
         {a80},
         a80 + kLineEnd + kLineEnd},
        {"81 printable: 80, line end, the 81st, line end",
         {a80 + "b"},
         a80 + kLineEnd + "b" + kLineEnd},
        {"160 printable", {a80 + a80}, a80 + kLineEnd + a80 + kLineEnd + kLineEnd},
        {"control characters are sent and not counted",
         {repeated('a', 40) + "\x1b\x0c\t" + std::string(1, '\0') + repeated('b', 40)},
         repeated('a', 40) + "\x1b\x0c\t" + std::string(1, '\0') + repeated('b', 40) + kLineEnd +
             kLineEnd},
        {"a control character after the 80th goes on the next line",
         {a80 + "\a"},
         a80 + kLineEnd + "\a" + kLineEnd},
        {"CR LF inside the text does not reset the count",
         {repeated('a', 70) + kLineEnd + repeated('b', 10)},
         repeated('a', 70) + kLineEnd + repeated('b', 10) + kLineEnd + kLineEnd},
        {"DEL and bytes from 80h up are printable",
         {repeated('a', 78) + "\x7f\xff" + "\x80"},
         repeated('a', 78) + "\x7f\xff" + kLineEnd + "\x80" + kLineEnd},
        {"every line starts at column 0",
         {repeated('a', 50), repeated('b', 50)},
         repeated('a', 50) + kLineEnd + repeated('b', 50) + kLineEnd},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new port for each case, because nothing here finishes the page and pending() would
        // still hold the bytes of the case before.
        MemoryPrinterPort port;
        Printer printer(port);
        for (const std::string& line : c.lines) printer.printLine(line);
        EXPECT_EQ(port.pending(), c.expected);
    }
}

struct FaultCase {
    std::uint8_t status;
    int error_number;
};

TEST(PrinterPrintLine, AFaultStopsAtTheFirstCharacterWithItsNumber) {
    const std::vector<FaultCase> cases = {
        {printer_status::kOutOfPaper, error::kOutOfPaper},
        {printer_status::kIoError, error::kDeviceIoError},
        {printer_status::kTimeOut, error::kDeviceTimeout},
        // Several bits at once: paper before I/O error before time-out.
        {printer_status::kOutOfPaper | printer_status::kIoError | printer_status::kTimeOut,
         error::kOutOfPaper},
        {printer_status::kOutOfPaper | printer_status::kTimeOut, error::kOutOfPaper},
        {printer_status::kIoError | printer_status::kTimeOut, error::kDeviceIoError},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "status 0x" << std::hex << int{c.status});
        CountingPrinterPort port;
        Printer printer(port);
        port.setStatus(c.status);
        try {
            printer.printLine("ABC");
            // ADD_FAILURE records the failure and goes on, so the byte counts after the catch are
            // still checked.
            ADD_FAILURE() << "no fault raised";
        } catch (const FatalError& e) {
            EXPECT_EQ(e.errorNumber(), c.error_number);
            EXPECT_EQ(e.location(), location::kPrinterCharacter);
        }
        EXPECT_EQ(port.bytesOffered(), 1);
        EXPECT_EQ(port.allBytes(), "");
    }
}

TEST(PrinterPrintLine, StatusBitsOtherThanTheFaultsAreNoFault) {
    // A ready PC printer answers "not busy" and "selected" (bits 7 and 4), acknowledge is bit 6.
    constexpr std::uint8_t kNotBusySelectedAcknowledge = 0x80 | 0x40 | 0x10;
    CountingPrinterPort port;
    Printer printer(port);
    port.setStatus(kNotBusySelectedAcknowledge);
    EXPECT_NO_THROW(printer.printLine("ABC"));
    // Three letters and the CR LF make 5, so the whole line went out with these bits set.
    EXPECT_EQ(port.bytesOffered(), 5);
}

// good_bytes is how many bytes the port takes before it faults, line ends included: 81 stands for
// 80 letters and the CR, which puts the fault on the LF.
struct MidLineCase {
    const char* what;
    std::string text;
    std::size_t good_bytes;
};

TEST(PrinterPrintLine, NothingIsSentAfterAFaultInsideALine) {
    const std::string a80 = repeated('a', 80);
    const std::vector<MidLineCase> cases = {
        {"in the text", "ABCDE", 2},
        {"on the CR of the line end", "ABC", 3},
        {"on the LF of the line end", "ABC", 4},
        {"on the CR of the automatic line end", a80 + "b", 80},
        {"on the LF of the automatic line end", a80 + "b", 81},
    };
    for (const MidLineCase& c : cases) {
        SCOPED_TRACE(c.what);
        CountingPrinterPort port;
        Printer printer(port);
        port.faultAfter(c.good_bytes, printer_status::kOutOfPaper);
        try {
            printer.printLine(c.text);
            ADD_FAILURE() << "no fault raised";
        } catch (const FatalError& e) {
            EXPECT_EQ(e.errorNumber(), error::kOutOfPaper);
        }
        // The refused byte is the one extra: with 3 good bytes of "ABC" the CR is the fourth
        // offered, and the LF must not follow.
        EXPECT_EQ(port.bytesOffered(), static_cast<int>(c.good_bytes) + 1);
        // A port without a fault gets the same text and supplies the full stream; what the faulty
        // port took must be its first good_bytes bytes.
        MemoryPrinterPort healthy;
        Printer(healthy).printLine(c.text);
        EXPECT_EQ(port.allBytes(), healthy.pending().substr(0, c.good_bytes));
    }
}

TEST(PrinterFinishPage, HandsThePageOverAndRaisesTheFinishingFault) {
    MemoryPrinterPort port;
    Printer printer(port);
    printer.printLine("one");
    printer.printLine("two");
    printer.finishPage();
    printer.finishPage();  // an empty page is no page
    ASSERT_EQ(port.pages().size(), 1u);
    EXPECT_EQ(port.pages()[0], "one" + kLineEnd + "two" + kLineEnd);

    printer.printLine("three");
    // Set only after the line has gone out, or printLine would raise the fault itself. The
    // location checked below tells the two sources apart.
    port.setStatus(printer_status::kIoError);
    try {
        printer.finishPage();
        ADD_FAILURE() << "no fault raised";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.errorNumber(), error::kDeviceIoError);
        EXPECT_EQ(e.location(), location::kPrinterFinishPage);
    }
}

}  // namespace
}  // namespace zelk
