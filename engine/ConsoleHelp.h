// Help for console lines: the "help" command, and hints for names that are almost right.
#pragma once

// The registered name that name probably meant: the same ignoring case, or else one edit
// away (a letter added, dropped, changed, or two neighbours swapped). Null when none.
const char* conNearMiss(const char* name);
// Prints "did you mean NAME?" when there is such a name.
void conSuggest(const char* name);
