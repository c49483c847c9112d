// fernwick: the windowed program. It takes no command-line options; main only wires the
// layers together and runs the foundation's loop.
#include "foundation/Foundation.h"

int main() {
    // Until the application layer exists, frames are the foundation's clear and swap.
    foundationSetClient({nullptr, nullptr, nullptr});
    return foundationMain();
}
