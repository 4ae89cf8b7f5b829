#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Redaction/RedactionGate.hpp"
#include "DaxelCore/Support/Text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace daxel {
namespace {

const CredentialRedactor& redactor() { return CredentialRedactor::shared(); }

/// The catalogue's rules with the match limits lifted: the plain pass then completes on the
/// texts where the limits make it give up today, slowly.
const CredentialRedactor& unlimitedPlain() {
    static const CredentialRedactor instance = [] {
        std::vector<RedactionRule> rules;
        for (const RedactionRule& rule : CredentialRedactor::shared().rules()) {
            RedactionRule copy = rule;
            copy.regex = Regex(rule.regex.pattern(), RegexFlags::none, RegexLimits{.timeLimit = 0, .stackLimit = 0});
            rules.push_back(std::move(copy));
        }
        return CredentialRedactor(std::move(rules));
    }();
    return instance;
}

/// The string literals of a C++ source, decoded (plain and raw literals, the escapes the
/// redaction tests use).
std::vector<std::string> literalsOf(const std::string& path) {
    std::ifstream file(path);
    std::stringstream buffer;
    buffer << file.rdbuf();
    const std::string s = buffer.str();
    std::vector<std::string> out;
    const auto appendCodePoint = [](std::string& to, char32_t c) { Text::appendCodePoint(to, c); };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            i = s.find('\n', i);
            if (i == std::string::npos) break;
            continue;
        }
        if (s[i] == '\'') {  // a character literal
            i = s.find('\'', i + (s[i + 1] == '\\' ? 3 : 2));
            if (i == std::string::npos) break;
            continue;
        }
        if (s[i] == 'R' && i + 1 < s.size() && s[i + 1] == '"') {
            const std::size_t open = s.find('(', i);
            const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
            const std::size_t end = s.find(close, open);
            out.push_back(s.substr(open + 1, end - open - 1));
            i = end + close.size() - 1;
            continue;
        }
        if (s[i] != '"') continue;
        std::string literal;
        for (++i; i < s.size() && s[i] != '"'; ++i) {
            if (s[i] != '\\') {
                literal += s[i];
                continue;
            }
            const char e = s[++i];
            switch (e) {
                case 'n': literal += '\n'; break;
                case 't': literal += '\t'; break;
                case 'r': literal += '\r'; break;
                case '0': literal += '\0'; break;
                case 'x': {
                    std::size_t n = 0;
                    literal += static_cast<char>(std::stoi(s.substr(i + 1, 2), &n, 16));
                    i += n;
                    break;
                }
                case 'u': appendCodePoint(literal, static_cast<char32_t>(std::stoul(s.substr(i + 1, 4), nullptr, 16))); i += 4; break;
                case 'U': appendCodePoint(literal, static_cast<char32_t>(std::stoul(s.substr(i + 1, 8), nullptr, 16))); i += 8; break;
                default: literal += e;
            }
        }
        out.push_back(literal);
    }
    return out;
}

/// Every text the redaction tests write down.
const std::vector<std::string>& redactionTestTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> out;
        for (const char* file : {"CredentialRedactorTests.cpp", "RedactionCatalogTests.cpp", "RedactionValidatorsTests.cpp",
                                 "URLSanitizerTests.cpp", "DefaultSensitiveContentFilterTests.cpp"}) {
            const auto literals = literalsOf(std::string(DAXEL_FIXTURES_DIR) + "/../DaxelCoreTests/" + file);
            EXPECT_GT(literals.size(), 20u) << file;
            std::string all;
            for (const std::string& literal : literals) {
                out.push_back(literal);
                all += literal + "\n";
            }
            out.push_back(all);  // every case of the file at once, so rules meet each other's markers
        }
        return out;
    }();
    return texts;
}

/// The gated pass equals the plain one: text, count and kinds, wherever the plain one completes.
void expectSameAsPlain(const std::string& text, const CredentialRedactor& reference = redactor()) {
    RedactionResult plain;
    try {
        plain = reference.redactPlain(text);
    } catch (const RedactionError&) {
        return;
    }
    EXPECT_EQ(redactor().redact(text), plain) << text;
}

TEST(RedactionGate, RulesOutTheCatalogueOnProseAndLetsTheMatchingRulesRun) {
    const RedactionGate gate(redactor().rules());
    EXPECT_TRUE(gate.alwaysRun().empty());
    const std::u16string prose = Text::toUTF16(
        "The quarterly review moved to Thursday. Ana said the budget for Q3 is approved, café at 10? 🚀\n");
    const std::vector<bool> onProse = gate.mayMatch(prose);
    EXPECT_EQ(std::count(onProse.begin(), onProse.end(), true), 0);
    // Rules 5 (a vendor token) and 36 (a password key) may match; nothing of the card rule is there.
    const std::vector<bool> onSecrets = gate.mayMatch(prose + u"ghp_abcdefghijklmnopqrstuvwxyz0123456789 password=abc");
    EXPECT_TRUE(onSecrets[4]);
    EXPECT_TRUE(onSecrets[35]);
    EXPECT_FALSE(onSecrets[42]);
    // A character that folds to ASCII letters lets every case-insensitive rule run.
    const std::vector<bool> folded = gate.mayMatch(prose + u"Stra\u00DFe");
    EXPECT_TRUE(folded[35]);
    EXPECT_FALSE(folded[4]);
}

TEST(RedactionGate, AnExpressionTheGateCannotTakeAlwaysRuns) {
    EXPECT_FALSE(RedactionGate::gatePattern(R"re(\p{Lu}{3}-\d+)re"));
    EXPECT_FALSE(RedactionGate::gatePattern("caf\u00E9"));
    const RedactionRule unicode{"secret", Regex(R"re(\p{Lu}{3}-\d+)re"), {}, nullptr};
    const RedactionRule plain{"api_key", Regex(R"re(\bkey-[0-9]+)re"), {}, nullptr};
    const CredentialRedactor gated({unicode, plain}, CredentialRedactor::Gating::gated);
    EXPECT_EQ(gated.alwaysRunRules(), std::vector<std::size_t>{0});
    EXPECT_EQ(gated.redact("id \u00C4BC-12 and key-99"), (RedactionResult{"id [REDACTED:secret] and [REDACTED:api_key]", 2,
                                                                          {"secret", "api_key"}}));
}

TEST(RedactionGate, GatedPassEqualsThePlainOneOnEveryTestCase) {
    for (const std::string& text : redactionTestTexts()) expectSameAsPlain(text);
}

TEST(RedactionGate, GatedPassEqualsThePlainOneOnGeneratedTexts) {
    std::vector<std::string> pieces = {
        "The quarterly review moved to Thursday. Ana said the budget is approved. ",
        "Caf\u00E9 at 10? \U0001F680 Stra\u00DFe 5, Gr\u00FC\u00DFe. ",
        "func load(url: URL) async throws -> Data { let (data, _) = try await session.data(from: url) }\n",
        "const config = { retries: 3, timeoutMs: 2500, endpoint: \"https://api.example.com/v2\" };\n",
        "2024-05-01T10:22:31.118Z INFO request id=7f3a2c path=/v1/items?page=2&limit=50 status=200\n",
        "2024-05-01T10:22:32.007Z ERROR auth failed for user=ann@example.com token=tok_9f8e7d6c5b4a\n",
        "iVBORw0KGgoAAAANSUhEUgAAAGQAAABkCAYAAABw4pVUAAAACXBIWXMAAAsTAAALEwEAmpwYAAAB\n",
        "VGhlIHF1aWNrIGJyb3duIGZveCBqdW1wcyBvdmVyIHRoZSBsYXp5IGRvZyBhbmQga2VlcHMgcnVu\n",
        "see https://ann:pa55@example.org/a?x=1&access_token=abcd1234#frag and ftp://u:p@h/ ",
        "aws ", "[REDACTED:aws_access_key] ", "[REDACTED:password]", "REDACTED", " ", "\n", "\r\n", "\t", ":", "=",
        "\"", "'", "-", ".", "_", "/", "@", "://",
        // Characters where the engines could part ways: folds to ASCII, marks, other spaces.
        "\u017F", "\u212A", "\u00DF", "\uFB06", "\u0301", "\u200D", "\u0085", "\u2028", "\u00A0", "\u3000", "\u0660\u0661",
        "\U0001F600", "p\u00C1ssword", "PASSWORD", "Pa\u017F\u017Fword: hunter22 ", "curl -u ann:pw ", "curl\u0301 ",
        "\u00E9curl --user bob:s3cret ", "x\u00E9http://u:p@h ",
    };
    for (const std::string& text : redactionTestTexts()) {
        if (text.size() < 400) pieces.push_back(text);
    }
    std::mt19937 random(20261217);
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    for (int round = 0; round < 10000; ++round) {
        std::string text;
        const std::size_t count = 1 + pick(8);
        for (std::size_t k = 0; k < count; ++k) {
            const std::string& piece = pieces[pick(pieces.size())];
            // Spliced in at any byte, inside a word or a character as often as between pieces.
            text.insert(text.empty() ? 0 : pick(text.size() + 1), piece);
        }
        expectSameAsPlain(text);
        if (HasFailure()) break;
    }
}

std::string repeated(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t k = 0; k < times; ++k) out += piece;
    return out;
}

/// Runs without white space that made the catalogue retry from every start inside them until
/// it gave up, each alone and next to what makes the gate let the slow rule run.
std::vector<std::string> longRuns(std::size_t scale) {
    return {
        repeated("a.", 1500 * scale),
        repeated("123-45-", 857 * scale),
        repeated("curl ", 600 * scale),
        repeated("M" + std::string(25, 'A') + ".", 111 * scale),
        // Key words all through one run, an upper-case name full of them, and begin lines of
        // private keys after the last end line.
        repeated("password.", 333 * scale),
        repeated("KEY", 1000 * scale),
        "-----BEGIN PRIVATE KEY-----\\nMIIE\\n-----END PRIVATE KEY-----\\n" + repeated("-----BEGIN RSA PRIVATE KEY-----\\n", 94 * scale),
    };
}

TEST(RedactionGate, LongRunsWithoutWhiteSpaceAreCheckedAndGiveWhatThePlainPassGives) {
    for (const std::string& run : longRuns(1)) {
        for (const std::string& text : {run, "password: " + run, run + " token=abcdef123", run + " https://ann:pa55@host/",
                                        "see " + run + "://ann:pa55@host/", "curl " + run + " -u ann:pa55 x",
                                        run + "\ncurl -u ann:pa55 x"}) {
            RedactionResult fast;
            ASSERT_NO_THROW(fast = redactor().redact(text)) << text.substr(0, 40);
            EXPECT_EQ(fast, unlimitedPlain().redactPlain(text)) << text.substr(0, 40);
        }
    }
}

TEST(RedactionGate, LongRunsOfTwentyKilobytesDoNotMakeRedactionFail) {
    for (const std::string& run : longRuns(7)) {
        for (const std::string& text : {run, "password: " + run, run + " https://ann:pa55@host/", "curl " + run + " -u a:b",
                                        run + "\\npassword=abc", run + "\\nA_KEY=1"}) {
            EXPECT_NO_THROW((void)redactor().redact(text)) << text.substr(0, 40);
        }
    }
}

TEST(RedactionGate, StartHintsFindTheSameMatchesAsEveryStart) {
    // Each case puts the start that decides somewhere the hints must not skip.
    for (const std::string& text : {
             std::string("a.b.password=hunter22 x.y.api.key: abcdef c..token=abc123"),
             std::string("x-password-y.z = 'abc def' and K.secret=abcd ſecret=abcd"),
             std::string("db.password.backup=abcd; db.password.main: wxyz"),
             std::string("git+ssh://ann:pa55@host/ 1a.b+c://bob:pw@h/ éx://u:p@h/ ́y://u:p@h/ K://u:p@h/"),
             std::string("curl x curl -u ann:pa55 curl --user=bob:s3cret\nCURĹ -u a:b écurl -u c:d xcurl -u e:f"),
             std::string("curl -u a:b curl -u c:d\ncurl x\n-u e:f"),
         }) {
        EXPECT_EQ(redactor().redact(text), redactor().redactPlain(text)) << text;
    }
}

}  // namespace
}  // namespace daxel
