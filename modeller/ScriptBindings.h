// The modeller's vocabulary as scripts see it: sixteen predefined functions that drive
// the transform stack, the mesh store, the math wrappers and the random generator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CodeProgram;

// Adds the sixteen functions to a fresh program, before it is compiled:
//   int vertexRangeAlloc(int count)
//   void setRangeVtx(int range, int i, float x, float y, float z, float u, float v)
//   void BindRange(int rangeA, int rangeB)
//   void T3DPush()  void T3DPop()
//   void T3DTranslate(float x, float y, float z)
//   void T3DRotate(float degrees, float x, float y, float z)
//   void T3DScale(float s)
//   float itof(int i)
//   void MSRand(int seed)  float MCRand()  float rrandf(float a, float b)
//   int rrandi(int a, int b)
//   float cos(float x)  float sin(float x)
//   void setTexture(string name)
void registerModellerFunctions(CodeProgram* program);
// Whether runs record which script lines made each triangle and vertex (on at start). Off,
// the mesh builders skip it, so that benchmarks can weigh its cost.
void bindingsRecordSources(bool on);

// A setTexture call whose image could not be loaded: the script line of the call and
// the name it gave. The runner empties the list before each run.
struct TextureFailure {
    int32_t line;
    std::string name;
};
std::vector<TextureFailure>& bindingsTextureFailures();

// rrandi: a .. b inclusive; a without drawing a number when b <= a.
int32_t rrandiValue(int32_t a, int32_t b);
// rrandf: a + u * (b - a), computed in double and rounded once.
float rrandfValue(float a, float b);
// MCRand: uniform in [-1, 1].
float mcrandValue();
