#include "script/Opcodes.h"

#include <cstdio>

void codeListing(const int32_t* code, int32_t size, int32_t capacity) {
    int32_t index = 0;
    while (index < size) {
        std::printf("%.8x - ", static_cast<unsigned>(index));
        const int32_t op = code[index++];
        if (op < 0 || op >= OPCODE_COUNT) {
            std::printf("invalid opID %d\n", op);
            continue;
        }
        std::printf("\t%s", kOpcodeInfo[op].name);
        // A block cut short in the middle of an instruction lists the operands it has.
        for (int i = 0; i < kOpcodeInfo[op].operands && index < size; ++i)
            std::printf("\t%.8x", static_cast<unsigned>(code[index++]));
        std::printf("\n");
    }
    std::printf("code capacity: %d\n", capacity);
}
