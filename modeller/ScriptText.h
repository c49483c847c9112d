// The script text: the one text that the runner compiles, that `load` replaces and that
// saving writes out. Without a window it lives in a plain string store; the editor
// window attaches itself as a view, and from then on the text lives in the editor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// What the editor window gives the store while it is attached.
class ScriptTextView {
public:
    virtual ~ScriptTextView() = default;
    virtual std::string text() const = 0;
    virtual void setText(const char* text) = 0;
    // 1 shows the editor, 0 hides it, anything else toggles.
    virtual void show(int mode) = 0;
    // The text now shown came from this file (loadScript succeeded).
    virtual void loaded(const char* /*path*/) {}
};

// The text every store and every new editor starts with.
inline constexpr char kScriptInitialText[] = "//code goes here\r\n";

// Attaches the editor (it is shown the current text) or, with null, detaches it (the
// store keeps the editor's last text). The view must outlive its attachment.
void scriptTextAttachView(ScriptTextView* view);

// Whoever may hold edits the text would lose (the editor) installs a check that the
// console's `load` and `run FILE` ask before they replace the text; true lets them go
// ahead. Without one (null, the default) they always do.
using ScriptReplaceCheck = bool (*)();
void scriptTextSetReplaceCheck(ScriptReplaceCheck check);
bool scriptTextMayReplace();

// Shows (1), hides (0) or toggles (other modes) the attached editor; nothing without one.
void scriptWndShow(int mode);

// A copy of the whole text, zero-terminated; *size becomes its length + 1. Null when
// no memory could be had.
std::unique_ptr<char[]> scriptWndGetText(int32_t* size);
// Replaces the text; it ends at the first zero byte.
void scriptWndSetText(const char* text);
// Writes the text to path, without any terminating zero byte. The old file is replaced only
// once the new one is completely written, so a failed save never loses it. A link is
// followed and kept; a file with other names, or in a folder we may not write to, is
// written in place; a folder, device, FIFO or socket is refused.
bool scriptWndSave(const char* path);
// Replaces the text with the contents of a file; loads only, never runs. Only a regular
// file is read, and opening it never waits.
bool loadScript(const char* path);
// Reads a script file as loadScript does, with its messages, but leaves the text alone:
// *text gets the file's bytes and a zero byte after them, *size their number (which may
// be 0 here).
bool scriptFileRead(const char* path, std::unique_ptr<char[]>* text, int32_t* size);
// Why the last read of a script file failed: an errno value, kErrorNotRegularFile
// (engine/RegularFile.h); 0 after a read that succeeded. fileErrorText() gives its text.
int loadScriptError();
// The file the text was last loaded from, as it was named; empty before the first load.
const std::string& scriptTextPath();
// Names where the text now in the store came from, when it was not loaded from a file
// (fernwick-cli's "<stdin>"); messages name it, and textures are looked for beside it.
void scriptTextSetPath(const char* path);
// The folder of that file ("." for a bare file name); empty before the first load.
std::string scriptTextDirectory();
