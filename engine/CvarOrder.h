// Every console command and variable of the program, in registry order. listcmds prints
// in this order. Static initialisation has no order across source files, so the registry
// sorts by this table instead of trusting it; a name that is not listed here goes after
// all listed ones, in registration order. A new command or variable is added here.
#pragma once

#include <string_view>

inline constexpr std::string_view kCvarOrder[] = {
    // modeller
    "useTexture", "useBlend", "lightpos", "bgcolor", "savemesh", "run", "load", "script",
    // application layer
    "quit", "exit", "setMode", "cdAudio", "error", "bind", "displayFPS", "currentFPS",
    // camera keys
    "cameraKeys", "camSpeed", "camRot",
    // render state
    "polygonMode", "cullFace", "depthTest", "clearColor",
    // console
    "listcmds", "Console", "ConsoleFont", "log",
    // camera
    "CamPos", "CamAngle", "CamTrackMethod", "CamTrackLerpC", "CamTrackSlerpC", "CamOffsetPos",
    "CamOffsetAngle", "CamZNear", "CamZFar", "CamAdjustRatio", "CamHalfWidth", "CamHalfHeight",
    // the modeller's provenance of triangles
    "whence",
    // the console's own help
    "help",
    // looking at the model
    "autoFrame", "headlight",
    // the script's parameters
    "param"};

inline constexpr int kCvarOrderCount = sizeof kCvarOrder / sizeof kCvarOrder[0];
static_assert(kCvarOrderCount == 44);

// Position of name in the table, or kCvarOrderCount when it is not listed.
constexpr int cvarOrderRank(std::string_view name) {
    for (int i = 0; i < kCvarOrderCount; ++i)
        if (kCvarOrder[i] == name) return i;
    return kCvarOrderCount;
}
