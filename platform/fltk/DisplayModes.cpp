// Display modes through XRandR, on the output that shows the screen's first CRTC in use.
#include "platform/Platform.h"

#include <FL/x.H>
#include <X11/extensions/Xrandr.h>

namespace {

// The screen's resources and the CRTC that drives its output; freed on destruction.
struct ScreenCrtc {
    // Owned by this object and freed in the destructor.
    XRRScreenResources* resources = nullptr;
    // The first CRTC that has a mode and at least one output. It stays null when no CRTC is
    // active, XRandR is missing or the display is closed.
    XRRCrtcInfo* crtcInfo = nullptr;
    RRCrtc crtc = 0;

    // Any failure leaves the members empty, so callers must test crtcInfo before using it.
    ScreenCrtc() {
        if (!platDisplayOpen()) return;
        int event = 0, error = 0;
        if (!XRRQueryExtension(fl_display, &event, &error)) return;
        resources = XRRGetScreenResourcesCurrent(fl_display, RootWindow(fl_display, fl_screen));
        if (!resources) return;
        // Stops at the first active CRTC. The info of each skipped CRTC is freed at once, so only
        // the kept one outlives the loop.
        for (int i = 0; i < resources->ncrtc && !crtcInfo; ++i) {
            XRRCrtcInfo* info = XRRGetCrtcInfo(fl_display, resources, resources->crtcs[i]);
            if (info && info->mode != None && info->noutput > 0) {
                crtcInfo = info;
                crtc = resources->crtcs[i];
            } else if (info) {
                XRRFreeCrtcInfo(info);
            }
        }
    }
    ~ScreenCrtc() {
        if (crtcInfo) XRRFreeCrtcInfo(crtcInfo);
        if (resources) XRRFreeScreenResources(resources);
    }
    // Copies are forbidden because two copies would free the same XRandR structures twice.
    ScreenCrtc(const ScreenCrtc&) = delete;
    ScreenCrtc& operator=(const ScreenCrtc&) = delete;

    // The output's listed mode of this size, or None.
    RRMode listedMode(int width, int height) const {
        // Looks only at the CRTC's first output. That output lists mode ids, which are matched
        // against the resources' mode table to get each mode's size.
        if (!crtcInfo) return None;
        XRROutputInfo* output = XRRGetOutputInfo(fl_display, resources, crtcInfo->outputs[0]);
        if (!output) return None;
        RRMode found = None;
        // The first matching mode in the output's own order wins.
        for (int i = 0; i < output->nmode && found == None; ++i)
            for (int m = 0; m < resources->nmode; ++m)
                if (resources->modes[m].id == output->modes[i] &&
                    static_cast<int>(resources->modes[m].width) == width &&
                    static_cast<int>(resources->modes[m].height) == height)
                    found = output->modes[i];
        // Only the mode id is needed once the loop ends, so the output info is freed before
        // returning.
        XRRFreeOutputInfo(output);
        return found;
    }
};

} // namespace

bool platDisplayModeCurrent(PlatDisplayMode* mode) {
    if (!platDisplayOpen()) return false;
    ScreenCrtc screen;
    mode->depth = DefaultDepth(fl_display, fl_screen);
    // An active CRTC gives its own size. Without one, the whole screen's size is used, which may
    // span several outputs.
    if (screen.crtcInfo) {
        mode->width = static_cast<int>(screen.crtcInfo->width);
        mode->height = static_cast<int>(screen.crtcInfo->height);
    } else {
        mode->width = DisplayWidth(fl_display, fl_screen);
        mode->height = DisplayHeight(fl_display, fl_screen);
    }
    return true;
}

bool platDisplayModeListed(int width, int height) {
    ScreenCrtc screen;
    return screen.listedMode(width, height) != None;
}

bool platDisplayModeSet(int width, int height) {
    ScreenCrtc screen;
    const RRMode mode = screen.listedMode(width, height);
    // A found mode means crtcInfo was set, which the lines below depend on.
    if (mode == None) return false;
    // Already at this size, so the call succeeds without changing anything.
    if (static_cast<int>(screen.crtcInfo->width) == width &&
        static_cast<int>(screen.crtcInfo->height) == height)
        return true;
    Window root = RootWindow(fl_display, fl_screen);
    // A larger mode needs a larger screen first; a smaller one leaves the screen as it is.
    const int screenW = DisplayWidth(fl_display, fl_screen);
    const int screenH = DisplayHeight(fl_display, fl_screen);
    // The screen grows on each axis only as far as needed. With a 1920x1080 screen and a 2560x1440
    // mode, it becomes 2560x1440, and the millimetre sizes scale by the same ratio so the density
    // stays the same.
    if (width > screenW || height > screenH) {
        const int w = width > screenW ? width : screenW;
        const int h = height > screenH ? height : screenH;
        XRRSetScreenSize(fl_display, root, w, h,
                         DisplayWidthMM(fl_display, fl_screen) * w / screenW,
                         DisplayHeightMM(fl_display, fl_screen) * h / screenH);
    }
    // Keeps the CRTC's position, rotation and outputs, and changes only its mode.
    const Status status =
        XRRSetCrtcConfig(fl_display, screen.resources, screen.crtc, CurrentTime, screen.crtcInfo->x,
                         screen.crtcInfo->y, mode, screen.crtcInfo->rotation,
                         screen.crtcInfo->outputs, screen.crtcInfo->noutput);
    // Waits for the server to handle the requests before the status is returned.
    XSync(fl_display, False);
    return status == RRSetConfigSuccess;
}
