#!/usr/bin/python3
"""Makes the web font of the exported pages from the viewer's own glyphs.

Usage: make_web_font.py glyphs.hex licence.txt out.woff2 out.cpp

glyphs.hex holds one line per code page 437 character, "XXXX:" and 32 hex digits, written by
tools/web_font_glyphs.cpp. Every lit pixel becomes a square of the outline, on a grid of whole
pixels at 16 px: one em is 16 pixels, a glyph 8 wide, the line 16 high with 12 above the
baseline. At 16 px, or any whole multiple of it, every edge falls on a pixel boundary, so a
browser fills each pixel wholly or not at all and the page shows exactly the viewer's cells.

The font carries the glyphs' copyright lines (the first lines of licence.txt) and the whole
licence text in its name table, as their BSD licence asks of every copy. It goes into
out.woff2, and into out.cpp as base64 text for the export to embed.
"""

import base64
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.misc.timeTools import epoch_diff
from fontTools.ttLib import newTable

UNITS_PER_EM = 1024
CELL_WIDTH_PX = 8
CELL_HEIGHT_PX = 16
ASCENT_PX = 12
PIXEL_UNITS = UNITS_PER_EM // CELL_HEIGHT_PX
FAMILY = "ZELK 437"
GASP_DOGRAY = 0x02
GASP_SYMMETRIC_SMOOTHING = 0x08
# A fixed date keeps the font, and so the program, the same from one build to the next.
FIXED_TIMESTAMP = 946684800 - epoch_diff  # 2000-01-01, counted from 1904


def read_glyphs(path):
    glyphs = {}
    with open(path, encoding="ascii") as hex_file:
        for line in hex_file:
            key, _, digits = line.strip().partition(":")
            if len(digits) != 2 * CELL_HEIGHT_PX:
                raise SystemExit(f"make_web_font: bad glyph line {line!r}")
            glyphs[int(key, 16)] = [int(digits[i:i + 2], 16) for i in range(0, len(digits), 2)]
    return glyphs


def rectangles(rows):
    """The lit pixels as rectangles: runs of a row, joined with the same run of the rows below."""
    open_runs = {}  # (first column, end column) -> top row
    found = []
    for row in range(CELL_HEIGHT_PX + 1):
        runs = set()
        if row < CELL_HEIGHT_PX:
            bits = rows[row]
            column = 0
            while column < CELL_WIDTH_PX:
                if bits & (0x80 >> column):
                    start = column
                    while column < CELL_WIDTH_PX and bits & (0x80 >> column):
                        column += 1
                    runs.add((start, column))
                else:
                    column += 1
        for run in list(open_runs):
            if run not in runs:
                found.append((run[0], open_runs.pop(run), run[1], row))
        for run in runs:
            open_runs.setdefault(run, row)
    return found


def draw(rows):
    pen = TTGlyphPen(None)
    for left, top, right, bottom in rectangles(rows):
        x0, x1 = left * PIXEL_UNITS, right * PIXEL_UNITS
        y0 = (ASCENT_PX - bottom) * PIXEL_UNITS
        y1 = (ASCENT_PX - top) * PIXEL_UNITS
        # Clockwise, as TrueType wants its outer contours.
        pen.moveTo((x0, y0))
        pen.lineTo((x0, y1))
        pen.lineTo((x1, y1))
        pen.lineTo((x1, y0))
        pen.closePath()
    return pen.glyph()


def read_licence(path):
    with open(path, encoding="utf-8") as licence_file:
        text = licence_file.read()
    notice = " ".join(line.strip() for line in text.split("\n\n", 1)[0].splitlines())
    return notice, text


def build(glyphs, notice, licence):
    names = [".notdef"] + [f"uni{code:04X}" for code in sorted(glyphs)]
    outlines = {".notdef": draw([0] * CELL_HEIGHT_PX)}
    cmap = {}
    for code, rows in glyphs.items():
        outlines[f"uni{code:04X}"] = draw(rows)
        cmap[code] = f"uni{code:04X}"
    ascent = ASCENT_PX * PIXEL_UNITS
    descent = (CELL_HEIGHT_PX - ASCENT_PX) * PIXEL_UNITS
    advance = CELL_WIDTH_PX * PIXEL_UNITS

    builder = FontBuilder(UNITS_PER_EM, isTTF=True)
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap(cmap)
    builder.setupGlyf(outlines)
    glyf = builder.font["glyf"]
    metrics = {}
    for name in names:
        glyph = glyf[name]
        metrics[name] = (advance, getattr(glyph, "xMin", 0) if glyph.numberOfContours else 0)
    builder.setupHorizontalMetrics(metrics)
    builder.setupHorizontalHeader(ascent=ascent, descent=-descent, lineGap=0)
    builder.setupNameTable({
        "familyName": FAMILY,
        "styleName": "Regular",
        "copyright": notice,
        "licenseDescription": licence,
    })
    builder.setupOS2(
        sTypoAscender=ascent, sTypoDescender=-descent, sTypoLineGap=0,
        usWinAscent=ascent, usWinDescent=descent,
        sxHeight=8 * PIXEL_UNITS, sCapHeight=10 * PIXEL_UNITS,
        xAvgCharWidth=advance, fsType=0,
        # Regular, and the typographic metrics are the ones to use.
        fsSelection=(1 << 6) | (1 << 7),
        achVendID="ZELK", version=4)
    builder.setupPost(isFixedPitch=1)
    # Smoothing without grid fitting at every size: the outlines already sit on the grid.
    gasp = newTable("gasp")
    gasp.version = 1
    gasp.gaspRange = {0xFFFF: GASP_DOGRAY | GASP_SYMMETRIC_SMOOTHING}
    builder.font["gasp"] = gasp
    head = builder.font["head"]
    head.flags |= 1 << 3  # whole-number pixel sizes
    head.created = head.modified = FIXED_TIMESTAMP
    return builder.font


def main():
    if len(sys.argv) != 5:
        raise SystemExit("usage: make_web_font.py glyphs.hex licence.txt out.woff2 out.cpp")
    hex_path, licence_path, woff2_path, cpp_path = sys.argv[1:]
    font = build(read_glyphs(hex_path), *read_licence(licence_path))
    font.flavor = "woff2"
    font.recalcTimestamp = False
    font.save(woff2_path)
    with open(woff2_path, "rb") as woff2_file:
        encoded = base64.b64encode(woff2_file.read()).decode("ascii")
    with open(cpp_path, "w", encoding="ascii") as cpp:
        cpp.write("// Generated by tools/make_web_font.py from the viewer's glyphs. Do not edit.\n")
        cpp.write('#include "export/web_font.h"\n\nnamespace zelk {\n\n')
        cpp.write("std::string_view webFontWoff2Base64() {\n")
        cpp.write("    static constexpr const char* kFont =\n")
        for start in range(0, len(encoded), 96):
            cpp.write(f'        "{encoded[start:start + 96]}"\n')
        cpp.write("        ;\n    return kFont;\n}\n\n}  // namespace zelk\n")


if __name__ == "__main__":
    main()
