// Output that cannot take control of a terminal.
//
// Texture names, unknown tokens and console lines reach fernwick-cli's output as a script or
// a console line wrote them, and a terminal acts on the control sequences among them: a
// script written by someone else could retitle the window, clear it or recolour it. Where
// standard output or standard error is a terminal, every control byte other than line feed
// and tab is shown as a visible escape (\x1b). So is every byte that is not part of valid
// UTF-8, since a lone 0x9b starts a control sequence on an 8-bit terminal, and the UTF-8
// form of those 8-bit controls (U+0080 to U+009F). Files and pipes get the bytes unchanged,
// and so does the console's own text.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Turns bytes into text that shows them without acting on a terminal. It may be fed in
// pieces: a UTF-8 sequence cut at the end of one piece is held back until the next.
class TerminalEscaper {
public:
    void feed(const char* data, size_t size, std::string* out);
    // Escapes what is still held back: a sequence that was never completed.
    void finish(std::string* out);

private:
    char held_[4] = {};
    size_t heldCount_ = 0;
};

// While it lives, each stream given to cover() that writes to a terminal goes through a
// TerminalEscaper: the stream variable (stdout, stderr) is pointed at an escaping stream
// over the same descriptor, and put back when the object goes.
class TerminalCover {
public:
    TerminalCover() = default;
    ~TerminalCover();
    TerminalCover(const TerminalCover&) = delete;
    TerminalCover& operator=(const TerminalCover&) = delete;

    // Covers *stream when its descriptor is a terminal; does nothing otherwise.
    void cover(FILE** stream);

private:
    struct Covered {
        FILE** variable;
        FILE* original;
        FILE* escaping;
    };
    std::vector<Covered> covered_;
};
