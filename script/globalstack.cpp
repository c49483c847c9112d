#include "script/GlobalStack.h"

#include "script/CodeProgram.h"

#include <cassert>
#include <new>

GlobalStack::~GlobalStack() {
    delete[] words_;
}

bool GlobalStack::reset(const CodeProgram* program) {
    assert(program != nullptr && "a global stack is sized for a program");
    delete[] words_;
    words_ = nullptr;
    count_ = 0;
    int32_t wanted = program->globalWords();
    if (wanted < 0 || wanted > kMaxWords) return false;
    if (wanted == 0) return true;
    // Reading a global before writing it is legal in a script; zeroed words make such
    // a read give the same answer on every run.
    words_ = new (std::nothrow) int32_t[wanted]();
    if (words_ == nullptr) return false;
    count_ = wanted;
    for (const GlobalInitial& initial : program->globalInitials)
        set(program->globalOffset(initial.variable), initial.word);
    return true;
}
