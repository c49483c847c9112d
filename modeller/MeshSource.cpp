/*
 * Gives each distinct source chain a small number: the chains vector holds the chain for each
 * number, and the numbers map leads from a chain back to its number, so interning an equal chain
 * again returns the same number. Index 0 holds a placeholder, so a chain's number is also its
 * index in the vector. meshSourceClear cuts the vector back to that placeholder, empties the map,
 * bumps gMeshSourceGeneration and resets gMeshCurrentSource. Numbers handed out after a clear
 * start again at 1.
 */
#include "modeller/MeshSource.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

MeshSourceId gMeshCurrentSource = MESH_NO_SOURCE;
uint32_t gMeshSourceGeneration = 0;

namespace {

// A chain as a key: its line, its counted calls and the flag.
struct ChainKey {
    MeshSourceChain chain;

    // Only the first callCount calls are compared; meshSourceIntern zeroes the slots past them
    // anyway.
    bool operator==(const ChainKey& o) const {
        const MeshSourceChain &a = chain, &b = o.chain;
        return a.line == b.line && a.callCount == b.callCount && a.moreCalls == b.moreCalls &&
               std::equal(a.calls, a.calls + a.callCount, b.calls);
    }
};

struct ChainHash {
    size_t operator()(const ChainKey& k) const {
        // Mixes the line, then the count with the flag, then each kept call, so chains that
        // operator== finds equal always hash alike.
        uint64_t h = 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(k.chain.line);
        const auto mix = [&h](uint32_t word) {
            h ^= word;
            h *= 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        };
        // The flag takes the lowest bit below the count: three calls give 6 without the flag and 7
        // with it.
        mix(static_cast<uint32_t>(k.chain.callCount) << 1 | (k.chain.moreCalls ? 1u : 0u));
        for (int32_t i = 0; i < k.chain.callCount; ++i)
            mix(static_cast<uint32_t>(k.chain.calls[i]));
        return static_cast<size_t>(h);
    }
};

struct Sources {
    // Holding a placeholder at index 0 makes the first interned chain get number 1.
    std::vector<MeshSourceChain> chains{MeshSourceChain{}}; // number 0 stands for none
    std::unordered_map<ChainKey, MeshSourceId, ChainHash> numbers;
};

Sources& sources() {
    static Sources s;
    return s;
}

} // namespace

void meshSourceClear() {
    Sources& s = sources();
    // Keeps only the placeholder, so numbers start again from 1.
    s.chains.resize(1);
    s.numbers.clear();
    ++gMeshSourceGeneration;
    gMeshCurrentSource = MESH_NO_SOURCE;
}

MeshSourceId meshSourceIntern(const MeshSourceChain& chain) {
    ChainKey key{chain};
    MeshSourceChain& c = key.chain;
    // A negative count becomes 0 and 12 becomes 8, so the fill, the comparison and the hash stay
    // inside calls.
    c.callCount = std::clamp(c.callCount, 0, MESH_SOURCE_MAX_CALLS);
    std::fill(c.calls + c.callCount, c.calls + MESH_SOURCE_MAX_CALLS, 0);
    Sources& s = sources();
    // The offered number is the next index; with the placeholder and two chains it is 3, and an
    // existing key keeps its own number and nothing is added.
    const auto [at, added] = s.numbers.try_emplace(key, static_cast<MeshSourceId>(s.chains.size()));
    if (added) s.chains.push_back(c);
    return at->second;
}

const MeshSourceChain* meshSourceChain(MeshSourceId id) {
    const Sources& s = sources();
    return id != MESH_NO_SOURCE && id < s.chains.size() ? &s.chains[id] : nullptr;
}

int32_t meshSourceCount() {
    // Leaves out the placeholder.
    return static_cast<int32_t>(sources().chains.size() - 1);
}

size_t meshSourceBytes() {
    const Sources& s = sources();
    // A node of the index holds its entry, the link to the next and the cached hash.
    const size_t node = sizeof(std::pair<const ChainKey, MeshSourceId>) + 2 * sizeof(void*);
    // Counts the vector's capacity and the map's buckets, so this is an estimate of memory held
    // rather than of chains in use.
    return s.chains.capacity() * sizeof(MeshSourceChain) + s.numbers.size() * node +
           s.numbers.bucket_count() * sizeof(void*);
}

bool meshSourceHasLine(MeshSourceId id, int32_t line) {
    const MeshSourceChain* c = meshSourceChain(id);
    // Looks only at kept calls; lines cut off above MESH_SOURCE_MAX_CALLS are not found.
    return c && (c->line == line ||
                 std::find(c->calls, c->calls + c->callCount, line) != c->calls + c->callCount);
}
