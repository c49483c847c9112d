// The script runner turns the script text into a mesh: every run starts from a clean
// slate (generator seed, empty mesh, reset transform stack), compiles the current text
// with the modeller's functions known, runs its "main" to the end and finishes the mesh.
//
// The modeller's console names are registered here, because every program that runs
// scripts links this file:
//   useTexture, useBlend (one int each, default 1), lightpos (four floats, 30 0 30 1),
//   bgcolor (four floats, 0 0 0 1): what the scene draws with;
//   savemesh <base>: writes base.obj and base.mtl;
//   run [file]: loads the file if one is named, then runs the script text;
//   load <file>: loads a file into the script text;
//   script: shows the script editor, when there is one.
#pragma once

#include <cstdint>

class CodeProgram;

// How the last run ended.
enum RunResult {
    RUN_DONE,          // main ran to its end (or the machine stopped it)
    RUN_NO_TEXT,       // the text could not be copied
    RUN_COMPILE_ERROR, // "error compiling: ..."
    RUN_NO_GLOBALS,    // "couldn't reset the global stack"
    RUN_NO_MAIN,       // "couldn't find \"main\" function"
};

// Compiles text (size counts its terminating zero) into program, with the modeller's
// functions registered first. On an error prints "error compiling: ..." and returns false.
bool compileScript(const char* text, int32_t size, CodeProgram* program);
// Runs the current script text; the mesh is finished and reported whatever happens.
RunResult runScript();
// How many runs since the start failed to compile, to size their globals or to find
// "main".
int scriptRunFailures();

// The storage of the scene's console variables.
extern int useTexture;
extern int useBlend;
extern float lightpos[4];
extern float bgcolor[4];
