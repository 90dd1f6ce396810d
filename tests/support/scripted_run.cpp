/*
 * Runs a whole Viewer against in-memory doubles under a script of keys. The chained calls pass
 * keys and settings on to the platform or the viewer and return the object itself. The viewer runs
 * in run() or screenWhenWaiting(), so the script has to be complete before either is called.
 */
#include "support/scripted_run.h"

#include <gtest/gtest.h>

#include <utility>

namespace zelk::testing {

namespace {

// Both file systems exist in every run; this picks the one the viewer gets.
FileSystem& chosenFiles(Files where, MemoryFileSystem& memory, PosixFileSystem& host) {
    if (where == Files::kOnTheHost) return host;
    return memory;
}

}  // namespace

ScriptedRun::ScriptedRun(Files files) : ScriptedRun(files, std::make_unique<MemoryPlatform>()) {}

ScriptedRun::ScriptedRun(std::unique_ptr<MemoryFileSystem> files)
    : platform_(std::make_unique<MemoryPlatform>()),
      memory_files_(std::move(files)),
      where_(Files::kInMemory),
      viewer_(*platform_, *memory_files_, printer_port_) {}

ScriptedRun::ScriptedRun(Files files, std::unique_ptr<MemoryPlatform> platform)
    : platform_(std::move(platform)),
      memory_files_(std::make_unique<MemoryFileSystem>()),
      where_(files),
      viewer_(*platform_, chosenFiles(files, *memory_files_, host_files_), printer_port_) {}

ScriptedRun::~ScriptedRun() = default;

ScriptedRun& ScriptedRun::key(KeyPress key) {
    platform_->type(key);
    return *this;
}

ScriptedRun& ScriptedRun::enter() {
    return key(KeyPress::character(key::kEnter));
}

ScriptedRun& ScriptedRun::down() {
    return key(KeyPress::extended(scan::kDown));
}

ScriptedRun& ScriptedRun::text(std::string_view characters) {
    platform_->typeText(characters);
    return *this;
}

ScriptedRun& ScriptedRun::toTheMenu(std::string_view directory) {
    // The first Enter leaves the title, the second ends the directory typed at the prompt.
    return enter().text(directory).enter();
}

ScriptedRun& ScriptedRun::closeWhenScriptDone() {
    platform_->endWhenScriptDone();
    return *this;
}

ScriptedRun& ScriptedRun::keepFrames() {
    platform_->keepFrames();
    return *this;
}

ScriptedRun& ScriptedRun::chooseMagazine(std::string directory) {
    viewer_.chooseMagazine(std::move(directory));
    return *this;
}

int ScriptedRun::run() {
    return viewer_.run();
}

const Framebuffer& ScriptedRun::screenWhenWaiting() {
    // Here the exception is the expected outcome. If the viewer ends normally instead, the test is
    // marked as failed but goes on, and the caller still gets the last frame.
    EXPECT_THROW(viewer_.run(), ScriptExhausted) << "the viewer ended instead of waiting";
    return platform_->lastFrame();
}

int ScriptedRun::openFiles() const {
    // Asks the disk the viewer was given, as the other one would not show a file left open.
    if (where_ == Files::kOnTheHost) return host_files_.openFiles();
    return memory_files_->openFiles();
}

}  // namespace zelk::testing
