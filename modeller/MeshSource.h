// Where the mesh's triangles and vertices came from: the script line of the call that
// made each one and the lines of the calls above that one, innermost first. Each distinct
// chain of lines is kept once, under a small number; the mesh keeps only that number per
// triangle and per vertex (MESH_NO_SOURCE for anything no script made).
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint32_t MeshSourceId;
inline constexpr MeshSourceId MESH_NO_SOURCE = 0;
// Lines of calls kept above the making call's own; deeper chains are cut and marked.
inline constexpr int MESH_SOURCE_MAX_CALLS = 8;

struct MeshSourceChain {
    int32_t line = 0;      // of the call that made the triangle or placed the vertex
    int32_t callCount = 0; // lines of the calls above it, innermost first
    int32_t calls[MESH_SOURCE_MAX_CALLS] = {};
    bool moreCalls = false; // the chain went on above the last line kept
};

// Forgets every chain; numbers handed out before mean nothing afterwards. meshClear calls
// it.
void meshSourceClear();
// Counts meshSourceClear calls, so that a cache of numbers can tell when to let go.
extern uint32_t gMeshSourceGeneration;
// The number of this chain, the same for equal chains; calls beyond callCount are ignored.
MeshSourceId meshSourceIntern(const MeshSourceChain& chain);
// The chain under a number; null for MESH_NO_SOURCE and numbers never handed out.
const MeshSourceChain* meshSourceChain(MeshSourceId id);
// How many distinct chains there are.
int32_t meshSourceCount();
// About how many bytes the chains take, with their index.
size_t meshSourceBytes();
// Whether the chain's own line or one of its call lines is `line`; false for no chain.
bool meshSourceHasLine(MeshSourceId id, int32_t line);

// The chain that triangles added and vertices placed now record. The script bindings set
// it around the calls that build the mesh, and put MESH_NO_SOURCE back afterwards.
extern MeshSourceId gMeshCurrentSource;
