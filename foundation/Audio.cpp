#include "foundation/Audio.h"

bool Audio::init() {
    return true;
}
void Audio::playSound(const char*) {}
void Audio::shutdown() {}
