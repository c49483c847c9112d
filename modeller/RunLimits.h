// The limits a script run can run into without being stopped: the full vertex and
// triangle stores, a transform stack pushed past its top or popped past its bottom, and
// vertices placed at coordinates that are not finite numbers. Each operation that meets one
// prints its own console message as it always has; here they are tallied per kind, with
// the script line of the first, so that a run can end with one line per kind
// ("tree.script:84: error: the vertex store is full (65,536): 20,243 vertices were not
// placed") instead of leaving the reader to count thousands of repeated messages.
#pragma once

#include <cstdint>
#include <string>

enum RunLimit {
    LIMIT_VERTEX_STORE,   // vertexRangeAlloc did not fit; counts the vertices refused
    LIMIT_TRIANGLE_STORE, // triangles dropped
    LIMIT_T3D_UNDERFLOW,  // failing stack checks below the bottom
    LIMIT_T3D_OVERFLOW,   // failing stack checks above the top
    LIMIT_NOT_FINITE,     // vertices placed with a coordinate that is NaN or infinite
    LIMIT_KINDS
};

struct RunLimitTally {
    int64_t count = 0;
    int32_t line = 0; // the script line of the first, 0 when not known
};

// Forgets every tally; meshClear calls it, so each run starts with none.
void runLimitsClear();
// Adds amount to the kind's tally; the first one also takes the current script line.
void runLimitHit(RunLimit kind, int64_t amount = 1);
const RunLimitTally& runLimitTally(RunLimit kind);
// Where the current script line comes from: the bindings set it to the line of the
// native call being made. Without one, lines are 0.
void runLimitsSetLineSource(int32_t (*source)());

// A full store spoils the mesh (it is cut short): an error. The others are warnings.
bool runLimitIsError(RunLimit kind);
// The message for a tally, without the place: "the vertex store is full (65,536): 20,243
// vertices were not placed", "T3D stack underflow (3 times)", "4 vertices are not finite
// numbers".
std::string runLimitText(RunLimit kind, const RunLimitTally& tally);
// 20243 as "20,243".
std::string groupedNumber(int64_t n);
