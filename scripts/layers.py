#!/usr/bin/env python3
"""The direction of the layers, read from the one place it is written: the zelk_library calls
of CMakeLists.txt and web/CMakeLists.txt, each naming a folder of src/ and the libraries it
links.

  scripts/layers.py table           prints the table of docs/architecture.md
  scripts/layers.py check-table    fails when that table differs from the calls
  scripts/layers.py check-includes  fails on an include of a folder the library does not link,
                                    naming the line

The build refuses such an include too (each library sees only the include roots of what it
links), but a library also sees what its libraries link publicly: the check holds every
library to the ones it names itself.
"""

import difflib
import re
import sys
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
CMAKE_FILES = [REPO / "CMakeLists.txt", REPO / "web" / "CMakeLists.txt"]
TABLE_FILE = REPO / "docs" / "architecture.md"
# The table follows this line of docs/architecture.md.
TABLE_MARKER = "<!-- scripts/layers.py table -->"
# The programs' entry points wire every layer together.
ENTRY_POINTS = {"main.cpp", "browser_main.cpp"}
SECTIONS = {"PUBLIC", "PRIVATE", "EXTRA", "EXCLUDE"}


class Library:
    def __init__(self, name, folder, links):
        self.name = name
        self.folder = folder
        self.links = links  # every library named after PUBLIC or PRIVATE, in order


def library_calls(text):
    """The argument lists of the zelk_library calls, comments left out."""
    text = re.sub(r"#[^\n]*", "", text)
    for match in re.finditer(r"^\s*zelk_library\(([^)]*)\)", text, re.MULTILINE):
        yield match.group(1).split()


def read_libraries():
    libraries = {}
    for cmake_file in CMAKE_FILES:
        for words in library_calls(cmake_file.read_text()):
            name, folder, rest = words[0], words[1], words[2:]
            links, section = [], None
            for word in rest:
                if word in SECTIONS:
                    section = word
                elif section in ("PUBLIC", "PRIVATE"):
                    links.append(word)
            known = libraries.get(name)
            if known and (known.folder, known.links) != (folder, links):
                sys.exit(f"{cmake_file.relative_to(REPO)}: {name} is called again with other "
                         "links than before")
            libraries.setdefault(name, Library(name, folder, links))
    # Only the project's own libraries are layers; system libraries and helper targets are not.
    for library in libraries.values():
        library.uses = [libraries[link] for link in library.links if link in libraries]
    return list(libraries.values())


def heights(libraries):
    """How many floors lie below each library: the table names the highest first."""
    height = {}

    def of(library, path=()):
        if library.name in path:
            sys.exit("the libraries link in a cycle: " + " -> ".join(path + (library.name,)))
        if library.name not in height:
            height[library.name] = 1 + max((of(used, path + (library.name,))
                                            for used in library.uses), default=-1)
        return height[library.name]

    for library in libraries:
        of(library)
    return height


def table(libraries):
    height = heights(libraries)
    order = {library.name: index for index, library in enumerate(libraries)}
    rows = {}  # what may be used -> the folders that may use it, in the order of the calls
    for library in libraries:
        used = sorted(library.uses, key=lambda u: (-height[u.name], order[u.name]))
        rows.setdefault(tuple(u.folder for u in used), []).append(library.folder)
    lines = ["| folder | may use |", "|---|---|"]
    for used, folders in rows.items():
        users = ", ".join(f"`{folder}`" for folder in folders)
        uses = ", ".join(f"`{folder}`" for folder in used) or "nothing but the standard library"
        lines.append(f"| {users} | {uses} |")
    return lines


def documented_table():
    lines = TABLE_FILE.read_text().splitlines()
    if TABLE_MARKER not in lines:
        sys.exit(f"docs/architecture.md: no line {TABLE_MARKER} before the table of the layers")
    start = lines.index(TABLE_MARKER) + 1
    end = start
    while end < len(lines) and lines[end].startswith("|"):
        end += 1
    return lines[start:end]


def check_table(libraries):
    expected, found = table(libraries), documented_table()
    if expected == found:
        return 0
    print("docs/architecture.md: the table of the layers differs from the zelk_library calls "
          "(scripts/layers.py table prints it):")
    sys.stdout.writelines(line + "\n" for line in difflib.unified_diff(
        found, expected, "docs/architecture.md", "CMakeLists.txt", lineterm=""))
    return 1


def library_of(path, libraries):
    """The library whose folder holds a path of src/ (a file or an included header)."""
    folder = str(Path(path).parent)
    return next((library for library in libraries if library.folder == folder), None)


def check_includes(libraries):
    status = 0
    for source in sorted((REPO / "src").rglob("*")):
        if source.suffix not in (".cpp", ".h"):
            continue
        relative = source.relative_to(REPO / "src")
        if str(relative) in ENTRY_POINTS:
            continue
        own = library_of(relative, libraries)
        if own is None:
            print(f"src/{relative}: its folder is no zelk_library of CMakeLists.txt")
            status = 1
            continue
        allowed = {own.folder} | {used.folder for used in own.uses}
        for number, line in enumerate(source.read_text().splitlines(), 1):
            match = re.match(r'#include "([^"]+)"', line)
            if not match:
                continue
            target = library_of(match.group(1), libraries)
            if target and target.folder not in allowed:
                print(f"src/{relative}:{number}: {own.folder} ({own.name}) may not include "
                      f"{match.group(1)}: it does not link {target.name}")
                status = 1
    return status


def main():
    commands = {"table", "check-table", "check-includes"}
    if len(sys.argv) != 2 or sys.argv[1] not in commands:
        sys.exit(__doc__)
    libraries = read_libraries()
    if sys.argv[1] == "table":
        print("\n".join(table(libraries)))
        return 0
    if sys.argv[1] == "check-table":
        return check_table(libraries)
    return check_includes(libraries)


if __name__ == "__main__":
    sys.exit(main())
