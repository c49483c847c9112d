#include "engine/gl/ConsoleGL.h"

#include "engine/Texture.h"

#include <GL/gl.h>

void ConsoleRendererGL::drawConsole(const ConsoleFrame& frame, Texture* font,
                                    const ConsoleVertex* quads, int quadCount) {
    const float w = static_cast<float>(frame.width);
    const float h = static_cast<float>(frame.height);
    const float f = frame.fraction;

    // One unit per cell, y growing downwards, whatever the view's size in pixels.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, w, h, 0.0, -1000.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    if (frame.style == 1) { // zoom and spin about the centre
        glTranslatef(w / 2, h / 2, 0.0f);
        glScalef(f, f, 1.0f);
        glRotatef(1000.0f - 1000.0f * f, 0.0f, 0.0f, 1.0f);
        glTranslatef(-w / 2, -h / 2, 0.0f);
    } else if (frame.style == 2) { // unfold from the top-left corner
        if (f < 0.5f)
            glScalef(0.2f, 2.0f * f, 1.0f);
        else
            glScalef(0.2f + 1.6f * (f - 0.5f), 1.0f, 1.0f);
    }

    // Everything the overlay needs, and nothing of the scene's state leaks into it.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    GLint clipPlanes = 0;
    glGetIntegerv(GL_MAX_CLIP_PLANES, &clipPlanes);
    for (GLint i = 0; i < clipPlanes; ++i)
        glDisable(GL_CLIP_PLANE0 + i);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (frame.backdrop > 0.0f) {
        // Dark behind the rows, so text over a bright model stays readable.
        glDisable(GL_TEXTURE_2D);
        glColor4f(0.0f, 0.0f, 0.0f, frame.backdrop);
        glBegin(GL_QUADS);
        glVertex2f(frame.backdropLeft, 0.0f);
        glVertex2f(w, 0.0f);
        glVertex2f(w, frame.backdropRows);
        glVertex2f(frame.backdropLeft, frame.backdropRows);
        glEnd();
        glEnable(GL_TEXTURE_2D);
    }
    if (font) font->bind();
    glColor4f(1.0f, 1.0f, 1.0f, 0.75f);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(ConsoleVertex), &quads->x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(ConsoleVertex), &quads->u);
    glDrawArrays(GL_QUADS, 0, quadCount * 4);
    glPopClientAttrib();
    glPopAttrib();

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
