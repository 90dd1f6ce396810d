#include "core/files/text_file.h"

#include <algorithm>

#include "core/errors/error_number.h"
#include "core/errors/fatal_error.h"
#include "core/errors/location.h"
#include "core/files/dos_name.h"

namespace zelk {

namespace {

constexpr int kCarriageReturn = 0x0D;
constexpr int kLineFeed = 0x0A;
constexpr int kEndOfData = 0x1A;  // Ctrl-Z
constexpr int kEndOfFile = -1;

}  // namespace

TextFile::~TextFile() {
    // A failing close cannot be reported from here: the file is on its way out because of
    // another error, or its owner is done with it.
    if (open_) static_cast<void>(files_.close(handle_));
}

std::string TextFile::preparedName(std::string_view name) {
    return dos_name::upperCaseAtoZ(name);
}

void TextFile::open(std::string_view name) {
    const std::string prepared = preparedName(name);
    // A host folder named exactly (on the command line, say) may hold any character; only
    // the DOS name after it is checked.
    const std::string_view dos_part =
        std::string_view(prepared).substr(files_.exactPrefixLength(prepared));
    if (prepared.empty() || dos_name::hasWildcard(dos_part)) {
        throw FatalError(error::kBadFileName, location::kTextFileBadName);
    }
    if (open_) throw FatalError(error::kFileAlreadyOpen, location::kTextFileAlreadyOpen);
    FileHandle handle = 0;
    if (const int failure = files_.openForReading(prepared, handle); failure != 0) {
        throw FatalError(failure, location::kTextFileOpenFailed);
    }
    handle_ = handle;
    open_ = true;
    block_bytes_ = 0;
    block_position_ = 0;
    block_offset_ = 0;
    readBlock(location::kTextFileFirstReadFailed);
}

void TextFile::readBlock(int location) {
    block_offset_ += block_bytes_;
    block_position_ = 0;
    block_bytes_ = 0;
    std::size_t bytes_read = 0;
    if (const int failure = files_.read(handle_, block_, bytes_read); failure != 0) {
        throw FatalError(failure, location);
    }
    block_bytes_ = bytes_read;
}

int TextFile::peekByte(int location) {
    if (block_position_ == block_bytes_) {
        readBlock(location);
        if (block_bytes_ == 0) return kEndOfFile;
    }
    return block_[block_position_];
}

std::string TextFile::readLine() {
    if (!open_) throw FatalError(error::kFileNotOpen, location::kTextFileReadNotOpen);
    std::string line;
    bool ended_by_cr = false;
    while (peekByte(location::kTextFileReadFailed) != kEndOfFile) {
        // Take the run of text up to the next line end or end-of-data mark in one piece.
        const auto* const run_begin = block_.data() + block_position_;
        const auto* const block_end = block_.data() + block_bytes_;
        const auto* const run_end = std::find_if(run_begin, block_end, [](std::uint8_t byte) {
            return byte == kCarriageReturn || byte == kEndOfData;
        });
        const auto run_bytes = static_cast<std::size_t>(run_end - run_begin);
        if (line.size() + run_bytes > kLongestText) {
            throw FatalError(error::kStringTooLong, location::kTextFileLineTooLong);
        }
        line.append(reinterpret_cast<const char*>(run_begin), run_bytes);
        block_position_ += run_bytes;
        if (run_end == block_end) continue;
        if (*run_end == kEndOfData) break;  // stays the next byte: every later read stops here
        ++block_position_;
        ended_by_cr = true;
        if (peekByte(location::kTextFileReadAfterLineEnd) == kLineFeed) ++block_position_;
        break;
    }
    if (!ended_by_cr && line.empty()) {
        throw FatalError(error::kInputPastEnd, location::kTextFilePastEnd);
    }
    return line;
}

bool TextFile::atEnd() {
    if (!open_) throw FatalError(error::kFileNotOpen, location::kTextFileAtEndNotOpen);
    const int byte = peekByte(location::kTextFileAtEndReadFailed);
    return byte == kEndOfFile || byte == kEndOfData;
}

void TextFile::close() {
    if (!open_) return;
    open_ = false;
    if (const int failure = files_.close(handle_); failure != 0) {
        throw FatalError(failure, location::kTextFileCloseFailed);
    }
}

}  // namespace zelk
