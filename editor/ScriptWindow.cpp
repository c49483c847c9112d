#include "editor/ScriptWindow.h"

bool scriptWndCreate() {
    return true;
}

void scriptWndDestroy() {}
