// Draws the drop-down console with OpenGL: the glyphs of a frame as one vertex array.
#pragma once

#include "engine/Console.h"

class ConsoleRendererGL final : public ConsoleRenderer {
public:
    void drawConsole(const ConsoleFrame& frame, Texture* font, const ConsoleVertex* quads,
                     int quadCount) override;
};
