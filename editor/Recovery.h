// The recovery file: edits left unsaved for a while are written to a hidden file beside
// the script (".tree.script.recover"; a text without a file uses ".untitled.script.recover"
// in the working folder), so that a crash or a kill loses nothing. A save or a discard
// removes it; loading a script whose recovery file is newer than it offers the edits back.
#pragma once

#include <string>

// The recovery file of a script file ("" for a text without one).
std::string recoveryPath(const std::string& file);
// Once a frame: writes the text once its edits have stayed unsaved for the interval (and
// again after later edits), and removes the file once nothing is left unsaved.
void recoveryFrame();
// Writes the recovery file at once when the editor holds unsaved edits not yet in it (the
// program is about to end without asking, on a stop signal). False when writing failed.
bool recoveryWriteNow();
// Removes the recovery file written for the text, if any (its edits were saved or
// discarded).
void recoveryRemove();
// After file was loaded: when its recovery file is newer, asks "NAME has unsaved edits
// from an earlier session: Restore or Discard?"; Restore puts the recovered text in the
// editor (unsaved), Discard removes the file.
void recoveryOffer(const std::string& file);
// How long edits stay unsaved before they are written; 30 seconds unless set (tests).
void recoverySetInterval(double seconds);
