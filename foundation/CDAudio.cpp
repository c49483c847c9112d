#include "foundation/CDAudio.h"

bool CDAudio::init() {
    return false;
}
void CDAudio::shutdown() {}
void CDAudio::readTrackList() {}
bool CDAudio::playTrack(int) {
    return false;
}
void CDAudio::stop() {}
void CDAudio::pause() {}
void CDAudio::openDoor() {}
void CDAudio::closeDoor() {}
void CDAudio::setPlayThrough(bool) {}
long CDAudio::onMciNotify(int, unsigned) {
    return 1;
}
void CDAudio::onDeviceChange(unsigned, const void*) {}
