#include "script/Compiler.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A two-operand level whose operands must both have one type: the logical and the
// bitwise operators, loosest first.
struct TypedLevel {
    TokenKind token;
    const char* symbol;
    TypeId type;
    const char* typeWord;
    Opcode op;
};

const TypedLevel kTypedLevels[] = {
    {TOKEN_OR_BOOL, "||", PT_BOOL, "a bool", OP_OR_I},
    {TOKEN_AND_BOOL, "&&", PT_BOOL, "a bool", OP_AND_I},
    {TOKEN_OR_INT, "|", PT_INT, "an int", OP_OR_I},
    {TOKEN_XOR_INT, "^", PT_INT, "an int", OP_XOR_I},
    {TOKEN_AND_INT, "&", PT_INT, "an int", OP_AND_I},
};
constexpr int kTypedLevelCount = sizeof kTypedLevels / sizeof kTypedLevels[0];

// Decimal digits wrap around in 32 bits, as the machine's ints do.
int32_t intConstant(const char* text) {
    uint32_t value = 0;
    for (const char* c = text; *c >= '0' && *c <= '9'; ++c)
        value = value * 10u + static_cast<uint32_t>(*c - '0');
    return static_cast<int32_t>(value);
}

// The bit pattern of a float constant. Reading stops at whatever cannot continue the
// number (a second dot, the trailing f); a lone dot reads as 0. Independent of locale.
int32_t floatConstant(const char* text) {
    double value = 0.0;
    const auto result =
        std::from_chars(text, text + std::strlen(text), value, std::chars_format::fixed);
    if (result.ec != std::errc()) value = 0.0;
    // Halfway between the largest float and the next power of two: from there on the
    // nearest float is infinity; below it the conversion rounds to the largest float.
    constexpr double kFloatOverflow = 0x1.ffffffp127;
    const float single = value >= kFloatOverflow ? INFINITY : static_cast<float>(value);
    int32_t bits;
    std::memcpy(&bits, &single, sizeof bits);
    return bits;
}

} // namespace

// Counts one level of nesting for as long as a rule runs, and reports (once, advancing
// past the token) when it goes too deep.
class CCodeCompiler::Nesting {
public:
    Nesting(CCodeCompiler& compiler, int& depth, const char* what) : depth_(depth) {
        if (++depth_ <= kMaxNesting) return;
        compiler.report("%s nested too deeply, at most %d levels", what, kMaxNesting);
        compiler.advance();
        tooDeep_ = true;
    }
    ~Nesting() { --depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    bool tooDeep() const { return tooDeep_; }

private:
    int& depth_;
    bool tooDeep_ = false;
};

// =======================================================================================
// Set-up, entry point and error reporting

bool CCodeCompiler::construct(LexemeParser* lexer, CodeProgram* program) {
    lexer_ = lexer;
    program_ = program;
    error_ = false;
    errorText_.clear();
    errorMessage_.clear();
    errorLine_ = 0;
    errorColumn_ = 0;
    expressionDepth_ = 0;
    statementDepth_ = 0;
    typeDepth_ = 0;
    signature_.clear();
    if (!lexer_)
        report("CCodeCompiler - got a null lexeme parser");
    else if (!program_)
        report("CCodeCompiler - got a null program object");
    return !error_;
}

// program -> { "struct" structure | declaration }
bool CCodeCompiler::compile() {
    if (!lexer_ || !program_) {
        report("CCodeCompiler - got a null %s", lexer_ ? "program object" : "lexeme parser");
        return false;
    }
    // Sized once ahead from the text (the scripts measured need a word for every three to
    // eight bytes); pages reserved but never written cost no memory. Growing by doubling
    // copied the code and its line table again and again, a third of a large compile.
    code().reserve(lexer_->length() / 2 + 64);
    while (kind() != TOKEN_EOF) {
        if (isName("struct")) {
            advance();
            structDecl();
        } else {
            globalDecl();
        }
    }
    return !error_;
}

CCodeCompiler::TokenPlace CCodeCompiler::place() const {
    if (!lexer_) return {};
    return {lexer_->tokenLine(0), lexer_->tokenColumn(0)};
}

void CCodeCompiler::report(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vreport(place(), format, args);
    va_end(args);
}

void CCodeCompiler::reportAt(TokenPlace token, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vreport(token, format, args);
    va_end(args);
}

bool CCodeCompiler::expect(TokenKind expected, const char* format, ...) {
    if (kind() == expected) return true;
    va_list args;
    va_start(args, format);
    vreport(place(), format, args);
    va_end(args);
    return false;
}

void CCodeCompiler::consume(TokenKind expected, const char* format, ...) {
    if (kind() != expected) {
        va_list args;
        va_start(args, format);
        vreport(place(), format, args);
        va_end(args);
    }
    advance();
}

template <Opcode op> int32_t CCodeCompiler::emitJump() {
    code().emit<op>(0);
    return code().size();
}

void CCodeCompiler::patchJump(int32_t jumpEnd) {
    code().set(jumpEnd - 1, code().size() - jumpEnd);
}

void CCodeCompiler::emitLoop(int32_t target) {
    code().emit<JUMP>(target - (code().size() + 2)); // the JUMP and its operand
}

void CCodeCompiler::vreport(TokenPlace token, const char* format, va_list args) {
    if (error_) return;
    // Without a reader there is no position; line and column 0 say so.
    char line[kMaxErrorText + 1];
    const int prefix = std::snprintf(line, sizeof line, "line %d col %d - ",
                                     lexer_ ? lexer_->line() : 0, lexer_ ? lexer_->column() : 0);
    if (prefix >= 0 && static_cast<size_t>(prefix) < sizeof line) {
        std::vsnprintf(line + prefix, sizeof line - prefix, format, args);
        errorMessage_ = line + prefix;
    }
    errorText_ = std::string("error: ") + line;
    errorLine_ = token.line;
    errorColumn_ = token.column;
    error_ = true;
}

void CCodeCompiler::typeError(const char* context, TypeId expected, TypeId found) {
    typeErrorAt(place(), context, expected, found);
}

// A type error is about the expression that has the wrong type, so it is placed where
// that expression starts.
void CCodeCompiler::typeErrorAt(TokenPlace expression, const char* context, TypeId expected,
                                TypeId found) {
    const std::string foundName = program_->typeName(found).substr(0, 63);
    const std::string expectedName = program_->typeName(expected).substr(0, 63);
    reportAt(expression, "%s: expr type %d / %s should be %d / %s", context, found,
             foundName.c_str(), expected, expectedName.c_str());
}

bool CCodeCompiler::isName(const char* word) const {
    return kind() == TOKEN_NAME && std::strcmp(text(), word) == 0;
}

void CCodeCompiler::emitSimple(Opcode op) {
    // Only for the operand-less opcodes chosen at run time by an operator's type.
    if (op >= 0 && op < OPCODE_COUNT && kOpcodeInfo[op].operands == 0) code().append(op);
}

void CCodeCompiler::dropValue(TypeId type) {
    const int32_t size = program_->typeSize(type);
    if (size > 0) code().emit<ADD_SP>(-size);
}

// =======================================================================================
// Expressions

// expression -> or [ "?" or ":" or ]
TypeId CCodeCompiler::expression() {
    const Nesting nesting(*this, expressionDepth_, "expressions");
    if (nesting.tooDeep()) return PT_VOID;
    const TypeId condition = typedLevel(0);
    if (kind() != TOKEN_QUESTION) return condition;
    if (condition != PT_BOOL) report("expected a bool before ?");
    advance();
    const int32_t toSecond = emitJump<JUMP_ZERO>();
    const TypeId first = typedLevel(0);
    consume(TOKEN_COLON, "expected a : after ?");
    const int32_t pastSecond = emitJump<JUMP>();
    patchJump(toSecond);
    const TypeId second = typedLevel(0);
    if (second != first) report("expression types within ?: do not match");
    patchJump(pastSecond);
    return first;
}

// or -> and { "||" and };  and -> bor { "&&" bor };  bor -> xor { "|" xor };
// xor -> band { "^" band };  band -> equality { "&" equality }
// Both operands are always evaluated: there is no short-circuit.
TypeId CCodeCompiler::typedLevel(int level) {
    const TypedLevel& rule = kTypedLevels[level];
    auto operand = [&] {
        return level + 1 < kTypedLevelCount ? typedLevel(level + 1) : equality();
    };
    const TypeId type = operand();
    while (kind() == rule.token) {
        if (type != rule.type) report("expected %s before %s", rule.typeWord, rule.symbol);
        advance();
        if (operand() != rule.type) report("expected %s after %s", rule.typeWord, rule.symbol);
        emitSimple(rule.op);
    }
    return type;
}

// equality -> relational { ("==" | "!=") relational }
TypeId CCodeCompiler::equality() {
    TypeId type = relational();
    while (kind() == TOKEN_EQ || kind() == TOKEN_NE) {
        const Opcode op = kind() == TOKEN_EQ ? OP_EQ_I : OP_NE_I;
        advance();
        if (relational() != type) report("comparing differing sizes");
        if (program_->typeSize(type) != 1) report("comparing variables of non-unit size");
        emitSimple(op);
        type = PT_BOOL;
    }
    return type;
}

// relational -> shift { (">" | "<" | ">=" | "<=") shift }
TypeId CCodeCompiler::relational() {
    TypeId type = shift();
    for (;;) {
        Opcode intOp, floatOp;
        switch (kind()) {
        case TOKEN_G:
            intOp = OP_G_I, floatOp = OP_G_F;
            break;
        case TOKEN_L:
            intOp = OP_L_I, floatOp = OP_L_F;
            break;
        case TOKEN_GE:
            intOp = OP_GE_I, floatOp = OP_GE_F;
            break;
        case TOKEN_LE:
            intOp = OP_LE_I, floatOp = OP_LE_F;
            break;
        default:
            return type;
        }
        advance();
        if (shift() != type) report("comparing differing sizes");
        if (type == PT_INT)
            emitSimple(intOp);
        else if (type == PT_FLOAT)
            emitSimple(floatOp);
        else
            report("comparing variables of non-numeric type");
        type = PT_BOOL;
    }
}

// shift -> additive { ("<<" | ">>") additive }
TypeId CCodeCompiler::shift() {
    const TypeId type = additive();
    while (kind() == TOKEN_SHL || kind() == TOKEN_SHR) {
        const Opcode op = kind() == TOKEN_SHL ? OP_SHL_I : OP_SHR_I;
        advance();
        if (additive() != PT_INT || type != PT_INT) report("shifting variables of non-int type");
        emitSimple(op);
    }
    return type;
}

// additive -> multiplicative { ("+" | "-") multiplicative }
TypeId CCodeCompiler::additive() {
    const TypeId type = multiplicative();
    while (kind() == TOKEN_ADD || kind() == TOKEN_SUB) {
        const bool add = kind() == TOKEN_ADD;
        advance();
        if (multiplicative() != type) report("tried to add/sub exprs of differing type");
        if (type == PT_INT)
            emitSimple(add ? ADD_I : SUB_I);
        else if (type == PT_FLOAT)
            emitSimple(add ? ADD_F : SUB_F);
        else
            report("tried to add/sub exprs of an undefined type");
    }
    return type;
}

// multiplicative -> unary { ("*" | "/" | "%") unary }
TypeId CCodeCompiler::multiplicative() {
    const TypeId type = unary();
    while (kind() == TOKEN_MUL || kind() == TOKEN_DIV || kind() == TOKEN_PERCENT) {
        const TokenKind op = kind();
        advance();
        if (unary() != type) report("tried to mul/div/mod exprs of differing type");
        if (type == PT_INT) {
            emitSimple(op == TOKEN_MUL ? MUL_I : op == TOKEN_DIV ? DIV_I : MOD_I);
        } else if (type == PT_FLOAT) {
            if (op == TOKEN_PERCENT)
                report("mod is undefined for floats");
            else
                emitSimple(op == TOKEN_MUL ? MUL_F : DIV_F);
        } else {
            report("tried to mul/div/mod exprs of an undefined type");
        }
    }
    return type;
}

// unary -> [ "-" | "!" | "~" ] parenthesised
// One prefix operator at most: "- -x" is an error, "-(-x)" is not.
TypeId CCodeCompiler::unary() {
    const TokenKind op = kind();
    if (op != TOKEN_SUB && op != TOKEN_NOT_BOOL && op != TOKEN_NOT_INT) return parenthesised();
    advance();
    const TypeId type = parenthesised();
    if (op == TOKEN_SUB) {
        if (type == PT_INT)
            emitSimple(NEG_I);
        else if (type == PT_FLOAT)
            emitSimple(NEG_F);
        else
            report("tried to negate a non-int/float");
    } else if (op == TOKEN_NOT_BOOL) {
        if (type == PT_BOOL)
            emitSimple(NOT_B);
        else
            report("! expects a proceeding bool type");
    } else {
        if (type == PT_INT)
            emitSimple(NOT_I);
        else
            report("~ expects a proceeding int type");
    }
    return type;
}

// parenthesised -> "(" expression ")" | primary
TypeId CCodeCompiler::parenthesised() {
    if (kind() != TOKEN_PAR_OPEN) return primary();
    advance();
    const TypeId type = expression();
    consume(TOKEN_PAR_CLOSE, "I WANTED A CLOSING PARENTHESIS!");
    return type;
}

// primary -> "true" | "false" | name [ call ] | int | float | string | (nothing before ";")
TypeId CCodeCompiler::primary() {
    TypeId type = PT_VOID;
    switch (kind()) {
    case TOKEN_NAME:
        if (isName("true") || isName("false")) {
            code().emit<PUSH_CONST>(isName("true") ? 1 : 0);
            advance();
            type = PT_BOOL;
        } else {
            Label label;
            if (!label_var(label)) {
                if (kind() == TOKEN_PAR_OPEN) discardCall();
                type = -1;
            } else if (kind() == TOKEN_PAR_OPEN) {
                type = call(label);
            } else {
                emitAccess(label);
                type = label.labelType;
            }
        }
        break;
    // Each constant is read before the token is passed, and emitted after, so that its
    // code carries the constant's own line.
    case TOKEN_CONST_INT: {
        const int32_t value = intConstant(text());
        advance();
        code().emit<PUSH_CONST>(value);
        type = PT_INT;
        break;
    }
    case TOKEN_CONST_FLOAT: {
        const int32_t value = floatConstant(text());
        advance();
        code().emit<PUSH_CONST>(value);
        type = PT_FLOAT;
        break;
    }
    case TOKEN_CONST_STRING: {
        const int32_t value = program_->addString(text());
        advance();
        code().emit<PUSH_CONST>(value);
        type = PT_STRING;
        break;
    }
    case TOKEN_SEMICOLON:
        break; // the empty expression
    default:
        report("expected a name!, i got a %s", tokenKindName(kind()));
        advance();
        break;
    }
    if (type == PT_INVALID) report("somehow I am returning a PT_INVALID labelType!");
    return type;
}

// The argument list after a name that could not be resolved: parsed for the sake of
// moving on, with no callee to check it against.
void CCodeCompiler::discardCall() {
    advance();
    if (kind() != TOKEN_PAR_CLOSE) exprlist(nullptr, 0);
    if (kind() == TOKEN_PAR_CLOSE) advance();
}

// label -> name { "." field }
bool CCodeCompiler::label_var(Label& label) {
    const std::string name = text();
    const TokenPlace nameAt = place();
    advance();
    label = Label();
    label.line = nameAt.line;
    int32_t index = 0;
    if (!program_->findVariable(name.c_str(), &index)) {
        int32_t id = 0, functype = 0;
        if (!program_->findFunction(name.c_str(), &id)) {
            reportAt(nameAt, "the variable %s has not been defined", name.c_str());
            return false;
        }
        if (!program_->functionSignature(id, &functype)) {
            report("WHAT IS UP?! WE GOT A VALID FUNCTION %s INDEX %d WITH INVALID TYPE!\n",
                   name.c_str(), id);
            return false;
        }
        label.labelType = functionTypeOf(functype);
        label.location = id;
        label.constant = true;
        return true;
    }
    label.labelType = program_->variableType(index);
    while (std::strcmp(text(), ".") == 0) {
        if (label.labelType < PT_STRUCT_BASE) {
            report("tried to . an un-structed variable type");
            return false;
        }
        // A host variable is addressed by its table index, not by a word offset, so a
        // single field of it cannot be reached.
        if (index < 0) {
            report("cannot select a field of predefined variable %s", name.c_str());
            return false;
        }
        advance();
        const std::string field = text();
        const TokenPlace fieldAt = place();
        advance();
        int32_t offset = 0;
        const StructField* found =
            program_->findField(label.labelType - PT_STRUCT_BASE, field.c_str(), &offset);
        if (!found) {
            reportAt(fieldAt, "got an invalid named field: %s\n", field.c_str());
            break;
        }
        label.fieldOffset += offset;
        label.labelType = found->type;
    }
    label.frame = program_->isFrameVariable(index);
    label.predef = index < 0;
    label.location = index < 0 ? index : program_->variableOffset(index);
    return true;
}

void CCodeCompiler::emitAccess(const Label& label) {
    if (label.constant) {
        code().emit<PUSH_CONST>(label.location);
        return;
    }
    const int32_t size = program_->typeSize(label.labelType);
    const int32_t operand = label.predef ? label.location : label.location + label.fieldOffset;
    if (label.frame) {
        if (size == 1)
            label.write ? code().emit<POP_REL>(operand) : code().emit<PUSH_REL>(operand);
        else if (label.write)
            code().emit<POP_STR_REL>(operand, size);
        else
            code().emit<PUSH_STR_REL>(operand, size);
    } else {
        if (size == 1)
            label.write ? code().emit<POP_GLOB>(operand) : code().emit<PUSH_GLOB>(operand);
        else if (label.write)
            code().emit<POP_STR_GLOB>(operand, size);
        else
            code().emit<PUSH_STR_GLOB>(operand, size);
    }
}

// call -> "(" [ exprlist ] ")"
// The caller reserves the result slot, pushes the arguments last to first and the
// callee's id, calls, and drops the arguments; the result is then on top.
TypeId CCodeCompiler::call(Label& label) {
    int32_t sigIndex = -1;
    if (label.constant) {
        if (!program_->functionSignature(label.location, &sigIndex)) {
            report("WE COULDNT FIND THE CONSTANT TYPE!\n");
            return -1;
        }
    } else {
        if (label.labelType >= 0) {
            report("the variable is not declared as a function type");
            advance();
            return -1;
        }
        sigIndex = signatureOf(label.labelType);
    }
    const FunctionType* found = program_->signature(sigIndex);
    if (!found) {
        report("tried to evaluate a function for a non-func type");
        return -1;
    }
    const FunctionType sig = *found;
    advance();
    const int32_t resultSize = program_->typeSize(sig.returnType);
    if (resultSize > 0) code().emit<ADD_SP>(resultSize);
    if (kind() == TOKEN_PAR_CLOSE) {
        if (sig.paramCount > 0) report("I expected some expressions");
        advance();
    } else {
        exprlist(sig.params, sig.paramCount);
        if (kind() == TOKEN_PAR_CLOSE)
            advance();
        else
            report("i expected a closing parenthesis, i got a %s", tokenKindName(kind()));
    }
    // A stop inside the callee is reported as called from the line of the callee's name,
    // wherever the argument list ends.
    const int32_t argumentsEnd = code().currentLine();
    if (label.line > 0) code().setLine(label.line);
    label.write = false;
    emitAccess(label);
    code().emit<CALL>();
    const int32_t paramWords = program_->paramSize(sig);
    if (paramWords > 0) code().emit<ADD_SP>(-paramWords);
    code().setLine(argumentsEnd);
    return sig.returnType;
}

// exprlist -> expression { "," expression }
// Each argument's code is moved in front of the earlier ones, so the arguments run last
// to first and the first one ends up on top of the stack.
void CCodeCompiler::exprlist(const TypeId* params, int count) {
    const int32_t start = code().size();
    int32_t end = start;
    int index = 0;
    do {
        if (index > 0) advance();
        if (index >= count) report("I didn't expect any more params");
        const TokenPlace argument = place();
        const TypeId found = expression();
        if (index < count && found != params[index])
            typeErrorAt(argument, "exprlist", params[index], found);
        const int32_t now = code().size();
        // Code of a failed compilation never runs; skipping the moves keeps a list of
        // many surplus arguments linear instead of quadratic.
        if (!failed() && !code().rotate(start, end, now)) report("failed to swap code block");
        end = now;
        ++index;
    } while (kind() == TOKEN_COMMA);
    if (index < count) report("I expected %d more params", count - index);
}

// =======================================================================================
// Types and declarations

// type -> typename [ "(" [ type { "," type } ] ")" ]
// The quiet form gives 0 and consumes nothing when the current token names no type.
TypeId CCodeCompiler::parseType(bool reporting) {
    if (kind() != TOKEN_NAME) {
        if (reporting) {
            report("expected a type name, found %s", text());
            advance();
        }
        return PT_INVALID;
    }
    const TypeId type = program_->typeByName(text());
    if (type == PT_INVALID) {
        if (reporting) {
            report("%s is not a valid typename", text());
            advance();
        }
        return PT_INVALID;
    }
    advance();
    return kind() == TOKEN_PAR_OPEN ? functionType(type) : type;
}

// The parameter list of a function type; the current token is its "(".
TypeId CCodeCompiler::functionType(TypeId returnType) {
    const Nesting nesting(*this, typeDepth_, "types");
    if (nesting.tooDeep()) return PT_INVALID;
    FunctionType sig;
    sig.clear();
    sig.returnType = returnType;
    advance();
    while (kind() != TOKEN_PAR_CLOSE) {
        const TypeId param = parseType(true);
        if (param == PT_INVALID) {
            report("expected a type, found %s", text());
            advance();
            break;
        }
        if (!sig.addParam(param))
            report("too many parameters, at most %d", FunctionType::kMaxParams);
        if (kind() != TOKEN_COMMA) {
            if (kind() != TOKEN_PAR_CLOSE) {
                report("expected a comma, found %s", text());
                advance();
            }
            break;
        }
        advance();
    }
    advance();
    return functionTypeOf(program_->addSignature(sig));
}

// structure -> "struct" name "{" { type name ";" } "}"
void CCodeCompiler::structDecl() {
    expect(TOKEN_NAME, "expected <structure name> ...");
    const std::string name = text();
    advance();
    consume(TOKEN_BRACE_OPEN, "expected { after structure name");
    const bool continued = program_->typeByName(name.c_str()) >= PT_STRUCT_BASE;
    const int32_t index = program_->addStructure(name.c_str());
    if (index < 0) {
        report("messed up when registering a structure");
        return;
    }
    // Code compiled so far has the structure's size built in (global offsets, parameter
    // offsets, host storage); a structure that something already holds cannot grow.
    const bool frozen = continued && program_->structureInUse(index);
    if (frozen) report("structure %s is already in use", name.c_str());
    while (kind() != TOKEN_BRACE_CLOSE) {
        const TypeId type = parseType(true);
        expect(TOKEN_NAME, "expected <structure field name>");
        if (frozen) {
            // The fields are only parsed, to move on.
        } else if (program_->containsStructure(type, index)) {
            report("structure %s cannot contain itself", name.c_str());
        } else if (!program_->addStructField(index, type, text())) {
            report("structure %s is too large", name.c_str());
        }
        advance();
        if (!expect(TOKEN_SEMICOLON, "I expected a semicolon!")) break;
        advance();
    }
    advance();
}

// declaration -> type name ( function | ";" )
void CCodeCompiler::globalDecl() {
    const TypeId type = parseType(true);
    if (type == PT_INVALID) {
        report("expected <type>, found %s", text());
        advance();
        return;
    }
    expect(TOKEN_NAME, "expected <function type> <function name>...");
    const std::string name = text();
    advance();
    if (kind() == TOKEN_PAR_OPEN) {
        functionDef(type, name);
        return;
    }
    GlobalInitial initial{-1, 0};
    const bool given = kind() == TOKEN_ASSIGN;
    if (given) {
        advance();
        initial.word = initialValue(type, name);
    }
    if (kind() != TOKEN_SEMICOLON) {
        report("expected a function or global variable, found %s", text());
        advance();
        return;
    }
    if (program_->findVariable(name.c_str(), nullptr)) {
        report("variable \"%s\" has already been defined", name.c_str());
        advance();
    }
    initial.variable = program_->addVariable(name.c_str(), type);
    if (given && !failed()) program_->globalInitials.push_back(initial);
    advance();
}

// initial -> [ "-" ] literal, of the global's own type: the value every run starts from.
// Only literals, so that a host (the command line's -D, the parameter panel) can show and
// replace the value without running anything.
int32_t CCodeCompiler::initialValue(TypeId type, const std::string& name) {
    const TokenPlace at = place();
    const bool negative = kind() == TOKEN_SUB;
    if (negative) advance();
    const TokenKind literal = kind();
    int32_t word = 0;
    bool fits = false;
    switch (type) {
    case PT_INT:
        fits = literal == TOKEN_CONST_INT;
        if (fits) {
            const uint32_t value = static_cast<uint32_t>(intConstant(text()));
            word = static_cast<int32_t>(negative ? 0u - value : value);
        }
        break;
    case PT_FLOAT:
        fits = literal == TOKEN_CONST_FLOAT || literal == TOKEN_CONST_INT;
        if (fits) word = floatConstant(text()) ^ (negative ? INT32_MIN : 0);
        break;
    case PT_BOOL:
        fits = !negative && literal == TOKEN_NAME && (isName("true") || isName("false"));
        if (fits) word = isName("true") ? 1 : 0;
        break;
    case PT_STRING:
        fits = !negative && literal == TOKEN_CONST_STRING;
        if (fits) word = program_->addString(text());
        break;
    default:
        reportAt(at, "the global %s is %s and cannot have an initial value; only int, float, "
                     "bool and string globals can", name.c_str(), program_->typeName(type).c_str());
        return 0;
    }
    if (fits) advance();
    if (!fits || kind() != TOKEN_SEMICOLON) {
        static const char* const kExamples[] = {"an int literal, like 5 or -5",
                                                "a float literal, like 0.3, -2.5 or 2",
                                                "true or false", "a string literal, like \"a.tga\""};
        const int example = type == PT_INT ? 0 : type == PT_FLOAT ? 1 : type == PT_BOOL ? 2 : 3;
        reportAt(at, "the initial value of %s must be %s; compute other values in main",
                 name.c_str(), kExamples[example]);
    }
    return word;
}

// function -> "(" [ type name { "," type name } ] ")" block
void CCodeCompiler::functionDef(TypeId returnType, const std::string& name) {
    signature_.clear();
    signature_.returnType = returnType;
    program_->beginFunction();
    advance();
    while (kind() == TOKEN_NAME) {
        const TypeId type = parseType(true);
        if (type == PT_INVALID) {
            report("expected <type>, found %s", text());
        } else {
            if (!signature_.addParam(type))
                report("too many parameters, at most %d", FunctionType::kMaxParams);
            if (kind() == TOKEN_NAME)
                program_->addVariable(text(), type);
            else
                report("I expected a parameter name, found %s", text());
        }
        advance();
        if (kind() != TOKEN_COMMA) break;
        advance();
    }
    consume(TOKEN_PAR_CLOSE, "expected a closing parenthesis, found %s", text());
    const int32_t function =
        program_->addFunction(name.c_str(), program_->addSignature(signature_));
    program_->functions[function].codeOfs = code().size();
    program_->beginLocals(function);
    block();
    code().emit<RET>();
    program_->endFunction();
}

// =======================================================================================
// Blocks and statements

// block -> "{" { block | stmt } "}"
void CCodeCompiler::block() {
    const Nesting nesting(*this, statementDepth_, "statements");
    if (nesting.tooDeep()) return;
    if (kind() != TOKEN_BRACE_OPEN) {
        report("expected {, found %s", text());
        advance();
        return;
    }
    const int32_t visible = static_cast<int32_t>(program_->variables.size());
    advance();
    while (kind() != TOKEN_BRACE_CLOSE) {
        if (kind() == TOKEN_EOF) {
            report("expected } or stmt, found EOF");
            break;
        }
        if (kind() == TOKEN_BRACE_OPEN)
            block();
        else
            stmt();
    }
    // The block's locals go out of scope; later blocks reuse their words.
    program_->cutVariables(visible);
    advance();
}

void CCodeCompiler::blockOrStmt() {
    if (kind() == TOKEN_BRACE_OPEN)
        block();
    else
        stmt();
}

// stmt -> type decl ";" | label ( call | "=" expression ) ";" | "return" ret ";"
//       | "if" ifstmt | "while" whilestmt | "for" forstmt | expression ";"
void CCodeCompiler::stmt() {
    const Nesting nesting(*this, statementDepth_, "statements");
    if (nesting.tooDeep()) return;
    const TypeId declared = parseType(false);
    if (declared != PT_INVALID) {
        stmt_decl(declared);
    } else if (kind() == TOKEN_NAME && program_->findVariable(text(), nullptr)) {
        if (!variableStmt()) return;
    } else if (isName("return")) {
        advance();
        stmt_return();
    } else if (isName("if")) {
        advance();
        ifStmt();
        return;
    } else if (isName("while")) {
        advance();
        whileStmt();
        return;
    } else if (isName("for")) {
        advance();
        forStmt();
        return;
    } else {
        dropValue(expression());
    }
    consume(TOKEN_SEMICOLON, "expected ;, found %s", text());
}

// A statement that starts with a visible variable: label ( call | "=" expression ).
// False when the label could not be resolved; the statement then ends without a ";".
bool CCodeCompiler::variableStmt() {
    Label label;
    if (!label_var(label)) {
        report("label_var FAILED\n");
        return false;
    }
    if (kind() == TOKEN_PAR_OPEN) {
        dropValue(call(label));
    } else if (kind() == TOKEN_ASSIGN) {
        advance();
        const TokenPlace value = place();
        const TypeId found = expression();
        if (found == label.labelType) {
            label.write = true;
            emitAccess(label);
        } else {
            typeErrorAt(value, "stmt", label.labelType, found);
        }
    } else {
        report("not a statement");
    }
    return true;
}

// decl -> name [ "=" expression ]
void CCodeCompiler::stmt_decl(TypeId type) {
    expect(TOKEN_NAME, "expected <variable type> <variable name>...");
    const std::string name = text();
    if (program_->findVariable(name.c_str(), nullptr)) {
        report("variable \"%s\" has already been defined", name.c_str());
        advance();
    }
    const int32_t offset = program_->variableOffset(program_->addVariable(name.c_str(), type));
    advance();
    if (kind() != TOKEN_ASSIGN) return;
    advance();
    const TokenPlace value = place();
    const TypeId found = expression();
    if (found != type) {
        typeErrorAt(value, "stmt_decl", type, found);
        return;
    }
    const int32_t size = program_->typeSize(type);
    if (size == 1)
        code().emit<POP_REL>(offset);
    else
        code().emit<POP_STR_REL>(offset, size);
}

// ret -> [ expression ]
// The result goes into the slot the caller reserved below the parameters.
void CCodeCompiler::stmt_return() {
    if (kind() == TOKEN_SEMICOLON) {
        if (signature_.returnType != PT_VOID)
            report("expected a return value type %d", signature_.returnType);
    } else {
        const TokenPlace value = place();
        const TypeId found = expression();
        if (found != signature_.returnType)
            typeErrorAt(value, "stmt_return", signature_.returnType, found);
        const int32_t slot = belowReturnAddress(program_->paramSize(signature_) +
                                                program_->typeSize(signature_.returnType));
        const int32_t size = program_->typeSize(found);
        std::printf("RETURN TYPE SIZE: %d\n", size);
        if (size == 1)
            code().emit<POP_REL>(slot);
        else
            code().emit<POP_STR_REL>(slot, size);
    }
    code().emit<RET>();
}

// ifstmt -> "(" condition ")" body [ "else" ( "if" ifstmt | body ) ]
// The parenthesis opens the condition expression, so "if (a) - b;" tests "(a) - b".
// An else-if chain is compiled in a loop rather than by recursion, so that a long chain
// (the natural lookup table of a language without arrays) is no nesting. The code is
// the same as the recursive form's: every branch's jump past the rest lands at the end.
void CCodeCompiler::ifStmt() {
    std::vector<int32_t> pastTheRest;
    for (;;) {
        expect(TOKEN_PAR_OPEN, "expected ( after \"if\"");
        if (expression() != PT_BOOL) report("expected a boolean expression in the \"if\"");
        const int32_t toElse = emitJump<JUMP_ZERO>();
        blockOrStmt();
        if (!isName("else")) {
            patchJump(toElse);
            break;
        }
        advance();
        pastTheRest.push_back(emitJump<JUMP>());
        patchJump(toElse);
        if (!startsElseIf()) {
            blockOrStmt();
            break;
        }
        advance();
    }
    for (const int32_t jump : pastTheRest)
        patchJump(jump);
}

// Whether the statement after an "else" is an if statement, as stmt() would decide it:
// neither a declaration (a structure may be called "if") nor a visible variable.
bool CCodeCompiler::startsElseIf() {
    return isName("if") && program_->typeByName(text()) == PT_INVALID &&
           !program_->findVariable(text(), nullptr);
}

// whilestmt -> "(" condition ")" body
void CCodeCompiler::whileStmt() {
    const int32_t top = code().size();
    expect(TOKEN_PAR_OPEN, "expected ( after \"while\"");
    if (expression() != PT_BOOL) report("expected a boolean expression in the \"while\"");
    const int32_t exit = emitJump<JUMP_ZERO>();
    blockOrStmt();
    emitLoop(top);
    patchJump(exit);
}

// forstmt -> "(" stmt condition ";" stmt ")" body
// The step is a whole statement with its own ";". It is compiled before the body but
// moved behind it, so it runs after every pass of the body.
void CCodeCompiler::forStmt() {
    consume(TOKEN_PAR_OPEN, "expected ( after \"for\"");
    stmt();
    const int32_t condition = code().size();
    if (expression() != PT_BOOL) report("for arg 2 expected boolean type");
    const int32_t exit = emitJump<JUMP_ZERO>();
    consume(TOKEN_SEMICOLON, "expected ; after \"for\"");
    const int32_t step = code().size();
    stmt();
    consume(TOKEN_PAR_CLOSE, "expected ) after \"for\", found %s", text());
    const int32_t body = code().size();
    blockOrStmt();
    if (!code().rotate(step, body, code().size())) report("failed to swap code block");
    emitLoop(condition);
    patchJump(exit);
}
