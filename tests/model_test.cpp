// The proofs against the code that they model: each of the fast path's decisions, recorded
// operation by operation on one double and in lanes, with a fused multiply-add and without,
// must be what its script's "#:" lines say, in the script's own definitions, and what its
// theorem in proofs/ states.

#include "FastPath.h"
#include "Newton.h"
#include "Recorded.h"
#include "Script.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace {

struct Outputs {
    Tree result;
    Tree decided;
};

// Every decision that a script may model, by the name that its "#:" line gives.
const std::set<std::string> decisions = {"FastSum",         "FastProduct",
                                          "FastQuotient",    "FastDotProduct",
                                          "FastDotQuotient", "FastSquaredDistanceBelow",
                                          "FastNormBelow",   "NearARing"};

template <bool oneDouble, bool fma>
Outputs Record(const std::string& function, const std::vector<Recorded>& x)
{
    using Fast = FastPath<Recording<oneDouble>, fma>;
    Recorded result;
    RecordedMask decided = false;
    if (function == "FastSum") {
        decided = Fast::FastSum(x.at(0), x.at(1), result);
    } else if (function == "FastProduct") {
        decided = Fast::FastProduct(x.at(0), x.at(1), result);
    } else if (function == "FastQuotient") {
        decided = Fast::FastQuotient(x.at(0), x.at(1), result);
    } else if (function == "FastDotProduct") {
        decided = Fast::FastDotProduct(x.at(0), x.at(1), x.at(2), x.at(3), result);
    } else if (function == "FastDotQuotient") {
        decided = Fast::FastDotQuotient(x.at(0), x.at(1), x.at(2), x.at(3), x.at(4), x.at(5),
                                        result);
    } else if (function == "FastSquaredDistanceBelow" || function == "FastNormBelow") {
        RecordedMask below = false;
        decided = function == "FastNormBelow"
                      ? Fast::FastNormBelow(x.at(0), x.at(1), x.at(2), below)
                      : Fast::FastSquaredDistanceBelow(x.at(0), x.at(1), x.at(2), x.at(3),
                                                       x.at(4), below);
        return {below.tree, decided.tree};
    } else if (function == "Near") {
        // Where it says so, its callers return the hardware's sum.
        decided = Fast::Near(x.at(0), x.at(1));
        result = x.at(0) + x.at(1);
    } else if (function == "NearARing") {
        return {nullptr, NearARing(x.at(0), x.at(1)).tree};
    } else {
        throw std::runtime_error("no decision is called " + function);
    }
    return {result.tree, decided.tree};
}

Outputs Record(bool oneDouble, bool fma, const std::string& function,
               const std::vector<Recorded>& x)
{
    if (oneDouble)
        return fma ? Record<true, true>(function, x) : Record<true, false>(function, x);
    return fma ? Record<false, true>(function, x) : Record<false, false>(function, x);
}

std::vector<std::string> ScriptPaths()
{
    std::vector<std::string> paths;
    if (DIR* dir = opendir(QUORVEX_PROOFS)) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 2 && name.compare(name.size() - 2, 2, ".g") == 0)
                paths.push_back(std::string(QUORVEX_PROOFS) + "/" + name);
        }
        closedir(dir);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string Name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

struct Form {
    bool oneDouble;
    bool fma;
};

struct Case {
    Script script;
    size_t block;
    Form form;
};

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    for (const std::string& path : ScriptPaths()) {
        const Script script = ReadScript(path);
        for (size_t block = 0; block < script.blocks.size(); ++block) {
            for (const Form form : {Form{true, true}, Form{true, false}, Form{false, true},
                                    Form{false, false}})
                cases.push_back({script, block, form});
        }
    }
    return cases;
}

std::string CaseName(const Case& c)
{
    std::string name = Name(c.script.path);
    name = name.substr(0, name.size() - 2) + "_" + c.script.blocks[c.block].function;
    name += c.form.oneDouble ? "_OneDouble" : "_Lanes";
    return name + (c.form.fma ? "Fused" : "Split");
}

void PrintTo(const Case& c, std::ostream* out) { *out << CaseName(c); }

class ModelTest : public testing::TestWithParam<Case> {};
// With no script found, the test below says so.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ModelTest);

// What the code computes, and what the script says that it computes, as canonical texts.
void ExpectSame(const Tree& code, const Case& c, const std::string& claim)
{
    const Script::Block& block = c.script.blocks[c.block];
    const Tree model = Expand(c.script, block, claim);
    ASSERT_TRUE(model != nullptr) << Name(c.script.path) << " says nothing of " << block.function
                                  << "'s " << claim;
    ASSERT_TRUE(code != nullptr) << block.function << " has no " << claim;
    EXPECT_EQ(Text(Canonical(code)), Text(Canonical(model)))
        << block.function << "'s " << claim << " is not what " << Name(c.script.path)
        << " says (left: the code's; right: the script's)";
}

TEST_P(ModelTest, TheCodeComputesWhatTheScriptDefines)
{
    const Case& c = GetParam();
    const Script::Block& block = c.script.blocks[c.block];
    std::vector<Recorded> arguments;
    for (const std::string& name : block.arguments)
        arguments.emplace_back(Variable(name));

    Branches::taken = false;
    Branches::conditions.clear();
    const Outputs outputs = Record(c.form.oneDouble, c.form.fma, block.function, arguments);
    ExpectSame(outputs.decided, c, "decided");
    if (block.claims.count("result") || outputs.result)
        ExpectSame(outputs.result, c, "result");

    // On one double, a branch answers at once where the script says.
    const bool early = c.form.oneDouble && block.claims.count("early");
    ASSERT_EQ(Branches::conditions.size(), early ? 1u : 0u)
        << block.function << " branches otherwise than " << Name(c.script.path) << " says";
    if (!early)
        return;
    ExpectSame(Branches::conditions[0], c, "early");
    Branches::taken = true;
    Branches::conditions.clear();
    const Outputs answered = Record(c.form.oneDouble, c.form.fma, block.function, arguments);
    EXPECT_EQ(Text(Canonical(answered.decided)), "true");
    EXPECT_EQ(Text(Canonical(answered.result)), "false");
}

INSTANTIATE_TEST_SUITE_P(Scripts, ModelTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             return CaseName(info.param);
                         });

// The x87's side of each script: what X87Arithmetic computes, read from its header, must be
// what the script's "x87:" line says. DotQuotient.g takes the x87's dividend and divisor as
// the DotProduct scripts prove them, in their units, and so says nothing of it.
const std::map<std::string, std::string> x87Operations = {
    {"FastSum", "Sum"},
    {"Near", "Sum"},
    {"FastProduct", "Product"},
    {"FastQuotient", "Quotient"},
    {"FastDotProduct", "DotProduct"},
    {"FastSquaredDistanceBelow", "SquaredDistanceBelow"}};

// What X87Arithmetic computes where the fast path's function decides: its operation, or
// its test; the squared magnitude's comparison is C++'s, of its Squared with a double, and
// a complex quotient's divisor is its Norm.
Tree X87Side(const std::string& function, const std::vector<Tree>& arguments)
{
    if (function == "FastNormBelow")
        return Node("<", {ReadX87(QUORVEX_X87, "Norm", {arguments.at(0), arguments.at(1)}),
                          arguments.at(2)});
    if (function == "FastDotQuotient")
        return ReadX87(QUORVEX_X87, "DotQuotient",
                       {arguments.at(0), arguments.at(1), arguments.at(2), arguments.at(3),
                        ReadX87(QUORVEX_X87, "Norm", {arguments.at(4), arguments.at(5)})});
    return ReadX87(QUORVEX_X87, x87Operations.at(function), arguments);
}

Tree X87RootTest(const std::vector<Tree>& iterate, const Complex& root)
{
    return ReadX87(QUORVEX_X87, "SquaredDistanceBelow",
                   {iterate.at(0), iterate.at(1), Constant(root.re), Constant(root.im),
                    Constant(tolerance)});
}

// The code's roots that a ring script's tests are made against, each found by its test.
std::set<size_t> RootsTested(const Tree& tests, const std::vector<Tree>& iterate)
{
    std::set<size_t> found;
    for (const Tree& test : tests->op == "||" ? tests->operands : std::vector<Tree>{tests}) {
        size_t k = 0;
        while (k < rootCount && Text(Canonical(X87RootTest(iterate, roots[k]))) != Text(test))
            ++k;
        EXPECT_LT(k, rootCount) << "no root test of the x87's is " << Text(test);
        found.insert(k);
    }
    return found;
}

struct Block {
    Script script;
    size_t block;
};

std::vector<Block> Blocks()
{
    std::vector<Block> blocks;
    for (const std::string& path : ScriptPaths()) {
        const Script script = ReadScript(path);
        for (size_t block = 0; block < script.blocks.size(); ++block)
            blocks.push_back({script, block});
    }
    return blocks;
}

class X87ModelTest : public testing::TestWithParam<Block> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(X87ModelTest);

TEST_P(X87ModelTest, TheX87ComputesWhatTheScriptSays)
{
    const Script& script = GetParam().script;
    const Script::Block& block = script.blocks[GetParam().block];
    std::vector<Tree> arguments;
    for (const std::string& name : block.arguments)
        arguments.push_back(Variable(name));
    if (block.function == "FastDotQuotient") {
        EXPECT_EQ(block.claims.count("x87"), 0u);
        return;
    }
    ASSERT_EQ(block.claims.count("x87"), 1u)
        << Name(script.path) << " says nothing of the x87's side of " << block.function;
    const Tree model = Canonical(Expand(script, block, "x87"));
    if (block.function == "NearARing") {
        RootsTested(model, arguments);
        return;
    }
    EXPECT_EQ(Text(Canonical(X87Side(block.function, arguments))), Text(model))
        << "X87Arithmetic's side of " << block.function << " is not what " << Name(script.path)
        << " says (left: the code's; right: the script's)";
}

INSTANTIATE_TEST_SUITE_P(Scripts, X87ModelTest, testing::ValuesIn(Blocks()),
                         [](const testing::TestParamInfo<Block>& info) {
                             const std::string name = Name(info.param.script.path);
                             return name.substr(0, name.size() - 2) + "_" +
                                    info.param.script.blocks[info.param.block].function;
                         });

// And between them, the ring scripts test against every one of the code's roots.
TEST(X87ModelTest, TheRingScriptsTestEveryRoot)
{
    std::set<size_t> tested;
    for (const Block& b : Blocks()) {
        const Script::Block& block = b.script.blocks[b.block];
        if (block.function != "NearARing" || !block.claims.count("x87"))
            continue;
        const std::vector<Tree> iterate = {Variable(block.arguments.at(0)),
                                           Variable(block.arguments.at(1))};
        const std::set<size_t> some = RootsTested(Canonical(Expand(b.script, block, "x87")), iterate);
        tested.insert(some.begin(), some.end());
    }
    for (size_t k = 0; k < rootCount; ++k)
        EXPECT_TRUE(tested.count(k)) << "no ring script tests against the root " << k;
}

// The Coq theorems that join each decision's certificates to the code, and Near's: each
// states, over the code's operations, what the x87 gives where the code's guards hold. An
// operation's theorem concludes rnd(x87(operation)) = the value returned; a test's, for each
// way in which it answers, that the x87's value is below x, or not.
struct Joined {
    const char* file;
    const char* theorem;
    const char* function;
    std::vector<std::string> arguments;
    bool test;
};
const Joined joined[] = {
    {"Decisions.v", "fast_sum", "FastSum", {"a", "b"}, false},
    {"Decisions.v", "fast_product", "FastProduct", {"a", "b"}, false},
    {"Decisions.v", "fast_quotient", "FastQuotient", {"a", "b"}, false},
    {"DotDecisions.v", "fast_dot_product", "FastDotProduct", {"a", "b", "c", "d"}, false},
    {"DotDecisions.v", "fast_dot_quotient", "FastDotQuotient",
     {"a", "b", "c", "d", "nRe", "nIm"}, false},
    {"Decisions.v", "fast_root_test", "FastSquaredDistanceBelow", {"a", "b", "c", "d", "x"},
     true},
    {"Decisions.v", "fast_norm_below", "FastNormBelow", {"re", "im", "x"}, true},
    {"Signs.v", "near_signed", "Near", {"a", "b"}, false}};

// A theorem's statement, with the definitions of Decisions.v, which the others share.
Theorem Stated(const std::string& file, const std::string& theorem, size_t alternative)
{
    const std::string proofs = QUORVEX_PROOFS;
    std::vector<std::string> paths = {proofs + "/Decisions.v"};
    if (file != "Decisions.v")
        paths.push_back(proofs + "/" + file);
    return ReadTheorem(paths, theorem, alternative);
}

using Conjunction = std::set<std::string>;

// A mask as the conjunctions of atoms that it is the disjunction of.
std::vector<Conjunction> Disjuncts(const Tree& tree)
{
    if (tree->op == "||") {
        std::vector<Conjunction> all;
        for (const Tree& operand : tree->operands) {
            const std::vector<Conjunction> some = Disjuncts(operand);
            all.insert(all.end(), some.begin(), some.end());
        }
        return all;
    }
    if (tree->op == "&&") {
        std::vector<Conjunction> all(1);
        for (const Tree& operand : tree->operands) {
            std::vector<Conjunction> product;
            for (const Conjunction& left : all) {
                for (const Conjunction& right : Disjuncts(operand)) {
                    Conjunction both = left;
                    both.insert(right.begin(), right.end());
                    product.push_back(both);
                }
            }
            all = product;
        }
        return all;
    }
    return {{Text(tree)}};
}

// The model's finiteness, |v| < 2^1024, which no operation of the code states: a value beyond
// it is an infinity, and the code's guards refuse what is infinite.
bool Finite(const std::string& atom)
{
    return atom.rfind("(|", 0) == 0 && atom.find(" < inf)") != atom.npos;
}

// Whether the theorem's premises, and one of `alternatives`, hold wherever every atom of
// `taken` does, but for the model's finiteness.
bool Covers(const std::vector<Tree>& premises, const std::vector<Tree>& alternatives,
            const Conjunction& taken)
{
    for (const Tree& alternative : alternatives) {
        std::vector<Tree> all = premises;
        if (Text(alternative) != "true")
            all.push_back(alternative);
        const Tree both = all.size() == 1 ? all[0] : Node("&&", all);
        for (const Conjunction& c : Disjuncts(Canonical(both))) {
            if (std::all_of(c.begin(), c.end(), [&](const std::string& atom) {
                    return Finite(atom) || taken.count(atom);
                }))
                return true;
        }
    }
    return false;
}

std::string Listed(const Conjunction& atoms)
{
    std::string listed;
    for (const std::string& atom : atoms)
        listed += "\n  " + atom;
    return listed;
}

class TheoremTest : public testing::TestWithParam<std::tuple<Joined, Form>> {};

TEST_P(TheoremTest, StatesWhatTheCodeComputesAndDecides)
{
    const auto [join, form] = GetParam();
    const Theorem theorem = Stated(join.file, join.theorem, form.fma ? 0 : 1);
    std::vector<Recorded> arguments;
    std::vector<Tree> variables;
    for (const std::string& name : join.arguments) {
        arguments.emplace_back(Variable(name));
        variables.push_back(Variable(name));
    }
    Branches::taken = false;
    Branches::conditions.clear();
    const Outputs code = Record(form.oneDouble, form.fma, join.function, arguments);
    const std::string x87 = Text(Canonical(X87Side(join.function, variables)));

    // What each of the theorem's conclusions says, and of which of the code's answers.
    std::vector<Tree> alternatives, answers;
    const Tree conclusion = Canonical(theorem.conclusion);
    if (!join.test) {
        ASSERT_EQ(conclusion->op, "==") << join.theorem << " concludes no equality";
        EXPECT_EQ(Text(conclusion->operands[0]), x87)
            << join.theorem << " concludes of another value than X87Arithmetic gives";
        EXPECT_EQ(Text(conclusion->operands[1]), Text(Canonical(code.result)))
            << join.theorem << " concludes of another value than " << join.function << " gives";
        alternatives.push_back(Variable("true"));
    } else {
        // (answer -> N < x) /\ (answer -> x < N) /\ ...: the first, where the code answers
        // true; the others, where it answers false.
        const std::vector<Tree> parts =
            conclusion->op == "&&" ? conclusion->operands : std::vector<Tree>{conclusion};
        for (size_t i = 0; i < parts.size(); ++i) {
            ASSERT_EQ(parts[i]->op, "->") << join.theorem << " concludes no answer";
            alternatives.push_back(parts[i]->operands[0]);
            answers.push_back(parts[i]->operands[1]);
        }
        EXPECT_EQ(Text(alternatives[0]), Text(Canonical(code.result)))
            << join.theorem << "'s true answer is not where " << join.function << " says true";
        const Tree& below = answers[0];
        ASSERT_EQ(Text(below), x87) << join.theorem << "'s true answer is not X87Arithmetic's";
        for (size_t i = 1; i < answers.size(); ++i)
            EXPECT_EQ(Text(answers[i]), Text(Node("<", {below->operands[1], below->operands[0]})))
                << join.theorem << "'s answer " << i << " is not the x87's false one";
    }

    // Each way in which the code decides is one that the theorem covers.
    for (const Conjunction& taken : Disjuncts(Canonical(code.decided)))
        EXPECT_TRUE(Covers(theorem.premises, alternatives, taken))
            << join.theorem << " does not cover " << join.function << " where it decides by"
            << Listed(taken);
    // And so is an early answer, which is false.
    for (const Tree& condition : Branches::conditions) {
        const std::vector<Tree> falsely(alternatives.begin() + 1, alternatives.end());
        for (const Conjunction& taken : Disjuncts(Canonical(condition)))
            EXPECT_TRUE(Covers(theorem.premises, falsely, taken))
                << join.theorem << " does not cover " << join.function
                << "'s early answer where it takes it by" << Listed(taken);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Decisions, TheoremTest,
    testing::Combine(testing::ValuesIn(joined),
                     testing::Values(Form{true, true}, Form{true, false}, Form{false, true},
                                     Form{false, false})),
    [](const testing::TestParamInfo<std::tuple<Joined, Form>>& info) {
        const Form form = std::get<1>(info.param);
        return std::string(std::get<0>(info.param).function) +
               (form.oneDouble ? "_OneDouble" : "_Lanes") + (form.fma ? "Fused" : "Split");
    });

// The ring filter's theorem: where NearARing finds neither window, each of the x87's root
// tests, against the code's roots in their order and with the code's tolerance, is false.
TEST(TheoremTest, RingFilterSkipsOnlyTestsThatAreFalse)
{
    const Theorem theorem = Stated("RingFilter.v", "ring_filter", 0);
    ASSERT_EQ(theorem.arguments, (std::vector<std::string>{"a", "b"}));
    const Tree a = Variable("a"), b = Variable("b");
    std::vector<Tree> filter;
    for (const Tree& premise : theorem.premises) {
        if (!Finite(Text(Canonical(premise))))
            filter.push_back(premise);
    }
    ASSERT_EQ(filter.size(), 1u) << "ring_filter takes more than the filter and finiteness";
    for (const bool oneDouble : {true, false}) {
        const Outputs code = Record(oneDouble, false, "NearARing", {Recorded(a), Recorded(b)});
        EXPECT_EQ(Text(Canonical(filter[0])), Text(Canonical(Node("!", {code.decided}))))
            << "ring_filter skips otherwise than NearARing";
    }

    // X87Arithmetic's test against each root, false: x <= N where it asks N < x.
    std::vector<Tree> tests;
    for (const Complex& root : roots) {
        const Tree below = X87RootTest({a, b}, root);
        tests.push_back(Node("<=", {below->operands[1], below->operands[0]}));
    }
    EXPECT_EQ(Text(Canonical(theorem.conclusion)), Text(Canonical(Node("&&", tests))))
        << "ring_filter's tests are not the code's";
}

TEST(ModelTest, EveryScriptModelsADecisionAndEveryDecisionHasAScript)
{
    std::set<std::string> modelled;
    const std::vector<std::string> paths = ScriptPaths();
    ASSERT_FALSE(paths.empty()) << "no script in " << QUORVEX_PROOFS;
    for (const std::string& path : paths) {
        const Script script = ReadScript(path);
        EXPECT_FALSE(script.blocks.empty()) << Name(path) << " says of no code what it models";
        for (const Script::Block& block : script.blocks) {
            EXPECT_TRUE(decisions.count(block.function)) << Name(path) << ": " << block.function;
            modelled.insert(block.function);
        }
    }
    for (const std::string& decision : decisions)
        EXPECT_TRUE(modelled.count(decision)) << "no script models " << decision;
}

}  // namespace
