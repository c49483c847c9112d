/*
 * Keeps one tally per limit kind in a file-level array. runLimitsClear empties it, runLimitHit
 * adds to it and runLimitTally reads it. The hit that starts a tally also asks the registered line
 * source for the current script line. runLimitText turns a finished tally into its message, with
 * counts grouped by thousands.
 */
#include "modeller/RunLimits.h"

#include "modeller/mesh.h"

namespace {

RunLimitTally gTallies[LIMIT_KINDS];
int32_t (*gLineSource)() = nullptr;

std::string times(int64_t n) {
    return n == 1 ? "once" : groupedNumber(n) + " times";
}

} // namespace

void runLimitsClear() {
    for (RunLimitTally& t : gTallies)
        t = RunLimitTally();
}

void runLimitHit(RunLimit kind, int64_t amount) {
    RunLimitTally& t = gTallies[kind];
    // Only the hit that starts a tally records the line, so later hits never move it; without a
    // line source the line stays 0.
    if (t.count == 0 && gLineSource) t.line = gLineSource();
    t.count += amount;
}

const RunLimitTally& runLimitTally(RunLimit kind) {
    return gTallies[kind];
}

void runLimitsSetLineSource(int32_t (*source)()) {
    gLineSource = source;
}

bool runLimitIsError(RunLimit kind) {
    return kind == LIMIT_VERTEX_STORE || kind == LIMIT_TRIANGLE_STORE;
}

std::string groupedNumber(int64_t n) {
    // Commas go in from the right every three digits. For 1234567, at starts at 4 ("1234,567") and
    // then 1 ("1,234,567").
    std::string digits = std::to_string(n < 0 ? -n : n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return n < 0 ? "-" + digits : digits;
}

std::string runLimitText(RunLimit kind, const RunLimitTally& tally) {
    const int64_t n = tally.count;
    switch (kind) {
    case LIMIT_VERTEX_STORE:
        return "the vertex store is full (" + groupedNumber(MESH_MAX_VERTICES) +
               "): " + groupedNumber(n) + (n == 1 ? " vertex was" : " vertices were") +
               " not placed";
    case LIMIT_TRIANGLE_STORE:
        return "the triangle store is full (" + groupedNumber(MESH_MAX_TRIANGLES) +
               "): " + groupedNumber(n) + (n == 1 ? " triangle was" : " triangles were") +
               " not added";
    case LIMIT_T3D_UNDERFLOW:
        return "T3D stack underflow (" + times(n) + ")";
    case LIMIT_T3D_OVERFLOW:
        return "T3D stack overflow (" + times(n) + ")";
    case LIMIT_NOT_FINITE:
        return groupedNumber(n) +
               (n == 1 ? " vertex is not a finite number" : " vertices are not finite numbers");
    // LIMIT_KINDS is the count of kinds, not a kind, so it falls through to the empty text.
    case LIMIT_KINDS:
        break;
    }
    return "";
}
