// -o NAME: the mesh written in the format that NAME's extension names. OBJ is written here;
// every other format by the formats module, loaded the first time one is asked for.
#pragma once

#include "cli/Options.h"

#include <string>
#include <vector>

enum OutputFormat { OUTPUT_OBJ, OUTPUT_GLB, OUTPUT_GLTF, OUTPUT_STL, OUTPUT_PLY, OUTPUT_PNG };

// ".obj, .glb, .gltf, .stl, .ply, .png", for messages.
extern const char kKnownExtensions[];

// The format by the extension of the name's last part, in any case; OBJ when that part has
// no extension at all. False for an extension that names no format. format may be null.
bool outputFormatOf(const std::string& name, OutputFormat* format);

// Loads the formats module before anything runs when one of the actions will need it, so
// that a missing module fails the command at once. False, with a message on standard
// error, when it cannot be loaded.
bool outputsPrepare(const std::vector<Action>& actions);

// What later outputs are written with.
struct OutputSettings {
    int width = 800; // renders
    int height = 600;
    bool yUp = false; // OBJ, STL and PLY turned so that +Z becomes +Y
    // Renders: --view (0 the default framing, 1.. front, back, left, right, top, bottom, iso)
    // or --camera; lit from the camera unless a console line set lightpos.
    int view = 0;
    bool lookAt = false;
    float eye[3] = {0, 0, 0}, centre[3] = {0, 0, 0};
    bool lightFromCamera = true;
    int turntable = 0; // renders: this many frames around +Z, NAME-000.png onwards
};

// --view NAME: its number for OutputSettings::view, or -1 for no view of that name.
int outputViewNumber(const std::string& name);
// --camera EX,EY,EZ,CX,CY,CZ; false unless it is six finite numbers.
bool outputCameraParse(const std::string& text, float eye[3], float centre[3]);

// -o - writes to fd, in the format of the extension given (glb, stl, ply or png); before
// outputsPrepare.
void outputsToStdout(int fd, const std::string& extension);

// Writes the current mesh to name ("-": standard output, as outputsToStdout says). False when the output was not written; the old files are
// then as they were, and the console says why. A file that could not be written is counted
// with meshExportFailures(), for the caller to report; a mesh the module could not encode is
// reported on standard error here.
bool outputWrite(const std::string& name, const OutputSettings& settings);

// Lets the formats module release what it holds; before exit.
void outputsShutdown();
