#pragma once

#include <cups/cups.h>

namespace zelk {

// The print service's client library, loaded the first time a page is printed. Linking it
// would load it and the twenty libraries it needs (TLS, Kerberos, service discovery) into
// every run, a third of the viewer's memory, for a feature most runs never use.
// clang-format off
#define ZELK_CUPS_FUNCTIONS(X) \
    X(cupsEncryption) \
    X(cupsFreeDests) \
    X(cupsGetNamedDest) \
    X(cupsGetOption) \
    X(cupsGetResponse) \
    X(cupsSendRequest) \
    X(cupsServer) \
    X(cupsUser) \
    X(cupsWriteRequestData) \
    X(httpAssembleURI) \
    X(httpClose) \
    X(httpConnect2) \
    X(httpError) \
    X(httpGetFd) \
    X(httpSetTimeout) \
    X(ippAddString) \
    X(ippDelete) \
    X(ippGetStatusCode) \
    X(ippLength) \
    X(ippNewRequest) \
    X(ippPort)
// clang-format on

struct CupsLibrary {
#define ZELK_CUPS_POINTER(name) decltype(&::name) name = nullptr;
    ZELK_CUPS_FUNCTIONS(ZELK_CUPS_POINTER)
#undef ZELK_CUPS_POINTER
};

// The loaded library, or nullptr when this host has none: printing then times out, as on a PC
// with no printer attached. Throws std::bad_alloc when the library is there but memory ran out
// while it was loaded.
const CupsLibrary* cupsLibrary();

}  // namespace zelk
