#include "platform/print/cups_printer_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/console/printer.h"
#include "core/errors/error_number.h"
#include "core/errors/fatal_error.h"
#include "platform/memory/memory_platform.h"
#include "support/private_cupsd.h"
#include "support/trickling_print_service.h"

namespace zelk {
namespace {

struct ReasonCase {
    const char* state;
    const char* accepting;
    const char* reasons;
    std::uint8_t status;
};

TEST(CupsPrinterPortStatus, DestinationAttributesMapToTheStatusBits) {
    const std::vector<ReasonCase> cases = {
        {"3", "true", "none", printer_status::kReady},
        {"4", "true", "none", printer_status::kReady},  // busy printing is ready
        {"3", "true", "media-low-warning,toner-low-report", printer_status::kReady},
        {"5", "true", "paused", printer_status::kIoError},
        {"3", "false", "none", printer_status::kIoError},
        {"3", "true", "media-empty-error", printer_status::kOutOfPaper},
        {"3", "true", "media-empty", printer_status::kOutOfPaper},
        {"3", "true", "media-needed-warning", printer_status::kOutOfPaper},
        {"3", "true", "media-jam-error", printer_status::kIoError},
        {"3", "true", "offline-report", printer_status::kIoError},
        {"3", "true", "timed-out", printer_status::kTimeOut},
        {"3", "true", "timed-out-error", printer_status::kTimeOut},
        // A stopped queue that ran out of paper says both; the printing rules pick the paper.
        {"5", "true", "media-empty-error,paused",
         printer_status::kOutOfPaper | printer_status::kIoError},
        {"3", "true", "none,media-jam-error,timed-out",
         printer_status::kIoError | printer_status::kTimeOut},
        // Near misses name no fault.
        {"3", "true", "media-empty-ish,xmedia-jam,-error", printer_status::kReady},
    };
    for (const ReasonCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.state << " " << c.accepting << " " << c.reasons);
        EXPECT_EQ(int{CupsPrinterPort::destinationStatus(c.state, c.accepting, c.reasons)},
                  int{c.status});
    }
}

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What printPages returns when the print ended because the person asked the program to end.
constexpr int kEnded = -1;

// The error number that printing these pages raised, 0 when none. libcups reads CUPS_SERVER
// once per thread, so a fresh thread sees the service the test set up.
// `before_finish` runs after each page's lines, before the page is handed over.
int printPages(
    const std::vector<std::vector<std::string>>& pages, HostWait& wait,
    const std::function<void()>& before_finish = [] {}) {
    int error_number = 0;
    std::thread([&] {
        CupsPrinterPort port(wait);
        Printer printer(port);
        try {
            for (const std::vector<std::string>& page : pages) {
                for (const std::string& line : page) printer.printLine(line);
                before_finish();
                printer.finishPage();
            }
        } catch (const FatalError& e) {
            error_number = e.errorNumber();
        } catch (const EndRequest&) {
            error_number = kEnded;
        }
    }).join();
    return error_number;
}

int printPages(
    const std::vector<std::vector<std::string>>& pages,
    const std::function<void()>& before_finish = [] {}) {
    MemoryPlatform display;
    return printPages(pages, display, before_finish);
}

// Sets an environment variable, or removes it (nullptr), for as long as it lives.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_value_ = old != nullptr;
        if (old) saved_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (had_value_) {
            setenv(name_.c_str(), saved_.c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    std::string name_;
    std::string saved_;
    bool had_value_ = false;
};

// A print service of the test's own for this process's print clients, with the host's choice
// of destination out of the way.
class CupsPrinterPortSlowService : public ::testing::Test {
  protected:
    void point(const testing::TricklingPrintService& service) {
        ASSERT_TRUE(service.listening());
        server_.emplace("CUPS_SERVER", service.server().c_str());
    }

  private:
    ScopedVariable printer_{"PRINTER", nullptr};
    ScopedVariable destination_{"LPDEST", nullptr};
    std::optional<ScopedVariable> server_;
};

// Asks for the end when the display has been served this many times.
class EndingWait : public HostWait {
  public:
    explicit EndingWait(int serves_before_end) : serves_left_(serves_before_end) {}
    void serveWhileWaiting() override {
        if (--serves_left_ <= 0) throw EndRequest();
    }

  private:
    int serves_left_;
};

class CupsPrinterPortService : public ::testing::Test {
  protected:
    void SetUp() override {
        if (cupsd_.state() == testing::PrivateCupsd::State::CannotRun) {
            GTEST_SKIP() << "no private print service on this machine: " << cupsd_.problem();
        }
        ASSERT_EQ(cupsd_.state(), testing::PrivateCupsd::State::Running) << cupsd_.problem();
        cupsd_.pointClientsHere();
    }

    std::string queuedJobs() const { return cupsd_.command("lpstat -o P"); }

    testing::PrivateCupsd cupsd_{ZELK_SOURCE_DIR};
};

TEST_F(CupsPrinterPortService, EachPageArrivesAsOneJobWithExactlyItsBytes) {
    const std::string wide(81, 'w');
    const std::string every_byte_but_line_ends = [] {
        std::string bytes;
        for (int byte = 1; byte < 256; ++byte) {
            if (byte != '\r' && byte != '\n' && byte >= 0x20)
                bytes.push_back(static_cast<char>(byte));
        }
        return bytes;
    }();
    const std::string controls = std::string(
                                     "\x1b"
                                     "E\t\f\x1a",
                                     5) +
                                 std::string(1, '\0');
    const std::vector<std::vector<std::string>> pages = {
        {"First page", "", wide, controls},
        {every_byte_but_line_ends},
    };

    ASSERT_EQ(printPages(pages), 0);

    const std::vector<std::string> jobs = cupsd_.waitForJobs(pages.size());
    ASSERT_EQ(jobs.size(), pages.size());
    EXPECT_EQ(jobs[0],
              "First page\r\n\r\n" + std::string(80, 'w') + "\r\nw\r\n" + controls + "\r\n");
    // 224 printable bytes: line ends after the 80th and 160th, then the line's own.
    EXPECT_EQ(jobs[1], every_byte_but_line_ends.substr(0, 80) + "\r\n" +
                           every_byte_but_line_ends.substr(80, 80) + "\r\n" +
                           every_byte_but_line_ends.substr(160) + "\r\n");
}

TEST_F(CupsPrinterPortService, PaperOutReportedByThePrinterIsError27OnTheNextPage) {
    cupsd_.setBackendFault("media-empty");
    ASSERT_EQ(printPages({{"lost page"}}), 0);  // the service took it; the printer fails later
    ASSERT_TRUE(cupsd_.waitUntilStopped()) << cupsd_.command("lpstat -p P -l");

    EXPECT_EQ(printPages({{"next page"}}), error::kOutOfPaper);
    // Nothing went to the queue for the refused page: only the first job waits there.
    const std::string queued = queuedJobs();
    EXPECT_NE(queued.find("P-1 "), std::string::npos) << queued;
    EXPECT_EQ(queued.find("P-2 "), std::string::npos) << queued;
}

TEST_F(CupsPrinterPortService, StoppedOrRefusingDestinationIsError57) {
    cupsd_.command("cupsdisable P");
    EXPECT_EQ(printPages({{"page"}}), error::kDeviceIoError);
    EXPECT_EQ(queuedJobs(), "");

    cupsd_.command("cupsenable P && cupsreject P");
    EXPECT_EQ(printPages({{"page"}}), error::kDeviceIoError);
    EXPECT_EQ(queuedJobs(), "");

    cupsd_.command("cupsaccept P");
    EXPECT_EQ(printPages({{"page"}}), 0);
    EXPECT_EQ(cupsd_.waitForJobs(1).size(), 1u);
}

TEST_F(CupsPrinterPortService, AJobRefusedWhenThePageIsHandedOverIsError57) {
    // Ready at the first byte, refusing by the end of the page.
    EXPECT_EQ(printPages({{"page"}}, [this] { cupsd_.command("cupsreject P"); }),
              error::kDeviceIoError);
    EXPECT_EQ(queuedJobs(), "");
}

TEST_F(CupsPrinterPortService, TheUsersChoiceOfDefaultIsHonoured) {
    // P is stopped, so a page printed without error went to Q.
    cupsd_.command("lpadmin -p Q -E -v testbackend:/out -m raw 2>/dev/null && cupsdisable P");

    setenv("PRINTER", "Q", 1);
    EXPECT_EQ(printPages({{"through PRINTER"}}), 0);
    unsetenv("PRINTER");

    const std::filesystem::path lpoptions = cupsd_.folder() / "home" / ".cups" / "lpoptions";
    std::filesystem::create_directories(lpoptions.parent_path());
    std::ofstream(lpoptions) << "Default Q\n";
    EXPECT_EQ(printPages({{"through lpoptions"}}), 0);

    const std::vector<std::string> jobs = cupsd_.waitForJobs(2);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0], "through PRINTER\r\n");
    EXPECT_EQ(jobs[1], "through lpoptions\r\n");
}

TEST_F(CupsPrinterPortService, NoDefaultDestinationIsError24) {
    cupsd_.command("lpadmin -x P");
    EXPECT_EQ(printPages({{"page"}}), error::kDeviceTimeout);
}

TEST_F(CupsPrinterPortService, HungServiceIsError24) {
    // A frozen cupsd still has its socket open: connecting works, no answer ever comes.
    SCOPED_TRACE("hung before the page");
    cupsd_.freeze();
    EXPECT_EQ(printPages({{"page"}}), error::kDeviceTimeout);
    cupsd_.thaw();

    SCOPED_TRACE("hung while the page is handed over");
    EXPECT_EQ(printPages({{"page"}}, [this] { cupsd_.freeze(); }), error::kDeviceTimeout);
    cupsd_.thaw();
}

TEST_F(CupsPrinterPortSlowService, AServiceThatTricklesItsAnswerIsError24WithinThePageBound) {
    // A byte every 2 s keeps each single wait short of any time-out; a byte every 20 ms never
    // even leaves libcups waiting for a whole wait slice.
    for (const std::chrono::milliseconds pace : {2000ms, 20ms}) {
        SCOPED_TRACE(::testing::Message() << "a byte every " << pace.count() << " ms");
        testing::TricklingPrintService service(pace);
        point(service);
        MemoryPlatform display;

        const Clock::time_point start = Clock::now();
        EXPECT_EQ(printPages({{"page"}}, display), error::kDeviceTimeout);
        const Clock::duration took = Clock::now() - start;

        EXPECT_GE(service.connections(), 1);
        EXPECT_LT(took, CupsPrinterPort::kPageLimit + 2s);
        if (pace > 1s) {
            EXPECT_GT(display.servedWhileWaiting(), 5) << "the display is served while it waits";
        }
    }
}

TEST_F(CupsPrinterPortSlowService, AnEndAskedForWhileTheServiceTricklesEndsThePrintAtOnce) {
    testing::TricklingPrintService service(2000ms);
    point(service);
    EndingWait ending(3);

    const Clock::time_point start = Clock::now();
    EXPECT_EQ(printPages({{"page"}}, ending), kEnded);
    EXPECT_LT(Clock::now() - start, 2s);
}

TEST(CupsPrinterPortNoService, NoPrintServiceIsError24) {
    const std::filesystem::path missing_socket =
        std::filesystem::temp_directory_path() / "zelk-no-print-service" / "cups.sock";
    ASSERT_FALSE(std::filesystem::exists(missing_socket));
    const char* old_server = std::getenv("CUPS_SERVER");
    const std::string saved = old_server ? old_server : "";
    setenv("CUPS_SERVER", missing_socket.c_str(), 1);

    EXPECT_EQ(printPages({{"page"}}), error::kDeviceTimeout);

    if (old_server) {
        setenv("CUPS_SERVER", saved.c_str(), 1);
    } else {
        unsetenv("CUPS_SERVER");
    }
}

}  // namespace
}  // namespace zelk
