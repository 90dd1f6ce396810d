#!/usr/bin/env python3
"""Made-up issues of a magazine for measuring a shelf: COUNT folders issue-NNN under FOLDER,
each a catalogue of 12 articles of about 20 KB of code page 437 text, lines of at most 76
characters ending in CR LF, a framed heading of box drawing on each. Words come from a fixed
list by a fixed seed, so every run makes the same issues; the last issue alone holds the word
"zeppelin", every issue the word "magazine".

  scripts/make-issues.py FOLDER COUNT
"""

import random
import sys
from pathlib import Path

ARTICLES = 12
ARTICLE_BYTES = 20 * 1024
LINE_CHARACTERS = 76
WORDS = (
    "the of and to in is that it for on with as was at by this from disk text file screen "
    "page issue reader editor letters news program floppy modem board user group art block "
    "shade line column eighty character code printer keyboard memory archive folder catalogue "
    "article feature corner guest review game music demo scene party copy friend machine "
    "colour picture frame box double single light solid history future plain long life"
).split()
RARE_WORD = "zeppelin"
COMMON_WORD = "magazine"


def framed(title):
    inner = title.center(LINE_CHARACTERS - 2)
    return [b"\xc9" + b"\xcd" * len(inner) + b"\xbb",
            b"\xba" + inner.encode("ascii") + b"\xba",
            b"\xc8" + b"\xcd" * len(inner) + b"\xbc"]


def article_text(random_words, title, extra_word):
    lines = framed(title) + [b""]
    size = sum(len(line) + 2 for line in lines)
    while size < ARTICLE_BYTES:
        words = []
        while sum(len(word) + 1 for word in words) < LINE_CHARACTERS - 10:
            words.append(random_words.choice(WORDS))
        if extra_word and len(lines) == 10:
            words.append(extra_word)
        line = " ".join(words).encode("ascii")
        lines.append(line)
        size += len(line) + 2
    return b"".join(line + b"\r\n" for line in lines)


def main():
    folder, count = Path(sys.argv[1]), int(sys.argv[2])
    random_words = random.Random(1994)
    for issue in range(1, count + 1):
        issue_folder = folder / f"issue-{issue:03d}"
        issue_folder.mkdir(parents=True, exist_ok=True)
        entries = []
        for article in range(1, ARTICLES + 1):
            name = f"ART{article:02d}.TXT"
            title = f"Issue {issue}, article {article}"
            extra = COMMON_WORD if article == 1 else None
            if issue == count and article == ARTICLES:
                extra = RARE_WORD
            (issue_folder / name).write_bytes(article_text(random_words, title, extra))
            entries.append(f"{name:<12}{title}")
        catalogue = [str(len(entries))] + entries
        (issue_folder / "VIEW.DAT").write_bytes("".join(f"{line}\r\n" for line in catalogue).encode("ascii"))


if __name__ == "__main__":
    main()
