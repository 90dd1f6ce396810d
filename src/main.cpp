// Reads the command line, then wires the host's display, files and print service to the viewer,
// or the host's files to the export.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "core/errors/error_meaning.h"
#include "core/errors/error_number.h"
#include "core/errors/fatal_error.h"
#include "core/errors/location.h"
#include "core/files/magazine_folder.h"
#include "core/ports/fallback_platform.h"
#include "core/text/utf8.h"
#include "export/export_command.h"
#include "platform/posix/posix_output_folder.h"
#include "platform/posix/posix_program_runner.h"
#include "platform/posix/stack_reserve.h"
#include "platform/print/cups_printer_port.h"
#include "platform/print/file_printer_port.h"
#include "platform/terminal/terminal_platform.h"
#include "platform/window_loader/no_window_platform.h"
#include "platform/window_loader/window_module.h"
#include "platform/zip/posix_zip_file_system.h"
#include "viewer/command_line.h"
#include "viewer/stop_explanation.h"
#include "viewer/viewer.h"

namespace {

int reportUsageError(const zelk::CommandLineError& error) {
    std::fprintf(stderr, "zelkview: %s\nTry 'zelkview --help'.\n",
                 zelk::safeForTerminal(error.message).c_str());
    return zelk::kUsageExitStatus;
}

// The sample magazine installed with the program, in the documents beside its folder; else
// where the package puts it.
std::string sampleFolder() {
    namespace fs = std::filesystem;
    std::error_code failed;
    const fs::path program = fs::read_symlink("/proc/self/exe", failed);
    if (!failed) {
        const fs::path beside =
            (program.parent_path() / ZELK_SAMPLE_FROM_PROGRAM).lexically_normal();
        if (fs::is_directory(beside, failed)) return beside.string() + "/";
    }
    return std::string(ZELK_PACKAGED_SAMPLE_DIR) + "/";
}

// Pagefind as the person names it in the environment, else by its name on the search path.
std::string pagefindProgram() {
    const char* named = std::getenv("PAGEFIND");
    return named != nullptr && *named != '\0' ? std::string(named)
                                              : std::string(zelk::kPagefindProgram);
}

int writeOut(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    return 0;
}

// The print service, or the file the command line names instead. The print service may keep
// the viewer waiting; it has the display served meanwhile.
std::unique_ptr<zelk::PrinterPort> printerFor(const zelk::CommandLine& command_line,
                                              zelk::HostWait& wait) {
    if (command_line.print_to)
        return std::make_unique<zelk::FilePrinterPort>(*command_line.print_to);
    return std::make_unique<zelk::CupsPrinterPort>(wait);
}

// The window or the terminal, as the command line says; with neither named, the window when a
// display opens, else the terminal when standard input and output are one.
std::unique_ptr<zelk::Platform> choosePlatform(zelk::DisplayChoice choice,
                                               zelk::WindowScaling scaling) {
    using zelk::DisplayChoice;
    using zelk::TerminalMode;
    const auto window = [scaling]() -> std::unique_ptr<zelk::Platform> {
        const zelk::WindowEntry* entry =
            zelk::window_module::displayMayBeThere() ? zelk::window_module::entry() : nullptr;
        if (entry == nullptr) return std::make_unique<zelk::NoWindowPlatform>();
        return entry->make_platform(scaling == zelk::WindowScaling::kInteger
                                        ? zelk::WindowScalingRule::kWholeNumbers
                                        : zelk::WindowScalingRule::kSharp);
    };
    const auto terminal = [](TerminalMode mode) {
        return std::make_unique<zelk::TerminalPlatform>(mode, STDIN_FILENO, STDOUT_FILENO);
    };
    switch (choice) {
        case DisplayChoice::kWindow:
            return window();
        case DisplayChoice::kTerminal:
            return terminal(TerminalMode::kAuto);
        case DisplayChoice::kTerminalSixel:
            return terminal(TerminalMode::kSixel);
        case DisplayChoice::kTerminalKitty:
            return terminal(TerminalMode::kKitty);
        case DisplayChoice::kTerminalCells:
            return terminal(TerminalMode::kCells);
        case DisplayChoice::kAny:
            break;
    }
    zelk::FallbackPlatform::Maker make_terminal;
    if (isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1) {
        make_terminal = [terminal]() -> std::unique_ptr<zelk::Platform> {
            return terminal(TerminalMode::kAuto);
        };
    }
    return std::make_unique<zelk::FallbackPlatform>(window(), make_terminal);
}

// What this host says of its display and its printer, for an error stop that comes from one.
zelk::HostParts hostParts(const zelk::CommandLine& command_line) {
    using zelk::DisplayChoice;
    const std::string no_window = "no X11 or Wayland display";
    const std::string no_terminal = isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1
                                        ? "the terminal could not be set up"
                                        : "standard input and output are not one terminal";
    zelk::HostParts parts;
    switch (command_line.display) {
        case DisplayChoice::kWindow:
            parts.display = no_window;
            break;
        case DisplayChoice::kAny:
            parts.display = no_window + ", and " + no_terminal;
            break;
        case DisplayChoice::kTerminal:
        case DisplayChoice::kTerminalSixel:
        case DisplayChoice::kTerminalKitty:
        case DisplayChoice::kTerminalCells:
            parts.display = no_terminal;
            break;
    }
    parts.printer = command_line.print_to
                        ? "the --print-to file " + *command_line.print_to
                        : "the print service, which P needs (--print-to FILE writes the pages "
                          "into a file instead)";
    return parts;
}

// The magazine the command line names, found before any window opens: the catalogue in the
// folder or archive itself, or in its one folder that holds one. Its path is taken byte for
// byte from then on.
std::optional<std::string> chosenMagazine(zelk::FileSystem& files, const std::string& magazine) {
    const zelk::MagazineFolder folder = zelk::MagazineFolder::adopt(files, magazine);
    if (!folder.adopted()) {
        std::fprintf(stderr, "zelkview: %s\n",
                     zelk::safeForTerminal(zelk::magazineRefusal(magazine, folder)).c_str());
        return std::nullopt;
    }
    return folder.directory();
}

}  // namespace

int main(int argc, char** argv) try {
    if (!zelk::reserveStack())
        return zelk::Viewer::reportOutsideRun(stderr, zelk::error::kOutOfStringSpace,
                                              zelk::location::kUnknown);
    // A write to a pipe whose reader has gone fails quietly instead of ending the process, so
    // the exit status still tells how the viewer ended.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto parsed = zelk::parseCommandLine(arguments);
    if (const auto* error = std::get_if<zelk::CommandLineError>(&parsed)) {
        return reportUsageError(*error);
    }
    const auto& command_line = std::get<zelk::CommandLine>(parsed);
    if (command_line.show_help) return writeOut(zelk::usageText(sampleFolder()));
    if (command_line.show_version) return writeOut(zelk::versionText());
    if (command_line.export_to) {
        zelk::PosixZipFileSystem files;
        zelk::PosixOutputFolder out(*command_line.export_to);
        zelk::PosixProgramRunner programs;
        zelk::ExportOptions options{command_line.export_max_bytes, isatty(STDERR_FILENO) == 1};
        if (command_line.export_search) {
            options.search = &programs;
            options.pagefind = pagefindProgram();
        }
        return zelk::runExport(files, command_line.magazines, out, options);
    }

    zelk::PosixZipFileSystem files;
    std::optional<std::string> magazine;
    if (command_line.magazine) {
        magazine = chosenMagazine(files, *command_line.magazine);
        if (!magazine) return zelk::kUsageExitStatus;
    }
    const zelk::HostParts host_parts = hostParts(command_line);
    std::unique_ptr<zelk::Platform> platform =
        choosePlatform(command_line.display, command_line.scaling);
    std::unique_ptr<zelk::PrinterPort> printer = printerFor(command_line, *platform);
    zelk::Viewer viewer(*platform, files, *printer);
    if (magazine) viewer.chooseMagazine(std::move(*magazine));
    std::error_code no_current_folder;
    viewer.nameCurrentFolder(std::filesystem::current_path(no_current_folder).string());
    const int status = viewer.run();
    // The hosts end the report's line as they go; what failed is said on the next.
    printer.reset();
    platform.reset();
    zelk::StopExplanation(viewer, host_parts).write(stderr);
    // Started from a launcher, nobody reads the terminal: the report is shown once more where
    // the person looks, now that the window has closed.
    if (command_line.desktop && !viewer.stopReport().empty() &&
        zelk::window_module::displayMayBeThere()) {
        if (const zelk::WindowEntry* window = zelk::window_module::entry())
            window->show_stop_report_box(viewer.stopReport(), zelk::errorMeaning(status));
    }
    return status;
} catch (const zelk::FatalError& stop) {
    // The viewer's run and the export make their own stops; this is one met outside both, as
    // when memory runs out while the archive named on the command line is opened.
    return zelk::Viewer::reportOutsideRun(stderr, stop.errorNumber(), stop.location());
} catch (const std::bad_alloc&) {
    return zelk::Viewer::reportOutsideRun(stderr, zelk::error::kOutOfStringSpace,
                                          zelk::location::kUnknown);
}
