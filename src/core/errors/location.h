#pragma once

// Location numbers: one per place that raises FatalError, so the number after "pgm-ctr:" in a
// report leads to exactly one line of code. Each file owns a range of a hundred; add a new
// site at the end of its range and never reuse a number.
namespace zelk::location {

inline constexpr int kUnknown = 0;

// console.cpp, 100-199
inline constexpr int kConsoleOpen = 101;
inline constexpr int kConsoleMoveTo = 102;
inline constexpr int kConsoleCaptureCorner = 103;
inline constexpr int kConsoleCaptureCapacity = 104;
inline constexpr int kConsoleXorBlock = 105;
inline constexpr int kConsoleDelay = 106;
// screen_block.cpp shares the console's range
inline constexpr int kScreenBlockStore = 107;
inline constexpr int kScreenBlockLoad = 108;      // shorter than the block's size words
inline constexpr int kScreenBlockLoadSize = 109;  // shorter than the size they announce

// text_file.cpp, 200-299
inline constexpr int kTextFileBadName = 201;
inline constexpr int kTextFileAlreadyOpen = 202;
inline constexpr int kTextFileOpenFailed = 203;  // the host refused to open it
inline constexpr int kTextFileReadNotOpen = 204;
inline constexpr int kTextFileAtEndNotOpen = 205;
inline constexpr int kTextFilePastEnd = 206;
inline constexpr int kTextFileLineTooLong = 207;
inline constexpr int kTextFileReadFailed = 208;  // reading on within a line
inline constexpr int kTextFileCloseFailed = 209;
inline constexpr int kTextFileFirstReadFailed = 210;   // the first block, read at the open
inline constexpr int kTextFileReadAfterLineEnd = 211;  // looking for the LF after a CR
inline constexpr int kTextFileAtEndReadFailed = 212;   // looking at the next byte for the end

// printer.cpp, 300-399
inline constexpr int kPrinterCharacter = 301;
inline constexpr int kPrinterFinishPage = 302;

// screens/, 400-499
inline constexpr int kTitleSlideTop = 401;
// catalogue.cpp, 500-599
inline constexpr int kCatalogueEntryIndex = 501;
// contents_menu.cpp, 600-699
inline constexpr int kContentsMenuEntry = 601;      // a row of the list
inline constexpr int kContentsMenuHighlight = 602;  // the highlighted entry
// article_pager.cpp, 700-799
inline constexpr int kPagerSelection = 701;
inline constexpr int kPagerEntry = 702;
inline constexpr int kPagerPageLine = 703;  // a line read for the page
inline constexpr int kPagerLineCount = 704;
inline constexpr int kPagerPrintedLine = 705;
// viewer.cpp, 800-899
// The hosts, 900-999: where a host has to stop the program outside the viewer's own run.
inline constexpr int kWindowLostWhileOpening = 901;  // the display went away as it opened
}  // namespace zelk::location
