/*
 * The guard locks its section on construction and unlocks it on destruction.
 */
#include "engine/CritSec.h"

#include <cassert>

CritSecLock::CritSecLock(CritSec* cs) : cs(cs) {
    assert(cs);
    cs->lock();
}

CritSecLock::~CritSecLock() {
    cs->unlock();
}
