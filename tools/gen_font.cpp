// Draws the console font: a 256 x 256 24-bit BMP holding a 16 x 16 grid of 16-pixel cells.
// Character code b sits in column b % 16 and grid row b / 16 - 2 from the top, so codes 32..127
// fill the top six rows; the rest of the picture stays black. White glyphs on black: the console
// draws the texture translucent, so the black becomes its dark backdrop.
//
//     gen_font OUTPUT.bmp [--bold]
//
// The glyphs are the console's own (engine/ConsoleGlyphs.h), which it also draws with when no
// font file can be loaded; --bold widens the strokes by one pixel.
#include "ImageWrite.h"

#include "engine/ConsoleGlyphs.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2 || (argc == 3 && strcmp(argv[2], "--bold") != 0) || argc > 3) {
        fprintf(stderr, "usage: gen_font OUTPUT.bmp [--bold]\n");
        return 2;
    }
    const std::vector<uint8_t> rgb = consolefont::pixels(argc == 3);
    if (rgb.empty()) {
        fprintf(stderr, "gen_font: a glyph's design is malformed\n");
        return 1;
    }
    if (!imagewrite::writeBmp24(argv[1], consolefont::kSize, consolefont::kSize, rgb)) {
        fprintf(stderr, "gen_font: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
