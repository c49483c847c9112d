// Storage of a script's global variables: one 32-bit word per word of global data, in
// the order of the globals' offsets. The machine reads and writes it through get/set,
// which never fail: a word outside the storage reads as -1 and is never written.
#pragma once

#include <cstdint>

class CodeProgram;

class GlobalStack {
public:
    // The storage never holds more than this many words (64 MiB), like the machine's value
    // stack: a script that declares more is refused instead of taking the program down.
    static constexpr int32_t kMaxWords = 16 * 1024 * 1024;

    GlobalStack() = default;
    ~GlobalStack();
    GlobalStack(const GlobalStack&) = delete;
    GlobalStack& operator=(const GlobalStack&) = delete;

    // Sizes the storage for the program's globals; every word starts at 0. False (and
    // an empty storage) when there are more than kMaxWords or they cannot be allocated.
    bool reset(const CodeProgram* program);

    // -1 for an index outside 0..count-1.
    int32_t get(int32_t index) const {
        return static_cast<uint32_t>(index) < static_cast<uint32_t>(count_) ? words_[index] : -1;
    }
    // Ignored for an index outside 0..count-1.
    void set(int32_t index, int32_t value) {
        if (static_cast<uint32_t>(index) < static_cast<uint32_t>(count_)) words_[index] = value;
    }
    int32_t count() const { return count_; }
    // The raw words, for the machine's fast path; null when the storage is empty.
    int32_t* words() { return words_; }
    const int32_t* words() const { return words_; }

private:
    int32_t* words_ = nullptr;
    int32_t count_ = 0;
};
