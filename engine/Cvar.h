// Console commands and variables.
//
// Every command and variable is an object that registers itself by name when it is
// constructed, normally as a static object of the subsystem that owns it:
//
//     static void runCommand(int argc, const char* const* argv) { ... }
//     static ArrayCvar runCvar("run", runCommand);           // a plain command
//     static ConsoleCommand quitCmd("quit", quitCommand);    // the same, untyped
//
//     static int useTexture = 1;
//     static ArrayCvar useTextureCvar(&useTexture, "useTexture", nullptr);
//     static int displayFPS = 0;
//     static IntCvar displayFPSCvar(&displayFPS, "displayFPS");
//     static FloatCvar zNearCvar("CamZNear");                // bound later:
//     zNearCvar.bind(&camera->zNear);
//
// The registry keeps the order of engine/CvarOrder.h; a new name is listed there.
// conExecute splits a console line at every space and runs the object named by its first
// word with (argc, argv), argv[0] being that name. A variable given arguments parses them
// into its storage, then runs its handler (if any), then prints "name := value". The
// variable never owns its storage. Handlers read argv only while they run.
#pragma once

#include "math/Math3D.h"

#include <vector>

// argv[0] is the command name as typed; argc is at least 1.
using ConsoleHandler = void (*)(int argc, const char* const* argv);

class ConsoleCommand {
public:
    // name is kept, not copied: it must outlive the object (a string literal).
    ConsoleCommand(const char* name, ConsoleHandler handler);
    virtual ~ConsoleCommand();
    ConsoleCommand(const ConsoleCommand&) = delete;
    ConsoleCommand& operator=(const ConsoleCommand&) = delete;

    // Runs the handler, if there is one.
    virtual void execute(int argc, const char* const* argv);

    const char* name;
    ConsoleHandler handler;
};

class Cvar : public ConsoleCommand {
public:
    Cvar(const char* name, ConsoleHandler handler) : ConsoleCommand(name, handler) {}

    // With arguments: set; then the handler (also without arguments); then print.
    // A variable without storage prints "<name> is not bound" and changes nothing.
    void execute(int argc, const char* const* argv) override;
    virtual void set(int, const char* const*) {}
    virtual void print() {}
    virtual bool isBound() const { return true; }
};

class IntCvar : public Cvar {
public:
    IntCvar(int* storage, const char* name, ConsoleHandler handler = nullptr)
        : Cvar(name, handler), storage(storage) {}
    explicit IntCvar(const char* name) : IntCvar(nullptr, name) {}

    void set(int argc, const char* const* argv) override;
    void print() override;
    bool isBound() const override { return storage != nullptr; }
    void bind(int* newStorage) { storage = newStorage; }

private:
    int* storage;
};

class FloatCvar : public Cvar {
public:
    FloatCvar(float* storage, const char* name, ConsoleHandler handler = nullptr)
        : Cvar(name, handler), storage(storage) {}
    explicit FloatCvar(const char* name) : FloatCvar(nullptr, name) {}

    void set(int argc, const char* const* argv) override;
    void print() override;
    bool isBound() const override { return storage != nullptr; }
    void bind(float* newStorage) { storage = newStorage; }

private:
    float* storage;
};

// Each component changes only when its argument was given.
class Vector3Cvar : public Cvar {
public:
    Vector3Cvar(Vector3* storage, const char* name, ConsoleHandler handler = nullptr)
        : Cvar(name, handler), storage(storage) {}
    explicit Vector3Cvar(const char* name) : Vector3Cvar(nullptr, name) {}

    void set(int argc, const char* const* argv) override;
    void print() override;
    bool isBound() const override { return storage != nullptr; }
    void bind(Vector3* newStorage) { storage = newStorage; }

private:
    Vector3* storage;
};

// Four consecutive floats: a colour, or a Quaternion's x, y, z, w.
class Float4Cvar : public Cvar {
public:
    Float4Cvar(float* storage, const char* name, ConsoleHandler handler = nullptr)
        : Cvar(name, handler), storage(storage) {}
    Float4Cvar(Quaternion* storage, const char* name, ConsoleHandler handler = nullptr)
        : Float4Cvar(storage ? &storage->x : nullptr, name, handler) {}
    explicit Float4Cvar(const char* name) : Float4Cvar(static_cast<float*>(nullptr), name) {}

    void set(int argc, const char* const* argv) override;
    void print() override;
    bool isBound() const override { return storage != nullptr; }
    void bind(float* newStorage) { storage = newStorage; }
    void bind(Quaternion* newStorage) { storage = newStorage ? &newStorage->x : nullptr; }

private:
    float* storage;
};

enum CvarElementType {
    CVAR_NONE = 0,   // no storage: the object is a plain command
    CVAR_BOOL = 1,   // one byte, 0 or 1; "true" (any case) or a non-zero number sets it
    CVAR_INT = 2,    // 32-bit signed
    CVAR_FLOAT = 3,  // 32-bit float
    CVAR_DOUBLE = 4, // 64-bit float
};

// A small typed array. Arguments 1.. set elements 0.. in turn; the first missing argument
// leaves the remaining elements as they are.
class ArrayCvar : public Cvar {
public:
    ArrayCvar(const char* name, ConsoleHandler handler = nullptr)
        : ArrayCvar(nullptr, CVAR_NONE, 0, name, handler) {}
    ArrayCvar(bool* storage, const char* name, ConsoleHandler handler = nullptr)
        : ArrayCvar(storage, CVAR_BOOL, 1, name, handler) {}
    ArrayCvar(int* storage, const char* name, ConsoleHandler handler = nullptr)
        : ArrayCvar(storage, CVAR_INT, 1, name, handler) {}
    ArrayCvar(float* storage, const char* name, ConsoleHandler handler = nullptr)
        : ArrayCvar(storage, CVAR_FLOAT, 1, name, handler) {}
    ArrayCvar(double* storage, const char* name, ConsoleHandler handler = nullptr)
        : ArrayCvar(storage, CVAR_DOUBLE, 1, name, handler) {}
    // Three or four floats: pass the array's address, &values.
    ArrayCvar(float (*storage)[3], const char* name, ConsoleHandler handler = nullptr)
        : ArrayCvar(storage, CVAR_FLOAT, 3, name, handler) {}
    ArrayCvar(float (*storage)[4], const char* name, ConsoleHandler handler = nullptr)
        : ArrayCvar(storage, CVAR_FLOAT, 4, name, handler) {}
    ArrayCvar(void* storage, CvarElementType type, int count, const char* name,
              ConsoleHandler handler = nullptr)
        : Cvar(name, handler), storage(storage), type(type), count(count) {}

    void set(int argc, const char* const* argv) override;
    void print() override;
    bool isBound() const override { return type == CVAR_NONE || storage != nullptr; }

private:
    void* storage;
    CvarElementType type;
    int count;
};

// ---------------------------------------------------------------------------
// Registry

// Registers obj in the order of engine/CvarOrder.h. A second object with a name already
// registered prints "cvarAddNew: found two cvars with name %s" and stays unregistered.
// Constructors call this; safe during static initialisation.
void cvarAddNew(ConsoleCommand* obj);
// The registered object with exactly this name (case-sensitive), or null.
ConsoleCommand* cvarFind(const char* name);
// Discards the list (not the objects); later lookups find nothing.
void cvarRegistryFree();

using CvarRegistry = std::vector<ConsoleCommand*>;
// The registered objects in order, or null when there is no registry.
const CvarRegistry* cvarRegistry();
// Installs registry (which may be null) as the process-wide one and returns the previous
// one; the caller owns both. For tests that build a registry of their own.
CvarRegistry* cvarRegistryExchange(CvarRegistry* registry);

// listcmds's pattern match: '*' matches any run of characters, everything else itself.
bool cvarNameMatches(const char* pattern, const char* name);

// ---------------------------------------------------------------------------
// Console lines

constexpr int MAX_CON_ARGS = 16;
constexpr int MAX_CON_ARG_LEN = 127;

// The arguments of the line being executed. Entry k of conArgv always points at buffer k;
// the next line overwrites the buffers.
extern char conArgBuffers[MAX_CON_ARGS][MAX_CON_ARG_LEN + 1];
extern char* conArgv[MAX_CON_ARGS];
extern int conArgc;

// Points every argument entry at its buffer (already so from the start; kept for the
// start-up sequence that calls it).
void conArgsInit();
// Splits line at every single space into conArgv/conArgc: no quoting, no collapsing, a
// run of 127 characters continues in the next argument, at most 16 arguments.
void conTokenize(const char* line);
// Tokenizes line and runs the object it names, or prints "unknown cvar \"%s\"".
void conExecute(const char* line);
