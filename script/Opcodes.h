// The bytecode: one table of every opcode, its operand count and what it does.
// Everything that needs a list of opcodes (the enum, the listing's names and operand
// counts, the emitters, the machine's dispatch) expands FW_OPCODES, so the lists can
// never drift apart. Notation: a is the word below the top, b the top word; r is a
// frame-relative operand (word bp + r - 1), g a global operand, n a word count.
#pragma once

#include <cstdint>

// X(name, operand count)
#define FW_OPCODES(X)                                                                              \
    X(PUSH_CONST, 1)    /* v      push v                                         */                \
    X(PUSH_REL, 1)      /* r      push frame word r                              */                \
    X(PUSH_STR_REL, 2)  /* r n    push frame words r..r+n-1, lowest first        */                \
    X(PUSH_GLOB, 1)     /* g      push global word g                             */                \
    X(PUSH_STR_GLOB, 2) /* g n    push global words g..g+n-1, lowest first       */                \
    X(POP_REL, 1)       /* r      pop into frame word r                          */                \
    X(POP_STR_REL, 2)   /* r n    pop n words, top to frame word r+n-1           */                \
    X(POP_GLOB, 1)      /* g      pop into global word g                         */                \
    X(POP_STR_GLOB, 2)  /* g n    pop n words, top to global word g+n-1          */                \
    X(ADD_SP, 1)        /* d      grow by d zero words, or drop -d words         */                \
    X(JUMP, 1)          /* d      ip += d                                        */                \
    X(JUMP_ZERO, 1)     /* d      pop; if 0 then ip += d                         */                \
    X(CALL, 0)          /*        pop a function id and call it                  */                \
    X(RET, 0)           /*        return from the running function               */                \
    X(EXIT, 0)          /*        end the run                                    */                \
    X(NOT_B, 0)         /*        top = top == 0                                 */                \
    X(MUL_I, 0)         /*        a * b                                          */                \
    X(DIV_I, 0)         /*        a / b; b == 0 ends the run                     */                \
    X(MOD_I, 0)         /*        a % b; b == 0 ends the run                     */                \
    X(ADD_I, 0)         /*        a + b                                          */                \
    X(SUB_I, 0)         /*        a - b                                          */                \
    X(NEG_I, 0)         /*        top = -top                                     */                \
    X(NOT_I, 0)         /*        top = ~top                                     */                \
    X(OP_SHL_I, 0)      /*        a << (b & 31)                                  */                \
    X(OP_SHR_I, 0)      /*        a >> (b & 31), sign-filling                    */                \
    X(OP_G_I, 0)        /*        a > b                                          */                \
    X(OP_L_I, 0)        /*        a < b                                          */                \
    X(OP_GE_I, 0)       /*        a >= b                                         */                \
    X(OP_LE_I, 0)       /*        a <= b                                         */                \
    X(OP_EQ_I, 0)       /*        a == b, word for word                          */                \
    X(OP_NE_I, 0)       /*        a != b, word for word                          */                \
    X(OP_G_F, 0)        /*        a > b as floats                                */                \
    X(OP_L_F, 0)        /*        a < b as floats                                */                \
    X(OP_GE_F, 0)       /*        a >= b as floats                               */                \
    X(OP_LE_F, 0)       /*        a <= b as floats                               */                \
    X(OP_AND_I, 0)      /*        a & b                                          */                \
    X(OP_XOR_I, 0)      /*        a ^ b                                          */                \
    X(OP_OR_I, 0)       /*        a | b                                          */                \
    X(MUL_F, 0)         /*        a * b as floats                                */                \
    X(DIV_F, 0)         /*        a / b as floats                                */                \
    X(ADD_F, 0)         /*        a + b as floats                                */                \
    X(SUB_F, 0)         /*        a - b as floats                                */                \
    X(NEG_F, 0)         /*        top = -top as a float                          */

enum Opcode : int32_t {
#define FW_OPCODE_ENUM(name, operands) name,
    FW_OPCODES(FW_OPCODE_ENUM)
#undef FW_OPCODE_ENUM
        OPCODE_COUNT
};

struct OpcodeInfo {
    const char* name;
    int operands;
};

// Indexed by opcode, 0..OPCODE_COUNT-1.
inline constexpr OpcodeInfo kOpcodeInfo[OPCODE_COUNT] = {
#define FW_OPCODE_INFO(name, operands) {#name, operands},
    FW_OPCODES(FW_OPCODE_INFO)
#undef FW_OPCODE_INFO
};

// Prints the listing of code[0..size-1] to standard output, ending with the capacity line.
void codeListing(const int32_t* code, int32_t size, int32_t capacity);
