// The script editor window. Until the editor has its own window, the script text lives in
// the text store alone (modeller/ScriptText.h) and these only mark the editor's lifetime.
#pragma once

// True when the editor exists; prints "failed to create the window\n" otherwise.
bool scriptWndCreate();
void scriptWndDestroy();
