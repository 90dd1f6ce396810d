#pragma once

#include "core/printer_port.h"

namespace zelk {

// The first parallel printer on this host: the user's default destination of the print
// service, one raw job per printed page.
class CupsPrinterPort;

}  // namespace zelk
