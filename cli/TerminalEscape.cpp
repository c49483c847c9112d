/*
 * Escapes terminal control bytes in output. TerminalEscaper turns such bytes into a visible \x
 * with two hex digits, and holds back a UTF-8 sequence cut at the end of a piece. EscapingStream
 * wraps an escaper as a fopencookie stream: its writes feed the escaper and its close finishes it.
 * TerminalCover::cover swaps a terminal's FILE* variable for such a stream and records the
 * original. The destructor restores the variables in reverse order and closes the escaping
 * streams, which flushes any held bytes.
 */
#include "cli/TerminalEscape.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unistd.h>
#include <unistr.h>

namespace {

void escape(uint8_t byte, std::string* out) {
    static const char hex[] = "0123456789abcdef";
    // The high nibble comes first, so byte 0x1b gives the four characters \x1b.
    const char text[4] = {'\\', 'x', hex[byte >> 4], hex[byte & 15]};
    out->append(text, sizeof text);
}

bool isControl(ucs4_t c) {
    // c is the decoded code point, so line feed and tab pass while C0 controls, DEL and U+0080 to
    // U+009F are escaped.
    return (c < 0x20 && c != '\n' && c != '\t') || (c >= 0x7f && c < 0xa0);
}

// The stream that stands in for stdout or stderr on a terminal.
struct EscapingStream {
    int fd;
    TerminalEscaper escaper;

    bool send(const std::string& text) const {
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            // A write cut short by a signal is retried; any other error, or a write of zero bytes,
            // returns false.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += size_t(n);
        }
        return true;
    }
    static ssize_t write(void* cookie, const char* data, size_t size) {
        auto* self = static_cast<EscapingStream*>(cookie);
        std::string out;
        self->escaper.feed(data, size, &out);
        return self->send(out) ? ssize_t(size) : 0; // 0 tells stdio the write failed
    }
    static int close(void* cookie) {
        auto* self = static_cast<EscapingStream*>(cookie);
        std::string out;
        self->escaper.finish(&out);
        const bool sent = self->send(out);
        delete self; // the descriptor stays open: it belongs to the original stream
        return sent ? 0 : EOF;
    }
};

} // namespace

void TerminalEscaper::feed(const char* data, size_t size, std::string* out) {
    std::string joined;
    // Bytes held back from the last piece are put in front of this one, so the cut sequence
    // decodes whole.
    if (heldCount_ > 0) {
        joined.assign(held_, heldCount_);
        joined.append(data, size);
        heldCount_ = 0;
        data = joined.data();
        size = joined.size();
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size;) {
        ucs4_t c = bytes[i];
        int length = 1;
        // ASCII bytes skip decoding; for others u8_mbtoucr returns the sequence length, -2 for an
        // incomplete sequence, or another negative value for invalid bytes.
        if (c >= 0x80) length = u8_mbtoucr(&c, bytes + i, size - i);
        if (length == -2) { // cut off by the end of this piece
            // An incomplete UTF-8 sequence is at most 3 bytes, so it fits in held_.
            heldCount_ = size - i;
            memcpy(held_, bytes + i, heldCount_);
            return;
        }
        if (length < 0) { // not UTF-8: the byte alone
            escape(bytes[i++], out);
            continue;
        }
        for (int k = 0; k < length; ++k, ++i) {
            // Each byte of a control character is escaped on its own, so U+0085 (bytes C2 85)
            // becomes \xc2\x85.
            if (isControl(c))
                escape(bytes[i], out);
            else
                out->push_back(char(bytes[i]));
        }
    }
}

void TerminalEscaper::finish(std::string* out) {
    for (size_t i = 0; i < heldCount_; ++i)
        escape(uint8_t(held_[i]), out);
    heldCount_ = 0;
}

TerminalCover::~TerminalCover() {
    for (auto it = covered_.rbegin(); it != covered_.rend(); ++it) {
        *it->variable = it->original;
        std::fclose(it->escaping);
    }
}

void TerminalCover::cover(FILE** stream) {
    const int fd = fileno(*stream);
    if (fd < 0 || !isatty(fd)) return;
    // Output still buffered in the original stream is flushed first, so it appears before anything
    // written through the escaping stream.
    std::fflush(*stream);
    auto* cookie = new EscapingStream{fd, {}};
    FILE* escaping = fopencookie(
        cookie, "w", {nullptr, &EscapingStream::write, nullptr, &EscapingStream::close});
    if (!escaping) {
        delete cookie;
        return;
    }
    // Standard error shows every message at once, standard output every line.
    std::setvbuf(escaping, nullptr, fd == STDERR_FILENO ? _IONBF : _IOLBF, 0);
    covered_.push_back({stream, *stream, escaping});
    *stream = escaping;
}
