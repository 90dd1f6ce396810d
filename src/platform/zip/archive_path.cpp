/*
 * Cuts a member's stored name at its separators and resolves "." and ".." on the way, so the parts
 * left lead down from the archive's top.
 */
#include "platform/zip/archive_path.h"

namespace zelk::archive_path {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

MemberPath splitMemberName(std::string_view raw_name) {
    MemberPath path;
    path.names_folder = !raw_name.empty() && isSeparator(raw_name.back());
    std::size_t start = 0;
    while (start < raw_name.size()) {
        std::size_t end = start;
        while (end < raw_name.size() && !isSeparator(raw_name[end])) ++end;
        const std::string_view part = raw_name.substr(start, end - start);
        // True when no separator follows the part, so "A/.." names a folder though its last
        // character is a dot.
        const bool last = end == raw_name.size();
        if (part == ".." || part == ".") {
            if (part == ".." && !path.components.empty()) path.components.pop_back();
            if (last) path.names_folder = true;
        } else if (!part.empty()) {
            path.components.push_back(part);
        }
        start = end + 1;
    }
    return path;
}

}  // namespace zelk::archive_path
