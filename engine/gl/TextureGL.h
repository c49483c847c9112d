// The OpenGL side of textures, kept out of the engine library so that programs without a
// graphics context never link OpenGL. The windowed program calls textureInstallOpenGL once its
// context is current and before its first texture load.
#pragma once

// hasCubeMap points at the cube-map extension flag, read whenever a cube map is loaded (the
// flag may be set after the uploader is installed); null means no cube maps.
void textureInstallOpenGL(const bool* hasCubeMap);
