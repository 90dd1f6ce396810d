// Any bytes as a text file: the reader must cut them into lines without reading past its
// buffer, and end only with the errors it declares.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/errors/error_number.h"
#include "core/errors/fatal_error.h"
#include "core/files/text_file.h"
#include "platform/memory/memory_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zelk::MemoryFileSystem files;
    files.addFile("ARTICLE.TXT", std::string(reinterpret_cast<const char*>(data), size));
    std::size_t bytes_in_lines = 0;
    try {
        zelk::TextFile file(files);
        file.open("article.txt");
        while (!file.atEnd()) bytes_in_lines += file.readLine().size();
        file.readLine();  // one past the end must be error 62
        std::abort();
    } catch (const zelk::FatalError& failure) {
        if (failure.errorNumber() != zelk::error::kInputPastEnd &&
            failure.errorNumber() != zelk::error::kStringTooLong) {
            std::abort();
        }
    }
    if (bytes_in_lines > size || files.openFiles() != 0) std::abort();
    return 0;
}
