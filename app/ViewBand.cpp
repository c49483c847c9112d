/*
 * Lays a translucent band over the bottom two console rows of the view and writes one line on it
 * with the console's font texture. fontText first turns the text into one byte per glyph;
 * viewBandDraw then sets up a pixel projection, draws the coloured quad and one textured quad per
 * glyph, and restores the matrices and GL state it changed.
 */
#include "app/ViewBand.h"

#include "engine/Console.h"
#include "engine/Texture.h"
#include "foundation/Display.h"
#include "foundation/Foundation.h"

#include <GL/gl.h>

#include <algorithm>

namespace {

// The font has one glyph a byte; the few multi-byte characters the program's own
// messages use are written the way the font can show them.
std::string fontText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The ellipsis is three bytes in UTF-8; i += 2 plus the loop's ++i steps past all three.
        // Every other byte, including other multi-byte characters, is copied as it is.
        if (text.compare(i, 3, "\u2026") == 0) {
            out += "...";
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

void viewBandDraw(const std::string& text, const float colour[4]) {
    // An empty console grid would make the cell sizes below divide by zero, so nothing is drawn
    // then.
    if (!gDisplay || !gConsole || gConsole->width <= 0 || gConsole->height <= 0) return;
    const float width = static_cast<float>(gDisplay->clientWidth);
    const float height = static_cast<float>(gDisplay->clientHeight);
    if (width <= 0 || height <= 0) return;
    // Glyphs the size of the console's, one row with half a row above and below.
    const float cellW = width / static_cast<float>(gConsole->width);
    const float cellH = height / static_cast<float>(gConsole->height);
    const float top = height - cellH * 2.0f;
    const std::string shown = fontText(text);
    // One cell fewer than the view holds, leaving half a cell at each side; for example, an
    // 80-column console shows at most 79 glyphs.
    const size_t fits = static_cast<size_t>(std::max(0.0f, width / cellW - 1.0f));

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The top edge is y 0, so y grows downwards as in window pixels.
    glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // glPopAttrib undoes every switch below, so the scene's depth test, culling, lighting and
    // blending come back unchanged.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(colour[0], colour[1], colour[2], colour[3]);
    glBegin(GL_QUADS);
    glVertex2f(0, top);
    glVertex2f(width, top);
    glVertex2f(width, height);
    glVertex2f(0, height);
    glEnd();

    if (gConsole->font) {
        glEnable(GL_TEXTURE_2D);
        gConsole->font->bind();
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        const float s = 1.0f / 16.0f, y0 = top + cellH * 0.5f, y1 = y0 + cellH;
        glBegin(GL_QUADS);
        for (size_t k = 0; k < shown.size() && k < fits; ++k) {
            // The same cell of the glyph grid the console takes for this byte.
            const unsigned b = static_cast<unsigned char>(shown[k]);
            const float u = static_cast<float>(b % 16) / 16.0f;
            // For example, byte 65 gives u = 1/16 and v = (4 - 2)/16 = 2/16.
            const float v = (static_cast<float>(b / 16) - 2.0f) / 16.0f;
            const float x0 = cellW * (0.5f + static_cast<float>(k)), x1 = x0 + cellW;
            glTexCoord2f(u, v);
            glVertex2f(x0, y0);
            glTexCoord2f(u + s, v);
            glVertex2f(x1, y0);
            glTexCoord2f(u + s, v + s);
            glVertex2f(x1, y1);
            glTexCoord2f(u, v + s);
            glVertex2f(x0, y1);
        }
        glEnd();
    }
    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
