#pragma once

#include "Recorded.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// A proof's Gappa script, as the code's tests read it: its definitions, and its "#:" lines,
// which say what code it models and what that code computes in the script's own terms:
//
//   #: FastSum(a, b)                      the function of the fast path, its arguments named
//   #: given s = a + b                    an input of the script, exactly, from the arguments
//   #: given ds = Other.g sum with u = a * b, v = c * d
//                                         or another script's definition, its inputs given
//   #: result: x + lo                     what the function gives (for a test, its answer)
//   #: decided: ...                       whether it gives it
//   #: early: ...                         on one double, where it answers false at once
//   #: x87: rnd(X)                        what X87Arithmetic's operation gives (for a test,
//                                         its answer; for the ring filter, its root tests)
//   #:     ...                            a claim's line, continued
//
// A definition is read as Gappa reads it: exact, but for rnd, x87, and E·(1 + d) + f with
// d and f a rounding's relative and absolute error, which is E rounded to double (rnd). A
// "#:" line's expressions are read as C++ reads them: every operation rounds to double.
struct Script {
    struct Block {
        std::string function;
        std::vector<std::string> arguments;
        std::vector<std::pair<std::string, std::string>> givens;
        std::map<std::string, std::string> claims;
    };

    std::string path;
    std::map<std::string, std::string> definitions;
    std::vector<Block> blocks;
};

Script ReadScript(const std::string& path);

// A block's claim, as a tree over the block's arguments.
Tree Expand(const Script& script, const Script::Block& block, const std::string& claim);

// A theorem of the Coq files given: its premises, but for those that its arguments are
// doubles, or a finite double's bits, and its conclusion, over its arguments. The files'
// definitions and the statement's lets are expanded; where a premise says that an argument v
// is one of two forms, v = A \/ v = B, it is the one that `alternative` names (0 for A).
struct Theorem {
    std::vector<std::string> arguments;
    std::vector<Tree> premises;
    Tree conclusion;
};

Theorem ReadTheorem(const std::vector<std::string>& paths, const std::string& name,
                    size_t alternative);

// X87Arithmetic's operation `function` (src/X87Arithmetic.h), read from its header, over the
// given operands: each operation on a long double rounded to the x87's 64 bits (x87), and
// each conversion to double to double (rnd).
Tree ReadX87(const std::string& path, const std::string& function,
             const std::vector<Tree>& arguments);
