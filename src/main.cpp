// Reads the command line, then wires the host's window, files and print service to the viewer.
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/posix/posix_file_system.h"
#include "platform/print/cups_printer_port.h"
#include "platform/window/sdl_platform.h"
#include "viewer/command_line.h"
#include "viewer/viewer.h"

namespace {

int reportUsageError(const zelk::CommandLineError& error) {
    std::fprintf(stderr, "zelkview: %s\nTry 'zelkview --help'.\n", error.message.c_str());
    return zelk::kUsageExitStatus;
}

int writeOut(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A write to a pipe whose reader has gone fails quietly instead of ending the process, so
    // the exit status still tells how the viewer ended.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto parsed = zelk::parseCommandLine(arguments);
    if (const auto* error = std::get_if<zelk::CommandLineError>(&parsed)) {
        return reportUsageError(*error);
    }
    const auto& command_line = std::get<zelk::CommandLine>(parsed);
    if (command_line.show_help) return writeOut(zelk::usageText());
    if (command_line.show_version) return writeOut(zelk::versionText());

    zelk::SdlPlatform platform;
    zelk::PosixFileSystem files;
    // The print port keeps the window served while the print service makes it wait.
    zelk::CupsPrinterPort printer(platform);
    return zelk::Viewer(platform, files, printer).run();
}
