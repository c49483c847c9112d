/*
 * Each command or variable object adds itself to one process-wide list when it is constructed and
 * removes itself when it is destroyed; the list is allocated lazily and ordered by the rank
 * cvarOrderRank gives each name. A console line is split by conTokenize into the shared conArgv
 * buffers, then conExecute looks up its first word by exact name and calls that object's execute.
 * For a variable, execute parses the arguments into storage it does not own, runs the handler and
 * prints the value. listcmds and help read the same list in its stored order.
 */
#include "engine/Cvar.h"

#include "engine/Console.h"
#include "engine/ConsoleHelp.h"
#include "engine/CvarOrder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

namespace {

// A plain pointer is zero before any constructor runs, so registration works at any
// point of static initialisation.
CvarRegistry* registry = nullptr;

// The leading integer of text, 0 when there is none; out-of-range values saturate.
int readInt(const char* text) {
    // strtol ignores trailing text and gives 0 without digits ("12abc" gives 12, "x" gives 0); the
    // clamp narrows a wider long to int, so "3000000000" gives 2147483647 where long has 64 bits.
    long value = std::strtol(text, nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// The leading floating value of text, 0 when there is none.
double readDouble(const char* text) {
    // Trailing text is ignored, and exponent forms are accepted: "1e3" gives 1000.
    return std::strtod(text, nullptr);
}

float readFloat(const char* text) {
    return static_cast<float>(readDouble(text));
}

} // namespace

// ---------------------------------------------------------------------------
// Commands and variables

ConsoleCommand::ConsoleCommand(const char* name, ConsoleHandler handler)
    : name(name), handler(handler) {
    // Registration happens inside the constructor, so static objects are registered during static
    // initialisation; a duplicate name leaves this object alive but unlisted.
    cvarAddNew(this);
}

ConsoleCommand::~ConsoleCommand() {
    // Only objects that die before the program ends (in tests) are ever found here.
    if (registry) std::erase(*registry, this);
}

void ConsoleCommand::execute(int argc, const char* const* argv) {
    // A null handler makes the command do nothing; typed variables still set and print through
    // Cvar::execute.
    if (handler) handler(argc, argv);
}

void Cvar::execute(int argc, const char* const* argv) {
    // An unbound variable neither parses, calls its handler nor prints a value.
    if (!isBound()) {
        conPrintf("%s is not bound\n", name);
        return;
    }
    // The handler runs after set so that it sees the new value; print comes last, so it shows
    // anything the handler changed.
    if (argc > 1) set(argc, argv);
    ConsoleCommand::execute(argc, argv);
    print();
}

void IntCvar::set(int, const char* const* argv) {
    *storage = readInt(argv[1]);
}
void IntCvar::print() {
    conPrintf("%s := %d\n", name, *storage);
}

void FloatCvar::set(int, const char* const* argv) {
    *storage = readFloat(argv[1]);
}
void FloatCvar::print() {
    conPrintf("%s := %f\n", name, *storage);
}

void Vector3Cvar::set(int argc, const char* const* argv) {
    // Omitted components keep their values: "CamPos 1 2" sets x to 1 and y to 2 and leaves z.
    if (argc > 1) storage->x = readFloat(argv[1]);
    if (argc > 2) storage->y = readFloat(argv[2]);
    if (argc > 3) storage->z = readFloat(argv[3]);
}

void Vector3Cvar::print() {
    conPrintf("%s := %f %f %f\n", name, storage->x, storage->y, storage->z);
}

void Float4Cvar::set(int argc, const char* const* argv) {
    // At most four values and only those given: with argc 3, elements 0 and 1 are set and 2 and 3
    // are left.
    for (int i = 0; i < 4 && i + 1 < argc; ++i)
        storage[i] = readFloat(argv[i + 1]);
}

void Float4Cvar::print() {
    conPrintf("%s := %f %f %f %f\n", name, storage[0], storage[1], storage[2], storage[3]);
}

void ArrayCvar::set(int argc, const char* const* argv) {
    // count bounds the writes, so arguments beyond it are ignored; a plain command has count 0 and
    // writes nothing.
    for (int i = 0; i < count && i + 1 < argc; ++i) {
        const char* arg = argv[i + 1];
        switch (type) {
        case CVAR_BOOL:
            // "TRUE" and "2" set true; "yes" and "0" set false, since readInt reads no digits from
            // "yes".
            static_cast<bool*>(storage)[i] = strcasecmp(arg, "true") == 0 || readInt(arg) != 0;
            break;
        case CVAR_INT:
            static_cast<int*>(storage)[i] = readInt(arg);
            break;
        case CVAR_FLOAT:
            static_cast<float*>(storage)[i] = readFloat(arg);
            break;
        case CVAR_DOUBLE:
            static_cast<double*>(storage)[i] = readDouble(arg);
            break;
        case CVAR_NONE:
            return;
        }
    }
}

void ArrayCvar::print() {
    // A plain command has no value, so it prints nothing after its handler.
    if (type == CVAR_NONE) return;
    std::string line = std::string(name) + " :=";
    // Each element is formatted separately and appended, e.g. "bgcolor := 0.000000 0.000000
    // 0.000000 1.000000"; snprintf truncates any item longer than the buffer.
    char item[512];
    for (int i = 0; i < count; ++i) {
        switch (type) {
        case CVAR_BOOL:
            std::snprintf(item, sizeof item, " %s",
                          static_cast<bool*>(storage)[i] ? "true" : "false");
            break;
        case CVAR_INT:
            std::snprintf(item, sizeof item, " %d", static_cast<int*>(storage)[i]);
            break;
        case CVAR_FLOAT:
            std::snprintf(item, sizeof item, " %f", static_cast<float*>(storage)[i]);
            break;
        case CVAR_DOUBLE:
            std::snprintf(item, sizeof item, " %f", static_cast<double*>(storage)[i]);
            break;
        case CVAR_NONE:
            break;
        }
        line += item;
    }
    conPrintf("%s\n", line.c_str());
}

// ---------------------------------------------------------------------------
// Registry

void cvarAddNew(ConsoleCommand* obj) {
    if (!registry) {
        // If allocation fails the registry stays null, this object stays unregistered, and every
        // later call retries the allocation.
        registry = new (std::nothrow) CvarRegistry;
        if (!registry) return;
    }
    // The duplicate check is case-sensitive, so "camPos" and "CamPos" can both be registered.
    if (cvarFind(obj->name)) {
        conPrintf("cvarAddNew: found two cvars with name %s\n", obj->name);
        return;
    }
    // After every entry of the same or an earlier rank: listed names keep the table's
    // order whatever order the objects are built in, unlisted ones their own.
    int rank = cvarOrderRank(obj->name);
    // The new object goes before the first entry of higher rank. With existing ranks 0 2 2 5 and a
    // new rank of 2, it lands before the 5, after both 2s, so equal ranks keep their construction
    // order.
    auto at = std::find_if(registry->begin(), registry->end(), [rank](ConsoleCommand* entry) {
        return cvarOrderRank(entry->name) > rank;
    });
    try {
        registry->insert(at, obj);
    } catch (const std::bad_alloc&) {
        // Out of memory at start-up: the object stays unregistered, like a missing registry.
    }
}

ConsoleCommand* cvarFind(const char* name) {
    if (!registry) return nullptr;
    // Linear scan with a case-sensitive comparison; the first match is returned.
    for (ConsoleCommand* entry : *registry)
        if (std::strcmp(entry->name, name) == 0) return entry;
    return nullptr;
}

void cvarRegistryFree() {
    // Only the vector is deleted; the objects live on, and their destructors find the null
    // registry and skip removal.
    delete registry;
    registry = nullptr;
}

const CvarRegistry* cvarRegistry() {
    return registry;
}

CvarRegistry* cvarRegistryExchange(CvarRegistry* replacement) {
    CvarRegistry* previous = registry;
    // Nothing is deleted here: the caller takes over the previous list and keeps ownership of the
    // replacement.
    registry = replacement;
    return previous;
}

bool cvarNameMatches(const char* pattern, const char* name) {
    const char* star = std::strchr(pattern, '*');
    if (!star) return std::strcmp(pattern, name) == 0;
    size_t prefix = static_cast<size_t>(star - pattern);
    // Text before the first star must match the start of name exactly: "Cam*" needs name to begin
    // with "Cam".
    if (std::strncmp(pattern, name, prefix) != 0) return false;
    const char* at = name + prefix;
    const char* p = star;
    // Consecutive stars collapse into one, a trailing star accepts whatever is left, and each
    // segment between stars is matched at its leftmost occurrence from the current position.
    while (*p == '*') {
        while (*p == '*')
            ++p;
        if (*p == '\0') return true;
        const char* end = std::strchr(p, '*');
        size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
        // The search resumes at the start of the occurrence, not after it.
        while (*at != '\0' && std::strncmp(at, p, length) != 0)
            ++at;
        // A segment found nowhere in the rest of name rejects the match: "Cam*Zoom" fails for
        // "CamZNear".
        if (*at == '\0') return false;
        p += length;
    }
    return true;
}

namespace {

// listcmds [pattern]: the registered names in order, those matching pattern if given.
void listCommands(int argc, const char* const* argv) {
    const CvarRegistry* entries = cvarRegistry();
    if (!entries) return;
    const char* pattern = argc > 1 ? argv[1] : nullptr;
    for (ConsoleCommand* entry : *entries) {
        // An empty pattern behaves like no pattern and lists every name.
        if (pattern && *pattern && !cvarNameMatches(pattern, entry->name)) continue;
        conPrintf("%s\n", entry->name);
    }
}

ConsoleCommand listcmdsCommand("listcmds", listCommands);

} // namespace

// ---------------------------------------------------------------------------
// Console lines

char conArgBuffers[MAX_CON_ARGS][MAX_CON_ARG_LEN + 1];
// The static initialiser already points each of the 16 entries at its own buffer, before any
// start-up code runs.
char* conArgv[MAX_CON_ARGS] = {
    conArgBuffers[0],  conArgBuffers[1],  conArgBuffers[2],  conArgBuffers[3],
    conArgBuffers[4],  conArgBuffers[5],  conArgBuffers[6],  conArgBuffers[7],
    conArgBuffers[8],  conArgBuffers[9],  conArgBuffers[10], conArgBuffers[11],
    conArgBuffers[12], conArgBuffers[13], conArgBuffers[14], conArgBuffers[15]};
int conArgc = 0;

void conArgsInit() {
    for (int i = 0; i < MAX_CON_ARGS; ++i)
        conArgv[i] = conArgBuffers[i];
}

// Every character is copied, including the terminator, and a space closes the current argument. "a
// b" gives argc 2; "a  b" gives an empty argument between them, and "" gives argc 1 with an empty
// argv[0].
void conTokenize(const char* line) {
    int n = 0;
    int j = 0;
    for (const char* p = line;; ++p) {
        char ch = *p;
        conArgBuffers[n][j] = ch;
        // Index 127 is reserved for the terminator, so an argument holds 127 characters and the
        // 128th starts the next buffer.
        if (j == MAX_CON_ARG_LEN) {
            // An overlong run continues in the next argument.
            conArgBuffers[n][j] = '\0';
            // Once 16 arguments are filled, the rest of the line is dropped and argc is 16.
            if (++n == MAX_CON_ARGS) break;
            j = 0;
            conArgBuffers[n][j] = ch;
        }
        ++j;
        if (ch == '\0') {
            ++n;
            break;
        }
        if (ch == ' ') {
            conArgBuffers[n][j - 1] = '\0';
            if (++n == MAX_CON_ARGS) break;
            j = 0;
        }
    }
    conArgc = n;
}

void conExecute(const char* line) {
    conTokenize(line);
    if (conArgc == 0) return;
    // The lookup is case-sensitive. A handler that calls conExecute again overwrites the buffers
    // behind its own argv.
    if (ConsoleCommand* obj = cvarFind(conArgv[0]))
        obj->execute(conArgc, conArgv);
    else {
        conPrintf("unknown cvar \"%s\"\n", conArgv[0]);
        conSuggest(conArgv[0]);
    }
}
