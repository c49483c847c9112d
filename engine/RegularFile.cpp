#include "engine/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int notRegular(const struct stat& st) {
    return S_ISDIR(st.st_mode) ? EISDIR : kErrorNotRegularFile;
}

FILE* fail(int reason, int* error) {
    if (error) *error = reason;
    return nullptr;
}

} // namespace

FILE* openRegularFile(const char* path, int* error) {
    // Looked at before it is opened, so that a device is never opened at all (opening some
    // of them rewinds a tape or spins up a drive).
    struct stat st;
    if (stat(path, &st) != 0) return fail(errno, error);
    if (!S_ISREG(st.st_mode)) return fail(notRegular(st), error);
    // The path may have been swapped since: open without waiting and look again.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fail(errno, error);
    int reason = 0;
    if (fstat(fd, &st) != 0)
        reason = errno;
    else if (!S_ISREG(st.st_mode))
        reason = notRegular(st);
    else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        reason = errno;
    FILE* file = reason ? nullptr : fdopen(fd, "rb");
    if (!file) {
        if (!reason) reason = errno;
        close(fd);
        return fail(reason, error);
    }
    if (error) *error = 0;
    return file;
}

const char* fileErrorText(int error) {
    return error == kErrorNotRegularFile ? "not a regular file" : std::strerror(error);
}
