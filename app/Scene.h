// The modeller's scene: the application hooks the Application3D layer calls. At start it
// sets up the fixed lighting, the script editor and its menu, and runs "tree.script"; every
// frame it draws the mesh as the scene variables (useTexture, useBlend, lightpos, bgcolor)
// say.
#pragma once

#include <string>

bool appInit();
void appFrame();
void appShutdown();

// The failure the view's red band shows ("tree.script:12:5: error: ..."), empty while
// there is none: from the last run that failed to compile or stopped on an error, until
// the next run or edit.
std::string sceneFailureText();
