// The CD drive read through libcdio. Audio is read digitally and played through the sound
// system, since a drive's own analogue output is rarely wired to anything today.
#pragma once

#include "platform/CdDevice.h"

// Opens the drive or disc image at path: a device node, or a CUE/BIN or TOC image (by its
// extension: .cue, .bin or .toc; no other image format is ever probed).
// With a null path, the first CD drive libcdio finds. Null when there is no such drive or
// the file is not a disc image. A drive without a disc opens; it just has no medium yet.
std::unique_ptr<CdDevice> cdioDriveOpen(const char* path);
