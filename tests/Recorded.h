#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// An expression over reals, as a tree: what the fast path computes, recorded operation by
// operation, and what a proof's script defines, so that the two can be compared.
struct Expression;
using Tree = std::shared_ptr<const Expression>;

struct Expression {
    // "+", "-", "*", "/", the comparisons, "&&", "||", "!" and "neg", "abs", "rnd" (to the
    // nearest double), "x87" (to the nearest 64-bit significand); "err": the exact error of
    // rounding its operand, "rem": a quotient's exact remainder; on integers, "|" and
    // "exponent", a double's exponent field; "" for a leaf.
    std::string op;
    std::vector<Tree> operands;
    // A leaf's: a variable's name, a constant's value in hexadecimal, "true" or "false", or a
    // decimal that no double holds.
    std::string name;
    double value = 0;
    bool constant = false;
};

Tree Variable(const std::string& name);
Tree Constant(double value);
Tree Node(const std::string& op, std::vector<Tree> operands);
Tree Rounded(const std::string& op, const Tree& a, const Tree& b);

// Fully parenthesised, so that two trees are the same where their texts are.
const std::string& Text(const Tree& tree);

// The tree with each operation that a proven identity names given that name: the
// error-free transforms' errors (proofs/ErrorFree.v) and the quotient's remainder
// (proofs/Division.v), whichever way they are spelt; and constants folded where exact.
Tree Canonical(const Tree& tree);

// A comparison's result, recorded. A branch on one takes the way that Branches says, and
// notes its condition there.
struct RecordedMask {
    Tree tree;

    RecordedMask(bool truth);
    explicit RecordedMask(Tree tree) : tree(std::move(tree)) {}
    explicit operator bool() const;
};

struct Branches {
    static inline bool taken = false;
    static inline std::vector<Tree> conditions;
};

// A double, recorded: every operation rounds to double, as the hardware's does.
struct Recorded {
    Tree tree;

    Recorded() = default;
    Recorded(double value) : tree(Constant(value)) {}
    explicit Recorded(Tree tree) : tree(std::move(tree)) {}
};

inline Recorded operator+(const Recorded& a, const Recorded& b)
{
    return Recorded(Rounded("+", a.tree, b.tree));
}
inline Recorded operator-(const Recorded& a, const Recorded& b)
{
    return Recorded(Rounded("-", a.tree, b.tree));
}
inline Recorded operator*(const Recorded& a, const Recorded& b)
{
    return Recorded(Rounded("*", a.tree, b.tree));
}
inline Recorded operator/(const Recorded& a, const Recorded& b)
{
    return Recorded(Rounded("/", a.tree, b.tree));
}
inline Recorded operator-(const Recorded& a) { return Recorded(Node("neg", {a.tree})); }

#define QUORVEX_RECORDED_COMPARISON(op)                                           \
    inline RecordedMask operator op(const Recorded& a, const Recorded& b)         \
    {                                                                             \
        return RecordedMask(Node(#op, {a.tree, b.tree}));                         \
    }
QUORVEX_RECORDED_COMPARISON(<)
QUORVEX_RECORDED_COMPARISON(<=)
QUORVEX_RECORDED_COMPARISON(>)
QUORVEX_RECORDED_COMPARISON(>=)
QUORVEX_RECORDED_COMPARISON(==)
QUORVEX_RECORDED_COMPARISON(!=)
#undef QUORVEX_RECORDED_COMPARISON

inline RecordedMask operator&&(const RecordedMask& a, const RecordedMask& b)
{
    return RecordedMask(Node("&&", {a.tree, b.tree}));
}
inline RecordedMask operator||(const RecordedMask& a, const RecordedMask& b)
{
    return RecordedMask(Node("||", {a.tree, b.tree}));
}
inline RecordedMask operator!(const RecordedMask& a) { return RecordedMask(Node("!", {a.tree})); }

// An integer of the code, recorded, such as a double's exponent field: its operations are
// exact.
struct RecordedInteger {
    Tree tree;
};

inline RecordedInteger Integer(int64_t value) { return {Constant(double(value))}; }
inline RecordedInteger operator+(const RecordedInteger& a, int64_t b)
{
    return {Node("+", {a.tree, Integer(b).tree})};
}
inline RecordedInteger operator-(const RecordedInteger& a, const RecordedInteger& b)
{
    return {Node("-", {a.tree, b.tree})};
}
inline RecordedInteger operator-(int64_t a, const RecordedInteger& b)
{
    return {Node("-", {Integer(a).tree, b.tree})};
}
inline RecordedInteger operator|(const RecordedInteger& a, const RecordedInteger& b)
{
    return {Node("|", {a.tree, b.tree})};
}
inline RecordedMask operator>=(const RecordedInteger& a, int64_t b)
{
    return RecordedMask(Node(">=", {a.tree, Integer(b).tree}));
}
inline RecordedMask operator<=(const RecordedInteger& a, int64_t b)
{
    return RecordedMask(Node("<=", {a.tree, Integer(b).tree}));
}

// The fast path's value, recorded: one double's form, which branches, or the lanes' form.
template <bool oneDouble>
struct Recording {
    using Double = Recorded;
    using Mask = RecordedMask;
    using Scalar = Recorded;
    static constexpr bool branches = oneDouble;

    static Recorded Abs(const Recorded& x) { return Recorded(Node("abs", {x.tree})); }
    static RecordedInteger Exponent(const Recorded& x) { return {Node("exponent", {x.tree})}; }
    static Recorded Fma(const Recorded& a, const Recorded& b, const Recorded& c)
    {
        return Recorded(Node("rnd", {Node("+", {Node("*", {a.tree, b.tree}), c.tree})}));
    }
};
