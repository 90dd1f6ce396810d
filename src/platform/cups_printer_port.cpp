#include "platform/cups_printer_port.h"
