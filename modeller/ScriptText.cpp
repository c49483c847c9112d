#include "modeller/ScriptText.h"

#include "engine/Console.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string gText = kScriptInitialText;
ScriptTextView* gView = nullptr;
std::string gPath;
int gLoadError = 0;

struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Saving goes through a file beside the target; a symbolic link is followed so that
// the link itself survives the rename.
std::string saveTarget(const char* path) {
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(path, nullptr)) {
            std::string target = real;
            free(real);
            return target;
        }
    }
    return path;
}

// Creates a new, unique file next to target; -1 when the directory does not allow it.
int createTemporary(const std::string& target, std::string* name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = target + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

} // namespace

void scriptTextAttachView(ScriptTextView* view) {
    // The attached view holds the live text (the user's edits); keep it before switching,
    // also when the same view is attached again.
    if (gView) gText = gView->text();
    gView = view;
    if (gView) gView->setText(gText.c_str());
}

void scriptWndShow(int mode) {
    if (gView) gView->show(mode);
}

std::unique_ptr<char[]> scriptWndGetText(int32_t* size) {
    std::string text = gView ? gView->text() : gText;
    size_t length = strnlen(text.c_str(), text.size());
    if (length >= INT32_MAX) return nullptr;
    std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
    if (!copy) return nullptr;
    memcpy(copy.get(), text.data(), length);
    copy[length] = 0;
    *size = static_cast<int32_t>(length + 1);
    return copy;
}

void scriptWndSetText(const char* text) {
    if (gView)
        gView->setText(text);
    else
        gText = text;
}

bool scriptWndSave(const char* path) {
    std::string target = saveTarget(path);
    // The rename below would replace a file that cannot be written just as readily, so a
    // write-protected script is refused as opening it for writing would be.
    if (access(target.c_str(), F_OK) == 0 && access(target.c_str(), W_OK) != 0) {
        conPrintf("scriptWndSave - fopen failed\n");
        return false;
    }
    std::string tempName;
    int fd = createTemporary(target, &tempName);
    File file(fd >= 0 ? fdopen(fd, "wb") : nullptr);
    if (!file) {
        if (fd >= 0) {
            close(fd);
            unlink(tempName.c_str());
        }
        conPrintf("scriptWndSave - fopen failed\n");
        return false;
    }
    int32_t size = 0;
    std::unique_ptr<char[]> text = scriptWndGetText(&size);
    if (!text) {
        conPrintf("scriptWndSave - malloc failed\n");
        file.reset();
        unlink(tempName.c_str());
        return false;
    }
    // An existing script keeps its permissions.
    struct stat st;
    if (stat(target.c_str(), &st) == 0) fchmod(fileno(file.get()), st.st_mode & 07777);
    // The write counts only once the bytes have left the stream's buffer.
    bool written = fwrite(text.get(), static_cast<size_t>(size), 1, file.get()) == 1;
    written = fflush(file.get()) == 0 && written;
    written = fsync(fileno(file.get())) == 0 && written;
    written = fclose(file.release()) == 0 && written;
    if (!written) {
        conPrintf("scriptWndSave - fwrite failed\n");
        unlink(tempName.c_str());
        return false;
    }
    if (rename(tempName.c_str(), target.c_str()) != 0) {
        conPrintf("scriptWndSave - rename failed\n");
        unlink(tempName.c_str());
        return false;
    }
    return true;
}

namespace {

// Prints a loadScript message and keeps the reason for callers that report it (the
// printing itself may change errno).
bool loadFailed(const char* message, int reason) {
    gLoadError = reason != 0 ? reason : EIO;
    conPrintf("%s", message);
    return false;
}

} // namespace

bool loadScript(const char* path) {
    File file(fopen(path, "rb"));
    if (!file) return loadFailed("loadScript - fopen failed\n", errno);
    if (fseek(file.get(), 0, SEEK_END) != 0)
        return loadFailed("loadScript - fseek failed\n", errno);
    long size = ftell(file.get());
    if (size == -1) return loadFailed("loadScript - ftell failed\n", errno);
    // The text's size must fit the store's 32-bit sizes; a larger file is refused
    // like one whose buffer cannot be had.
    std::unique_ptr<char[]> buffer;
    if (size >= 0 && size < INT32_MAX)
        buffer.reset(new (std::nothrow) char[static_cast<size_t>(size) + 1]);
    if (!buffer) {
        // A folder opens too and claims an endless size; say what it is.
        struct stat st;
        const bool folder = fstat(fileno(file.get()), &st) == 0 && S_ISDIR(st.st_mode);
        return loadFailed("loadScript - malloc failed\n", folder              ? EISDIR
                                                          : size >= INT32_MAX ? EFBIG
                                                                              : ENOMEM);
    }
    buffer[size] = 0;
    if (fseek(file.get(), 0, SEEK_SET) != 0)
        return loadFailed("loadScript - fseek failed\n", errno);
    // A file of 0 bytes fails here: a one-block read of nothing is not complete.
    errno = 0;
    if (fread(buffer.get(), static_cast<size_t>(size), 1, file.get()) != 1)
        return loadFailed("loadScript - fread failed\n", ferror(file.get()) ? errno
                                                         : size == 0        ? ENODATA
                                                                            : EIO);
    file.reset();
    scriptWndSetText(buffer.get());
    gPath = path;
    gLoadError = 0;
    if (gView) gView->loaded(path);
    return true;
}

int loadScriptError() {
    return gLoadError;
}

const std::string& scriptTextPath() {
    return gPath;
}

std::string scriptTextDirectory() {
    if (gPath.empty()) return "";
    const size_t slash = gPath.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : gPath.substr(0, slash);
}
