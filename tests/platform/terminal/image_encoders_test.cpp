// The sixel and kitty encoders, checked by decoding what they send back into pixels.
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <string>
#include <vector>

#include "core/console/console.h"
#include "core/display/colour.h"
#include "platform/memory/memory_platform.h"
#include "platform/terminal/kitty_encoder.h"
#include "platform/terminal/sixel_encoder.h"

namespace zelk {
namespace {

// Fills a decoded image before any sixel is painted. It is no index of the 16-colour palette, so a
// pixel that no sixel set cannot match the frame and firstDifference reports it.
constexpr std::uint8_t kUntouched = 0xFF;

// Pixels lie row by row from the top left. at() does no bounds check, so x and y have to lie
// within width_px and height_px.
struct Image {
    int width_px = 0;
    int height_px = 0;
    std::vector<std::uint8_t> pixels;  // colour register or palette index per pixel
    std::uint8_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y * width_px + x)];
    }
};

// Leaves i on the first character that is not a digit. Where no digit stands at i it returns 0 and
// does not move, so callers step over separators themselves, usually with ++i in the call.
int readNumber(const std::string& text, std::size_t& i) {
    int value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        value = value * 10 + (text[i++] - '0');
    }
    return value;
}

// A sixel decoder for what the encoder may send; the registers' percents go to percents.
Image decodeSixel(const std::string& bytes, std::map<int, std::array<int, 3>>& percents) {
    Image image;
    // The parameters before the sixel data are digits and semicolons, so the first q is the one
    // that opens the data.
    const std::size_t start = bytes.find('q');
    EXPECT_EQ(bytes.substr(0, 2), "\x1bP");
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\x1b\\");
    std::size_t i = start + 1;
    int x = 0;
    int band = 0;
    int colour = 0;
    // The last two bytes are the terminator checked above; the loop stops before them so that they
    // are not read as sixels.
    while (i < bytes.size() - 2) {
        const char c = bytes[i];
        if (c == '"') {
            // After this step i stands on the numerator, and the next ++i passes its one digit, so
            // that call reads nothing and stays on the semicolon. Each later ++i passes one
            // semicolon: for "1;1;640;480 the last two calls give 640 and 480.
            ++i;
            readNumber(bytes, ++i);  // aspect numerator, then the denominator
            readNumber(bytes, ++i);
            image.width_px = readNumber(bytes, ++i);
            image.height_px = readNumber(bytes, ++i);
            // The image gets its size only here, so the raster attributes have to come before the
            // first sixel. Until then the width is 0 and the bounds check below drops every pixel.
            image.pixels.assign(static_cast<std::size_t>(image.width_px * image.height_px),
                                kUntouched);
        } else if (c == '#') {
            ++i;
            colour = readNumber(bytes, i);
            // A number alone selects a register for the sixels that follow; with parameters behind
            // it the register is defined as well. The 2 stands for RGB, each channel in percent
            // from 0 to 100.
            if (bytes[i] == ';') {
                ++i;
                EXPECT_EQ(readNumber(bytes, i), 2);
                std::array<int, 3> rgb{};
                for (int& channel : rgb) channel = readNumber(bytes, ++i);
                percents[colour] = rgb;
            }
        } else if (c == '$') {
            // Back to the left edge of the same band, so that the next colour can be laid over the
            // columns already passed. Only '-' moves down, by the six rows one sixel covers.
            x = 0;
            ++i;
        } else if (c == '-') {
            x = 0;
            band += 6;
            ++i;
        } else {
            // A sixel without a repeat count paints one column. "!5~" paints five, with all six
            // rows set, since '~' is 63 above '?'.
            int count = 1;
            if (c == '!') {
                ++i;
                count = readNumber(bytes, i);
            }
            const int bits = bytes[i++] - '?';
            EXPECT_TRUE(bits >= 0 && bits < 64) << "at byte " << i;
            for (int k = 0; k < count; ++k, ++x) {
                for (int row = 0; row < 6; ++row) {
                    // Bit 0 is the top row. A clear bit leaves what an earlier colour painted, and
                    // x still moves on, so '?' skips a column.
                    if ((bits & (1 << row)) == 0) continue;
                    // The height need not be a multiple of six. Three rows at scale 3 make 9 pixel
                    // rows, so in the second band only the rows 6 to 8 may have bits set. A bit
                    // outside is reported and then skipped, which keeps the write below within the
                    // vector.
                    EXPECT_LT(x, image.width_px);
                    EXPECT_LT(band + row, image.height_px);
                    if (x >= image.width_px || band + row >= image.height_px) continue;
                    image.pixels[static_cast<std::size_t>((band + row) * image.width_px + x)] =
                        static_cast<std::uint8_t>(colour);
                }
            }
        }
    }
    return image;
}

// Each frame pixel is expected as a block of scale by scale pixels, found again by integer
// division: with top_px 400 and scale 3, image row 8 belongs to frame row 402. Returns an empty
// string when all pixels agree.
std::string firstDifference(const Image& image, const Framebuffer& frame, int top_px, int scale) {
    for (int y = 0; y < image.height_px; ++y) {
        for (int x = 0; x < image.width_px; ++x) {
            const int expected = frame.at(x / scale, top_px + y / scale);
            if (image.at(x, y) != expected) {
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       std::to_string(image.at(x, y)) + ", expected " + std::to_string(expected);
            }
        }
    }
    return "";
}

// A screen with every colour on it, text and blocks.
Framebuffer sampleScreen() {
    MemoryPlatform platform;
    Console console(platform);
    console.recordStartState();
    console.open();
    for (int row = 1; row <= 30; ++row) {
        console.moveTo(row, 1);
        // Thirty rows run through all sixteen values; row 16 gives colour 0.
        console.setColour(row % 16);
        console.write("ZELK \xC9\xCD\xBB \xB0\xB1\xB2\xDB row " + std::to_string(row));
    }
    console.moveTo(7, 40);
    console.invertCell();
    // A frame of its own, as the console and its platform end with this function.
    Framebuffer frame = console.framebuffer();
    // One pixel row where the colour changes at every pixel, so no run there is longer than one.
    // The band from 400 to 403 in the sixel test contains it.
    for (int x = 300; x < 640; ++x) frame.set(x, 401, static_cast<std::uint8_t>(x % 16));
    return frame;
}

TEST(SixelEncoderTest, WholeFramesAndBandsDecodeToTheFramesPixels) {
    const Framebuffer frame = sampleScreen();
    struct Band {
        int top_px;
        int bottom_px;
        int scale;
    };
    // The whole frame at two scales, then bands whose heights are no multiple of six: 17 rows, 3
    // rows tripled to 9, and the last row of the frame alone.
    for (const Band band : {Band{0, 480, 1}, Band{0, 480, 2}, Band{16, 33, 1}, Band{400, 403, 3},
                            Band{479, 480, 1}}) {
        SCOPED_TRACE("rows " + std::to_string(band.top_px) + " to " +
                     std::to_string(band.bottom_px) + " at scale " + std::to_string(band.scale));
        std::map<int, std::array<int, 3>> percents;
        const Image image = decodeSixel(
            SixelEncoder::encode(frame, band.top_px, band.bottom_px, band.scale), percents);
        // The sizes have to be right before the pixels are compared: firstDifference walks the
        // image's own size, so an empty image would differ nowhere.
        ASSERT_EQ(image.width_px, 640 * band.scale);
        ASSERT_EQ(image.height_px, (band.bottom_px - band.top_px) * band.scale);
        EXPECT_EQ(firstDifference(image, frame, band.top_px, band.scale), "");
        // Each picture defines all sixteen registers, even a band one row high.
        ASSERT_EQ(percents.size(), 16u);
    }
}

TEST(SixelEncoderTest, RegistersComeWithinOneOfEachVgaValueAsTheTerminalShowsThem) {
    EXPECT_EQ(SixelEncoder::percentOf(0xAA), 67);
    EXPECT_EQ(SixelEncoder::percentOf(0x55), 33);
    EXPECT_EQ(SixelEncoder::percentOf(0xFF), 100);
    EXPECT_EQ(SixelEncoder::percentOf(0), 0);
    for (const std::uint32_t rgb : kVgaPaletteRgb) {
        for (const int shift : {16, 8, 0}) {
            const int channel = static_cast<int>((rgb >> shift) & 0xFF);
            // Turns the percent back into a byte, rounded to the nearest. 0xAA is 170, sent as 67
            // percent and shown as 171; 0x55 is 85, sent as 33 and shown as 84.
            const int shown =
                (SixelEncoder::percentOf(static_cast<std::uint8_t>(channel)) * 255 + 50) / 100;
            EXPECT_LE(std::abs(shown - channel), 1) << "channel " << channel;
        }
    }
}

struct KittyCommand {
    std::map<std::string, std::string> keys;
    std::string payload;
};

// The commands of a kitty graphics stream, chunks joined: the keys of the first chunk and the
// base64 of them all.
std::vector<KittyCommand> kittyCommands(const std::string& bytes) {
    std::vector<KittyCommand> commands;
    std::size_t i = 0;
    bool continuing = false;
    while (i < bytes.size()) {
        EXPECT_EQ(bytes.substr(i, 3), "\x1b_G");
        const std::size_t end = bytes.find("\x1b\\", i);
        EXPECT_NE(end, std::string::npos);
        const std::string body = bytes.substr(i + 3, end - i - 3);
        const std::size_t semicolon = body.find(';');
        std::map<std::string, std::string> keys;
        std::size_t at = 0;
        const std::string key_text = body.substr(0, semicolon);
        while (at < key_text.size()) {
            const std::size_t comma = key_text.find(',', at);
            // Without a further comma the count is close to npos, and substr cuts it to the rest
            // of the text.
            const std::string pair = key_text.substr(at, comma - at);
            keys[pair.substr(0, pair.find('='))] = pair.substr(pair.find('=') + 1);
            at = comma == std::string::npos ? key_text.size() : comma + 1;
        }
        const std::string data = body.substr(semicolon + 1);
        EXPECT_LE(data.size(), KittyEncoder::kChunkBytes);
        // A chunk with m=1 announces another, whose data belongs to the command begun last.
        if (!continuing) {
            commands.push_back({keys, data});
        } else {
            EXPECT_EQ(keys.size(), 1u) << "a further chunk carries only m";
            commands.back().payload += data;
        }
        // Has to come after the key count above, because operator[] adds an empty m where there is
        // none. A command without m counts as its own last chunk.
        continuing = keys["m"] == "1";
        i = end + 2;
    }
    EXPECT_FALSE(continuing);
    return commands;
}

std::vector<unsigned char> inflated(const std::string& base64_text, std::size_t size) {
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<unsigned char> packed;
    unsigned value = 0;
    int bits = 0;
    for (const char c : base64_text) {
        if (c == '=') break;
        // Six bits come in per digit and a byte goes out once eight are there: two digits hold 12
        // bits, giving one byte with 4 left over. Bits already used stay above and are dropped by
        // the cast or shifted out.
        value = (value << 6) | static_cast<unsigned>(digits.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            packed.push_back(static_cast<unsigned char>(value >> bits));
        }
    }
    std::vector<unsigned char> data(size);
    // Goes in as the room in data and comes back as the bytes written. Too much data makes
    // uncompress fail; too little shows in the length check.
    uLongf length = static_cast<uLongf>(size);
    EXPECT_EQ(uncompress(data.data(), &length, packed.data(), static_cast<uLong>(packed.size())),
              Z_OK);
    EXPECT_EQ(length, size);
    return data;
}

std::string firstRgbDifference(const std::vector<unsigned char>& rgb, const Framebuffer& frame,
                               int top_px, int width_px, int height_px, int scale) {
    for (int y = 0; y < height_px; ++y) {
        for (int x = 0; x < width_px; ++x) {
            // Three bytes a pixel, red first, joined into the 0xRRGGBB form of the palette.
            const std::size_t at = static_cast<std::size_t>((y * width_px + x) * 3);
            const std::uint32_t shown = (static_cast<std::uint32_t>(rgb[at]) << 16) |
                                        (static_cast<std::uint32_t>(rgb[at + 1]) << 8) |
                                        rgb[at + 2];
            const std::uint32_t expected = kVgaPaletteRgb[frame.at(x / scale, top_px + y / scale)];
            if (shown != expected) {
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
    }
    return "";
}

TEST(KittyEncoderTest, TheWholeFrameDecodesToItsColoursInChunksAndKeepsItsPlace) {
    const Framebuffer frame = sampleScreen();
    for (const int scale : {1, 2}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const auto commands = kittyCommands(KittyEncoder::transmit(frame, scale));
        ASSERT_EQ(commands.size(), 1u);
        // A copy that is not const, since operator[] may insert a missing key.
        auto keys = commands[0].keys;
        // Fixed image and placement ids let a new frame replace the one shown. q=2 keeps the
        // terminal from sending replies into the input, and C=1 leaves the cursor where it is.
        EXPECT_EQ(keys["a"], "T");
        EXPECT_EQ(keys["i"], "1");
        EXPECT_EQ(keys["p"], "1");
        EXPECT_EQ(keys["q"], "2");
        EXPECT_EQ(keys["C"], "1");
        EXPECT_EQ(keys["f"], "24");
        EXPECT_EQ(keys["o"], "z");
        const int width_px = std::stoi(keys["s"]);
        const int height_px = std::stoi(keys["v"]);
        // Checked before inflating, as these sizes from the stream decide how much data is
        // expected and how it is indexed.
        ASSERT_EQ(width_px, 640 * scale);
        ASSERT_EQ(height_px, 480 * scale);
        const auto rgb =
            inflated(commands[0].payload, static_cast<std::size_t>(width_px * height_px * 3));
        EXPECT_EQ(firstRgbDifference(rgb, frame, 0, width_px, height_px, scale), "");
    }
}

TEST(KittyEncoderTest, ABandOfRowsReplacesTheSameRowsOfTheImageShown) {
    const Framebuffer frame = sampleScreen();
    const auto commands = kittyCommands(KittyEncoder::replaceRows(frame, 96, 130, 2));
    ASSERT_EQ(commands.size(), 1u);
    auto keys = commands[0].keys;
    // Sends data for a frame of an image the terminal already holds, here frame 1 of image 1,
    // instead of placing a new picture. Positions are in scaled pixels: row 96 at scale 2 starts
    // at y 192, and 34 rows are 68 high.
    EXPECT_EQ(keys["a"], "f");
    EXPECT_EQ(keys["r"], "1");
    EXPECT_EQ(keys["i"], "1");
    EXPECT_EQ(keys["x"], "0");
    EXPECT_EQ(keys["y"], "192");
    EXPECT_EQ(keys["q"], "2");
    ASSERT_EQ(keys["s"], "1280");
    ASSERT_EQ(keys["v"], "68");
    const auto rgb = inflated(commands[0].payload, 1280u * 68u * 3u);
    EXPECT_EQ(firstRgbDifference(rgb, frame, 96, 1280, 68, 2), "");
}

}  // namespace
}  // namespace zelk
