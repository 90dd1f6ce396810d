// Wires the host's window, files and print service to the viewer.
#include "core/viewer.h"
#include "platform/cups_printer_port.h"
#include "platform/posix_file_system.h"
#include "platform/sdl_platform.h"

int main() {
    zelk::SdlPlatform platform;
    zelk::PosixFileSystem files;
    zelk::CupsPrinterPort printer;
    return zelk::Viewer(platform, files, printer).run();
}
