#include "Recorded.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

Tree Variable(const std::string& name)
{
    Expression leaf;
    leaf.name = name;
    return std::make_shared<const Expression>(leaf);
}

Tree Constant(double value)
{
    Expression leaf;
    char text[40];
    std::snprintf(text, sizeof text, "%a", value);
    leaf.name = text;
    leaf.value = value;
    leaf.constant = true;
    return std::make_shared<const Expression>(leaf);
}

Tree Node(const std::string& op, std::vector<Tree> operands)
{
    Expression node;
    node.op = op;
    node.operands = std::move(operands);
    return std::make_shared<const Expression>(node);
}

Tree Rounded(const std::string& op, const Tree& a, const Tree& b)
{
    return Node("rnd", {Node(op, {a, b})});
}

RecordedMask::RecordedMask(bool truth) : tree(Variable(truth ? "true" : "false")) {}

RecordedMask::operator bool() const
{
    Branches::conditions.push_back(tree);
    return Branches::taken;
}

namespace {

// Trees never change, so each node's text and canonical form are found once: the patterns
// below compare whole subtrees, which would otherwise be walked again at every level.
template <typename Value>
struct Memo {
    std::map<const Expression*, std::pair<Tree, Value>> found;

    const Value* Find(const Tree& tree) const
    {
        const auto it = found.find(tree.get());
        return it == found.end() ? nullptr : &it->second.second;
    }
    const Value& Keep(const Tree& tree, Value value)
    {
        return found.emplace(tree.get(), std::make_pair(tree, std::move(value)))
            .first->second.second;
    }
};

std::string Spelt(const Tree& tree);

}  // namespace

const std::string& Text(const Tree& tree)
{
    static Memo<std::string> texts;
    if (const std::string* text = texts.Find(tree))
        return *text;
    return texts.Keep(tree, Spelt(tree));
}

namespace {

std::string Spelt(const Tree& tree)
{
    const Expression& e = *tree;
    if (e.op.empty())
        return e.name;
    if (e.op == "neg")
        return "-" + Text(e.operands[0]);
    if (e.op == "!")
        return "!" + Text(e.operands[0]);
    if (e.op == "abs")
        return "|" + Text(e.operands[0]) + "|";
    if (e.operands.size() == 1 || e.op == "rem") {
        std::string text = e.op + "(";
        for (size_t i = 0; i < e.operands.size(); ++i)
            text += (i ? ", " : "") + Text(e.operands[i]);
        return text + ")";
    }
    std::string text = "(";
    for (size_t i = 0; i < e.operands.size(); ++i)
        text += (i ? " " + e.op + " " : "") + Text(e.operands[i]);
    return text + ")";
}

bool Is(const Tree& tree, const std::string& op, size_t operands = 0)
{
    return tree->op == op && (operands == 0 || tree->operands.size() == operands);
}

bool Same(const Tree& a, const Tree& b) { return Text(a) == Text(b); }

// A decimal that no double holds: a script's, which Gappa takes as exact.
bool IsDecimal(const Tree& tree)
{
    return Is(tree, "") && !tree->constant && !tree->name.empty() &&
           std::isdigit(static_cast<unsigned char>(tree->name[0]));
}

// Whether a canonical tree is a double: a rounding, a constant or one of the code's
// arguments, and what changes only the sign of a double.
bool IsDouble(const Tree& tree)
{
    if (Is(tree, "rnd") || (Is(tree, "") && !IsDecimal(tree)))
        return true;
    return (Is(tree, "neg") || Is(tree, "abs")) && IsDouble(tree->operands[0]);
}

// x, where the tree is rnd(x - y); nullptr elsewhere.
Tree Minuend(const Tree& tree)
{
    if (Is(tree, "rnd") && Is(tree->operands[0], "-", 2))
        return tree->operands[0]->operands[0];
    return nullptr;
}

// The error-free transforms as proofs/ErrorFree.v states them, from their operands.
Tree TwoSumError(const Tree& a, const Tree& b)
{
    const Tree sum = Rounded("+", a, b);
    const Tree b1 = Rounded("-", sum, a);
    return Rounded("+", Rounded("-", a, Rounded("-", sum, b1)), Rounded("-", b, b1));
}

Tree SplitError(const Tree& a, const Tree& b)
{
    const Tree split = Constant(0x1p27 + 1);
    const auto halves = [&](const Tree& x) {
        const Tree scaled = Rounded("*", split, x);
        const Tree high = Rounded("-", scaled, Rounded("-", scaled, x));
        return std::make_pair(high, Rounded("-", x, high));
    };
    const auto [a1, a2] = halves(a);
    const auto [b1, b2] = halves(b);
    const Tree product = Rounded("*", a, b);
    return Rounded("+",
                   Rounded("+", Rounded("+", Rounded("-", Rounded("*", a1, b1), product),
                                        Rounded("*", a1, b2)),
                           Rounded("*", a2, b1)),
                   Rounded("*", a2, b2));
}

// The quotient's remainder as proofs/Division.v states it: q = rnd(a / b), and
// rnd(rnd(a − rnd(q·b)) − err(q·b)), which is a − q·b.
Tree RemainderOf(const Tree& a, const Tree& b)
{
    const Tree q = Rounded("/", a, b);
    const Tree product = Rounded("*", q, b);
    return Rounded("-", Rounded("-", a, product), Node("err", {Node("*", {q, b})}));
}

// x op y exactly, where that is a double.
bool Fold(const std::string& op, double x, double y, double& result)
{
    if (op == "+" || op == "-") {
        const double b = op == "+" ? y : -y;
        result = x + b;
        const double b1 = result - x;
        return (x - (result - b1)) + (b - b1) == 0;
    }
    if (op == "*") {
        result = x * y;
        return std::fma(x, y, -result) == 0;
    }
    if (op == "/") {
        result = x / y;
        return std::isfinite(result) && std::fma(result, y, -x) == 0;
    }
    return false;
}

// One node whose operands are canonical already.
Tree Named(const Tree& tree)
{
    const Expression& e = *tree;
    if (e.op.empty())
        return tree;
    const Tree& a = e.operands[0];
    // x + (−y) is x − y, and −c a constant; x ± c, c a negative constant, is x ∓ |c|; x ± 0
    // is x.
    if (Is(tree, "+", 2) && Is(e.operands[1], "neg"))
        return Named(Node("-", {a, e.operands[1]->operands[0]}));
    if ((Is(tree, "+", 2) || Is(tree, "-", 2)) && e.operands[1]->constant &&
        e.operands[1]->value == 0)
        return a;
    if ((Is(tree, "+", 2) || Is(tree, "-", 2)) && e.operands[1]->constant &&
        e.operands[1]->value < 0)
        return Named(Node(e.op == "+" ? "-" : "+", {a, Constant(-e.operands[1]->value)}));
    if (Is(tree, "neg") && a->constant)
        return Constant(-a->value);
    double folded;
    if (e.operands.size() == 2 && a->constant && e.operands[1]->constant &&
        Fold(e.op, a->value, e.operands[1]->value, folded))
        return Constant(folded);
    // A double, which the x87 holds as it is (proofs/Exact.v's double_kept).
    if (Is(tree, "x87") && IsDouble(a))
        return a;
    if (Is(tree, "rnd")) {
        if (a->constant)
            return a;
        // A decimal that no double holds, rounded: the double nearest to it.
        if (IsDecimal(a))
            return Constant(std::strtod(a->name.c_str(), nullptr));
        // The error of a sum or a product of two doubles is a double.
        if (Is(a, "err") && a->operands[0]->operands.size() == 2 &&
            (Is(a->operands[0], "+") || Is(a->operands[0], "-") || Is(a->operands[0], "*")) &&
            IsDouble(a->operands[0]->operands[0]) && IsDouble(a->operands[0]->operands[1]))
            return a;
    }
    // E − rnd(E): the error of rounding E, which the fused multiply-add computes.
    if (Is(tree, "-", 2) && Is(e.operands[1], "rnd") && Same(a, e.operands[1]->operands[0]))
        return Node("err", {a});
    if (Is(tree, "rnd") && Is(a, "+", 2)) {
        const Tree& low = a->operands[0];
        const Tree& high = a->operands[1];
        if (const Tree x = Minuend(low), y = Minuend(high); x && y) {
            if (Same(tree, TwoSumError(x, y)))
                return Node("err", {Node("+", {x, y})});
        }
        if (Is(high, "rnd") && Is(high->operands[0], "*", 2)) {
            const Tree x = Minuend(high->operands[0]->operands[0]);
            const Tree y = Minuend(high->operands[0]->operands[1]);
            if (x && y && Same(tree, SplitError(x, y)))
                return Node("err", {Node("*", {x, y})});
        }
    }
    if (Is(tree, "rnd") && Is(a, "-", 2) && Is(a->operands[0], "rnd") &&
        Is(a->operands[0]->operands[0], "-", 2)) {
        const Tree& x = a->operands[0]->operands[0]->operands[0];
        const Tree& product = a->operands[0]->operands[0]->operands[1];
        if (Is(product, "rnd") && Is(product->operands[0], "*", 2)) {
            const Tree& y = product->operands[0]->operands[1];
            if (Same(tree, RemainderOf(x, y)))
                return Node("rem", {x, y});
        }
    }
    // (a − q·b) / b is a / b − q, the error of rounding the quotient.
    if (Is(tree, "/", 2) && Is(a, "rem") && Same(a->operands[1], e.operands[1]))
        return Node("err", {Node("/", {a->operands[0], a->operands[1]})});
    // a >= b is b <= a, and a > b is b < a.
    if (Is(tree, ">=", 2))
        return Named(Node("<=", {e.operands[1], a}));
    if (Is(tree, ">", 2))
        return Node("<", {e.operands[1], a});
    // −c <= g && g <= c is |g| <= c; so is 0 <= (g + c) | (c − g) on integers, two's
    // complement's or (proofs/Exact.v's near_on_lanes).
    if (Is(tree, "&&", 2) && Is(a, "<=", 2) && Is(e.operands[1], "<=", 2)) {
        const Tree& low = a->operands[0];
        const Tree& high = e.operands[1]->operands[1];
        if (low->constant && high->constant && high->value >= 0 && low->value == -high->value &&
            Same(a->operands[1], e.operands[1]->operands[0]))
            return Node("<=", {Node("abs", {a->operands[1]}), high});
    }
    if (Is(tree, "<=", 2) && a->constant && a->value == 0 && Is(e.operands[1], "|", 2)) {
        const Tree& up = e.operands[1]->operands[0];
        const Tree& down = e.operands[1]->operands[1];
        if (Is(up, "+", 2) && Is(down, "-", 2) && up->operands[1]->constant &&
            Same(up->operands[1], down->operands[0]) && up->operands[1]->value >= 0 &&
            Same(up->operands[0], down->operands[1]))
            return Node("<=", {Node("abs", {up->operands[0]}), up->operands[1]});
    }
    // && and || are associative: a chain is one node.
    if (Is(tree, "&&") || Is(tree, "||")) {
        std::vector<Tree> chain;
        for (const Tree& operand : e.operands) {
            if (operand->op == e.op)
                chain.insert(chain.end(), operand->operands.begin(), operand->operands.end());
            else
                chain.push_back(operand);
        }
        if (chain.size() != e.operands.size())
            return Node(e.op, chain);
    }
    return tree;
}

}  // namespace

Tree Canonical(const Tree& tree)
{
    static Memo<Tree> canonical;
    if (const Tree* found = canonical.Find(tree))
        return *found;
    if (tree->op.empty())
        return canonical.Keep(tree, tree);
    std::vector<Tree> operands;
    for (const Tree& operand : tree->operands)
        operands.push_back(Canonical(operand));
    const Tree named = Named(Node(tree->op, operands));
    canonical.Keep(named, named);
    return canonical.Keep(tree, named);
}
