/*
 * Turns formulas written in three notations, Gappa scripts, C++ expressions and Coq statements,
 * into one kind of expression tree, so that tests can work on them alike. Text is cut into tokens
 * and read by one recursive-descent parser, which asks a callback for the tree behind each name it
 * does not handle itself; definitions are thereby expanded in place. A script is first split by
 * ReadScript into raw strings, and its expressions are parsed when Expand asks for a claim.
 * ReadTheorem and ReadX87 go from files to trees in one call. Malformed input ends in a
 * std::runtime_error that mostly quotes the text or names the file.
 */
#include "Script.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace {

// Strips spaces and tabs from both ends; other white space stays. Blank text gives "", and the
// check for it is needed because substr would throw on a start of npos.
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    // For "  ab " the first kept character is at 2 and the last at 3, so the length is 3 - 2 + 1 =
    // 2.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Cuts text into tokens and drops the white space between them. The last alternative, \S, accepts
// any single character, so nothing is rejected here: a stray character becomes a token that the
// parser then refuses.
std::vector<std::string> Tokens(const std::string& text)
{
    // The order of the alternatives matters, as the first that matches wins. Hexadecimal constants
    // come before decimals, or 0x1p3 would split into 0 and x1p3; two-character operators come
    // before \S, or <= would split into < and =. A name may hold a prime, as Coq's do, but no dot,
    // so Z.abs is three tokens.
    static const std::regex token(
        R"(0x[0-9a-fA-F.]+p[-+]?[0-9]+|[0-9]+(\.[0-9]+)?(e[-+]?[0-9]+)?|[A-Za-z_][A-Za-z0-9_']*)"
        R"(|&&|\|\||/\\|\\/|:=|<>|->|<=|>=|==|!=|\S)");
    std::vector<std::string> tokens;
    for (auto i = std::sregex_iterator(text.begin(), text.end(), token);
         i != std::sregex_iterator(); ++i)
        tokens.push_back(i->str());
    return tokens;
}

// What a name stands for, or nullptr where it is not known.
using Resolve = std::function<Tree(const std::string&)>;

// Coq's functions of a proof's file, by name: their parameters, and their bodies.
using Functions = std::map<std::string, std::pair<std::vector<std::string>, std::string>>;

// How an expression is written: as Gappa's definitions are, exact; as C++ is, every
// operation rounded; or as Coq's terms are, exact, with functions applied by juxtaposition.
enum class Syntax { gappa, cpp, coq };

// Recursive descent over one expression, in C++'s precedence; Gappa's and Coq's are the same
// for what the proofs use.
class Parser {
public:
    // `functions` is kept as a pointer and not copied, so the map must outlive the parser. Without
    // it, no function is expanded.
    Parser(const std::string& text, Syntax syntax, Resolve resolve,
           const Functions* functions = nullptr)
        : text(text),
          tokens(Tokens(text)),
          rounding(syntax == Syntax::cpp),
          coq(syntax == Syntax::coq),
          resolve(std::move(resolve)),
          functions(functions)
    {
    }

    // Reads the whole text as one expression; a token left over is an error, so a half-understood
    // formula is never returned. To be called once per parser, since the position is not reset.
    Tree Whole()
    {
        Tree tree = Implication();
        if (at != tokens.size())
            Fail("unexpected " + tokens[at]);
        return tree;
    }

private:
    // Kept for the messages of Fail; parsing works on the tokens.
    std::string text;
    std::vector<std::string> tokens;
    // The index of the next unread token. It moves forward only: the grammar is decided by looking
    // ahead, without backtracking.
    size_t at = 0;
    bool rounding;
    bool coq;
    // Gives the tree for a name. It is replaced for the length of a let's body, and then put back.
    Resolve resolve;
    const Functions* functions;

    // Being noreturn, it can end Primary and Applied, which have no tree to return there.
    [[noreturn]] void Fail(const std::string& why) const
    {
        throw std::runtime_error(why + " in \"" + text + "\"");
    }
    // Moves on only if the next token is the one asked for, so that callers can try one token
    // after another. At the end of the tokens it answers false.
    bool Take(const std::string& token)
    {
        if (at < tokens.size() && tokens[at] == token) {
            ++at;
            return true;
        }
        return false;
    }
    void Expect(const std::string& token)
    {
        if (!Take(token))
            Fail("expected " + token);
    }
    // Builds an operation's node, and is the one place where C++'s implicit rounding enters;
    // Gappa's and Coq's operations stay bare. As an x87 result is itself an x87 node, the format
    // carries on up a chain: with x87 operand a, a * b + c is x87(x87(a * b) + c).
    Tree Binary(const std::string& op, const Tree& a, const Tree& b) const
    {
        if (!rounding)
            return Node(op, {a, b});
        // In C++ an operation with a long double operand, one that the x87 rounded, is on
        // long doubles: the x87 rounds it too.
        if (a->op == "x87" || b->op == "x87")
            return Node("x87", {Node(op, {a, b})});
        return Rounded(op, a, b);
    }

    // Coq's implication, the loosest of all, and right-associative.
    Tree Implication()
    {
        // The right side is read by recursion, so a -> b -> c is a -> (b -> c). In the other
        // syntaxes this is no more than Or.
        Tree tree = Or();
        if (coq && Take("->"))
            return Node("->", {tree, Implication()});
        return tree;
    }
    // Coq's \/ and C++'s || give the same "||" node, so that trees from either source have the
    // same form; And does likewise. Since And is read first, a || b && c is a || (b && c).
    Tree Or()
    {
        Tree tree = And();
        while (Take(coq ? "\\/" : "||"))
            tree = Node("||", {tree, And()});
        return tree;
    }
    Tree And()
    {
        Tree tree = Comparison();
        while (Take(coq ? "/\\" : "&&"))
            tree = Node("&&", {tree, Comparison()});
        return tree;
    }
    // Takes at most one comparison: in a < b < c the second < is left unread, and the caller
    // reports it. Coq's = and <> become C++'s == and !=.
    Tree Comparison()
    {
        Tree tree = Sum();
        if (coq && Take("="))
            return Node("==", {tree, Sum()});
        if (coq && Take("<>"))
            return Node("!=", {tree, Sum()});
        // The order of this list does not matter, because tokens are compared whole: "<" does not
        // match the token "<=".
        for (const char* op : {"<=", ">=", "==", "!=", "<", ">"}) {
            if (Take(op))
                return Node(op, {tree, Sum()});
        }
        return tree;
    }
    // Groups from the left, as a loop and not by recursion to the right: a - b - c is (a - b) - c.
    // The grouping decides which intermediate results are rounded, so it must match C++'s.
    Tree Sum()
    {
        Tree tree = Product();
        for (;;) {
            if (Take("+"))
                tree = Binary("+", tree, Product());
            else if (Take("-"))
                tree = Binary("-", tree, Product());
            else
                return tree;
        }
    }
    Tree Product()
    {
        Tree tree = Unary();
        for (;;) {
            if (Take("*"))
                tree = Binary("*", tree, Unary());
            else if (Take("/"))
                tree = Binary("/", tree, Unary());
            else
                return tree;
        }
    }
    Tree Unary()
    {
        // Negation is exact in floating point, so it gets no rounding node, even in C++. It binds
        // tighter than *: -a * b is (-a) * b.
        if (Take("-"))
            return Node("neg", {Unary()});
        if (Take(coq ? "~" : "!"))
            return Node("!", {Unary()});
        // C++'s (long double)x: x, which the x87 holds as it is.
        if (rounding && at + 3 < tokens.size() && tokens[at] == "(" && tokens[at + 1] == "long" &&
            tokens[at + 2] == "double" && tokens[at + 3] == ")") {
            // The four tokens are checked before any is taken, since otherwise the "(" would open
            // an ordinary parenthesis with the unknown name "long" in it.
            at += 4;
            // The cast covers just the next unary expression: (long double)a * b is x87(x87(a) *
            // b), the outer x87 coming from Binary.
            return Node("x87", {Unary()});
        }
        return Primary();
    }
    // Reads one operand: a parenthesis, an absolute value between bars, a number, a name or a
    // call. What it takes decides what the levels above may combine.
    Tree Primary()
    {
        if (at == tokens.size())
            Fail("unexpected end");
        const std::string token = tokens[at++];
        if (token == "(") {
            // Starts again from the loosest level, so that a whole implication may stand in
            // parentheses.
            Tree tree = Implication();
            Expect(")");
            // Coq's scope of what it encloses, (...)%Z.
            if (coq && Take("%"))
                ++at;
            return tree;
        }
        if (token == "|") {
            Tree tree = Sum();
            Expect("|");
            return Node("abs", {tree});
        }
        if (std::isdigit(static_cast<unsigned char>(token[0]))) {
            // A hexadecimal constant is a double; so is a decimal in C++, but in Gappa it is
            // exact, a double only where it is an integer.
            if (token.rfind("0x", 0) == 0 || rounding || token.find_first_of(".e") == token.npos)
                return Constant(std::strtod(token.c_str(), nullptr));
            // A decimal such as 0.1 has no exact double, so it is kept as a leaf named by its
            // spelling; 3 in the same text becomes the constant 3.
            return Variable(token);
        }
        if (!std::isalpha(static_cast<unsigned char>(token[0])) && token[0] != '_')
            Fail("unexpected " + token);
        // From here Coq's names part from the others: their arguments follow without "(" and
        // commas.
        if (coq)
            return Applied(token);
        if (Take("(")) {
            // The given functions are looked up before the built-in names, so an entry named like
            // a conversion would take its place.
            if (functions) {
                if (const auto it = functions->find(token); it != functions->end())
                    return Called(it->second);
            }
            // double(x) converts to double, which rounds.
            if (token != "rnd" && token != "x87" && token != "double")
                Fail("unknown function " + token);
            Tree tree = Or();
            Expect(")");
            return Node(token == "double" ? "rnd" : token, {tree});
        }
        if (Tree tree = resolve(token))
            return tree;
        Fail("unknown name " + token);
    }

    // A C++ function of `functions` applied to its arguments, after its "(".
    Tree Called(const std::pair<std::vector<std::string>, std::string>& function)
    {
        std::map<std::string, Tree> arguments;
        for (size_t i = 0; i < function.first.size(); ++i) {
            if (i > 0)
                Expect(",");
            arguments[function.first[i]] = Or();
        }
        Expect(")");
        return Parser(function.second, Syntax::cpp,
                      [&](const std::string& n) {
                          const auto a = arguments.find(n);
                          return a != arguments.end() ? a->second : resolve(n);
                      },
                      functions)
            .Whole();
    }

    // A Coq name, and what it is applied to.
    Tree Applied(const std::string& name)
    {
        if (name == "rnd" || name == "x87")
            return Node(name, {Primary()});
        if (name == "Rabs" || (name == "Z" && Take(".") && Take("abs")))
            return Node("abs", {Primary()});
        // Flocq's IEEE 754 floats (proofs/Signs.v): a double of the given bits is the
        // operand that they are the bits of, and its value is itself; an exponent field is
        // the code's; a conversion rounds, and so does an operation, in its operands' format.
        if (name == "of_bits" || name == "B2R")
            return Primary();
        if (name == "exponent")
            return Node("exponent", {Primary()});
        if (name == "to_x87" || name == "to_double")
            return Node(name == "to_x87" ? "x87" : "rnd", {Primary()});
        if (name == "Bplus" || name == "Bmult") {
            Expect("mode_NE");
            // Declarators are evaluated from left to right, so `a` is the first operand; its
            // format decides the result's.
            const Tree a = Primary(), b = Primary();
            const Tree exact = Node(name == "Bplus" ? "+" : "*", {a, b});
            return Node(a->op == "x87" ? "x87" : "rnd", {exact});
        }
        if (name == "bpow") {
            Expect("radix2");
            // bpow radix2 (-53) is the constant 2^-53, which a double holds exactly.
            return Constant(std::ldexp(1, int(Integer())));
        }
        if (name == "float2R") {
            Expect("(");
            Expect("Float2");
            const double significand = Integer(), exponent = Integer();
            Expect(")");
            // float2R (Float2 3 (-1)) is 3 * 2^-1 = 1.5.
            return Constant(std::ldexp(significand, int(exponent)));
        }
        // A decimal, exact, as Gappa writes one.
        if (name == "float10R") {
            Expect("(");
            Expect("Float10");
            // Held as integers because std::to_string would write a double with six decimals:
            // Float10 1 (-3) must come out as 1e-3.
            const long long significand = Integer(), exponent = Integer();
            Expect(")");
            return Variable(std::to_string(significand) + "e" + std::to_string(exponent));
        }
        // A let's value runs to the first "in" outside parentheses, so a let inside the value
        // needs parentheses of its own.
        if (name == "let") {
            const std::string bound = tokens.at(at++);
            Expect(":=");
            size_t depth = 0, end = at;
            for (; end < tokens.size(); ++end) {
                depth += tokens[end] == "(";
                if (tokens[end] == "in" && depth == 0)
                    break;
                // `depth` is unsigned; the test keeps an unmatched ")" from wrapping it round.
                depth -= tokens[end] == ")" && depth;
            }
            // The value is parsed before its name is bound, so in let x := x + 1 the right-hand x
            // is the outer one.
            const Tree value = Parser(Joined(at, end), Syntax::coq, resolve, functions).Whole();
            at = end + 1;
            Resolve outer = resolve;
            // The lambda copies `outer`, `bound` and `value`. If it called the member `resolve`
            // instead, it would call itself without end for any other name.
            resolve = [=](const std::string& n) { return n == bound ? value : outer(n); };
            Tree body = Or();
            resolve = outer;
            return body;
        }
        if (functions) {
            if (const auto it = functions->find(name); it != functions->end()) {
                std::map<std::string, Tree> arguments;
                for (const std::string& parameter : it->second.first)
                    arguments[parameter] = Primary();
                // Reads the definition's body as Called does, with the parameters standing for the
                // arguments and other names left to the surrounding scope.
                return Parser(it->second.second, Syntax::coq,
                              [&](const std::string& n) {
                                  const auto a = arguments.find(n);
                                  return a != arguments.end() ? a->second : resolve(n);
                              },
                              functions)
                    .Whole();
            }
        }
        if (Tree tree = resolve(name))
            return tree;
        Fail("unknown name " + name);
    }
    // An integer, as Coq writes it: 53, (-1074).
    double Integer()
    {
        const bool parenthesised = Take("(");
        const bool negative = Take("-");
        if (at == tokens.size() || !std::isdigit(static_cast<unsigned char>(tokens[at][0])))
            Fail("expected an integer");
        const double value = std::strtod(tokens[at++].c_str(), nullptr);
        if (parenthesised)
            Expect(")");
        return negative ? -value : value;
    }
    // Puts tokens back into text for a nested parser. The spaces keep neighbours apart, so that
    // cutting the text again gives the same tokens.
    std::string Joined(size_t from, size_t to) const
    {
        std::string joined;
        for (size_t i = from; i < to; ++i)
            joined += tokens[i] + " ";
        return joined;
    }
};

// E·(1 + d) + f, or E·(1 + d), with d and f named as a rounding's errors are: E rounded.
Tree Roundings(const Tree& tree)
{
    if (tree->op.empty())
        return tree;
    static const std::regex relative("d[0-9]+"), absolute("f[0-9]+");
    const auto named = [](const Tree& t, const std::regex& name) {
        return t->op.empty() && std::regex_match(t->name, name);
    };
    const auto scaled = [&](const Tree& t) {
        return t->op == "*" && t->operands[1]->op == "+" &&
               t->operands[1]->operands[0]->constant && t->operands[1]->operands[0]->value == 1 &&
               named(t->operands[1]->operands[1], relative);
    };
    // The form with f is matched on the sum as a whole; otherwise its product alone would become
    // rnd and f would be left behind.
    if (tree->op == "+" && scaled(tree->operands[0]) && named(tree->operands[1], absolute))
        return Node("rnd", {Roundings(tree->operands[0]->operands[0])});
    if (scaled(tree))
        return Node("rnd", {Roundings(tree->operands[0])});
    std::vector<Tree> operands;
    for (const Tree& operand : tree->operands)
        operands.push_back(Roundings(operand));
    return Node(tree->op, operands);
}

// Whether an error's name is still a leaf somewhere in the tree, once Roundings has removed those
// that it understood.
bool ARoundingsError(const Tree& tree)
{
    static const std::regex name("[df][0-9]+");
    if (tree->op.empty())
        return !tree->constant && std::regex_match(tree->name, name);
    return std::any_of(tree->operands.begin(), tree->operands.end(), ARoundingsError);
}

// Parses one expression, as C++ if `rounding` and otherwise as Gappa. In Gappa's syntax names such
// as d1 and f2 are reserved for errors: they become leaves without `resolve` being asked.
Tree Read(const std::string& text, bool rounding, const Resolve& resolve)
{
    if (rounding)
        return Parser(text, Syntax::cpp, resolve).Whole();
    // A rounding's errors are named where they stand in E·(1 + d) + f, and nowhere else.
    const Tree tree = Roundings(Parser(text, Syntax::gappa, [&](const std::string& name) {
                          static const std::regex error("[df][0-9]+");
                          return std::regex_match(name, error) ? Variable(name) : resolve(name);
                      }).Whole());
    if (ARoundingsError(tree))
        throw std::runtime_error("a rounding's error outside E * (1 + d) + f in \"" + text + "\"");
    return tree;
}

// A script's definition of `name`, where `given` names some of its inputs or definitions.
Tree Defined(const Script& script, const std::map<std::string, Tree>& given,
             const std::string& name, std::set<std::string>& open)
{
    if (const auto it = given.find(name); it != given.end())
        return it->second;
    const auto definition = script.definitions.find(name);
    if (definition == script.definitions.end())
        return nullptr;
    // `open` holds the names now being expanded. With a = b and b = a, expanding a opens a, then
    // b, then meets a again and stops here instead of recursing for ever.
    if (!open.insert(name).second)
        throw std::runtime_error(script.path + " defines " + name + " by itself");
    const Tree tree = Read(definition->second, false, [&](const std::string& other) {
        if (Tree t = Defined(script, given, other, open))
            return t;
        throw std::runtime_error(script.path + ": the input " + other + " of " + name +
                                 " is not given");
    });
    // Closed again once read, so that a name used twice side by side, as in s * s, is not taken
    // for a cycle.
    open.erase(name);
    return tree;
}

Tree Defined(const Script& script, const std::map<std::string, Tree>& given,
             const std::string& name)
{
    std::set<std::string> open;
    return Defined(script, given, name, open);
}

// "proofs/Sum.g" gives "proofs", and a bare "Sum.g" gives ".", so that a "/" and a file's name can
// be appended in either case.
std::string Directory(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == path.npos ? "." : path.substr(0, slash);
}

}  // namespace

// Reads line by line. "#:" lines build up blocks, each opened by a function's line that the ones
// after it belong to; other lines may hold a definition. Expressions are stored as text, so an
// error inside one appears only when it is expanded.
Script ReadScript(const std::string& path)
{
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    Script script;
    script.path = path;
    // A definition must end with its ";" on its own line, and one is taken from a line. If a name
    // is defined again, the later text replaces the earlier.
    static const std::regex definition(R"(^\s*([A-Za-z_][A-Za-z0-9_]*)\s*=\s*([^;]*);)");
    static const std::regex call(R"(^([A-Za-z]+)\((.*)\)$)");
    static const std::regex claim(R"(^([a-z][a-z0-9]*): (.*)$)");
    // `last` is the claim that a continuation line adds to, empty when there is none to continue.
    std::string line, last;
    while (std::getline(file, line)) {
        if (line.rfind("#: ", 0) == 0) {
            const std::string text = Trimmed(line.substr(3));
            std::smatch match;
            // Tested before the other forms, because a continuation may look like one of them,
            // such as f(x). "#: result: x +" followed by "#:     lo" makes the claim "x + lo".
            if (line.rfind("#:  ", 0) == 0 && !last.empty()) {
                script.blocks.back().claims[last] += " " + text;
            } else if (std::regex_match(text, match, call)) {
                script.blocks.push_back({match[1], {}, {}, {}});
                // A new function's line ends the claim before it; a deeper-indented line straight
                // after is then not appended to another block.
                last.clear();
                std::stringstream arguments(match[2].str());
                for (std::string argument; std::getline(arguments, argument, ',');)
                    script.blocks.back().arguments.push_back(Trimmed(argument));
            } else if (script.blocks.empty()) {
                // The branches below use blocks.back(), which needs a block to exist.
                throw std::runtime_error(path + ": \"" + text + "\" before the function's line");
            } else if (text.rfind("given ", 0) == 0) {
                last.clear();
                const size_t equals = text.find('=');
                // The 6 is the length of "given ". In "given s = a + b" the "=" is at 8, so the
                // name is the two characters "s ", trimmed to "s".
                script.blocks.back().givens.push_back(
                    {Trimmed(text.substr(6, equals - 6)), Trimmed(text.substr(equals + 1))});
            } else if (std::regex_match(text, match, claim)) {
                last = match[1];
                script.blocks.back().claims[last] = match[2];
            } else {
                throw std::runtime_error(path + ": cannot read \"" + text + "\"");
            }
            continue;
        }
        // A hint, with its arrow, defines nothing.
        line = line.substr(0, line.find('#'));
        std::smatch match;
        if (line.find("->") == line.npos && std::regex_search(line, match, definition))
            script.definitions[match[1]] = match[2];
    }
    return script;
}

// Builds the claim's tree in two steps: first the block's givens, then the claim with names looked
// up among them. Returns nullptr if the block makes no such claim, though its givens are read, and
// may throw, before that is known.
Tree Expand(const Script& script, const Script::Block& block, const std::string& claim)
{
    const std::set<std::string> arguments(block.arguments.begin(), block.arguments.end());
    const Resolve argument = [&](const std::string& name) {
        return arguments.count(name) ? Variable(name) : nullptr;
    };
    std::map<std::string, Tree> given;
    static const std::regex other(R"(^([A-Za-z]+\.g) ([A-Za-z0-9_]+) with (.*)$)");
    for (const auto& [name, text] : block.givens) {
        std::smatch match;
        if (!std::regex_match(text, match, other)) {
            // A plain given is read exactly and sees the function's arguments alone, so it cannot
            // refer to another given.
            given[name] = Read(text, false, argument);
            continue;
        }
        // The other script is found beside this one, whatever the working directory.
        const Script source = ReadScript(Directory(script.path) + "/" + match[1].str());
        std::map<std::string, Tree> inputs;
        std::stringstream list(match[3].str());
        // Split at each comma, so an input's expression cannot contain one.
        for (std::string input; std::getline(list, input, ',');) {
            const size_t equals = input.find('=');
            inputs[Trimmed(input.substr(0, equals))] =
                Read(Trimmed(input.substr(equals + 1)), false, argument);
        }
        // Expands the other script's definition with its inputs replaced by trees over this
        // block's arguments.
        given[name] = Defined(source, inputs, match[2]);
        if (!given[name])
            throw std::runtime_error(source.path + " defines no " + match[2].str());
    }
    const auto found = block.claims.find(claim);
    if (found == block.claims.end())
        return nullptr;
    // The claim's own operations round, while the definitions that it names were read as exact and
    // are put in as finished trees. Names are tried as arguments first, then as givens and
    // definitions, and DBL_MAX last.
    return Read(found->second, true, [&](const std::string& name) -> Tree {
        if (Tree t = argument(name))
            return t;
        if (Tree t = Defined(script, given, name))
            return t;
        if (name == "DBL_MAX")
            return Constant(DBL_MAX);
        return nullptr;
    });
}

namespace {

// Replaces each Coq comment by a space, so that the words on either side do not join. [\s\S] is
// used since "." does not match a line's end.
std::string Uncommented(const std::string& text)
{
    static const std::regex comment(R"(\(\*[\s\S]*?\*\))");
    return std::regex_replace(text, comment, " ");
}

// The text's pieces between `separator`s that stand outside parentheses.
std::vector<std::string> Pieces(const std::vector<std::string>& tokens, size_t from,
                                 const std::string& separator)
{
    // There is always at least one piece, possibly empty. Split at "->", a -> (b -> c) -> d gives
    // "a ", "( b -> c ) " and "d "; the separators are dropped.
    std::vector<std::string> pieces(1);
    int depth = 0;
    for (size_t i = from; i < tokens.size(); ++i) {
        depth += (tokens[i] == "(") - (tokens[i] == ")");
        if (depth == 0 && tokens[i] == separator)
            pieces.emplace_back();
        else
            pieces.back() += tokens[i] + " ";
    }
    return pieces;
}

}  // namespace

// Joins the files' texts, collects their Definitions, then walks the theorem's statement from left
// to right. The order counts: each let or chosen form changes what names mean in the pieces after
// it.
Theorem ReadTheorem(const std::vector<std::string>& paths, const std::string& name,
                    size_t alternative)
{
    std::string text;
    for (const std::string& path : paths) {
        std::ifstream file(path);
        if (!file)
            throw std::runtime_error("cannot read " + path);
        text += Uncommented(std::string(std::istreambuf_iterator<char>(file), {})) + "\n";
    }

    Functions functions;
    // A definition ends at a full stop followed by white space, so the dot in Z.abs does not end
    // it. Parameters are plain names, without types.
    static const std::regex definition(R"(Definition\s+(\w+)([\w\s]*):=([\s\S]*?)\.\s)");
    for (auto i = std::sregex_iterator(text.begin(), text.end(), definition);
         i != std::sregex_iterator(); ++i) {
        std::stringstream parameters((*i)[2].str());
        std::vector<std::string> names;
        for (std::string parameter; parameters >> parameter;)
            names.push_back(parameter);
        functions[(*i)[1]] = {names, (*i)[3]};
    }
    const std::regex statement("Theorem\\s+" + name + "\\s*:([\\s\\S]*?)\\.\\s+Proof");
    std::smatch match;
    if (!std::regex_search(text, match, statement))
        throw std::runtime_error("no theorem " + name + " in " + paths.back());
    const std::vector<std::string> tokens = Tokens(match[1]);
    if (tokens.empty() || tokens[0] != "forall")
        throw std::runtime_error(name + " is not stated for all its operands");

    Theorem theorem;
    // Starts after "forall"; the names up to the comma are the arguments.
    size_t at = 1;
    for (; at < tokens.size() && tokens[at] != ","; ++at)
        theorem.arguments.push_back(tokens[at]);
    // What names stand for so far. `resolve` refers to this map and does not copy it, so entries
    // added later are seen at once.
    std::map<std::string, Tree> known;
    for (const std::string& argument : theorem.arguments)
        known[argument] = Variable(argument);
    const Resolve resolve = [&](const std::string& n) {
        const auto it = known.find(n);
        return it == known.end() ? nullptr : it->second;
    };
    const auto parse = [&](const std::string& piece) {
        return Parser(piece, Syntax::coq, resolve, &functions).Whole();
    };

    // Splits the statement at its outer arrows: the last piece is the conclusion, those before it
    // the premises.
    const std::vector<std::string> pieces = Pieces(tokens, at + 1, "->");
    for (size_t i = 0; i < pieces.size(); ++i) {
        std::vector<std::string> piece = Tokens(pieces[i]);
        // Its lets, each binding a name for what follows.
        while (!piece.empty() && piece[0] == "let") {
            // Skips "let", the name and ":=". Lets are taken off here and not left to the parser,
            // whose binding would end with this piece, while the later ones need the name too.
            const std::string value = Pieces(piece, 3, "in").at(0);
            // The right side is evaluated before known[...] makes its entry, so the value may
            // still use an earlier meaning of the same name.
            known[piece.at(1)] = parse(value);
            // The 4 are let, the name, := and in. From let s := a + b in s = 0, with a value of 3
            // tokens, 7 are erased and s = 0 remains.
            piece.erase(piece.begin(), piece.begin() + 4 + Tokens(value).size());
        }
        std::string rest;
        for (const std::string& token : piece)
            rest += token + " ";
        if (i + 1 == pieces.size()) {
            theorem.conclusion = parse(rest);
        } else if (!piece.empty() && (piece[0] == "double" || piece[0] == "finite_bits")) {
            continue;
        } else if (const std::vector<std::string> forms = Pieces(piece, 0, "\\/");
                   forms.size() == 2 && known.count(piece[0]) && piece[1] == "=" &&
                   Tokens(forms[1])[0] == piece[0]) {
            // `alternative` indexes the two forms, so it must be 0 or 1. The argument stands for
            // the right side of the chosen one from here on; it stays listed in the theorem's
            // arguments, and premises already read keep it as a variable.
            const std::vector<std::string> form = Pieces(Tokens(forms[alternative]), 0, "=");
            known[piece[0]] = parse(form.at(1));
        } else {
            theorem.premises.push_back(parse(rest));
        }
    }
    return theorem;
}

// Collects all the header's one-formula functions, not just the one asked for, because a formula
// may call the others and the parser then expands them.
Tree ReadX87(const std::string& path, const std::string& function,
             const std::vector<Tree>& arguments)
{
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    // Each of X87Arithmetic's operations returns one formula.
    static const std::regex operation(
        R"(static\s+\w+\s+(\w+)\(([^)]*)\)\s*\{\s*return\s+([^;]*);\s*\})");
    Functions operations;
    for (auto i = std::sregex_iterator(text.begin(), text.end(), operation);
         i != std::sregex_iterator(); ++i) {
        std::vector<std::string> parameters;
        std::stringstream list((*i)[2].str());
        // A parameter's name is its last token: x in "long double x".
        for (std::string parameter; std::getline(list, parameter, ',');)
            parameters.push_back(Tokens(parameter).back());
        operations[(*i)[1]] = {parameters, (*i)[3]};
    }
    const auto it = operations.find(function);
    if (it == operations.end())
        throw std::runtime_error("X87Arithmetic has no operation " + function);
    // Checked first, since the loop below indexes the parameters by the arguments' count.
    if (arguments.size() != it->second.first.size())
        throw std::runtime_error("X87Arithmetic::" + function + " takes " +
                                 std::to_string(it->second.first.size()) + " operands");
    std::map<std::string, Tree> named;
    for (size_t k = 0; k < arguments.size(); ++k)
        named[it->second.first[k]] = arguments[k];
    // Only the parameters are known as names here; for another name the null tree makes the parser
    // throw.
    return Parser(it->second.second, Syntax::cpp,
                  [&](const std::string& n) {
                      const auto a = named.find(n);
                      return a != named.end() ? a->second : nullptr;
                  },
                  &operations)
        .Whole();
}
