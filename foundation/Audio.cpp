/*
 * Refuses a new sound while one plays, so the playing one is never cut off.
 */
#include "foundation/Audio.h"

bool Audio::playSound(const char* fileName) {
    if (player.busy()) return false;
    return player.play(fileName);
}
