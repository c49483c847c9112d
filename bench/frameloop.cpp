// The frame loop's own cost: fernwick's empty loop (events, mouse and keyboard update,
// clear, swap, end of frame; nothing drawn) against a bare FLTK GL window of the same size
// that only clears and swaps, alternately, under a private Xvfb.
#include "Timing.h"

#include "../tests/support/Xvfb.h"
#include "foundation/Display.h"
#include "foundation/ErrorBox.h"
#include "foundation/Foundation.h"
#include "platform/Platform.h"

#include <FL/Fl.H>
#include <FL/Fl_Gl_Window.H>
#include <FL/gl.h>

#include <cstdio>

namespace {

constexpr int kFrames = 2000;
int framesLeft = 0;

void countFrame() {
    if (--framesLeft == 0) requestQuit();
}

class BareView : public Fl_Gl_Window {
public:
    BareView() : Fl_Gl_Window(0, 0, 640, 455, "bare") {
        mode(FL_RGB | FL_ALPHA | FL_DOUBLE | FL_DEPTH | FL_STENCIL);
    }
    void draw() override {}
};

} // namespace

int main() {
    Xvfb server;
    if (!server.start("2048x768x24")) {
        std::printf("frame loop: Xvfb did not start\n");
        return 1;
    }
    foundationSetClient({nullptr, countFrame, nullptr});
    if (!foundationInit()) return 1;
    BareView bare;
    bare.show();
    Fl::check();

    std::vector<Contender> loops = {
        {"bare FLTK GL window: clear, swap",
         [&] {
             bare.make_current();
             for (int i = 0; i < kFrames; ++i) {
                 glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                 bare.swap_buffers();
             }
             glFinish();
         },
         {}},
        {"fernwick's frame loop, nothing drawn",
         [&] {
             platGLMakeCurrent(gDisplay->window);
             quitRequested = 0;
             framesLeft = kFrames;
             foundationRun();
             glFinish();
         },
         {}},
    };
    timeAlternately(loops, 5);
    std::printf("frame loop (%d frames a run, view 640 x 455, Mesa under Xvfb):\n", kFrames);
    printTimes(loops);
    const double bareFps = kFrames / (loops[0].median() / 1000.0);
    const double oursFps = kFrames / (loops[1].median() / 1000.0);
    std::printf("  %-44s %9.0f fps\n  %-44s %9.0f fps\n", "bare window", bareFps, "fernwick",
                oursFps);
    goal("fernwick / bare", oursFps / bareFps, 0.85, false);
    bare.hide();
    foundationShutdown();
    return 0;
}
