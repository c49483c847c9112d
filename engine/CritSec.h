// A critical section and its scoped guard. The program runs on one thread; the lock
// exists so that prints from another thread would still be serialised.
#pragma once

#include <mutex>

class CritSec {
public:
    CritSec() = default;
    CritSec(const CritSec&) = delete;
    CritSec& operator=(const CritSec&) = delete;

    void lock() { mutex.lock(); }
    void unlock() { mutex.unlock(); }

private:
    std::mutex mutex;
};

// Enters the section for the guard's lifetime. A null section is a programming error.
class CritSecLock {
public:
    explicit CritSecLock(CritSec* cs);
    ~CritSecLock();
    CritSecLock(const CritSecLock&) = delete;
    CritSecLock& operator=(const CritSecLock&) = delete;

private:
    CritSec* cs;
};
