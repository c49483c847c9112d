// A script's parameters: the annotation comments read as a table of cases, and one script
// whose globals show every rule (groups, descriptions, hidden ones, types that are none).
#include "modeller/ScriptParams.h"
#include "modeller/ScriptRunner.h"
#include "script/CodeProgram.h"

#include <gtest/gtest.h>

namespace {

struct AnnotationCase {
    const char* name;
    const char* comment;
    ParamAnnotation::Kind kind;
    // step is 0 when only min and max are given.
    double min, step, max;
    // Compared for every kind; it is empty unless the kind is CHOICES.
    std::vector<std::string> choices;
};

class Annotations : public ::testing::TestWithParam<AnnotationCase> {};

TEST_P(Annotations, ReadAsWritten) {
    const AnnotationCase& c = GetParam();
    const ParamAnnotation a = paramAnnotation(c.comment);
    EXPECT_EQ(a.kind, c.kind);
    if (c.kind == ParamAnnotation::RANGE) {
        EXPECT_DOUBLE_EQ(a.min, c.min);
        EXPECT_DOUBLE_EQ(a.step, c.step);
        EXPECT_DOUBLE_EQ(a.max, c.max);
    }
    // Choices are compared whatever the kind, so other kinds must have none.
    EXPECT_EQ(a.choices, c.choices);
}

// Spaces around parts are allowed. A minimum above the maximum, more than three parts, an empty
// item or nothing at all reads as NONE.
INSTANTIATE_TEST_SUITE_P(
    Params, Annotations,
    ::testing::Values(
        AnnotationCase{"range", " [1:8]", ParamAnnotation::RANGE, 1, 0, 8, {}},
        AnnotationCase{"range_with_step", "[0.1:0.05:0.9]", ParamAnnotation::RANGE, 0.1, 0.05, 0.9, {}},
        AnnotationCase{"negative_range", " [ -5 : 5 ] ", ParamAnnotation::RANGE, -5, 0, 5, {}},
        AnnotationCase{"choices", "[2, 3, 5, 8]", ParamAnnotation::CHOICES, 0, 0, 0, {"2", "3", "5", "8"}},
        AnnotationCase{"quoted_choices", "[\"bark.tga\", \"oak.tga\"]", ParamAnnotation::CHOICES, 0, 0, 0,
                       {"bark.tga", "oak.tga"}},
        AnnotationCase{"one_choice", "[big]", ParamAnnotation::CHOICES, 0, 0, 0, {"big"}},
        AnnotationCase{"plain_text", "how many leaves", ParamAnnotation::NONE, 0, 0, 0, {}},
        AnnotationCase{"unclosed", "[1:8", ParamAnnotation::NONE, 0, 0, 0, {}},
        AnnotationCase{"not_numbers", "[a:b]", ParamAnnotation::NONE, 0, 0, 0, {}},
        AnnotationCase{"backwards", "[8:1]", ParamAnnotation::NONE, 0, 0, 0, {}},
        AnnotationCase{"too_many_parts", "[1:2:3:4]", ParamAnnotation::NONE, 0, 0, 0, {}},
        AnnotationCase{"empty_choice", "[1,,2]", ParamAnnotation::NONE, 0, 0, 0, {}},
        AnnotationCase{"empty", "[]", ParamAnnotation::NONE, 0, 0, 0, {}}),
    [](const ::testing::TestParamInfo<AnnotationCase>& info) { return info.param.name; });

TEST(ScriptParams, GlobalsWithTheirComments) {
    const std::string text = "// A tour.\n"                             // 1
                             "int gSeed = 7;        // [1:1000]\n"       // 2
                             "/* [Shape] */\n"                           // 3
                             "// Sides of a ring.\n"                     // 4
                             "int gSides = 4;       // [3:12]\n"         // 5
                             "float gTaper = -0.5;  // how much is lost\n" // 6
                             "string gBark = \"a // b\"; // [\"a\", \"b\"]\n" // 7
                             "bool gLeaves;\n"                           // 8
                             "struct P { int a; }\n"                     // 9
                             "P gP;\n"                                   // 10
                             "/* [Hidden] */\n"                          // 11
                             "int gSecret = 3;\n"                        // 12
                             "void main() { int gLocal; gLocal = 1; }\n"; // 13
    CodeProgram program;
    // The length passed counts the terminating NUL.
    ASSERT_TRUE(compileScript(text.c_str(), static_cast<int32_t>(text.size() + 1), &program));
    const std::vector<ScriptParam> params = scriptParams(text, program);
    // Five of the globals: gP has a struct type, gSecret sits under [Hidden], and gLocal is local
    // to main.
    ASSERT_EQ(params.size(), 5u);
    const struct {
        const char *name, *type, *initial, *description, *group;
        int line;
        ParamAnnotation::Kind kind;
    } expected[] = {
        {"gSeed", "int", "7", "A tour.", "", 2, ParamAnnotation::RANGE},
        {"gSides", "int", "4", "Sides of a ring.", "Shape", 5, ParamAnnotation::RANGE},
        {"gTaper", "float", "-0.5", "how much is lost", "Shape", 6, ParamAnnotation::NONE},
        {"gBark", "string", "a // b", "", "Shape", 7, ParamAnnotation::CHOICES},
        {"gLeaves", "bool", "false", "", "Shape", 8, ParamAnnotation::NONE},
    };
    for (size_t i = 0; i < params.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(params[i].name, expected[i].name);
        EXPECT_EQ(params[i].type, expected[i].type);
        EXPECT_EQ(params[i].initial, expected[i].initial);
        EXPECT_EQ(params[i].description, expected[i].description);
        EXPECT_EQ(params[i].group, expected[i].group);
        EXPECT_EQ(params[i].line, expected[i].line);
        EXPECT_EQ(params[i].annotation.kind, expected[i].kind);
    }
    // The JSON holds gBark's choices as an array nested under its entry.
    EXPECT_NE(scriptParamsJson(params).find("\"choices\": [\n        \"a\",\n        \"b\"\n      ]"),
              std::string::npos)
        << scriptParamsJson(params);
}

} // namespace
