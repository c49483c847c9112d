#include "modeller/ScriptText.h"

#include "engine/AtomicFile.h"
#include "engine/Console.h"
#include "engine/RegularFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

std::string gText = kScriptInitialText;
ScriptTextView* gView = nullptr;
std::string gPath;
int gLoadError = 0;
ScriptReplaceCheck gReplaceCheck = nullptr;

struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

} // namespace

void scriptTextAttachView(ScriptTextView* view) {
    // The attached view holds the live text (the user's edits); keep it before switching,
    // also when the same view is attached again.
    if (gView) gText = gView->text();
    gView = view;
    if (gView) gView->setText(gText.c_str());
}

void scriptTextSetReplaceCheck(ScriptReplaceCheck check) {
    gReplaceCheck = check;
}

bool scriptTextMayReplace() {
    return !gReplaceCheck || gReplaceCheck();
}

void scriptWndShow(int mode) {
    if (gView) gView->show(mode);
}

std::unique_ptr<char[]> scriptWndGetText(int32_t* size) {
    // Without a view the store's own string is copied once, straight into the buffer: a
    // large script is not held three times while it compiles.
    std::string viewText;
    if (gView) viewText = gView->text();
    const std::string& text = gView ? viewText : gText;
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
    AtomicFile file;
    if (!file.open(path)) {
        conPrintf("scriptWndSave - fopen failed\n");
        return false;
    }
    int32_t size = 0;
    std::unique_ptr<char[]> text = scriptWndGetText(&size);
    if (!text) {
        conPrintf("scriptWndSave - malloc failed\n");
        return false;
    }
    // A text file ends with its last character: the buffer's terminator stays in memory.
    if (!file.write(text.get(), static_cast<size_t>(size - 1)) || !file.commit()) {
        conPrintf(file.error().step == FileWriteError::RENAME ? "scriptWndSave - rename failed\n"
                                                              : "scriptWndSave - fwrite failed\n");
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

bool scriptFileRead(const char* path, std::unique_ptr<char[]>* text, int32_t* textSize) {
    int reason = 0;
    File file(openRegularFile(path, &reason));
    if (!file) return loadFailed("loadScript - fopen failed\n", reason);
    if (fseek(file.get(), 0, SEEK_END) != 0)
        return loadFailed("loadScript - fseek failed\n", errno);
    long size = ftell(file.get());
    if (size == -1) return loadFailed("loadScript - ftell failed\n", errno);
    // The text's size must fit the store's 32-bit sizes; a larger file is refused
    // like one whose buffer cannot be had.
    std::unique_ptr<char[]> buffer;
    if (size >= 0 && size < INT32_MAX)
        buffer.reset(new (std::nothrow) char[static_cast<size_t>(size) + 1]);
    if (!buffer)
        return loadFailed("loadScript - malloc failed\n", size >= INT32_MAX ? EFBIG : ENOMEM);
    buffer[size] = 0;
    if (fseek(file.get(), 0, SEEK_SET) != 0)
        return loadFailed("loadScript - fseek failed\n", errno);
    errno = 0;
    if (size > 0 && fread(buffer.get(), static_cast<size_t>(size), 1, file.get()) != 1)
        return loadFailed("loadScript - fread failed\n", ferror(file.get()) ? errno : EIO);
    *text = std::move(buffer);
    *textSize = static_cast<int32_t>(size);
    gLoadError = 0;
    return true;
}

bool loadScript(const char* path) {
    std::unique_ptr<char[]> text;
    int32_t size = 0;
    if (!scriptFileRead(path, &text, &size)) return false;
    // An empty file is an empty script: saving an empty editor writes one.
    scriptWndSetText(text.get());
    gPath = path;
    if (gView) gView->loaded(path);
    return true;
}

int loadScriptError() {
    return gLoadError;
}

const std::string& scriptTextPath() {
    return gPath;
}

void scriptTextSetPath(const char* path) {
    gPath = path;
}

std::string scriptTextDirectory() {
    if (gPath.empty()) return "";
    const size_t slash = gPath.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : gPath.substr(0, slash);
}
