// Compiles script text straight into a CodeProgram: a recursive-descent parser with one
// function per precedence level and per statement form, emitting bytecode as it goes.
//
//   LexemeParser lexer(text, length);
//   CodeProgram program;            // natives registered first
//   CCodeCompiler compiler;
//   compiler.construct(&lexer, &program);
//   if (!compiler.compile()) conPrintf("error compiling: %s\n", compiler.errorText());
//
// Only the first error is kept. Parsing never stops at an error and every rule moves past
// a token it cannot use, so any input is consumed to its end; the code of a failed
// compilation is incomplete and must not be run.
#pragma once

#include "script/CodeProgram.h"
#include "script/LexemeParser.h"

#include <cstdarg>
#include <string>

class CCodeCompiler {
public:
    // How deep expressions, statements (blocks included) and function types may each
    // nest. Deeper input is reported rather than followed, so the parser's recursion
    // stays bounded. An else-if chain is a loop, not a nesting.
    static constexpr int kMaxNesting = 256;
    static constexpr size_t kMaxErrorText = 255;

    // What a name resolves to: a function (pushed as a constant) or a variable, with the
    // word offset of any selected fields.
    struct Label {
        TypeId labelType = PT_INVALID;
        int32_t location = 0;    // function id; variable offset; -1-k for predefined variable k
        int32_t fieldOffset = 0; // sum of the selected fields' offsets
        bool constant = false;   // a function name
        bool write = false;      // store instead of load
        bool frame = false;      // a parameter or a local
        bool predef = false;     // a predefined (host) variable
        int32_t line = 0;        // where the name stands
    };

    CCodeCompiler() = default;
    CCodeCompiler(const CCodeCompiler&) = delete;
    CCodeCompiler& operator=(const CCodeCompiler&) = delete;

    // Neither object is owned. False, with the error recorded, when one is missing.
    bool construct(LexemeParser* lexer, CodeProgram* program);
    // Compiles the whole remaining input; true when no error was reported.
    bool compile();

    // "error: line L col C - message", or empty text.
    const char* errorText() const { return errorText_.c_str(); }
    bool failed() const { return error_; }
    // The first error's message alone, without "error: line L col C - ".
    const char* errorMessage() const { return errorMessage_.c_str(); }
    // Where the token the first error is about starts (its first character, columns
    // counted from 1). The line and column in errorText() are the reader's, which stands
    // past the look-ahead token and so can be lines further on. 0 without an error.
    int32_t errorLine() const { return errorLine_; }
    int32_t errorColumn() const { return errorColumn_; }

    // Records the first error, placed at the reader's line and column, about the current
    // token.
    void report(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // "context: expr type F / found should be E / expected".
    void typeError(const char* context, TypeId expected, TypeId found);

    // Expressions: each returns the type of the value it leaves on the stack.
    TypeId expression();
    bool label_var(Label& label);
    void emitAccess(const Label& label);
    TypeId call(Label& label);
    void exprlist(const TypeId* params, int count);

    // Declarations and statements.
    TypeId parseType(bool reporting);
    void structDecl();
    void globalDecl();
    int32_t initialValue(TypeId type, const std::string& name);
    void functionDef(TypeId returnType, const std::string& name);
    void block();
    void stmt();
    bool variableStmt();
    void stmt_decl(TypeId type);
    void stmt_return();
    void ifStmt();
    void whileStmt();
    void forStmt();

private:
    class Nesting;
    struct TokenPlace {
        int32_t line = 0;
        int32_t column = 0;
    };

    TokenPlace place() const;
    void reportAt(TokenPlace token, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void vreport(TokenPlace token, const char* format, va_list args);
    // Reports the message unless the current token is of kind `expected`; true when it is.
    bool expect(TokenKind expected, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // The same, and then passes the token either way, so that parsing goes on past it.
    void consume(TokenKind expected, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Jumps. An offset counts from the word after the jump's operand, where the machine
    // stands once it has read the jump: 0 falls through, and a jump back is negative.
    // emitJump emits `op` with its offset still open and returns where the jump ends;
    // patchJump then points it at the next word to be emitted.
    template <Opcode op> int32_t emitJump();
    void patchJump(int32_t jumpEnd);
    void emitLoop(int32_t target); // a JUMP back to `target`
    void typeErrorAt(TokenPlace expression, const char* context, TypeId expected, TypeId found);
    bool startsElseIf();

    TypeId functionType(TypeId returnType);
    TypeId typedLevel(int level);
    TypeId equality();
    TypeId relational();
    TypeId shift();
    TypeId additive();
    TypeId multiplicative();
    TypeId unary();
    TypeId parenthesised();
    TypeId primary();
    void discardCall();
    void blockOrStmt();
    void dropValue(TypeId type);
    void emitSimple(Opcode op);
    // Code emitted from here on belongs to the line of the token being passed.
    void advance() {
        if (program_) code().setLine(lexer_->tokenLine(0));
        lexer_->advance();
    }
    TokenKind kind() const { return lexer_->kind(0); }
    const char* text() const { return lexer_->text(0); }

    bool isName(const char* text) const;
    CodeBlock& code() { return program_->code; }

    LexemeParser* lexer_ = nullptr;
    CodeProgram* program_ = nullptr;
    FunctionType signature_;
    bool error_ = false;
    std::string errorText_;
    std::string errorMessage_;
    int32_t errorLine_ = 0;
    int32_t errorColumn_ = 0;
    int expressionDepth_ = 0;
    int statementDepth_ = 0;
    int typeDepth_ = 0;
};
