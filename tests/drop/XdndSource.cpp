/*
 * Performs one XDND drag and drop on an Xlib connection separate from the program's: XdndSource
 * only forwards to Connection, which opens the display and a 1x1 window of its own when it is
 * constructed. drop reads the target's XdndAware version, takes XdndSelection, sends XdndEnter and
 * XdndPosition, and waits for XdndStatus. It then sends XdndDrop and serves selection requests for
 * the data until XdndFinished arrives. text_ and types_ are shared between drop and answer: the
 * bytes offered and the three targets they are offered under. Every wait goes through next, which
 * gives up after five seconds, so a silent target ends the drag with the fields not yet reached
 * left false.
 */
#include "XdndSource.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <poll.h>
#include <vector>

struct XdndSource::Connection {
    Connection() : d_(XOpenDisplay(nullptr)) {
        if (!d_) return;
        // Never mapped; it is the drag source named in every message, the owner of XdndSelection,
        // and the window whose property change yields the server time.
        window_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
        // Without this mask serverTime would never receive the PropertyNotify it waits for.
        XSelectInput(d_, window_, PropertyChangeMask);
        // The order is the one XdndEnter lists in its last three longs; answer offers the same
        // atoms for TARGETS and serves any of them.
        types_ = {atom("text/uri-list"), atom("text/plain"), atom("UTF8_STRING")};
    }
    ~Connection() {
        if (d_) XCloseDisplay(d_);
    }

    DragResult drop(Window target, int x, int y, const std::string& text) {
        DragResult result;
        if (!d_) return result;
        text_ = text;
        int rootX = 0, rootY = 0;
        Window child = None;
        // XdndPosition carries root coordinates, so the point, given relative to the target, is
        // translated; child is not used.
        XTranslateCoordinates(d_, target, DefaultRootWindow(d_), x, y, &rootX, &rootY, &child);
        // A target without XdndAware reads as 0; below version 3 no message is sent and every
        // field of the result stays false.
        const long version = std::min(5L, awareVersion(target));
        if (version < 3) return result;
        // A real timestamp rather than CurrentTime: the same value takes the selection and goes
        // into XdndPosition and XdndDrop.
        const Time time = serverTime();
        XSetSelectionOwner(d_, atom("XdndSelection"), window_, time);

        // The version sits in the top byte of the second long; its low bit left clear tells the
        // target that these three types are all there are.
        send(target, "XdndEnter", {long(window_), version << 24, long(types_[0]), long(types_[1]),
                                   long(types_[2])});
        // Root x goes in the high 16 bits and y in the low 16: (420, 250) becomes 420 * 65536 +
        // 250 = 27525370.
        send(target, "XdndPosition", {long(window_), 0, (long(rootX) << 16) | rootY, long(time),
                                      long(atom("XdndActionCopy"))});
        XEvent e;
        if (!next(&e, "XdndStatus")) return result;
        // Bit 0 of the second long of XdndStatus is the target's acceptance.
        result.acceptedWhileHovering = (e.xclient.data.l[1] & 1) != 0;
        if (!result.acceptedWhileHovering) {
            // A refused drag is ended with XdndLeave instead of a drop.
            send(target, "XdndLeave", {long(window_), 0, 0, 0, 0});
            return result;
        }
        send(target, "XdndDrop", {long(window_), 0, long(time), 0, 0});
        // Each call waits up to five seconds afresh; selection requests are answered and the wait
        // resumes, finished is set only by XdndFinished, and a timeout leaves it false.
        while (next(&e, "XdndFinished")) {
            if (e.type == SelectionRequest) {
                result.dataAsked = true;
                answer(e.xselectionrequest);
                continue;
            }
            result.finished = true;
            break;
        }
        XFlush(d_);
        return result;
    }

    Atom atom(const char* name) { return XInternAtom(d_, name, False); }

    // Xlib returns format-32 property data as longs, hence the read through long*; a missing
    // property, or one without exactly one item, counts as version 0.
    long awareVersion(Window target) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(d_, target, atom("XdndAware"), 0, 1, False, XA_ATOM, &type, &format,
                           &count, &after, &data);
        const long version = data && count == 1 ? *reinterpret_cast<long*>(data) : 0;
        if (data) XFree(data);
        return version;
    }

    // The server's time now, read from a property change as X clients do.
    Time serverTime() {
        // Appending zero bytes leaves the name unchanged but still makes the server send a
        // PropertyNotify stamped with its current time.
        XChangeProperty(d_, window_, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XEvent e;
        // XWindowEvent blocks until an event for window_ under the mask arrives.
        do
            XWindowEvent(d_, window_, PropertyChangeMask, &e);
        while (e.type != PropertyNotify);
        return e.xproperty.time;
    }

    // Copies at most five longs, and shorter lists leave the rest zero from the value-initialised
    // event; sent with an empty mask, the event goes to the client that created target.
    void send(Window target, const char* message, std::vector<long> data) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = target;
        e.xclient.message_type = atom(message);
        e.xclient.format = 32;
        for (size_t i = 0; i < data.size() && i < 5; ++i)
            e.xclient.data.l[i] = data[i];
        XSendEvent(d_, target, False, NoEventMask, &e);
        XFlush(d_);
    }

    // The next client message of this name or selection request, waiting up to 5 seconds.
    bool next(XEvent* e, const char* message) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            // Queued events are read first, and any that is neither a selection request nor the
            // named message is discarded.
            while (XPending(d_)) {
                XNextEvent(d_, e);
                if (e->type == SelectionRequest) return true;
                if (e->type == ClientMessage && e->xclient.message_type == atom(message))
                    return true;
            }
            // Sleeps in 50 ms slices on the connection's socket, so the deadline is checked again
            // even if nothing arrives.
            pollfd fd{ConnectionNumber(d_), POLLIN, 0};
            poll(&fd, 1, 50);
        }
        return false;
    }

    void answer(const XSelectionRequestEvent& request) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        // A requestor that names no property gets the data under the target's atom, as ICCCM
        // allows for old clients.
        const Atom property = request.property != None ? request.property : request.target;
        // Stays None for any target this source does not offer, which tells the requestor the
        // conversion failed.
        reply.xselection.property = None;
        if (request.target == atom("TARGETS")) {
            // TARGETS is answered with the three offered atoms as a format-32 list.
            XChangeProperty(d_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(types_.data()),
                            static_cast<int>(types_.size()));
            reply.xselection.property = property;
        } else if (std::find(types_.begin(), types_.end(), request.target) != types_.end()) {
            // Every offered type gets the same bytes, typed as requested and with no terminating
            // NUL.
            XChangeProperty(d_, request.requestor, property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text_.data()),
                            static_cast<int>(text_.size()));
            reply.xselection.property = property;
        }
        XSendEvent(d_, request.requestor, False, NoEventMask, &reply);
        XFlush(d_);
    }

    Display* d_;
    Window window_ = None;
    std::vector<Atom> types_;
    // Kept for the whole drag, so repeated requests get the same text.
    std::string text_;

};

// The display is opened here, so the connection exists before drop is ever called.
XdndSource::XdndSource() : c_(std::make_unique<Connection>()) {}
XdndSource::~XdndSource() = default;

DragResult XdndSource::drop(unsigned long window, int x, int y, const std::string& text) {
    return c_->drop(window, x, y, text);
}
