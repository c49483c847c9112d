/*
 * Free-function wrappers that pass seeding and each draw to the one shared generator gRandom.
 */
#include "modeller/RandomGenerator.h"

RandomGenerator gRandom;

void rngSeed(int32_t seed) {
    gRandom.seed(seed);
}
int32_t rngNext() {
    return gRandom.next();
}
double rngUniform() {
    return gRandom.uniform();
}
double rngSigned() {
    return gRandom.signedUniform();
}
