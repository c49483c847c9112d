// Generated scripts for the compile-time benchmarks. The realistic shape also comes as a Lua
// program of the same form, so that our compiler can be timed against Lua's on the same
// amount of source; the others each grow one table of the compiler to a given size.
#pragma once

#include <string>

namespace shapes {

// A realistic script of about `lines` lines: many small functions with locals, a loop, a
// branch, arithmetic and a call of the function before, and a main that calls the first.
inline std::string functionsScript(int lines) {
    std::string s;
    const int functions = lines / 10 + 1;
    for (int f = 0; f < functions; ++f) {
        const std::string n = std::to_string(f);
        s += "int f" + n + "(int a, int b) {\n";
        s += "    int i;\n    int sum;\n    sum = a;\n";
        s += "    for (i = 0; i < b; i = i + 1;) {\n";
        s += "        if (i % 3 == 1) sum = sum + i * " + n + "; else sum = sum - 1;\n";
        s += "    }\n";
        s += f > 0 ? "    return sum + f" + std::to_string(f - 1) + "(b, 2);\n"
                   : "    return sum;\n";
        s += "}\n\n";
    }
    return s + "int result;\nvoid main() { result = f0(1, 0); }\n";
}

// The same in Lua. Its functions are global: a Lua chunk holds at most 200 locals.
inline std::string functionsLua(int lines) {
    std::string s;
    const int functions = lines / 10 + 1;
    for (int f = 0; f < functions; ++f) {
        const std::string n = std::to_string(f);
        s += "function f" + n + "(a, b)\n";
        s += "    local i\n    local sum\n    sum = a\n";
        s += "    for i = 0, b - 1 do\n";
        s += "        if i % 3 == 1 then sum = sum + i * " + n + " else sum = sum - 1 end\n";
        s += "    end\n";
        s += f > 0 ? "    return sum + f" + std::to_string(f - 1) + "(b, 2)\n" : "    return sum\n";
        s += "end\n\n";
    }
    return s + "result = f0(1, 0)\n";
}

// `count` global variables, each assigned once in main.
inline std::string globalsScript(int count) {
    std::string s;
    for (int g = 0; g < count; ++g)
        s += "int g" + std::to_string(g) + ";\n";
    s += "void main() {\n";
    for (int g = 0; g < count; ++g)
        s += "    g" + std::to_string(g) + " = " + std::to_string(g) + ";\n";
    return s + "}\n";
}

// `count` structures of two fields each, and a main that uses the last.
inline std::string structuresScript(int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += "struct S" + std::to_string(i) + " { int a; float b; }\n";
    s += "void main() { S";
    s += std::to_string(count - 1);
    return s + " s; s.a = 1; s.b = 2.0; }\n";
}

// A chain of `count` structures, each holding the one before.
inline std::string chainScript(int count) {
    std::string s = "struct C0 { int a; }\n";
    for (int i = 1; i < count; ++i)
        s += "struct C" + std::to_string(i) + " { C" + std::to_string(i - 1) + " inner; }\n";
    s += "void main() { C";
    s += std::to_string(count - 1);
    return s + " c; }\n";
}

// `count` functions, each of a signature of its own: eight parameters whose types spell the
// function's number in base 6.
inline std::string signaturesScript(int count) {
    static const char* const kTypes[] = {"bool", "int", "float", "entity", "thread", "string"};
    std::string s;
    for (int i = 0; i < count; ++i) {
        s += "int f" + std::to_string(i) + "(";
        int digits = i;
        for (int p = 0; p < 8; ++p, digits /= 6)
            s += std::string(p ? ", " : "") + kTypes[digits % 6] + " p" + std::to_string(p);
        s += ") { return 0; }\n";
    }
    return s + "void main() { }\n";
}

// One function with `count` locals, each given a value.
inline std::string localsScript(int count) {
    std::string s = "void main() {\n";
    for (int i = 0; i < count; ++i)
        s += "    int l" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    return s + "}\n";
}

// One structure of `count` fields, every one of them set once.
inline std::string fieldsScript(int count) {
    std::string s = "struct Big {\n";
    for (int i = 0; i < count; ++i)
        s += "    int f" + std::to_string(i) + ";\n";
    s += "}\nBig big;\nvoid main() {\n";
    for (int i = 0; i < count; ++i)
        s += "    big.f" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    return s + "}\n";
}

} // namespace shapes
