#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/console/viewer_state.h"
#include "core/display/framebuffer.h"
#include "core/input/key_press.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_platform.h"
#include "platform/memory/memory_printer_port.h"
#include "platform/posix/posix_file_system.h"
#include "viewer/viewer.h"

namespace zelk::testing {

// Where a run finds its magazine: on the in-memory disk, or in folders of this machine, found
// through the host's name rules as the program finds them there.
enum class Files { kInMemory, kOnTheHost };

// One run of the whole viewer on the in-memory platform, with a printer double, and keys typed
// the way a person types them: each once the viewer waits for it. A wait after the last key
// fails the test, unless the run is told to close the window then.
class ScriptedRun {
  public:
    explicit ScriptedRun(Files files = Files::kInMemory);
    // Over a disk double of the test's own, such as one that fails in a way of its choosing.
    explicit ScriptedRun(std::unique_ptr<MemoryFileSystem> files);
    // On a platform double of the test's own, such as one that chooses keys by what it sees.
    ScriptedRun(Files files, std::unique_ptr<MemoryPlatform> platform);
    ScriptedRun(const ScriptedRun&) = delete;
    ScriptedRun& operator=(const ScriptedRun&) = delete;
    ~ScriptedRun();

    // The script, typed in this order.
    ScriptedRun& key(KeyPress key);
    ScriptedRun& enter();
    ScriptedRun& down();
    ScriptedRun& text(std::string_view characters);
    // Enter on the title, then the directory typed at the prompt and Enter: the contents of
    // the magazine there, or the repair screen when there is none.
    ScriptedRun& toTheMenu(std::string_view directory);

    // Once the script is done, the next wait for a key closes the window: the normal end.
    ScriptedRun& closeWhenScriptDone();
    // Every frame shown is kept, not only the last one.
    ScriptedRun& keepFrames();
    // The magazine named before the run, as on the command line: the prompt is left out.
    ScriptedRun& chooseMagazine(std::string directory);

    // Runs to the end; the exit status.
    int run();
    // Runs until the viewer waits for a key after the last one typed; the screen it shows then.
    const Framebuffer& screenWhenWaiting();

    // The last screen shown.
    const Framebuffer& screen() const { return platform_->lastFrame(); }
    // What the error stop wrote on the start screen; empty after a normal end.
    const std::string& report() const { return platform_->startScreenText(); }
    const ViewerState& state() const { return viewer_.state(); }
    const Viewer& viewer() const { return viewer_; }
    // Files left open on the disk the run read.
    int openFiles() const;

    MemoryPlatform& platform() { return *platform_; }
    const MemoryPlatform& platform() const { return *platform_; }
    // The in-memory disk, to put the magazine on.
    MemoryFileSystem& files() { return *memory_files_; }
    MemoryPrinterPort& printer() { return printer_port_; }

  private:
    // The platform keeps a frame of 300 kB; it lives on the heap, not on the test's stack.
    std::unique_ptr<MemoryPlatform> platform_;
    std::unique_ptr<MemoryFileSystem> memory_files_;
    PosixFileSystem host_files_;
    Files where_;
    MemoryPrinterPort printer_port_;
    Viewer viewer_;
};

}  // namespace zelk::testing
