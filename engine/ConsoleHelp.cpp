// help: one line for every command and variable, saying what it takes and does; and the
// hint after an unknown name, pointing at the name that was probably meant.
#include "engine/ConsoleHelp.h"

#include "engine/Console.h"
#include "engine/Cvar.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <strings.h>
#include <vector>

namespace {

// One help line: the name, the argument summary printed after it (empty when the name takes none)
// and the description.
struct HelpEntry {
    const char* name;
    const char* arguments;
    const char* text;
};

// Looked up by exact, case-sensitive name. help lists names in registry order, not in this table's
// order.
constexpr HelpEntry kHelp[] = {
    {"useTexture", "0/1", "draw the mesh with its texture"},
    {"useBlend", "0/1", "draw the mesh with blending"},
    {"lightpos", "X Y Z W", "position of the light (W 0: a direction)"},
    {"bgcolor", "R G B A", "background colour of the view"},
    {"savemesh", "BASE", "write the mesh to BASE.obj and BASE.mtl"},
    {"run", "[FILE]", "load FILE into the script text (if given) and run the script"},
    {"load", "FILE", "load FILE into the script text without running it"},
    {"script", "", "show the script editor"},
    {"quit", "", "end the program"},
    {"exit", "", "end the program"},
    {"setMode", "[W [H [BITS]]]", "full screen at W x H; no numbers: the window"},
    {"cdAudio", "OP", "init, play N, playthru 0/1, pause, stop, eject, close, shutdown"},
    {"error", "TEXT", "show TEXT in an error box"},
    {"bind", "KS LINE", "run LINE in key K's state S: u up, d held, p pressed, r released"},
    {"displayFPS", "0/1", "print the frame rate once a second"},
    {"currentFPS", "", "the last measured frame rate"},
    {"cameraKeys", "0/1", "the camera keys E/D S/F R/V U/O I/K J/L on or off"},
    {"camSpeed", "UNITS", "how far the camera keys move the camera a frame"},
    {"camRot", "DEGREES", "how far the camera keys turn the camera a frame"},
    {"polygonMode", "0/1/2", "draw points, lines or filled triangles"},
    {"cullFace", "0/1/2", "face culling: off, back faces, front faces"},
    {"depthTest", "0/1", "depth test off or on"},
    {"clearColor", "R G B A", "colour the view is cleared to each frame"},
    {"listcmds", "[PATTERN]", "list commands and variables; * matches any text"},
    {"Console", "[SET VALUE]", "width height droptime droptype idlevis idledrop backdrop"},
    {"ConsoleFont", "FILE", "the console's font, a 16 x 16 grid of glyphs"},
    {"log", "[FILE]", "copy console output to a log file, on or off (console.txt)"},
    {"CamPos", "X Y Z", "the camera's position"},
    {"CamAngle", "X Y Z W", "the camera's orientation, a quaternion"},
    {"CamTrackMethod", "0/1/2", "following a target: none, snap, smooth"},
    {"CamTrackLerpC", "F", "share of the distance to the target covered a step"},
    {"CamTrackSlerpC", "F", "share of the turn to the target covered a step"},
    {"CamOffsetPos", "X Y Z", "offset from the target when following, in camera frame"},
    {"CamOffsetAngle", "X Y Z W", "orientation offset from the target when following"},
    {"CamZNear", "D", "distance of the near clipping plane"},
    {"CamZFar", "D", "distance of the far clipping plane"},
    {"CamAdjustRatio", "0/1/2", "0 both halves as set, 1 fit the height, 2 fit the width"},
    {"CamHalfWidth", "F", "half width of the view at distance 1"},
    {"CamHalfHeight", "F", "half height of the view at distance 1"},
    {"whence", "N", "print the script lines that made triangle N"},
    {"help", "[NAME]", "describe every command and variable, or NAME"},
    {"param", "[NAME VALUE|reset]", "list the script's parameters, set one and re-run, or clear them"},
};

// Linear scan with a case-sensitive comparison; a name without an entry gives null.
const HelpEntry* helpFor(const char* name) {
    for (const HelpEntry& entry : kHelp)
        if (!std::strcmp(entry.name, name)) return &entry;
    return nullptr;
}

void printHelp(const char* name) {
    const HelpEntry* entry = helpFor(name);
    if (!entry) {
        // A registered name with no entry is printed bare, so every registered name still appears
        // in the listing.
        conPrintf("%s\n", name);
        return;
    }
    // "lightpos X Y Z W - position of the light (W 0: a direction)" has arguments; "quit - end the
    // program" has none, so no gap is left for them.
    if (*entry->arguments)
        conPrintf("%s %s - %s\n", entry->name, entry->arguments, entry->text);
    else
        conPrintf("%s - %s\n", entry->name, entry->text);
}

// Levenshtein distance of a and b ignoring case, counting a swap of two neighbours as one
// edit, stopped at limit + 1.
int editDistance(std::string_view a, std::string_view b, int limit) {
    // The length difference is a lower bound on the edits needed: "cam" against "camRot" differs
    // by 3, which exceeds a limit of 1, so 2 is returned without building any rows.
    if (std::abs(static_cast<int>(a.size()) - static_cast<int>(b.size())) > limit) return limit + 1;
    const size_t n = b.size();
    // Only three rows are kept. before holds row i-2 for the swap case, previous holds row i-1 and
    // current holds row i, so memory grows with b alone.
    std::vector<int> before(n + 1), previous(n + 1), current(n + 1);
    for (size_t j = 0; j <= n; ++j)
        previous[j] = static_cast<int>(j);
    // tolower takes unsigned-char values; casting first keeps bytes above 127 from becoming
    // negative arguments.
    auto same = [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    };
    for (size_t i = 1; i <= a.size(); ++i) {
        current[0] = static_cast<int>(i);
        for (size_t j = 1; j <= n; ++j) {
            // Deletion, insertion, or substitution, which is free when the letters match ignoring
            // case.
            int d = std::min({previous[j] + 1, current[j - 1] + 1,
                              previous[j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
            // Two neighbours swapped count as one edit: "hepl" against "help" at i=4, j=4 finds
            // a[3]==b[2] and a[2]==b[3], so before[2] (0) plus 1 gives 1.
            if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
                d = std::min(d, before[j - 2] + 1);
            current[j] = d;
        }
        // Rows rotate without copying: before takes the old previous, previous takes the new row,
        // and current takes the oldest row, which the next pass overwrites after resetting index
        // 0.
        before.swap(previous);
        previous.swap(current);
    }
    // The full table is always computed; only the result is capped, so callers need compare only
    // against limit.
    return std::min(previous[n], limit + 1);
}

// help [NAME]
void helpCommand(int argc, const char* const* argv) {
    const CvarRegistry* entries = cvarRegistry();
    // Without a registry, help prints nothing at all.
    if (!entries) return;
    if (argc > 1) {
        ConsoleCommand* obj = cvarFind(argv[1]);
        // The lookup is case-sensitive, so "Help" lands here, and conSuggest then offers "help"
        // through its case-insensitive pass.
        if (!obj) {
            conPrintf("unknown cvar \"%s\"\n", argv[1]);
            conSuggest(argv[1]);
            return;
        }
        printHelp(obj->name);
        return;
    }
    for (const ConsoleCommand* entry : *entries)
        printHelp(entry->name);
}

// Registered by its constructor during static initialisation.
ConsoleCommand helpCmd("help", helpCommand);

} // namespace

const char* conNearMiss(const char* name) {
    const CvarRegistry* entries = cvarRegistry();
    // Null, empty, or no registry: no suggestion.
    if (!entries || !name || !*name) return nullptr;
    // The case-only pass comes first, so "usetexture" gives "useTexture" even when an earlier
    // entry is one edit away.
    for (const ConsoleCommand* entry : *entries)
        if (!strcasecmp(entry->name, name)) return entry->name;
    // The first entry in registry order within one edit wins: "quot" gives "quit".
    for (const ConsoleCommand* entry : *entries)
        if (editDistance(name, entry->name, 1) <= 1) return entry->name;
    return nullptr;
}

void conSuggest(const char* name) {
    // Prints nothing when no name is close enough.
    if (const char* meant = conNearMiss(name)) conPrintf("did you mean %s?\n", meant);
}
