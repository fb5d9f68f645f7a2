// The proofs' scripts against the code that they model: each of the fast path's decisions,
// recorded operation by operation on one double and in lanes, with a fused multiply-add and
// without, must be what its script's "#:" lines say, in the script's own definitions.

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
const std::set<std::string> decisions = {
    "FastSum",       "FastProduct", "FastQuotient",  "FastDotProduct",
    "FastDotQuotient", "FastSquaredDistanceBelow", "FastNormBelow", "NearARing"};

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
