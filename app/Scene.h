// The modeller's scene: the application hooks the Application3D layer calls. At start it
// sets up the fixed lighting, the script editor and its menu, and runs "tree.script"; every
// frame it draws the mesh as the scene variables (useTexture, useBlend, lightpos, bgcolor)
// say.
#pragma once

bool appInit();
void appFrame();
void appShutdown();
