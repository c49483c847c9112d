// Generated scripts for the compile-time benchmarks, each with a Lua program of the same
// shape, so that our compiler can be timed against Lua's on the same amount of source.
#pragma once

#include <string>

namespace shapes {

// A realistic script of about `lines` lines: many small functions with locals, loops,
// branches, arithmetic and calls of the function before, and a main that calls the last.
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
    s += "int result;\nvoid main() { result = f" + std::to_string(functions - 1) + "(1, 0); }\n";
    return s;
}

inline std::string functionsLua(int lines) {
    std::string s;
    const int functions = lines / 10 + 1;
    for (int f = 0; f < functions; ++f) {
        const std::string n = std::to_string(f);
        s += "local function f" + n + "(a, b)\n";
        s += "    local i\n    local sum\n    sum = a\n";
        s += "    for i = 0, b - 1 do\n";
        s += "        if i % 3 == 1 then sum = sum + i * " + n + " else sum = sum - 1 end\n";
        s += "    end\n";
        s += f > 0 ? "    return sum + f" + std::to_string(f - 1) + "(b, 2)\n" : "    return sum\n";
        s += "end\n\n";
    }
    s += "result = f" + std::to_string(functions - 1) + "(1, 0)\n";
    return s;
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

inline std::string globalsLua(int count) {
    std::string s;
    for (int g = 0; g < count; ++g)
        s += "g" + std::to_string(g) + " = 0\n";
    for (int g = 0; g < count; ++g)
        s += "g" + std::to_string(g) + " = " + std::to_string(g) + "\n";
    return s;
}

} // namespace shapes
