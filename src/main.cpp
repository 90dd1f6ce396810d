// Wires the host's window, files and print service to the viewer.
#include "platform/posix/posix_file_system.h"
#include "platform/print/cups_printer_port.h"
#include "platform/window/sdl_platform.h"
#include "viewer/viewer.h"

int main() {
    zelk::SdlPlatform platform;
    zelk::PosixFileSystem files;
    zelk::CupsPrinterPort printer;
    return zelk::Viewer(platform, files, printer).run();
}
