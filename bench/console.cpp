// The open console over a full scroll-back, in the running program under a private Xvfb,
// side by side with: the same glyphs (every row of the walk) drawn as one vertex array per
// frame, the glyphs drawn one quad per begin/end pair as the console was first written, and
// clear and swap alone.
#include "ProgramUnderXvfb.h"
#include "Timing.h"

#include "engine/Console.h"
#include "engine/Texture.h"
#include "engine/gl/ConsoleGL.h"
#include "foundation/Display.h"
#include "foundation/Foundation.h"

#include <GL/gl.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 200;

// Keeps the glyphs of one draw.
class Recorder : public ConsoleRenderer {
public:
    std::vector<ConsoleVertex> quads;
    void drawConsole(const ConsoleFrame&, Texture*, const ConsoleVertex* q, int n) override {
        quads.assign(q, q + n * 4);
    }
};

// The same state as the console's renderer, each glyph in its own begin/end pair.
class OneQuadAtATime : public ConsoleRenderer {
public:
    void drawConsole(const ConsoleFrame& frame, Texture* font, const ConsoleVertex* q,
                     int n) override {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, frame.width, frame.height, 0, -1000, 1000);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glEnable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_LIGHTING);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        if (font) font->bind();
        glColor4f(1, 1, 1, 0.75f);
        for (int i = 0; i < n * 4; i += 4) {
            glBegin(GL_QUADS);
            for (int k = 0; k < 4; ++k) {
                glTexCoord2f(q[i + k].u, q[i + k].v);
                glVertex2f(q[i + k].x, q[i + k].y);
            }
            glEnd();
        }
        glPopAttrib();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
};

double fps(const Contender& c) {
    return kFrames / (c.median() / 1000.0);
}

} // namespace

int main() {
    ProgramUnderXvfb program("void main() {}\n");
    if (!program.started()) return 1;

    for (int i = 0; std::string(gConsole->text()).size() < TEXT_BUFFER_SIZE - 100; ++i)
        conPrintf("line %4d: the quick brown fox jumps over the lazy dog, %d times\n", i, i * 7);
    Console& console = *gConsole;
    console.isDown = true;
    console.droptime = 0.5;
    console.toggleTime = -1000.0; // fully open

    // Every row of the walk, also those above the view: the glyphs as first written.
    Recorder recorder;
    console.setRenderer(&recorder);
    console.droptype = 1;
    console.toggleTime = 1.0e9;
    console.draw();
    const std::vector<ConsoleVertex> allGlyphs = recorder.quads;
    console.toggleTime = -1000.0;
    console.droptype = 3;
    console.draw();
    const size_t visibleGlyphs = recorder.quads.size() / 4;

    ConsoleRendererGL arrays;
    OneQuadAtATime oneByOne;
    const ConsoleFrame open{console.width, console.height, 3, 1.0f};
    auto frames = [](const auto& draw) {
        for (int f = 0; f < kFrames; ++f) {
            gDisplay->clearBuffers();
            draw();
            gDisplay->swapBuffers();
        }
        glFinish();
    };
    std::vector<Contender> draws = {
        {"clear and swap alone", [&] { frames([] {}); }, {}},
        {"one quad per begin/end (as first written)",
         [&] {
             console.setRenderer(&oneByOne);
             frames([&] { console.draw(); });
         },
         {}},
        {"the same glyphs as one vertex array",
         [&] {
             frames([&] {
                 arrays.drawConsole(open, console.font, allGlyphs.data(),
                                    static_cast<int>(allGlyphs.size() / 4));
             });
         },
         {}},
        {"Console::draw",
         [&] {
             console.setRenderer(&arrays);
             frames([&] { console.draw(); });
         },
         {}},
    };
    timeAlternately(draws, 5);
    std::printf("open console over a full buffer (%zu glyphs in the walk, %zu drawn; %d frames a "
                "run, view %d x %d):\n",
                allGlyphs.size() / 4, visibleGlyphs, kFrames, gDisplay->clientWidth,
                gDisplay->clientHeight);
    printTimes(draws);
    for (const Contender& c : draws)
        std::printf("  %-44s %9.1f fps\n", c.name, fps(c));
    std::printf("  %-44s %9.3f\n", "one quad at a time / one array", fps(draws[1]) / fps(draws[2]));
    goal("Console::draw / one array", fps(draws[3]) / fps(draws[2]), 1.0, false);
    return 0;
}
