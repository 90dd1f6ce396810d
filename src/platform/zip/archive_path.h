#pragma once

#include <string_view>
#include <vector>

// Where a member's name puts it inside its archive. A name is read as a path from the
// archive's top, so that no name can place a member outside the archive: a leading separator
// starts at the top, `..` goes up one folder and at the top stays there, `.` and empty parts
// are left out. So `../X.TXT` and `/X.TXT` both lie at the top, and `A/../B.TXT` is `B.TXT`.
namespace zelk::archive_path {

struct MemberPath {
    // Parts of the raw name, in order; they point into the name that was split.
    std::vector<std::string_view> components;
    // The name ended in a separator (or in `.` or `..`), so it names a folder.
    bool names_folder = false;
};

// Both / and \ separate: archivers of the magazine's home system wrote \, and a part that
// held one could never be named by a DOS path anyway.
bool isSeparator(char c);

MemberPath splitMemberName(std::string_view raw_name);

}  // namespace zelk::archive_path
