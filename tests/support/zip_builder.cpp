/*
 * Collects members in memory and hands them to libzip in one go when write() is called. The
 * library is given pointers to the bytes in members_ and reads them as late as zip_close(), so the
 * members must stay untouched until then. write() changes nothing in the builder and can be
 * repeated. Each failure is added to the running test as well as returned.
 */
#include "support/zip_builder.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <fstream>

namespace zelk::testing {

namespace {

// The end record of an archive without members; the library writes no file for one.
constexpr char kEmptyArchive[22] = {'P', 'K', 5, 6};

bool isAscii(std::string_view name) {
    // The cast matters where char is signed: a byte such as 82h would be negative there and pass
    // as less than 80h.
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Well-formed UTF-8: a lead byte and as many continuation bytes as it announces.
bool isUtf8(std::string_view name) {
    std::size_t at = 0;
    while (at < name.size()) {
        const auto lead = static_cast<unsigned char>(name[at]);
        // Stays 0 for a byte that cannot lead, such as a continuation byte. C0h and C1h would only
        // start overlong forms, and F5h and up lie beyond Unicode. C3h A9h passes as one character
        // of length 2, while 82h alone, é in code page 437, fails.
        std::size_t length = 0;
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            length = 2;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            length = 4;
        }
        // Tested before the continuation bytes are read, so a name cut off in mid-character is not
        // read past its end.
        if (length == 0 || at + length > name.size()) return false;
        for (std::size_t i = 1; i < length; ++i) {
            if ((static_cast<unsigned char>(name[at + i]) & 0xC0) != 0x80) return false;
        }
        at += length;
    }
    return true;
}

}  // namespace

void ZipBuilder::add(std::string name, std::string bytes, Method method) {
    members_.push_back(Member{std::move(name), std::move(bytes), method});
}

bool ZipBuilder::write(const std::string& path) const {
    if (members_.empty()) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // The bytes after the signature are zero, which stands for no members, no directory and no
        // comment.
        out.write(kEmptyArchive, sizeof kEmptyArchive);
        EXPECT_TRUE(out.good()) << path;
        return out.good();
    }
    int failure = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &failure);
    if (archive == nullptr) {
        ADD_FAILURE() << "cannot create " << path << ": libzip error " << failure;
        return false;
    }
    for (const Member& member : members_) {
        // The closing 0 tells libzip not to free the bytes, which belong to the member.
        zip_source_t* source =
            zip_source_buffer(archive, member.bytes.data(), member.bytes.size(), 0);
        const zip_flags_t name_flags =
            !isAscii(member.name) && isUtf8(member.name) ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_CP437;
        const zip_int64_t index =
            source == nullptr ? -1 : zip_file_add(archive, member.name.c_str(), source, name_flags);
        if (index < 0) {
            // libzip takes over the source when the add succeeds; after a failure it is still ours
            // to free.
            if (source != nullptr) zip_source_free(source);
            // The error text belongs to the archive, so it is read before the archive is
            // discarded.
            ADD_FAILURE() << "cannot add " << member.name << ": " << zip_strerror(archive);
            zip_discard(archive);
            return false;
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 member.method == Method::kStored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 0);
    }
    if (zip_close(archive) != 0) {
        ADD_FAILURE() << "cannot write " << path << ": " << zip_strerror(archive);
        // A failed zip_close() leaves the archive open, so it has to be released here.
        zip_discard(archive);
        return false;
    }
    return true;
}

}  // namespace zelk::testing
