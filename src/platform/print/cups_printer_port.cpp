#include "platform/print/cups_printer_port.h"

#include <cups/cups.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

#include "platform/print/cups_library.h"
#include "platform/print/request_bound.h"

namespace zelk {

namespace {

using Clock = RequestBound::Clock;

constexpr char kJobTitle[] = "ZELK Viewer page";
constexpr int kBlockingConnection = 1;

// A state reason comes with its severity appended; the fault is the same at every severity.
constexpr std::array<std::string_view, 3> kSeveritySuffixes = {"-error", "-warning", "-report"};

using IppMessage = std::unique_ptr<ipp_t, decltype(&::ippDelete)>;

// Only called once the port has checked that the library is there.
const CupsLibrary& cups() {
    return *cupsLibrary();
}

struct FreeDestination {
    void operator()(cups_dest_t* dest) const { cups().cupsFreeDests(1, dest); }
};
using Destination = std::unique_ptr<cups_dest_t, FreeDestination>;

struct ReasonStatus {
    std::string_view keyword;
    std::uint8_t status;
};

constexpr std::array<ReasonStatus, 5> kReasonStatuses = {{
    {"media-empty", printer_status::kOutOfPaper},
    {"media-needed", printer_status::kOutOfPaper},
    {"media-jam", printer_status::kIoError},
    {"offline", printer_status::kIoError},
    {"timed-out", printer_status::kTimeOut},
}};

std::string_view withoutSeverity(std::string_view reason) {
    for (const std::string_view suffix : kSeveritySuffixes) {
        if (reason.size() > suffix.size() && reason.ends_with(suffix)) {
            return reason.substr(0, reason.size() - suffix.size());
        }
    }
    return reason;
}

std::uint8_t reasonStatus(std::string_view reason) {
    const std::string_view keyword = withoutSeverity(reason);
    for (const ReasonStatus& entry : kReasonStatuses) {
        if (entry.keyword == keyword) return entry.status;
    }
    return printer_status::kReady;
}

std::string_view optionValue(const cups_dest_t& dest, const char* name) {
    const char* value = cups().cupsGetOption(name, dest.num_options, dest.options);
    return value ? std::string_view(value) : std::string_view();
}

// A request that fails because the service stopped answering is a time-out, as a PC reports a
// printer that does not answer; any other refusal is the printer's fault.
std::uint8_t failureStatus(http_t* http) {
    return cups().httpError(http) == ETIMEDOUT ? printer_status::kTimeOut
                                               : printer_status::kIoError;
}

}  // namespace

struct CupsPrinterPort::Session {
    http_t* http = nullptr;
    std::string destination;
    Clock::time_point page_deadline = Clock::now() + kPageLimit;

    ~Session() {
        if (http) cups().httpClose(http);
    }

    // The next request's time: its own limit, within what is left of the page's.
    Clock::time_point requestDeadline() const {
        return std::min(Clock::now() + kRequestLimit, page_deadline);
    }
};

CupsPrinterPort::CupsPrinterPort(HostWait& wait) : wait_(wait) {}
CupsPrinterPort::~CupsPrinterPort() = default;

std::uint8_t CupsPrinterPort::destinationStatus(std::string_view state, std::string_view accepting,
                                                std::string_view reasons) {
    std::uint8_t status = printer_status::kReady;
    if (state == std::to_string(IPP_PSTATE_STOPPED)) status |= printer_status::kIoError;
    if (accepting == "false") status |= printer_status::kIoError;
    while (!reasons.empty()) {
        const std::size_t comma = reasons.find(',');
        status |= reasonStatus(reasons.substr(0, comma));
        reasons = comma == std::string_view::npos ? std::string_view() : reasons.substr(comma + 1);
    }
    return status;
}

std::uint8_t CupsPrinterPort::sendByte(std::uint8_t byte) {
    if (!session_) {
        const std::uint8_t status = startPage();
        if (status != printer_status::kReady) return status;
    }
    page_.push_back(static_cast<char>(byte));
    return printer_status::kReady;
}

std::uint8_t CupsPrinterPort::startPage() {
    if (cupsLibrary() == nullptr) return printer_status::kTimeOut;
    auto session = std::make_unique<Session>();
    {
        RequestBound connecting(nullptr, session->requestDeadline(), wait_);
        session->http = cups().httpConnect2(cups().cupsServer(), cups().ippPort(), nullptr,
                                            AF_UNSPEC, cups().cupsEncryption(), kBlockingConnection,
                                            connecting.remainingMs(), connecting.cancelFlag());
        connecting.finish();
    }
    if (!session->http) return printer_status::kTimeOut;

    // With no name this is the user's default: PRINTER, LPDEST and lpoptions first, then the
    // service's own default.
    Destination dest;
    {
        RequestBound query(session->http, session->requestDeadline(), wait_);
        dest.reset(cups().cupsGetNamedDest(session->http, nullptr, nullptr));
        query.finish();
    }
    if (!dest) return printer_status::kTimeOut;
    session->destination = dest->name;
    const std::uint8_t status = destinationStatus(optionValue(*dest, "printer-state"),
                                                  optionValue(*dest, "printer-is-accepting-jobs"),
                                                  optionValue(*dest, "printer-state-reasons"));
    if (status != printer_status::kReady) return status;

    session_ = std::move(session);
    page_.clear();
    return printer_status::kReady;
}

std::uint8_t CupsPrinterPort::finishJob() {
    if (!session_) return printer_status::kReady;  // nothing was printed on this page
    const std::unique_ptr<Session> session = std::move(session_);
    const std::string page = std::move(page_);
    page_.clear();

    // One Print-Job request on our own connection. (cupsCreateJob would look the destination
    // up again, and when the service does not answer it searches the network on a connection
    // of its own, without our time-out.)
    http_t* http = session->http;
    const std::string resource = "/printers/" + session->destination;
    char uri[HTTP_MAX_URI];
    cups().httpAssembleURI(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                           cups().ippPort(), resource.c_str());
    const IppMessage request(cups().ippNewRequest(IPP_OP_PRINT_JOB), cups().ippDelete);
    cups().ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    cups().ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name",
                        nullptr, cups().cupsUser());
    cups().ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                        kJobTitle);
    cups().ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format",
                        nullptr, CUPS_FORMAT_RAW);

    // The length is that of the whole body: the request, then the page.
    const std::size_t length = cups().ippLength(request.get()) + page.size();
    RequestBound job(http, session->requestDeadline(), wait_);
    const bool handed_over =
        cups().cupsSendRequest(http, request.get(), resource.c_str(), length) ==
            HTTP_STATUS_CONTINUE &&
        cups().cupsWriteRequestData(http, page.data(), page.size()) == HTTP_STATUS_CONTINUE;
    if (!handed_over) return job.finish() ? printer_status::kTimeOut : failureStatus(http);
    // A service that stops answering leaves no response, and libcups then still reports
    // success as its last error: judge by the response.
    const IppMessage response(cups().cupsGetResponse(http, resource.c_str()), cups().ippDelete);
    const bool timed_out = job.finish();
    if (!response || cups().ippGetStatusCode(response.get()) >= IPP_STATUS_REDIRECTION_OTHER_SITE) {
        return timed_out ? printer_status::kTimeOut : failureStatus(http);
    }
    return printer_status::kReady;
}

}  // namespace zelk
