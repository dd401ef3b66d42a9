// Compiler: parse tree -> Program (program.h). One entry point; the compiler class is private
// to compile.cc.
#ifndef TOLMARK_REGEX_COMPILE_H_
#define TOLMARK_REGEX_COMPILE_H_

#include "regex/ast.h"
#include "regex/program.h"
#include "regex/regex.h"

namespace tolmark::regex {

// Lowers `root` into `program` (insts, classes and prefilter). Fails with kProgramTooLarge,
// before emitting anything, when the program would exceed kMaxProgramInstructions.
bool compile_program(const Node& root, Program* program, CompileError* error);

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_COMPILE_H_
