#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Redaction/ASCIIRuns.hpp"
#include "DaxelCore/Redaction/LabelFolding.hpp"
#include "DaxelCore/Redaction/MarkerSplice.hpp"
#include "DaxelCore/Redaction/PasswordLabels.hpp"
#include "DaxelCore/Redaction/RedactionAnchor.hpp"
#include "DaxelCore/Redaction/RedactionGate.hpp"
#include "DaxelCore/Support/Text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace daxel {
namespace {

const CredentialRedactor& redactor() { return CredentialRedactor::shared(); }

/// A gate of the catalogue's own, compiled once for the cases that only scan with it: a gate
/// never changes once built, and each scan keeps its state apart.
const RedactionGate& catalogueGate() {
    static const RedactionGate gate(CredentialRedactor::shared().rules());
    return gate;
}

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

/// The hints of the rules picked, alone and offered every place (the gate offers only those near
/// its pieces): each finds what its expression finds.
void expectHintsAloneFindWhatTheirExpressionsFind(const std::string& text, bool (*picked)(const RedactionRule&)) {
    const std::u16string u = Text::toUTF16(text);
    for (const RedactionRule& rule : redactor().rules()) {
        if (rule.starts == nullptr || !picked(rule)) continue;
        const std::vector<RegexMatch> hinted = rule.regex.matches(std::u16string_view(u), rule.starts);
        const std::vector<RegexMatch> plain = rule.regex.matches(std::u16string_view(u));
        ASSERT_EQ(hinted.size(), plain.size()) << rule.regex.pattern().substr(0, 30) << " in " << text;
        for (std::size_t k = 0; k < plain.size(); ++k) EXPECT_EQ(hinted[k].utf16, plain[k].utf16) << text;
    }
}

/// The label rules' hints.
void expectLabelHintsAloneFindWhatTheirExpressionsFind(const std::string& text) {
    expectHintsAloneFindWhatTheirExpressionsFind(text, [](const RedactionRule& rule) { return rule.labels.has_value(); });
}

/// Runs the check on the text and on every run of its words alone, so that the text's start and
/// end stand next to each piece.
template <typename Check>
void inEveryRunOfWords(const std::string& text, const Check& check) {
    check(text);
    std::vector<std::size_t> cuts = {0};
    for (std::size_t k = 0; k < text.size(); ++k)
        if (text[k] == ' ' || text[k] == '\n') cuts.push_back(k + 1);
    cuts.push_back(text.size() + 1);
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        for (std::size_t j = i + 1; j < cuts.size() && cuts[j] - cuts[i] <= 64; ++j) check(text.substr(cuts[i], cuts[j] - 1 - cuts[i]));
    }
}

/// The gated pass equals the plain one on the text and on every run of its words.
void expectSameAsPlainInEveryRunOfWords(const std::string& text) {
    inEveryRunOfWords(text, [](const std::string& piece) { expectSameAsPlain(piece); });
}

/// Both checks on each text, up to the first that fails.
void expectSameAsPlainAndRuleByRule(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        expectSameAsPlainInEveryRunOfWords(text);
        expectLabelHintsAloneFindWhatTheirExpressionsFind(text);
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(RedactionGate, RulesOutTheCatalogueOnProseAndLetsTheMatchingRulesRun) {
    const RedactionGate& gate = catalogueGate();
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

TEST(RedactionGate, EveryKeyAndLabelRuleOfTheCatalogueIsLookedForByItsWords) {
    // The rules that read a key's value after it, or a label's, hold words or names that every
    // match begins with or runs up to: the gate looks for those, at least two characters of
    // them, and runs no such rule on a text without them. One whose words were not read would
    // run on every text, or wherever a single character stands.
    const std::vector<std::size_t>& always = catalogueGate().alwaysRun();
    std::set<std::string> kinds;
    const std::vector<RedactionRule>& rules = redactor().rules();
    for (std::size_t r = 0; r < rules.size(); ++r) {
        const RedactionRule& rule = rules[r];
        if (!rule.rest && !rule.labels) continue;
        kinds.insert(rule.kind);
        const std::optional<RedactionAnchor> anchor = anchorOfRule(rule);
        ASSERT_TRUE(anchor.has_value()) << "rule " << r + 1;
        EXPECT_FALSE(anchor->fromContext) << "rule " << r + 1;
        for (const RedactionAnchor::Piece& piece : anchor->prefixes) EXPECT_GE(piece.min, 2u) << "rule " << r + 1 << ": " << piece.pattern;
        EXPECT_EQ(std::find(always.begin(), always.end(), r), always.end()) << "rule " << r + 1;
    }
    for (const std::string kind : {"env_secret", "password", "secret"}) EXPECT_TRUE(kinds.contains(kind)) << kind;
}

TEST(RedactionGate, TellsTheRuleWhichOfItsNotesATextHoldsWithOrWithoutFollowingItsPieces) {
    // The password key rule's notes are the commands its walk offers only where the scan found
    // them: every note is told by pieces of the rule's own anchor, and a text too full of pieces
    // to follow (dense with password words) has them told by the scan of the whole expressions.
    const RedactionGate& gate = catalogueGate();
    const std::vector<RedactionRule>& rules = redactor().rules();
    constexpr std::size_t passwordKey = 35;
    ASSERT_EQ(rules[passwordKey].notes.size(), 4u);
    const std::optional<RedactionAnchor> anchor = anchorOfRule(rules[passwordKey]);
    ASSERT_TRUE(anchor.has_value());
    for (const RedactionNote& note : rules[passwordKey].notes) {
        for (const std::string& piece : note.pieces) {
            EXPECT_TRUE(std::any_of(anchor->prefixes.begin(), anchor->prefixes.end(), [&](const RedactionAnchor::Piece& p) { return p.pattern == piece; }))
                << piece;
        }
    }
    std::string dense;
    for (int k = 0; k < 80; ++k) dense += "Password: see below\n";
    struct Case {
        std::string text;
        std::uint32_t notes;
    };
    const std::vector<Case> cases = {
        {"ssh -p 2222 bob@host", 0},
        {"password=abc", 0},
        {"docker login -u bob -p x ghcr.io", 1},
        {"podman run -p 8080:80 nginx", 2},
        {"buildah login quay.io", 4},
        {"net use Z: \\\\srv\\s x /user:bob", 8},
        {"net user bob x /add", 8},
        {"NET USER bob x", 8},
        // A piece of a note with no more of it is the note too in a text with few pieces.
        {"the net result", 8},
        {dense, 0},
        {dense + "docker login -u bob -p x ghcr.io", 1},
        {dense + "NET USE Z: \\\\srv\\s x /USER:bob", 8},
        {dense + "net user bob x /add", 8},
        {dense + "the net result", 0},
    };
    for (const Case& c : cases) {
        const std::u16string text = Text::toUTF16(c.text);
        const RedactionGate::Scan scan = gate.scan(text);
        EXPECT_EQ(scan.notes(passwordKey), c.notes) << c.text.substr(c.text.size() > 60 ? c.text.size() - 60 : 0);
        EXPECT_EQ(scan.notes(0), 0u);
    }
}

TEST(RedactionGate, EnvironmentNamesAreTriedWhereTheyHoldOneOfTheWords) {
    // Names that hold each word at their start, middle and end, the optional last letter with and
    // without, a word broken or in lower case, names opening with a digit or an underscore, after
    // "export" and blanks, beside lines without a word.
    std::vector<std::string> names = {"KEY", "MY_KEY", "KEYRING", "A1KEY9", "SECRET", "TOKEN", "PASSWORD", "PASSWD", "PASS", "PWD",
                                      "CREDENTIAL", "CREDENTIALS", "DB_CREDENTIALS_FILE", "AUTH", "DSN", "SALT", "SIGNATURE", "PRIVATE",
                                      "KE_Y", "PAS_S", "CREDENTIA", "SIGNATUR", "key", "Key", "PWd", "DATABASE_URL", "LOG_LEVEL",
                                      "_KEY", "9TOKEN", "X", "_", "K"};
    std::vector<std::string> texts;
    for (const std::string& name : names) {
        for (const std::string& line : {name + "=s3cr3tvalue", "export " + name + "=s3cr3tvalue", "  " + name + " \t= 'a b'",
                                        "export\t" + name + "=\"q\"", name + "=", name + "x=v", "export" + name + "=v"}) {
            texts.push_back(line);
            texts.push_back("LOG_LEVEL=debug\n" + line + "\nHOME=/root");
        }
    }
    for (const std::string& text : texts) {
        expectSameAsPlain(text);
        expectHintsAloneFindWhatTheirExpressionsFind(text, [](const RedactionRule& rule) { return rule.kind == "env_secret"; });
        if (HasFailure()) return;
    }
    EXPECT_EQ(redactor().redact("export DB_CREDENTIALS_FILE=s3cr3tvalue").text, "export DB_CREDENTIALS_FILE=[REDACTED:env_secret]");
    EXPECT_EQ(redactor().redact("DATABASE_URL=s3cr3tvalue").count, 0u);
}

TEST(RedactionGate, LettersBeyondASCIIInAWordStandForTheProjectionsOneByte) {
    EXPECT_EQ(RedactionGate::gatePattern("(?i)contrase\u00F1a:"), std::optional<std::string>("(?i)contrase\\x80a:"));
    // Written as it is or by its number.
    for (const std::string pattern : {"(?i)\\bcontrase\u00F1a\\s*:\\s*(\\S{3,})", "(?i)\\bcontrase\\x{F1}a\\s*:\\s*(\\S{3,})"}) {
        const RedactionRule rule{"password", Regex(pattern), {1}, nullptr};
        ASSERT_TRUE(anchorOfRule(rule).has_value()) << pattern;
        const CredentialRedactor gated({rule}, CredentialRedactor::Gating::gated);
        EXPECT_TRUE(gated.alwaysRunRules().empty()) << pattern;
        for (const std::string text : {"Contrase\u00F1a: hunter22", "la CONTRASE\u00D1A : x9y8z7 y m\u00E1s", "contrasena: nada", "\u00F1\u00F1\u00F1"}) {
            EXPECT_EQ(gated.redact(text), gated.redactPlain(text)) << text;
        }
        EXPECT_EQ(gated.redact("Contrase\u00F1a: hunter22").text, "Contrase\u00F1a: [REDACTED:password]") << pattern;
    }
}

TEST(RedactionGate, ALetterBeyondASCIIWhoseFoldIsLongerAlsoStandsForTheLettersOfItsFoldInTheScan) {
    // A case-insensitive match takes the fold in place of the letter: "\u015Ei\u0307fre" (the
    // capital dotted I lower-cased with its dot as a mark of its own) for "\u015F\u0130fre", ss for \u00DF.
    EXPECT_EQ(RedactionGate::gatePattern("(?i)\u015F\u0130fre:"), std::optional<std::string>("(?i)\\x80(?:\\x80|[iI]\\x80)fre:"));
    EXPECT_EQ(RedactionGate::gatePattern("(?i)pa\u00DF"), std::optional<std::string>("(?i)pa(?:\\x80|[sS][sS])"));
}

TEST(RedactionGate, AWordWhoseFoldIsLongerIsFoundSpelledOutWhereItsPiecesHaveOneLength) {
    // Alone in a rule, each word is a piece of its own length, and a match of the fold spelled
    // out ends one character further than the word as written; a letter of the lead stands for
    // the letters of its fold.
    const struct {
        std::string pattern;
        std::vector<std::pair<std::string, std::size_t>> texts;  // and how many matches
    } rules[] = {
        {"(?i)\\b(?:\u015F\u0130fre|pa\u00DFwort)\\s*[:=]\\s*(\\S{3,})",
         {{"passwort: abc1", 1},
          {"PASSWORT = abc1", 1},
          {"Mein Passwort:abc1 und mehr", 1},
          {"pa\u00DFwort: abc1", 1},
          {"PA\u1E9EWORT: abc1", 1},
          {"pas\u017Fwort: abc1", 1},
          {"\u015Ei\u0307fre: abc1", 1},
          {"\u015Fi\u0307fre=abc1", 1},
          {"\u015E\u0130FRE: abc1", 1},
          {"yeni \u015F\u0130fre : abc1\npasswort: xyz9", 2},
          // The dotless or plain i is another letter, and the word must stand alone.
          {"\u015Fifre: abc1", 0},
          {"\u015F\u0131fre: abc1", 0},
          {"passwortx: abc1", 0},
          {"passwort abc1", 0}}},
        {"(?i)(?:\uFB01le|\uFB03x)\\s*=\\s*(\\w+)",
         {{"file=abc", 1}, {"x.FILE = abc", 1}, {"\uFB01le=abc", 1}, {"ffix=abc", 1}, {"ffi\uFB03x=abc", 1}, {"fle=abc", 0}}},
    };
    for (const auto& [pattern, texts] : rules) {
        const CredentialRedactor gated({RedactionRule{"password", Regex(pattern), {1}, nullptr}}, CredentialRedactor::Gating::gated);
        ASSERT_TRUE(gated.alwaysRunRules().empty()) << pattern;
        for (const auto& [text, count] : texts) {
            const RedactionResult plain = gated.redactPlain(text);
            EXPECT_EQ(plain.count, count) << text;
            EXPECT_EQ(gated.redact(text), plain) << text;
        }
    }
}

TEST(RedactionGate, AnExpressionTheGateCannotTakeAlwaysRuns) {
    EXPECT_FALSE(RedactionGate::gatePattern(R"re(\p{Lu}{3}-\d+)re"));
    EXPECT_FALSE(RedactionGate::gatePattern("[caf\u00E9]"));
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
        // Command lines that take a password, and their options without one.
        "docker login -u bob -p ", "podman login ", " -p sunflower ", "net use Z: \\\\srv\\s ", " /user:bob ", "NET USE ",
        "--password= ", "--password=", "--password-file=", "docker run -p 8080:80 ", "--token= ", "--api-key-file=",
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
             // Addresses with credentials after the marker, cut short, or with none at all.
             std::string("ftp://u\u000Bx:p@h/ ftp://u\u001Cx:p@h ftp://u:p\u000B@h ftp://u:p ftp://:p@h ftp://u:@h ftp://u:p@"),
             std::string("x://u:p\u00E9@h x://\u00FC:p@h http://api.example.com/v2 s3://a:b:c@d x://u:p@[REDACTED:x] x://u x://"),
             std::string("curl x curl -u ann:pa55 curl --user=bob:s3cret\nCURĹ -u a:b écurl -u c:d xcurl -u e:f"),
             std::string("curl -u a:b curl -u c:d\ncurl x\n-u e:f"),
             // Values the guard refuses, and values that only look so.
             std::string("GITHUB_TOKEN=[REDACTED:api_key] token = \"REDACTED\" token=REDACTEDx123 token: [redacted:x]"),
             std::string("API_KEY='REDACTED'\nexport API_KEY=REDACTEDabc\nAPI_KEY= [REDACTED:x]\nAPI_KEY=\t\"REDACTED\"\nA_KEY=REDACTED_1"),
             std::string("x.token\"\n=\n REDACTED; y.token=[REDACTED\u00E9 z.secret= 'REDACTED9'"),
             // Keys before characters beyond ASCII (a letter, a dash, white space), keys without a
             // key word, and the spaced password words with and without their assignment.
             std::string("contrase\u00F1a: Verano2024 contrase\u00F1a\u2013x: abc1 8\u201364: abcd pass\u2013word: abc1 user: alice"),
             std::string("PASSWD=abcd1 xKennwort: abc1 \u017Fecret: abcd pass\u00A0: abcd pass\u3000= abcd1 Pa\u017F\u017F: abcd"),
             std::string("mot de passe : abc123 mot de passe est court mot de passe= x9y8 mot  de passe: q1w2"),
             std::string("mot de_passe:zz11 mot_de passe :k1k2 mot de passe\u00A0: k3k4 Mot De Passe\t= k5k6 mot de x: y"),
             std::string("Access_Key: abcd1234 session-id=abcdef private.key: xyz123 credential: abc123 apikey=abcd1234"),
             std::string("api key: abcd1234 client secret: abcd123 tok: abc123 TOKEN\u2014x=abc SECRET\u00E9: abcd"),
             // Keys whose colon or equals sign comes after quotes and white space of every kind,
             // after the spaced words, or after a character that no key passes.
             std::string("password\"\n\u000B: abcd1 token'\t= abc123 mot de passe\n: x1y2 api key (x)= abcd x.password;=abc1"),
             std::string("secret\u3000=abcd token?=abc1 pass-word.2 = abcd1 api_key \r\n\t= wxyz9 password: see below token"),
             // Keys that a colon or equals sign ends after a run of words and spaces: the key is the
             // end of the run, with the spaces of a key word and the quote before the sign.
             std::string("the db mot de passe = 'x y z' and its api.key' = abcd1 or a b mot de-passe\t:\t\"q 1 w\" x mot.de passe=z9z9"),
             std::string("a b c d api key\"\n= abcd1 the x.mot de passe:k1k2 one two.pwd \"= wxyz9 the token'' = abcd1"),
             // Label lines holding as many words before the line feed as one may: two words, a label
             // of three, a colon and a carriage return, each apart by blanks.
             std::string("my new secret access key : \r\nab'cd\nthe old api key\t:\t\r\nx,y;z\nmy new secret access key x\nab'cd"),
             // Secret keys: runs one short, one long, followed by an equals sign, with folding letters.
             "aws " + std::string(39, 'a') + "B " + std::string(40, 'a') + "B= " + std::string(38, 'a') + "\u017FB " +
                 std::string(38, 'A') + "\u212Ab aws",
         }) {
        EXPECT_EQ(redactor().redact(text), redactor().redactPlain(text)) << text;
    }
}

/// Labels glued into runs of value characters far longer than what the label rule reads of
/// them: the value runs to each character that surely ends one, to the text's end, or to one that
/// may not end it; the run holds a marker, opens with a marker's word, or holds letters alone
/// before a hint, or its first digit lies far on.
const std::vector<std::string>& labelsInLongRuns() {
    static const std::vector<std::string> texts = [] {
        const std::string run = repeated("aB3.x/9_Q", 20);
        const std::string letters(300, 'a');
        return std::vector<std::string>{
            "nxPw=" + run + " tail",
            "userPassword:" + run + "\tx yPw=" + run + "\nx yPw=" + run + "\fx yPw=" + run + "\rx",
            "xPw=" + run + "\"yPw=" + run + "'yPw=" + run + ",yPw=" + run + ";x",
            "kPw=" + run,
            "kPw=" + run + "\u00E9tail kPw=" + run + "\u000Bx kPw=" + run + "\u0085x kPw=" + run + "\U0001F680 x",
            "kPw=" + run + "[REDACTED:password]" + run + " kPw=" + run + "[redacted:x]" + run + " kPw=" + run + "[REDACTED" + run,
            "kPw=REDACTED" + run + " kPw=[REDACTED]" + run + " kPw=[redacted" + run + " kPw=REDACTEDx" + run,
            "kPw=" + letters + " see below. kPw=" + letters + "1" + run + " kPw=" + std::string(150, 'b') + "7" + letters + " x",
            "kPw=required" + run + " kPw==" + run + " kPw:=" + run + " kPASS:" + run + " kPASSWORT=" + run + " kPw" + run,
            "\u00E9Pw=" + run + " Passwort:" + run + " mot de passe:" + run + " " + run + "xPw=" + run,
            // A word of letters long past what a hint's words hold, after a value and a blank.
            "PASSCODE:\n  \u092A\u093E\u0938\u0935\u0930\u094D\u0921\uFF1Adsky " + std::string(2000, 'x'),
            "PASSCODE:\n  Password: dsky " + std::string(3000, 'x'),
            // Names and dots after a key, long past any reference's: no call or fallback after them.
            "password: " + repeated("a.", 2000),
            "Passwort: " + repeated("a.", 2000) + " || 'x'",
            // Long runs after a key or a label, or inside a value with no key at all: a run of
            // hyphened or dotted words, an unclosed quote or call.
            "pw: " + repeated("a.", 2000),
            "api_key = \"" + repeated("a.", 2000),
            "pwd = env('" + repeated("x-", 2000),
            "token = os.getenv(\"X\", \"" + repeated("a.", 2000),
            "<pass>" + repeated("x-", 2000),
            "PASSCODE:\n  Password: dsky " + repeated("a'", 2000),
            // Words apart by blanks, and hyphened ones, long past a hint's.
            "password: " + repeated("a ", 2000),
            "pw: " + repeated("x-", 2000),
            "pw:=" + repeated("a ", 2000),
            "Has\u0142o=>" + repeated("x-", 2000),
            "Password for the wifi is " + repeated("a ", 2000),
            "PASSCODE:\n  \u092A\u093E\u0938\u0935\u0930\u094D\u0921\uFF1Adsky " + repeated("a ", 2000),
            "PASSCODE:\n  \u092A\u093E\u0938\u0935\u0930\u094D\u0921\uFF1Adsky " + repeated("x-", 2000),
            // Names after dots, arrows and a call, long past a reference's, with a fallback after them.
            "password = process.env." + repeated("a.", 2000) + "b || 'dsky'",
            "password = $" + repeated("a.", 2000),
            "pwd: " + repeated("a->", 1300),
            "token = settings." + repeated("a->", 1300),
            "password = ENV.fetch(\"X\")." + repeated("a::", 1300),
        };
    }();
    return texts;
}

TEST(RedactionGate, ALabelInsideALongRunIsJudgedAsTheExpressionJudgesItsWholeValue) {
    for (const std::string& text : labelsInLongRuns()) EXPECT_EQ(redactor().redact(text), redactor().redactPlain(text)) << text;
    // Hyphened words long past a hint's after a key's sign, which the label rule's whole
    // expression, read from every start, cannot judge (so not among the runs above).
    for (const std::string& text : {"password: " + repeated("x-", 2000), "Passwort: " + repeated("x-", 2000), "mot de passe : " + repeated("x-", 2000)})
        EXPECT_EQ(redactor().redact(text), redactor().redactPlain(text)) << text;
    // Twenty thousand hyphened, dotted or underscored words after a key's sign, or glued before
    // or after its key word, and a word of twenty thousand letters and digits glued so, where the
    // value is one the key rules' expressions judge: each text is redacted, its value hidden.
    const std::string run = repeated("x-", 20000);
    const std::string dotted = repeated("ab.", 20000);
    const std::string underscored = repeated("_abc", 20000);
    const std::vector<std::pair<std::string, std::string>> keysBesideRuns = {
        {"password: " + run, "password: [REDACTED:password]"},
        {"Has\u0142o=>" + run, "Has\u0142o=>[REDACTED:password]"},
        {run + "password=\u00F1and\u00FA77", run + "password=[REDACTED:password]"},
        {dotted + "password=\u00F1and\u00FA77", dotted + "password=[REDACTED:password]"},
        {"\u00E9" + run + "Passwort: \u00F1and\u00FA77", "\u00E9" + run + "Passwort: [REDACTED:password]"},
        {run + "dbPassword=\u00F1and\u00FA77", run + "dbPassword=[REDACTED:password]"},
        {run + "token=\u00F1and\u00FA77", run + "token=[REDACTED:secret]"},
        {"password-" + run + "x=\u00F1and\u00FA77", "password-" + run + "x=[REDACTED:password]"},
        {"password" + underscored + "=\u00F1and\u00FA77", "password" + underscored + "=[REDACTED:password]"},
        {"api_key-" + run + "x=\u00F1and\u00FA77", "api_key-" + run + "x=[REDACTED:secret]"},
        // One word of letters and digits as long, before a separator and the key word, and after.
        {repeated("aB3", 7000) + "-password=\u00F1and\u00FA77", repeated("aB3", 7000) + "-password=[REDACTED:password]"},
        {"password-" + repeated("aB3", 7000) + "=\u00F1and\u00FA77", "password-" + repeated("aB3", 7000) + "=[REDACTED:password]"},
    };
    for (const auto& [text, hidden] : keysBesideRuns) {
        RedactionResult result;
        ASSERT_NO_THROW(result = redactor().redact(text)) << text.substr(0, 40);
        EXPECT_EQ(result.text, hidden) << text.substr(0, 40);
        EXPECT_EQ(result.count, 1) << text.substr(0, 40);
    }
}

TEST(RedactionGate, LabelRulesFindInsideAndAroundMarkersWhatTheirExpressionsFind) {
    // Every kind a marker names, standing in the text before and after labels and their values,
    // glued to them, at the text's start and end, and with a label's word right after it.
    const std::vector<std::string> kinds = {"private_key", "api_key",   "aws_access_key", "aws_secret_key", "webhook_url",
                                            "connection_string", "jwt", "bearer_token", "basic_auth",   "cookie",
                                            "url_credentials",   "url_secret", "env_secret", "password", "secret",
                                            "ssn", "card_number", "card_security_code", "bank_account", "national_id",
                                            "one_time_code", "pin", "passcode", "pw", "pin_code", "passWord", "PASSWORD"};
    std::vector<std::string> texts;
    for (const std::string& kind : kinds) {
        const std::string marker = "[REDACTED:" + kind + "]";
        texts.push_back(marker + " Password: Hunter2024x " + marker + "\nPIN: 1234 " + marker);
        texts.push_back(marker + "password: abc123 " + marker + ": abc123 " + marker + " is s3cret! " + marker + "=x9y8");
        texts.push_back("pin " + marker + " 4321 " + marker + "#5678 " + marker + ": 1234 " + marker + "pin: 8765 " + marker);
        texts.push_back("Password:" + marker + " x " + marker + " Passwort ist Geheim123 " + marker + "senha: q1w2e3" + marker);
    }
    for (const std::string& text : std::vector<std::string>{
             // Markers in other cases, and broken ones: no closing bracket, white space, a colon,
             // a digit or a letter beyond ASCII in the kind, no kind, no colon.
             "[redacted:password] is abc12345 [Redacted:pin]: 1234 [rEDACTED:passWord]=k1k2",
             "[REDACTED:password is hunter22] [REDACTED:pin 1234] [REDACTED:password: abc123] [REDACTED:pw=abc1]",
             "[REDACTED:password", "x [REDACTED:password: s3cret99", "[REDACTED:pin]1234 [REDACTED:pin1]: 1234",
             "[REDACTED:passwörd]: abc123 [REDACTED:]password: abc123 [REDACTED password]: abc123 [REDACTEDx:password]: ab12",
             "[[REDACTED:password]]: abc123 [REDACTED:[REDACTED:password]]: abc123 [REDACTED:password][REDACTED:pin]",
             "REDACTED:password: abc123 (REDACTED:password): abc123 [REDACTED:password]]: abc123 \u00E9[REDACTED:password]",
         }) {
        texts.push_back(text);
    }
    expectSameAsPlainAndRuleByRule(texts);
    // Markers this call writes, before the label rules run over them: dense lines, each value
    // replaced by the key rule first, in a text too full of pieces to follow.
    std::string dense;
    for (int k = 0; k < 60; ++k) dense += "Password: Hunter2024x\npin=1234 PIN: 5678\ntoken=abc123def Passwort: Geheim99\n";
    expectSameAsPlain(dense);
    expectSameAsPlain(dense + "[REDACTED:password] is abc12345");
}

TEST(RedactionGate, AMarkerAnEarlierRuleWroteSettlesOnlyItselfAndTheLabelBeforeIt) {
    // Values that the key rule or another earlier one replaces, with what the sentence and PIN
    // rules must still find right before the label, right after the marker (glued to it, after a
    // comma, a quote or a line feed), and in the label's own line; markers typed into the text,
    // whole, cut in half, glued to a label or standing where a label would; labels of several
    // words, glued to the word before, in capitals, before an equals sign.
    const std::vector<std::string> lines = {
        "Password: Hunter2024x,Passwort ist Winter2025x",
        "Password: Hunter2024x;pw is marigold22",
        "Password: Hunter2024x'Passwort ist Winter2025x'",
        "Password: Hunter2024x Passwort ist Winter2025x",
        "Password: Hunter2024x Password is Sommer2024!",
        "pw is marigold22 Password: Hunter2024x",
        "The password was Sommer2024! Password:Hunter2024x",
        "Password: Hunter2024x\nPIN: 4821\nPIN is 1234",
        "alicePassword: Hunter2024x pin 4821 Passwort ist Winter2025x",
        "PASSWORD =  Hunter2024x\tThe password was Sommer2024!",
        "Mot de passe : Soleil2024x mot de passe est soleil2024",
        "pw=Hunter2024x pw is marigold22 pw: Sommer2024!",
        "Password (wifi): Hunter2024x Password for wifi \u2013 Hunter2025x",
        "token=abc123def Passwort ist Winter2025x api_key: abcdef123456 pw is marigold22",
        "[REDACTED:password]: Hunter2024x",
        "[REDACTED:password] Password: Hunter2024x",
        "[REDACTED:password]Password is Sommer2024!",
        "Password: [REDACTED:password] Hunter2024x",
        "Password: [REDACTED:password]Hunter2024x pw is marigold22",
        "Password:[REDACTED:password]pw is marigold22",
        "Password: [REDACTED:pass Passwort ist Winter2025x",
        "Password: [REDACTED:password",
        "REDACTED:password] Password: Hunter2024x",
        "Password: Hunter2024x [REDACTED:",
        "Password: [REDACTED:password]: Hunter2024x",
        "Password: [redacted:password] is Sommer2024!",
        // Labels of letters beyond ASCII, and runs before the sign that hold white space, marks
        // and letters of scripts written without spaces, with their particles.
        "\u041F\u0430\u0440\u043E\u043B\u044C: \u043B\u0435\u0442\u043E2028,\u043F\u0430\u0440\u043E\u043B\u044C: \u043B\u0435\u0442\u043E2029",
        "Contrase\u00F1a: girasol7 contrase\u00F1a es girasol7 Passwort f\u00FCr das WLAN: sonnenbl\u00FCmchen Passwort ist Winter2025x",
        "Password\u00A0: Hunter2024x pw is marigold22 Password\u0085= Hunter2024x Passwort ist Winter2025x",
        "Contrase\u0301na: girasol7 \u00D7Password: Hunter2024x \u039A\u03A9\u0394\u0399\u039A\u039F\u03A3: \u03BB\u03AC\u03B8\u03BF\u03C22",
        "\u30D1\u30B9\u30EF\u30FC\u30C9\u306F: [REDACTED:password] \u30D1\u30B9\u30EF\u30FC\u30C9\u306Fabc1: x \u30D1\u30B9\u30EF\u30FC\u30C9: natsu2024",
    };
    std::vector<std::string> texts;
    std::string all;
    for (const std::string& line : lines) {
        texts.push_back(line);
        all += line + "\n";
    }
    // All of them in one text, and again and again: too full of pieces for the gate to follow.
    texts.push_back(all);
    texts.push_back(repeated(all, 20));
    for (const std::string& text : texts) {
        expectSameAsPlainInEveryRunOfWords(text);
        const RedactionResult once = redactor().redact(text);
        EXPECT_EQ(redactor().redact(once.text).text, once.text) << text;
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(RedactionGate, ARuleCutShortAtAnyStartFindsWhatItFindsInTheWholeText) {
    // Every start, not only those the rule's hint offers.
    const auto everyStart = [](std::u16string_view text, std::size_t from, const RegexStartSet& allowed,
                               const std::function<bool(std::size_t)>& tryAt) {
        for (std::size_t p = allowed.next(from); p <= text.size(); p = allowed.next(p + 1))
            if (tryAt(p)) return;
    };
    std::size_t cutRules = 0;
    for (const RedactionRule& rule : redactor().rules()) {
        if (rule.cut == nullptr) continue;
        ++cutRules;
        const RegexRest rest{nullptr, nullptr, nullptr, rule.cut, rule.carried, rule.cutExpression ? &*rule.cutExpression : nullptr};
        for (const std::string& text : labelsInLongRuns()) {
            const std::u16string utf16 = Text::toUTF16(text);
            const std::vector<RegexMatch> whole = rule.regex.matches(std::u16string_view(utf16));
            const std::vector<RegexMatch> cut = rule.regex.matches(std::u16string_view(utf16), everyStart, &rest);
            ASSERT_EQ(cut.size(), whole.size()) << text;
            for (std::size_t k = 0; k < whole.size(); ++k) EXPECT_EQ(cut[k].utf16, whole[k].utf16) << text;
        }
    }
    EXPECT_GT(cutRules, 0u);
}

TEST(RedactionGate, LabelsGluedAnywhereInALongWordAreFoundBeforeTheMarksTheirValuesNeed) {
    // A label glued at every offset into a long word (capitalised, or one of a script written
    // without spaces), with the mark or digit its value needs of ASCII or beyond it, and
    // letters beyond ASCII (but below its digits) after the last one. The word's letters open
    // labels, so the word is walked through.
    for (std::size_t offset = 0; offset < 18; ++offset) {
        std::string word;
        for (std::size_t k = 0; k < offset; ++k) word += "pas"[k % 3];
        for (const std::string& shape : {
                 std::string("xPassword: hunter2 caf\u00E9 \u00FC\u0500"), std::string("pin\u78014821 \u00E9t\u00E9"),
                 std::string("xPassword\uFF1A\u0663\u0664\u0665\u0666x \u00E9"), std::string("xPIN: \u0663\u0664\u0665\u0666 \u00E9"),
                 std::string("xPw=abc1") + std::string(30, 'z'), std::string("xPasswordIsLong \u00E9\u00E9"),
                 // A label in capitals after the lower-case letters, and runs of capitals.
                 std::string("xPASSWORD: hunter2 caf\u00E9"), std::string("PASSWORT=geheim2x") + std::string(20, 'Q') + "PWD=abc1",
                 std::string("xKennwort: geheim2 caf\u00E9 und so weiter"), std::string("xPIN: 4821 \u00E9t\u00E9 und so weiter"),
                 // Describing words as long as they come, with their punctuation, and a value
                 // that a script written without spaces ends far into it.
                 std::string("xPassword: different. xPassword: different.x xPasswort: verschl\u00FCsselt!"),
                 std::string("xPassword: natsu2024natsu2024natsu2024\u3067\u3059 xPassword\uFF1Aab\u3067\u3059"),
             }) {
            const std::string text = word + shape + " " + word + "Q";
            EXPECT_EQ(redactor().redact(text), redactor().redactPlain(text)) << text;
            expectLabelHintsAloneFindWhatTheirExpressionsFind(text);
        }
    }
}

TEST(RedactionGate, AQualifierBeforeAColonIsReadWhereverItsWordsAndTheColonStand) {
    // Qualifiers of one to five words, several labels before one colon, the fourth word before a
    // colon reaching back over another colon or to the text's start, white space of every kind
    // and characters beyond ASCII in the words, before and after the colon, and what follows it.
    const std::vector<std::string> texts = {
        "Password a: Hunter2024 Password a b: Hunter2025 Password a b c: Hunter2026 Password a b c d: Hunter2027 Password a b c d e: Hunter2028",
        "Password a b c d e f g: Hunter2029 Password   a \t b\t\tc  d: Hunter2030 Password a-b c.d e/f g!h: Hunter2031",
        "Password for the guest wifi: Hunter2024 mot de passe pour le wifi bureau: Soleil2024 Passwort f\u00FCr das WLAN hier: Sommer2024",
        "password is easy, the password for it was reset; password for the wifi: Hunter2024 and password new: Sommer2025",
        "a b c d: x1 password for it: Hunter2024 user: alice password for it: Hunter2025 user:alice password: x for it: Hunter2026",
        "Password for\tthe wifi: Hunter2024 Password for\nthe wifi: Hunter2025 Password for the wifi\n: Hunter2026 Password for\rwifi: x9",
        "Password for the\fwifi\r: Hunter2027 Password for the\u000Bwifi: Hunter2028 Password for\u0085the wifi: Hunter2029",
        "Password for the wifi\u000B: Hunter2030 Password\u000Bfor the wifi: Hunter2031 Password for the wifi\u0085: Hunter2032",
        "Passwort f\u00FCr das WLAN: Sommer2024 Password for the caf\u00E9 wifi: Hunter2024 Password for the wifi\u00A0: Hunter2025",
        "Password for the wifi\u3000: Hunter2026 Password for the wifi\uFF1A Hunter2027 Password\u00A0for wifi: Hunter2028 Password for \u00E9: x",
        "Password for the wifi: see below Password for the wifi: 8-64 characters Password for it: required. Password for it: 8\u201364 Zeichen",
        "Password for it :Hunter2024 Password for it  :  Hunter2025 Password for it:: Hunter2026 Password for it=Hunter2027 Password for it = x: Hunter2028",
        "mot de passe de passe pour le wifi: Soleil2024 Passwortpasswort f\u00FCr das WLAN: Sommer2024 pass word pass for it: abc123!",
        "Your password must be 8-64 characters long. Password: see below. Reset password for user: alice Password for the wifi:",
        // What ends the words after a label first: each kind of ASCII unit a qualifier holds or
        // that may stand before its colon, signs that end it, and the text's end.
        "Password for my_wifi: Hunter2024 Password for wi-fi 2: Hunter2025 Password for it.: Hunter2026 Password for it, now: Hunter2027",
        "Password for it; now: Hunter2028 Password for (it): Hunter2029 Password for it/x: Hunter2030 Password for \"it\": Hunter2031",
        "Password for it's: x1y2 Password for it? Hunter2032: x Password for it!: Hunter2033 Password for it\t\t: Hunter2034",
        "Password for 2 3: Hunter2035 Password for\u001Fit: x9y8 Password for it\u007F: x9y8 Password for it- -: Hunter2036",
        "Password for it\f: Hunter2037 Password for it\r\n: Hunter2038 Password for Caf\u00E9: Hunter2039 Password for the wifi",
        "Password for", "Password for-", "Password for it ", "Password for it.",
        // First words eight, nine and ten units before the colon, with four and five words
        // (the least that five take is nine), after labels that end before others.
        "Password a b c d: Hunter2040 Password a b c de: Hunter2041 Password ab c d e: Hunter2042 Password a  b c d e: Hunter2043",
        "Password for a b c: Hunter2044 Password for a b cd: Hunter2045 pass password a b c d e: Hunter2046 password a b: x password a b c d e f: y1",
        "passwordpassword a b c d: Hunter2047 passwordpassword a b c d e: Hunter2048 mot de passe de passe a b c d e: Soleil2024",
    };
    expectSameAsPlainAndRuleByRule(texts);
}

TEST(RedactionGate, QualifiersInBracketsBeforeSignsAndDashesAndWhatFollowsThemAreJudgedAsTheExpressionJudgesThem) {
    // Brackets after a label or its words, an equals sign or a dash after a qualifier, a
    // qualifier that names the password before a value of letters only, and their neighbours:
    // brackets glued to the label or left open, dashes glued to a word, five words before them.
    const std::vector<std::string> texts = {
        "Password (wifi): Hunter2024x Password [router]: Hunter2024x Wifi password (5 GHz): marigoldsky Password (x): ab",
        "Password(wifi): Hunter2024x Password (wifi Hunter2024x Password () : x1 Password (a\nb): x1 Password \uFF08wifi\uFF09: x1",
        "Password (wifi) = Hunter2024x Password (wifi) \u2013 Hunter2024x Password (wifi) - see below Password (wifi): see below",
        "Password for wifi \u2013 Hunter2024x Password for wifi - Hunter2024x Password for wifi = Hunter2024x Password for wifi=Hunter2024x",
        "Password for wifi \u2014 marigold Password for wifi -Hunter2024x Password for wi-fi Hunter2024x Password a b c d e - x1y2",
        "Password for the wifi: marigoldsky Passwort f\u00FCr das WLAN: sonnenblumen Contrase\u00F1a nueva: girasol Contrase\u00F1a nueva del wifi: girasol",
        "Password manager: Bitwarden Password policy: strict Password expires: 2027-01-15 Password changed: 12 Jan 2027",
        "Password new x: abc Password new (x): abc Password newer: abc Password new-ish: abc Password current = abc",
        "Password for wifi (5 GHz): abcd Password for a b c (d): abcd Password for a b c d (e): abcd Password a b c d (e): abcd",
        "Password for wifi\n= Hunter2024x Password for wifi\n\u2013 Hunter2024x Password for\twifi\t\u2013\tHunter2024x Password for wifi \u2013",
        // The keeps after a label: dates, truth values, quantities, and numbers after a glued label.
        "Password: 2027-01-15 Password: 2027-01-15x Password: 31.12.2026. Password: 1.1.26 Password: 2027-01-15T10:00Z Password: 12/12/2027/1",
        "Password: true Password: trueish Password: yes. Password: Yes! Password: null, Password: nein Password: s\u00ED Password: \u043D\u0435\u0442",
        "Password: 12 characters Password: at least 12 characters Password: minimum 8 characters Password: a b c d 8 chars Password: 12/12 tests",
        "showPassword: true userPassword: 123456 userPassword: 123456x userPassword: 12.50 userPassword : 1234 userPasswordX: 1234 Password: 123456",
        // A joining word whole, before the value; never inside it.
        "Password Hunter2024x password hunter2024x Password issue2024 Password is Hunter2024x Password is: Hunter2024x Password hu: x1y2",
        "Parola este Vara2024 Parola esteVara2024 Parola e Vara2024 Parola eVara2024 Il-password hu Sajf2025 Il-password huSajf2025",
        // Where the last mark stands: the colon, sign or digit the new shapes need, or none.
        "Password for the wifi: marigold Password for the wifi \u2013 marigold Password (wifi) marigold Password for wifi = marigold",
    };
    expectSameAsPlainAndRuleByRule(texts);
}

TEST(RedactionGate, AValueAfterALabelAndItsQualifierIsReadOffItsLineAsTheExpressionReadsIt) {
    // Where a label's line is plain enough, its qualifier, hint, describing words and value are
    // read without the expression: each text stands just inside or just outside one of them.
    const std::vector<std::string> texts = {
        // Qualifiers: a tie and up to three words, a naming word and up to two, words and a
        // bracket, the last word naming an account, one word too many, brackets too long,
        // holding a marker or a colon, glued to a word, letters of Latin-1 in any case.
        "Password for a b c: x1y2 Password for a b c d: x1y2 Password for a b c (d): x1y2z Password for a b c d (e): x1y2",
        "Password new a b: abcd Password new a b c: abcd Password NUEVA: abcd Contrase\u00F1a NUEVA: girasol Passwort VORL\u00C4UFIG: abcd",
        "Password for user: alice Password for user x: alice Password new account: bob Password new user x: carol Password for USER: x1y2",
        "Password (REDACTED): x1y2 Password [redacted]: x1y2 Password (see: below): x1y2 Password (wifi)x: x1y2 Password [a] (b): x1y2",
        "Password (aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa): x1y2 Password (aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa): x1y2 Password (a\tb): x1y2",
        "Passwort F\u00DCR das WLAN: sonnenblumen Passwort f\u00FCrs WLAN: sonne Password for\u00A0wifi: x1y2 Password fo\u00DF: x1y2 Password p\u00EBr wifi: abcd",
        // After the qualifier: a colon, an equals sign or a dash, with a value that looks made up
        // or not, a hint or a describing word, a quote, too short.
        "Password for wifi = marigold Password for a b c = x1y2 Password a b c = x1y2 Password a: marigold Password a b c d: x1y2",
        "Password a b c \u2013 x1y2 Password a b c d \u2013 x1y2 Password (x) - marigold Password (x) - x1y2 Password new \u2014 abc1",
        "Password for wifi: see below Password (wifi): 2027-01-15 10:30 Password new: true Password (x): 'abcd' Password (x): \"ab\"",
        "Password for wifi: required Password for wifi: required1 Password (x): at least 8 chars Password (x): abc Password (x):abcd",
        // A joining word first, whatever follows it.
        "Password es x1y2 Password E x1y2 Password c'est x1y2 Password ist: x1y2 Password - x1y2 Password is (x): y1z2",
        "Password \u2014 Leto2029 Password \u2013 x1y2 Password \u2014 abcd Password \u2014\u2014 x1y2 Password \u2015 x1y2",
        // The English joining word: the value after it, after a colon, or opening with the colon;
        // a describing word that opens the value or only begins a word of it; a hint; too short;
        // the label English or ending with an English one, or neither.
        "pw is marigold22 Password was: abcd Password is :abcd Password is: abc Password is:abc1 PASSWORD IS 'abcd' pw is \"ab\"",
        "Password is required Password is requiredx Password is required1 Password is too short Password is wrongly Password is feil.x",
        "pw is see below pw is at least 8 chars pw is 2027-01-15 pw is true pw is 8-64 characters pw is Yes. pw is [REDACTED:password] x",
        "Wifi password is abcd Passphrase was hunter Passwort ist abcd Passwort ist abc1 Passwort ist falsch1 xpassword is abcd",
        // The English joining word where no digit nor sign follows: in capitals, with a letter
        // that folds to one of its letters or to more than one unit, glued to the value.
        "Password WAS hunter Password i\u017F hunter Password wa\u017F hunter Password \u0130s hunter Password i\uFB06 hunter Password ishunter",
        // Any joining word before a value that looks made up, then the qualifier's branches.
        "Mot de passe est x1y2 Contrase\u00F1a es abc1 Heslo je abcd Heslo je abc1 Passwort HEISST x1y2 Passwort hei\u00DFt x1y2",
        "Password is new: abcd Password is new: abc1 Password is (wifi): abcd pw is for wifi: x1y2 Password hu x1y2 Password Hunter2024x",
        // Letters alone where the value must look made up, up to a comma, a semicolon, a quote,
        // white space by one reading or every one, a control character, a sign, a digit beyond
        // ASCII or the text's end; a sign or digit after them.
        "Heslo je abcd, x1 Heslo je abcd;x1 Heslo je abcd\"x1 Heslo je abcd'x1 Heslo je abcd\fx1 Heslo je abcd\vx1 Heslo je abcd\x01"
        "x1 Heslo je abcd\u00A0x1 Heslo je abcd! Heslo je abcd!x Heslo je ab~c Heslo je abcd\u0663 Heslo je abcd_ Heslo je abcd",
        // White space after the joining word: a line feed, beyond ASCII, a line tabulation, none.
        "Password is\nabcd1 Password is\u00A0abcd1 Password is\vabcd1 Password is\u2003: abcd1 Passwort ist:\tx1y2 Password is",
        // A value beyond ASCII that ends its line: made up, a describing word or truth value in any
        // case and with punctuation, too short, more than one piece, a quote, a digit beyond ASCII,
        // a character that folds to two, white space beyond ASCII, a marker's word, a mark.
        "\u041F\u0430\u0440\u043E\u043B\u044C: \u043F\u0430\u0440\u043E\u043B\u044C1\n\u041F\u0430\u0440\u043E\u043B\u044C: \u043D\u0435\u0432\u0435\u0440\u043D\u044B\u0439\n"
        "\u041F\u0430\u0440\u043E\u043B\u044C: \u041D\u0415\u0412\u0415\u0420\u041D\u042B\u0419.\n\u041F\u0430\u0440\u043E\u043B\u044C: \u043D\u0435\u0432\u0435\u0440\u043D\u044B\u04391 \n"
        "\u041F\u0430\u0440\u043E\u043B\u044C: \u041D\u0435\u0442!\n\u041F\u0430\u0440\u043E\u043B\u044C: \u043D\u0435\u0442\u0442\n\u041F\u0430\u0440\u043E\u043B\u044C: \u0441\u043C. \u043D\u0438\u0436\u0435\n",
        "Password: h\u00E9llo\nPassword: S\u00CD.\nPassword: n\u00E3o\nPassword: hay\u0131r\nPassword: HAYIR\nPassword: h\u00E9\nPassword: h\u00E9llo x\n"
        "Password: \u00ABh\u00E9llo1\u00BB\nPassword: \u0663\u0664\u0665\u00E9abc\nPassword: wei\u00DF1\nPassword:\u00A0h\u00E9llo1\nPassword: [REDACTED]\u00E9\n"
        "Password: \u00E9llo1\tx\nPassword: \u00E9llo1\r\nx Password: pa\u0301ss1\nPassword: h\u00E9llo1\u2028x\n",
        "\u039A\u03A9\u0394\u0399\u039A\u039F\u03A3: \u039B\u0386\u0398\u039F\u03A3\n\u03BA\u03C9\u03B4\u03B9\u03BA\u03CC\u03C2: \u03BB\u03AC\u03B8\u03BF\u03C2\n"
        "Passwort f\u00FCr das WLAN: sonnenbl\u00FCmchen\nContrase\u00F1a nueva: giras\u00F3l\nPassword (wifi) \u2013 h\u00E9llo1\nPassword a: h\u00E9llo\n"
        "pwd: h\u00E9llo\npassword=s\u00ED\npasswd: N\u00C3O\npasswort=sonnenbl\u00FCmchen\npasswd: \u00E9llo1\npwd: h\u00E9llo1 x\n",
        "Passwort ist Sommer2024\u00E9\npw is h\u00E9llo\n\u041F\u0430\u0440\u043E\u043B\u044C \u2014 \u041B\u0435\u0442\u043E2029\n\u041F\u0430\u0440\u043E\u043B\u044C \u2014 \u041B\u0435\u0442\u043E\n",
        // A piece beyond ASCII holding a typographic apostrophe, a character of another plane,
        // white space, a digit or a letter that folds to two, each after a letter beyond ASCII.
        "Password: h\u00E9llo\u2019s\nPassword: h\u00E9\U0001D400llo\nPassword: \u00E9t\u00E9\u2003x\nPassword: \u00E9t\u00E9\u0967\n"
        "Password: \u00E9t\u00E9\u00DF\nPassword: \u00FCres\u1680\nPassword: \u00FCres\u00A0\n",
        // Long pieces beyond ASCII that end their line: 63 to 65 units and more, with a marker's
        // word in any case inside or at their end, or none.
        "Password: " + repeated("\u00E9", 63) + "\nPassword: " + repeated("\u00E9", 64) + "\nPassword: " + repeated("\u00E9", 65) +
            "\nPassword: " + repeated("\u00E9", 57) + "REDACTED\nPassword: " + repeated("\u00E9", 56) + "redacted\nPassword: " +
            repeated("\u00E9", 60) + "Redacted\u00E9\u00E9\nPassword: \u00E9x" + repeated("\u00E9", 70) + "rEdActEd1\nPassword: \u00E9redacte\n",
        // Hints on the line: dates with a time, quantities, ranges, words to the line's end, truth
        // values, a count after a glued label, the describing words.
        "Password: 2027-01-15t10:30z Password: 2027-01-15T10:30:00 Password: 15.01.27 Password: 1-1-2027x Password: 2027-1-1.",
        "Password: a b c 12 x Password: a b c d 12 x Password: 12.5/x Password: 12,50 EUR Password: 1-2 x Password: 12 - 13 days",
        "Password: see\tbelow Password: see below;x Password: see below) Password: see below)x Password: see-below now",
        "Password: Null Password: NONE. Password: nein! Password: evet Password: simx Password: Yes? Password: yes?x",
        "maxPasswordAge :  30 maxPasswordAge:     30 userPassword: 12345678901 userPassword: 1.5x aPasswordAbcdefghijklmnopqrstuvwxyzabcdefghijklmn: 30",
        "Password: en az Password: en  az Password: tas pats Password: feil. Password: ci-joint Password: le plus",
        // Keys: "pass" after a word, a user name or a sign; "mot de passe" spelled every way;
        // "contraseña" in either case and glued.
        "Boarding pass: x1y2 user: alice pass: x1y2 Day  pass: 12 x pass: y1z2 a=b pass: c1d2 Bus\tpass: Zone2",
        "user bob pass: x1y2 for every user bus pass: x1y2 (login alice\tpass=x1y2 USER NAME bob  pass: x1y2 user bob@a.io pass: x1y2",
        "MOT-DE PASSE: x1y2 mot de  passe: x1y2 de passe: x1y2 mot de passes: x1y2 motde passe: abcd mot de passe.x: abcd",
        "CONTRASE\u00D1A: ver abajo contrase\u00F1as: x1y2 contrase\u00F1a_x: x1y2 xcontrase\u00F1a: x1y2 Contrase\u00F1a : x1y2",
        // Labels that open beyond ASCII: in either case, glued to a word or a mark before them,
        // with a value beyond ASCII, a hint, a full-width colon, a qualifier, a glued count.
        "\u041F\u0430\u0440\u043E\u043B\u044C: Leto2028 \u041F\u0410\u0420\u041E\u041B\u042C: Leto2028 \u043F\u0430\u0440\u043E\u043B\u044C = x1y2 "
        "\u041F\u0430\u0440\u043E\u043B\u044C : abc \u041F\u0430\u0440\u043E\u043B\u044C: \u043D\u0435\u0442. \u041F\u0430\u0440\u043E\u043B\u044C: \u043B\u0435\u0442\u043E2028",
        "x\u041F\u0430\u0440\u043E\u043B\u044C: abcd1 \u00E9\u041F\u0430\u0440\u043E\u043B\u044C: abcd1 \u0301\u041F\u0430\u0440\u043E\u043B\u044C: abcd1 "
        "\u041F\u0430\u0440\u043E\u043B\u044C\u043A\u0430: abcd1 \u041F\u0430\u0440\u043E\u043B\u044C (wifi): x1y2 \u041F\u0430\u0440\u043E\u043B\u044C: 12 x",
        "\u30D1\u30B9\u30EF\u30FC\u30C9: natsu2024 \u30D1\u30B9\u30EF\u30FC\u30C9\uFF1Anatsu2024 (\u30D1\u30B9\u30EF\u30FC\u30C9): abc1 "
        "\u306E\u30D1\u30B9\u30EF\u30FC\u30C9: abc1 a\u30D1\u30B9\u30EF\u30FC\u30C9: abc1 \u30D1\u30B9\u30EF\u30FC\u30C9: 2027-01-15",
        "HAS\u0141O: Lato2024! \u0394\u0399\u039A\u039F\u03A3: x1y2 \u03BA\u03C9\u03B4\u03B9\u03BA\u03CC\u03C2: x1y2 \u5BC6\u7801: xia2025 userPassword\u041F: 30",
        // Keys whose run of ASCII ends beyond ASCII: a letter that folds to ASCII or to more than
        // one unit, "\u00F1" or white space may go on into the key or its assignment; any other
        // character (a letter, a combining mark, a format character, a quote, a digit of another
        // script, a pair's character) ends the key with no assignment after it.
        "Pa\u00DFword: x1y2 pa\u017F\u017Fword: x1y2 \u212Aennwort: x1y2 to\u212Aen: abcd1234 a_contrase\u00F1a: x1y2 xCONTRASE\u00D1A: x1y2 pr\u0130vate_key: abcd1234",
        "password\u00A0: x1y2 token\u3000= abcd1234 pwd\u2028: x1y2 password\u00E9: x1y2 password\u0301: x1y2 password\u00AD: x1y2 token\u200B: abcd1234",
        "secret\u2019: abcd1234 password\u03A3: x1y2 password\u0663: x1y2 password\U0001D400: x1y2 token\U0001F600: abcd1234 pwd\U00010400: x1y2 x.password_\u00E9: y1z2",
        "f\u00FCr das WLAN: sonnenbl\u00FCmchen pass\u00E9: x1y2 user: alice pass\u00A0: x1y2 api_key\u00E9= abcd1234 mot de passe\u00E9: x1y2",
        "token\u00F1: abcd1234 api_key\u00D1= abcd1234 Contrase\u00F1a: ver abajo a_contrase\u00F1a_token: abcd1234 x-CONTRASE\u00D1A= x1y2",
        // Keys written with spaces, whose value after the assignment is a hint, a describing word,
        // a marker, quoted, or after white space that is such by one reading only.
        "Mot de passe : voir ci-dessous Mot de passe : x1y2 mot de passe = [REDACTED:password] x mot de  passe : x1y2 Mot de passe : 'voir ci-dessous'",
        "mot de passe: required mot de passe :\u00A0x1y2 mot de passe :\vx1y2 de passe : abcd mot de passe \"= x1y2 api key: see below api key = [REDACTED:secret] x",
        // A label line's colon right after the label's word: blanks, a carriage return or the line
        // feed after it, or anything else (a word, white space beyond ASCII or by one reading
        // only, a second colon, the text's end).
        "Password:\nHunter2024x\nPassword:  \nHunter2024x\nPassword:\r\nHunter2024x\nPassword: x\nHunter2024x\nPassword:\tx\nHunter2024x\n",
        "Password:\u00A0\nHunter2024x\nPassword:\u2028Hunter2024x\nPassword:\v\nHunter2024x\nPassword::\nHunter2024x\nPassword:",
        "my password:\nHunter2024x\na b password:\nabcd1234\nToken:\nabcd1234\nToken: x\nabcd1234\nwifi Password:\t\nabcd1234\nx\u017F password:\nabcd1234\n",
        // The same with values only the label line rule takes (the key rules' stop at a comma).
        "Token:\r\nab,cd1234\nToken:\nab,cd1234\nToken: x\nab,cd1234\nPassword:  \r\nab;cd1234\nPassword:\u0085\nab,cd1234\nSecret:\t\t\nab,cd\n",
        // A label line ruled out by its first words, then, right after its end of any kind, empty
        // lines or the text's end, a label line the rule takes.
        "x y z w\nToken:\nab,cd1234\n\n\nToken:\nab,cd1234\nPassword: x\u2028Token:\nab,cd1234\nfoo\u0085Token:\nab,cd1234\n"
        "Password: x\rToken:\nab,cd1234\nPassword: x\r\nToken:\nab,cd1234\nTok\fToken:\nab,cd1234\nPassword: x",
    };
    for (const std::string& text : texts) {
        expectSameAsPlainInEveryRunOfWords(text);
        if (HasFailure()) return;
    }
}

TEST(RedactionGate, InTextsTooFullOfPiecesRulesAreTriedOnlyWhereTheirMatchesMayOpen) {
    // A text full of digits and words beyond ASCII: each rule that searches at every word's
    // start searches only where a match may open, after a word, a space, punctuation or a line
    // feed, in either case.
    const std::string filler = repeated("Ref 12-34 5.6 f\u00FCr \u00C4rger \u2014 \u0434\u0430 7/8 ", 60);
    const std::vector<std::string> secrets = {
        "Bearer abcdefghijklmnop1234", "(BEARER abcdefghijklmnop1234)", "\u00E9 code: 482913", "2FA 482913",
        "one-time code is 482913", "Verification Code 482913", "ssn 123-45-6789", "Social Security No. 123 45 6789",
        "card 4111-1111-1111-1111 \u00E4ndern", "IBAN DE89 3704 0044 0532 0130 00 f\u00FCr", "-CVV: 123", "x,482913 is your code",
    };
    const RedactionGate& gate = catalogueGate();
    for (const std::string& secret : secrets) {
        for (const std::string& text : {secret + " " + filler, filler + secret, filler + "\n" + secret + "\n" + filler}) {
            ASSERT_TRUE(gate.scan(Text::toUTF16(text)).followsEveryRule()) << text;
            expectSameAsPlain(text);
            EXPECT_GT(redactor().redact(text).count, 0U) << text;
        }
        if (HasFailure()) return;
    }
}

TEST(RedactionGate, RulesAreTriedWhereverTheirFirstCharacterOrTheirLineStartStandsInAStepOfPlaces) {
    // Where a match may open and where a line starts are sought many places at a time: a
    // secret at each place of such a step, at the text's start and among its last places, in a
    // text too full of pieces to follow them all and in one whose pieces are followed.
    const std::string cards = repeated("Card 4111 1111 1111 1112 12/27 ", 40);
    const std::string labels = repeated("Pass: Yes\nshowPassword: true\nDay pass: 12.50\n", 3);
    const RedactionGate& gate = catalogueGate();
    for (std::size_t shift = 0; shift < 18; ++shift) {
        const std::string pad(shift, ' ');
        for (const std::string& text : {pad + "CVV: 123 " + cards, cards + pad + "CVV: 123", cards + pad + "\n" + pad + "CVV: 123\n"}) {
            ASSERT_TRUE(gate.scan(Text::toUTF16(text)).followsEveryRule()) << text;
            expectSameAsPlain(text);
            EXPECT_GT(redactor().redact(text).count, 0U) << text;
        }
        for (const std::string& text : {pad + "\nPassword: Hunter2024x\n" + labels, labels + pad + "\nPassword: Hunter2024x",
                                        labels + pad + "Password:\nHunter2024x\n" + pad}) {
            expectSameAsPlain(text);
            EXPECT_GT(redactor().redact(text).count, 0U) << text;
        }
        if (HasFailure()) return;
    }
}

TEST(RedactionGate, WhatStandsRightAfterALabelIsReadAsTheExpressionReadsIt) {
    const std::vector<std::string> texts = {
        // What stands right after a label: a unit of ASCII that is neither white space, a colon nor
        // an equals sign (a letter, a digit, a bracket, a dash, quotes, a control character), or
        // one of those, white space beyond ASCII or by one reading only, a particle, the text's end;
        // with marks further on, and without.
        "Password1 x1y2 Password-x1y2 Password'x1y2 Password\"x1y2 Password.x1y2 Password\x01: x1y2 Password\v: x1y2 Password\u00A0: x1y2 "
        "Passwordis x1y2 Password= x1y2 Password\t: x1y2 \uBE44\uBC00\uBC88\uD638\uB294 x1y2 Password",
        "Password is marigold Passwordis marigold Password.is marigold Password-is marigold pw\tis marigold PASSWORDwas marigold Password",
    };
    expectSameAsPlainAndRuleByRule(texts);
}

TEST(RedactionGate, TheSentenceRuleTakesTheKeyRulesWordOnAValueOnlyWhereTheKeyRuleJudgedThatValue) {
    const std::vector<std::string> texts = {
        // A value the key rule judged a hint, then one it never judged (after a qualifier, a
        // joining word, a label that is no key), on the same line and on the next.
        "Password: see below\nPassword for wifi: marigold\nPassword: at least 12 characters Password (router): sunflower",
        "pw: at least 8 characters; Wifi password (5 GHz): marigoldsky Passwort: siehe unten Passwort f\u00FCr das WLAN: sonnenblumen",
        "Password: required\nPasswort ist Winter2025x\nMot de passe : voir ci-dessous\nMot de passe pour le wifi : tournesol",
        // The same place judged by both: a hint, an ordinary value, a value, after more white
        // space, an equals sign, quotes, a marker's word.
        "Password:   see below Password:\tHunter2024x Password = true pwd=marigold22 Password: \"see below\" Password: REDACTED Password: attached",
        // The marker's word in every case, after a bracket or a quote, and cut short; runs of letters
        // shorter and longer than eight, ending at the line's end, a blank, a hyphen, a slash or a digit.
        "pwd: rEdAcTeD pwd: Redactedx pwd: [redacted pwd: 'REDACTED' pwd: \"REDACTED\"x pwd: REDACTE pwd: R\npwd: n/a pwd: a/b pwd: true-ish\n"
        "Password: abcdefgh\nPassword: abcdefghi\nPassword: abcdefghijklmnopq1 Password: abcdefgh1 Password: abcdefghijklmnop ijk\n"
        "Password: TRUE.\nPassword: nonexistent Password: undefined",
        // Values judged by the key rule, then a replacement by an earlier-placed rule moving the
        // text before the sentence rule reads it.
        "token: abcdef0123456789 Password: see below Password for wifi: marigold api_key=ZXhhbXBsZTEyMw Password: minimum 8 characters pw for x: y1z2w3",
        // After a qualifier, the hint read for the first branch is the one the second reads: a
        // describing word, a hint, a date, a marker's word, each with and without a made-up value after it.
        "Password for wifi: ok Hunter2024x\nPassword for wifi: ok\nPassword for wifi: see below x1y2\nPassword for wifi: see below\n"
        "Password expires: 2027-01-15 x1y2\nPassword expires: 2027-01-15\nPassword for wifi: REDACTED x1y2\nPassword (bank account): ok x1y2",
        // One word that ends its line, then white space and a sign, a unit beyond ASCII, a word, or
        // the text's end: a key of either rule with a value of its own only where the sign follows.
        "Password: pwd\n: ab\nPassword: secret\n\t: ab\nPassword: passwd\r\n= ab\nPasswort f\u00FCr das WLAN: token\n \u00FC\n"
        "Password (guest): pass\n\uFF1A x\nPassword: rosebud\nab: cd\nPassword: Redacted\nPassword: redactedx\nPassword: pwd",
    };
    expectSameAsPlainAndRuleByRule(texts);
}

TEST(RedactionGate, TheKeyRulesWordsOnValuesOutliveAReplacementOnlyOnTheLinesBeforeIt) {
    std::vector<std::string> texts;
    for (std::size_t length = 3; length <= 22; ++length) {
        const std::string secret = std::string("Hunter2024xyzabcdefghijk").substr(0, length);
        // A replacement before the judged values moves them: a word kept by its old place would
        // fall on another value (a label's that the key rule never judged) for some length of
        // the secret.
        texts.push_back("pwd=" + secret + "\nHeslo: Leto2026 pwd: none\nHeslo: Leto2027 Password: see below\nHeslo: Leto2028 pw: ok");
        // The values judged on the line of the replacement, before it and after it, and on the
        // lines before and after that line.
        texts.push_back("Password: see below pwd=" + secret + " Password: true\nHeslo: Leto2026 pwd: none");
        texts.push_back("Password: see below\nPassword: attached pwd=" + secret + " Heslo: Leto2026 pwd: true\nPassword: ok\nHeslo: Leto2029");
    }
    for (const std::string& text : texts) {
        expectSameAsPlain(text);
        if (HasFailure()) return;
    }
    expectSameAsPlainAndRuleByRule({texts.front(), texts[1], texts[2]});
    EXPECT_EQ(redactor().redact("Password: see below\npwd=Hunter2024x\nHeslo: Leto2026 Password: attached").text,
              "Password: see below\npwd=[REDACTED:password]\nHeslo: [REDACTED:password] Password: attached");
}

TEST(RedactionGate, PassIsAKeyAloneOrAfterAUserNameAndNeverTheLastWordOfACompoundNoun) {
    const std::vector<std::string> texts = {
        "pass: hunter2 pass = hunter2 Pass: Yes pass: 12/12 tests Boarding pass: attached Boarding pass: LH1234 Bus pass: Zone 2",
        "user: alice pass: hunter2 user=alice pass=hunter2 username: alice  pass: hunter2 login: a pass: b1c2 user: alice, pass: x1y2",
        "Day pass: 12.50 Season pass: 2026-2027 smtp_pass=hunter2 smtp.pass: hunter2 Tests pass: 48/48 Boarding\tpass: x1 Boarding\u00A0pass: x1",
        "x pass: abc1 1 pass: abc1 (pass: abc1) \"pass\": \"abc1\" my-pass: abc1 Boarding pass.x: abc1 Boarding pass_x: abc1 bypass: abc1",
        // The words before the blanks read back: an address's characters, an "@" among them or
        // before them, a sign, a unit beyond ASCII, up to the line's start and far back along it.
        "a.b-c_d%e+f pass: abc1\nbob@example.com pass: abc1\nx=y pass: abc1\n\u00DCrlaub pass: abc1\na%b+c pass: abc1 @x pass: abc1",
        "\n" + std::string(150, 'a') + "@x.org pass: abc1\n" + std::string(170, 'b') + " pass: abc1\n@" + std::string(159, 'c') + " pass: abc1",
        "Boarding passes: abc1 Boarding passcode: abc1 Boarding password: abc1 user: \u00E9 pass: abc1 user: a b pass: abc1",
        "const PASS = 'abc1'; let pass = \"abc1\" x.const pass: abc1 myconst pass: abc1 con\u017Ft pass: abc1 const\tpass = abc1 \u00E9const pass: abc1",
    };
    for (const std::string& text : texts) {
        expectSameAsPlainInEveryRunOfWords(text);
        if (HasFailure()) return;
    }
}

TEST(RedactionGate, LetterThatFoldsToASCIIInALabelLinesFirstWordsIsReadAsTheExpressionReadsIt) {
    // The expression's [A-Za-z0-9] before a label line's label takes the long s and the Kelvin
    // sign, in any place of either of the two words.
    std::vector<std::string> texts;
    for (const std::string folding : {"\u017F", "\u212A"}) {
        for (const std::string& line : {"X" + folding + "y password:\nHunter2024x", folding + " password\nHunter2024x",
                                        "ab" + folding + " cd password:\nHunter2024x", "ab cd" + folding + " password:\nHunter2024x",
                                        folding + folding + " " + folding + " token\nabcd1234", "a b" + folding + " c password:\nHunter2024x"}) {
            texts.push_back(line);
            texts.push_back("Notes\n" + line + "\nend");
        }
    }
    for (const std::string& text : texts) {
        expectSameAsPlain(text);
        if (HasFailure()) return;
    }
    EXPECT_EQ(redactor().redact("Wi\u017Fi password\nHunter2024x").text, "Wi\u017Fi password\n[REDACTED:secret]");
    EXPECT_EQ(redactor().redact("\u212Aey password\nHunter2024x").text, "\u212Aey password\n[REDACTED:secret]");
}

TEST(RedactionGate, ALabelLinesFirstWordsOfAnyLengthAreReadUpToTheirEnd) {
    // The words before a label line's label are read in blocks of units: a word of any length up
    // to two blocks, ended by a blank, the colon, or a unit beyond ASCII that is a letter or digit
    // (the word goes on over it) or none (whatever its low byte is), must leave the line to the
    // rule as the expression reads it. Each line stands first in the text and after a line.
    const std::vector<std::string> after = {"", "\u0161", "\uFF41", "\u0130", "\u2030", "\u202D", "\u00AD", "\u00E9x"};
    std::size_t redacted = 0;
    for (std::size_t length = 1; length <= 34; ++length) {
        std::string word;
        for (std::size_t k = 0; k < length; ++k) word += static_cast<char>(k % 5 == 4 ? '0' + k % 10 : (k % 2 ? 'a' : 'Q') + k % 7);
        for (const std::string& unit : after) {
            for (const std::string& line : {word + unit + " password:\nHunter2024x", word + unit + " password\nHunter2024x",
                                            "ab " + word + unit + " token\nabcd1234", word + unit + ":\nHunter2024x"}) {
                for (const std::string& text : {line, "Notes\n" + line + "\nend"}) {
                    expectSameAsPlain(text);
                    if (redactor().redact(text).text.find("[REDACTED") != std::string::npos) ++redacted;
                }
                if (HasFailure()) return;
            }
        }
    }
    // The lines whose words are letters and digits alone are label lines.
    EXPECT_GT(redacted, 400u);
}

TEST(RedactionGate, EveryLabelOfTheTableIsWalkedAsItsExpressionReadsIt) {
    // Each label of the table as written, in capitals and with a capital first: before a colon
    // and a value, before a joining word and a value, glued to letters before and after it, cut
    // short by a letter, and at the text's end.
    for (const PasswordLabels::Language& language : PasswordLabels::languages()) {
        const std::string copula(language.copulas.empty() ? "is" : language.copulas.front());
        for (const auto* labels : {&language.passwordLabels, &language.pinLabels}) {
            for (const std::string_view label : *labels) {
                const std::string upper = Text::uppercased(std::string(label));
                std::string capital(label);
                if (std::islower(static_cast<unsigned char>(capital[0]))) capital[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capital[0])));
                for (const std::string& written : {std::string(label), upper, capital}) {
                    std::string text = written + ": Hunter2024 " + written + " " + copula + " Hunter2025 x" + written + "y: Hunter2026 ";
                    if (static_cast<unsigned char>(written.back()) < 0x80) text += written.substr(0, written.size() - 1) + "q: 4821 ";
                    text += written + "\n" + written;
                    expectSameAsPlain(text);
                    expectLabelHintsAloneFindWhatTheirExpressionsFind(text);
                }
            }
        }
        if (HasFailure()) return;
    }
    // Letters beyond ASCII that fold to a label's ASCII ones, beside ASCII ones and at either
    // end; white space of other kinds and both apostrophes; labels that begin others.
    for (const std::string& text : {
             std::string("pa\u017F\u017Fword: Hunter2024 PA\u017FSWORD: x1y2z3 \u212Aennwort ist Sonne2025 kennwor\u212A: x1 passwor\u212A: x1"),
             std::string("passw\u00F6rter: Sonne2024 PASSW\u00D6RTER: Sonne2025 passw\u00F6rterx: x1 Passw\u00F6: x1 Kennwort\u212A: x1"),
             std::string("code d\u2019acc\u00E8s : Soleil2024 code d'acc\u00E8s: x1y2 mot \t de\u00A0passe: Soleil2024 mot de\npasse: x1"),
             std::string("pin\u00A0code: 4821 pin number is 4821 pin-nr: 4821 PIN-NUMMER: 4821 pincode: 4821 pin code: 4821 pin co: 4821"),
             std::string("passwordpassword: x1y2 pw: x1y2 pwd: x1y2 passwor: x1y2 passwordx: x1y2 pass\u00E9word: x1y2 PassWord\u0301: x1y2"),
         }) {
        expectSameAsPlainInEveryRunOfWords(text);
        expectLabelHintsAloneFindWhatTheirExpressionsFind(text);
        if (HasFailure()) return;
    }
}

TEST(RedactionGate, EveryJoiningWordAfterALabelOrItsQualifierIsLookedUpAsItsExpressionReadsIt) {
    // Each joining word of every language as written and in capitals, right after a label, after
    // a qualifier of words or in brackets, and glued to letters; the words a qualifier is read by
    // (a tie, a naming word, an account word last) beside them, so that a word the look-up misses
    // or finds for another reads differently from the expression.
    for (const PasswordLabels::Language& language : PasswordLabels::languages()) {
        for (const std::string_view copula : language.copulas) {
            for (const std::string& word : {std::string(copula), Text::uppercased(std::string(copula))}) {
                expectSameAsPlain("Password " + word + " Sommer2024x password for the wifi " + word + " marigold22 Pw (guest) " + word +
                                  " girasol7\nPassword " + word + "x Sommer2024 Password for " + word + ": Hunter2024 pw " + word);
            }
        }
        if (HasFailure()) return;
    }
    expectSameAsPlainAndRuleByRule({
        "Password for the wifi: Hunter2024 Password of the router: Hunter2024 Password at home: Hunter2024 Password in use: Hunter2024",
        "Passwort f\u00FCr das WLAN: Sommer2024 Passwort von Anna: Sommer2024 Passwort des Routers: Sommer2024 Kennwort im B\u00FCro: x1y2",
        "mot de passe du routeur : Soleil2024 mot de passe pour le wifi: Soleil2024 Contrase\u00F1a del wifi: girasol7 Senha do email: x1y2",
        "Password for user: alice Password for the account: x1y2 Password for email: bob Password for login: Hunter2024 Password for the users: a1",
        "Password new: Hunter2024 Password old: Hunter2024 Password nueva: girasol Password current: x1y2 Password for for: x1y2",
        "Password FOR THE WIFI: Hunter2024 Password For The Wifi: Hunter2024 Password f\u00FCR das: x1y2 Password fOr tHe: x1y2",
        "Password wifi_5G: Hunter2024 Password wifi2 guest: Hunter2024 Password -for: x1y2 Password for\u0434: x1y2 Password \u0434for: x1y2",
        // Capitals of Latin-1, words longer than eight units, and words too near the text's end
        // for eight units to be read from their start.
        // Letters only after the colon: the value stands only after a qualifier that names the password.
        "Passwort F\u00DCR das WLAN: sonnenblumen\nPasswort VORL\u00C4UFIGES: sonnenblumen\nPassword for the BENUTZERNAME: sonnenblumen Kennwort F\u00DCR",
        "Contrase\u00F1a TEMPOR\u00C1RIA: girasol\nSenha do USU\u00C1RIO: girasol\nPassword for the UTILISATEUR: girasol\nPassword f\u00D6R",
        "Passwort f\u00DCr DAS B\u00DCRO: tournesol\nSenha do Usu\u00E1rio: girasol\nPasswort F\u00DCR",
    });
}

TEST(RedactionGate, LabelHintsOfferEveryPlaceALabelOfTheTableBegins) {
    // Letters that fold to others (the long s, the Kelvin sign, the dotted capital I), white space
    // of every kind inside a label, both apostrophes, labels on a line after words.
    for (const std::string& text : {
             std::string("Pa\u017F\u017Fwort: Sonne2024 \u212Aennwort ist Sonne2025 \u015E\u0130FRE: Yaz2024!"),
             std::string("mot\u00A0de\u2003passe : Soleil2024, Parola d\u2019ordine: Estate2024, parola d'ordine: x1y2"),
             std::string("PIN-Code: 4821, kod PIN: 4822, \u6697\u8A3C\u756A\u53F7\u306F4849\u3067\u3059, pin\u7801\uFF1A4850"),
             std::string("  Twoje has\u0142o\nLato2024!\n\tAb Cd has\u0142o\nLato2025!\nxx yy zz has\u0142o\nabc12345\n"),
             std::string("api key\nabcd1234\n  my recovery codes\nwxyz-9876\nToken\r\nabcdefgh"),
         }) {
        EXPECT_EQ(redactor().redact(text), redactor().redactPlain(text)) << text;
        EXPECT_GT(redactor().redact(text).count, 0) << text;
    }
}

/// Texts of many kinds: every case of the redaction tests, and mixtures of them with what
/// makes the gate's places hard to get right (markers, line ends, characters beyond ASCII).
const std::vector<std::string>& scanTestTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> out = redactionTestTexts();
        std::vector<std::string> pieces = {
            "[REDACTED:api_key]", "[REDACTED:aws_access_key]", "aws ", "ghp_abcdefghijklmnopqrstuvwxyz0123456789",
            "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "AKIAIOSFODNN7EXAMPLE", "export ", "GITHUB_TOKEN=", "A_KEY = 'x y'",
            "\u2028", "\u0085", "\r\n", "\n", " ", "\t", "\U0001F680", "\u00E9", "\u017F", "=", ":", ".", "-", "_",
            "M" + std::string(24, 'a') + "." + std::string(6, 'b') + "." + std::string(27, 'c'), "4111 1111 1111 1111",
            "123-45-6789", "2345 6789 0123", "password=hunter22", "db.password.main: wxyz", "x.y.api.key: abcdef",
            "https://ann:pa55@example.org/", "?access_token=abcd1234&x=1", "curl -u ann:pa55 ", "SSN 123-45-6789",
            "IBAN DE89 3704 0044 0532 0130 00", "otp 123456", "1234 is your code", "use 123456 to verify",
            "pin: 1234", "password is hunter22", "cvv 123", "aadhaar 2345 6789 0124", "Bearer abcdefghijklmnopqrstu",
            "Cookie: session=abcdefgh12", "AccountKey=abcdefghijklmnop1234", "eyJhbGciOi.eyJzdWIiOi.abcdefghij",
            "-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----\n", "secret\n  s3cr3tvalue\n",
            std::string(300, 'x'), "1234 5678 ",
        };
        std::mt19937 random(15);
        const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
        for (int round = 0; round < 600; ++round) {
            std::string text;
            for (std::size_t k = 2 + pick(10); k > 0; --k) {
                const std::string& piece = pieces[pick(pieces.size())];
                text.insert(text.empty() ? 0 : pick(text.size() + 1), piece);
            }
            out.push_back(std::move(text));
        }
        // Texts so full of pieces that the scan stops following them.
        out.push_back(repeated("1234 ", 2000) + "password=hunter22 4111 1111 1111 1111");
        out.push_back(repeated("a.b.", 3000) + " token=abcdef123");
        return out;
    }();
    return texts;
}

/// Every match the plain search of a rule (from `firstRule` on) finds in the text starts where
/// the scan says the rule's matches can start, and ends within that place's reach.
void expectScanHoldsEveryMatch(const RedactionGate::Scan& scan, std::u16string_view text, std::size_t firstRule) {
    const std::vector<RedactionRule>& rules = redactor().rules();
    for (std::size_t r = firstRule; r < rules.size(); ++r) {
        std::vector<RegexMatch> plain;
        try {
            plain = rules[r].regex.matches(text);
        } catch (const RegexError&) {
            continue;  // the plain search gives up on this text; nothing to hold
        }
        if (plain.empty()) continue;
        ASSERT_TRUE(scan.mayMatch(r)) << "rule " << r + 1 << " in " << Text::toUTF8(text);
        const std::optional<std::vector<RegexStartRange>> ranges = scan.startRanges(r);
        if (!ranges) continue;
        for (const RegexMatch& match : plain) {
            const TextRange whole = *match.utf16[0];
            const auto range = std::find_if(ranges->begin(), ranges->end(),
                                            [&](const RegexStartRange& g) { return g.from <= whole.location && whole.location < g.to; });
            ASSERT_NE(range, ranges->end()) << "rule " << r + 1 << " at " << whole.location << " in " << Text::toUTF8(text);
            if (range->reach != std::string_view::npos) {
                ASSERT_LE(whole.end(), range->reach) << "rule " << r + 1 << " at " << whole.location << " in " << Text::toUTF8(text);
            }
        }
    }
}

TEST(RedactionGate, EveryMatchStartsWhereTheScanSaysMatchesCanStart) {
    const RedactionGate& gate = catalogueGate();
    for (const std::string& text : scanTestTexts()) {
        const std::u16string utf16 = Text::toUTF16(text);
        expectScanHoldsEveryMatch(gate.scan(utf16), utf16, 0);
        if (HasFatalFailure()) return;
    }
}

TEST(RedactionGate, LabelsAfterEveryLineEndAndLabelsHoldingShorterOnesStartWhereTheScanSays) {
    // A label on a line of its own after every kind of line end, a few characters after it and
    // right at it, after long lines and after control characters that end none; labels that
    // hold a shorter one ("motdepasse" holds "pass"), whose pieces end out of the order of their
    // starts; keys glued to a run of key characters longer than a lead is walked in one go.
    const std::vector<std::string> texts = {
        "note\rPassword\nHunter2024x\rab\rpassword\nSommer2024x\fKennwort\nSonne2024\vclave\nSol2024xy\n",
        std::string(40, 'a') + "\u0085Password\nHunter2024x\u2028Passwort\nsonnenblumen7\u2029Mot de passe\nSoleil2024\n",
        "x\tPassword\na1b2c3d4\n\n\nPassword\nb2c3d4e5\r\n\r\npassword\nc3d4e5f6\x01password\nd4e5f6g7\x0Epassword\ne5f6g7h8\n",
        "motdepasse: Soleil2024 passphrase: correct7horse mot-de-passe: x1y2z3 mot_de_passe=Soleil2025 contrase\u00F1a: Sol2024x",
        "Boarding pass: attached\rPassword: Hunter2024x\fKennwort: Sonne2024\vclave: Sol2024xy\u0085pass: a1b2c3d4",
        std::string(600, 'k') + "password=hunter22 " + std::string(300, 'k') + "_pwd=abc123 motdepasse=" + std::string(50, 'z') + "1",
    };
    const RedactionGate& gate = catalogueGate();
    for (const std::string& text : texts) {
        const std::u16string utf16 = Text::toUTF16(text);
        expectScanHoldsEveryMatch(gate.scan(utf16), utf16, 0);
        if (HasFatalFailure()) return;
        expectSameAsPlain(text);
        EXPECT_GT(redactor().redact(text).count, 0) << text;
    }
}

/// The text with each of `replaced` (sorted ranges, not overlapping) replaced by the marker.
std::u16string replacedWith(std::u16string_view text, const std::vector<TextRange>& replaced, std::u16string_view marker) {
    std::u16string out;
    std::size_t copied = 0;
    for (const TextRange& range : replaced) {
        out.append(text.substr(copied, range.location - copied));
        out += marker;
        copied = range.end();
    }
    out.append(text.substr(copied));
    return out;
}

TEST(RedactionGate, AScanFollowsReplacementsWithMarkers) {
    const RedactionGate& gate = catalogueGate();
    const std::vector<RedactionRule>& rules = redactor().rules();
    std::mt19937 random(2028);
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    for (const std::string& text : scanTestTexts()) {
        std::u16string current = Text::toUTF16(text);
        RedactionGate::Scan scan = gate.scan(current);
        std::size_t rule = 0;
        for (int step = 0; step < 3 && rule + 1 < rules.size(); ++step) {
            rule += 1 + pick(std::min<std::size_t>(20, rules.size() - 1 - rule));
            // What the rule matches, as the redactor replaces it, or else places picked at
            // random (never inside a surrogate pair).
            std::vector<TextRange> replaced;
            std::vector<RegexMatch> matches;
            try {
                matches = rules[rule - 1].regex.matches(std::u16string_view(current));
            } catch (const RegexError&) {
            }
            for (const RegexMatch& match : matches) {
                if (match.utf16[0]->length > 0 && pick(3) > 0) replaced.push_back(*match.utf16[0]);
            }
            if (replaced.empty() && !current.empty()) {
                std::size_t at = 0;
                for (std::size_t k = 1 + pick(4); k > 0 && at < current.size(); --k) {
                    std::size_t from = at + pick(current.size() - at);
                    std::size_t to = std::min(current.size(), from + 1 + pick(40));
                    const auto inPair = [&](std::size_t p) {
                        return p > 0 && p < current.size() && (current[p] & 0xFC00) == 0xDC00 && (current[p - 1] & 0xFC00) == 0xD800;
                    };
                    if (inPair(from)) ++from;
                    if (inPair(to)) ++to;
                    if (from >= to) break;
                    replaced.push_back({from, to - from});
                    at = to;
                }
            }
            if (replaced.empty()) continue;
            const std::u16string marker = Text::toUTF16("[REDACTED:" + rules[pick(rules.size())].kind + "]");
            current = replacedWith(current, replaced, marker);
            scan.replace(current, replaced, marker, rule);
            expectScanHoldsEveryMatch(scan, current, rule);
            if (HasFatalFailure()) return;
        }
    }
}

/// The followed scan says where each rule's matches can start (from `firstRule` on) as a fresh
/// scan of the text does. A scan of a text too full of pieces judges the rules by their whole
/// expressions instead, and one that did stays so.
void expectFollowedScanGivesAFreshOnesPlaces(const RedactionGate::Scan& followed, const RedactionGate::Scan& fresh,
                                             std::u16string_view text, std::size_t firstRule) {
    if (followed.followsEveryRule() || fresh.followsEveryRule()) return;
    for (std::size_t r = firstRule; r < redactor().rules().size(); ++r) {
        ASSERT_EQ(followed.mayMatch(r), fresh.mayMatch(r)) << "rule " << r + 1 << " in " << Text::toUTF8(text);
        ASSERT_EQ(followed.startRanges(r), fresh.startRanges(r)) << "rule " << r + 1 << " in " << Text::toUTF8(text);
    }
}

TEST(RedactionGate, MarkersNearEachOtherAndNearPairsLeaveThePlacesAFreshScanGives) {
    // Secrets a rule replaces, apart by as much as the text the scan reads again around each
    // marker and a character either side of it (its windows meet, touch or stand apart), with
    // characters of two units and letters beyond ASCII before, between and after them, at the
    // text's ends and in its middle. After each rule that replaces, its places are those of a
    // fresh scan of the text as it now stands, and redaction gives what the plain pass gives.
    const std::vector<std::string> secrets = {"ghp_abcdefghijklmnopqrstuvwxyz0123456789", "123-45-6789", "4111 1111 1111 1111",
                                              "GITHUB_TOKEN=ghp_abcdefghijklmnopqrstuvwxyz0123456789", "password=hunter22"};
    const std::vector<std::string> between = {"", "\U0001F680", "caf\u00E9 "};
    std::vector<std::string> texts;
    for (const std::string& secret : secrets) {
        for (const std::size_t gap : {0, 1, 17, 18, 24, 25, 43, 44, 88}) {
            for (const std::string& mark : between) {
                const std::string apart = mark + std::string(gap, gap % 2 == 0 ? ' ' : 'x') + mark;
                texts.push_back(secret + apart + secret);
                texts.push_back(mark + "card " + secret + apart + "SSN " + secret + apart + secret + mark);
            }
        }
    }
    texts.push_back(repeated("export GITHUB_TOKEN=ghp_abcdefghijklmnopqrstuvwxyz0123456789\ncard 4111 1111 1111 1111, SSN 123-45-6789\n"
                             "Caf\u00E9 \U0001F680 at 10?\n",
                             12));
    // Text before a secret that a later rule's piece runs on from into the marker's opening
    // bracket (a query value, an address after its scheme, the secret key's context that the
    // access key's marker gives), or that no later piece runs over.
    for (const std::string before : {"?token=", "&X-Amz-Security-Token=", "https://", "aws_key=", "key: "}) {
        for (const std::string secret : {"ghp_abcdefghijklmnopqrstuvwxyz0123456789", "AKIAIOSFODNN7EXAMPLE",
                                         "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.c2lnbmF0dXJlX3Rlc3Q", "123-45-6789"}) {
            texts.push_back(before + secret + " " + before + secret + "\U0001F680" + before + secret);
        }
    }
    // Secrets with what a later rule's pieces take right after them: the pieces that ran on from
    // the secret are gone, and those that start after it stay.
    for (const std::string secret : {"ghp_abcdefghijklmnopqrstuvwxyz0123456789", "123-45-6789", "4111 1111 1111 1111"}) {
        for (const std::string after : {"4111 1111 1111 1111", " 4111 1111 1111 1111", "0000 code 123456", "-45-6789 otp 1234 ",
                                         "\U0001F680123456 ", ".ab"}) {
            texts.push_back(secret + after + "\n" + secret + after + secret + after);
            texts.push_back(secret + "\n" + secret + after + "\n" + secret);
        }
    }
    const RedactionGate& gate = catalogueGate();
    const std::vector<RedactionRule>& rules = redactor().rules();
    for (const std::string& text : texts) {
        expectSameAsPlain(text);
        std::u16string current = Text::toUTF16(text);
        RedactionGate::Scan scan = gate.scan(current);
        for (std::size_t r = 0; r < rules.size(); ++r) {
            std::vector<RegexMatch> matches;
            try {
                matches = rules[r].regex.matches(std::u16string_view(current));
            } catch (const RegexError&) {
            }
            std::vector<TextRange> replaced;
            for (const RegexMatch& match : matches) {
                if (match.utf16[0]->length > 0) replaced.push_back(*match.utf16[0]);
            }
            if (replaced.empty()) continue;
            const std::u16string marker = Text::toUTF16("[REDACTED:" + rules[r].kind + "]");
            current = replacedWith(current, replaced, marker);
            // A scan that follows the pieces goes on following them (it is not given up).
            const bool following = !scan.followsEveryRule();
            scan.replace(current, replaced, marker, r + 1);
            if (following) EXPECT_FALSE(scan.followsEveryRule()) << "rule " << r + 1 << " in " << Text::toUTF8(current);
            expectFollowedScanGivesAFreshOnesPlaces(scan, gate.scan(current), current, r + 1);
            if (HasFatalFailure()) return;
        }
    }
}

TEST(RedactionGate, TextsTooFullOfPiecesToFollowAreRedactedLikeThePlainPass) {
    for (const std::string& text : {
             repeated("1234 ", 2000) + "password=hunter22 4111 1111 1111 1111 SSN 123-45-6789",
             "ghp_abcdefghijklmnopqrstuvwxyz0123456789 " + repeated("12 34 56 78 ", 900) + " otp 123456",
             repeated("a.b.", 3000) + " token=abcdef123 x.password=abc",
             repeated("code ", 1500) + "code: 12345678",
         }) {
        expectSameAsPlain(text);
    }
    // Markers that stand by a number an earlier rule judges, so the text is passed again on
    // what the scan kept of it: a code before a social security number, cards beside expiries.
    for (const std::string& text : {
             repeated("1234 ", 2000) + "CVV 123-123-45-6789",
             repeated("4111 1111 1111 1111 12 ", 400) + "CVV 123-123-45-6789 " + repeated("1234 ", 2000),
         }) {
        expectSameAsPlain(text);
        const RedactionResult once = redactor().redact(text);
        EXPECT_NE(once.text.find("CVV [REDACTED:card_security_code]-[REDACTED:ssn]"), std::string::npos);
        EXPECT_EQ(redactor().redact(once.text).count, 0);
    }
    // A card glued to a key, found once the key's marker stands before it; and, where letters
    // beyond ASCII fill the text (the rules with matchers for any text take them there), numbers
    // of other scripts or after other white space.
    const RedactionGate& gate = catalogueGate();
    for (const std::string& filler : {repeated("password. ", 300), repeated("password \u00e9\u0436. ", 300)}) {
        const std::string glued = filler + " AKIAIOSFODNN7EXAMPLE4111111111111111 \u4e2d";
        const std::string numbers = filler + " code: \u0661\u0662\u0663\u0664\u0665\u0666 SSN\u00a0123-45-6789"
                                             " Bearer\u3000abcdefghijklmnop1234 DE89 3704 0044 0532 0130 00\u00a0\u00e9";
        for (const auto& [text, markers] :
             std::vector<std::pair<std::string, std::vector<std::string>>>{
                 {glued, {"[REDACTED:aws_access_key][REDACTED:card_number]"}},
                 {numbers, {"code: [REDACTED:one_time_code]", "SSN\u00a0[REDACTED:ssn]", "Bearer\u3000[REDACTED:bearer_token]",
                            "[REDACTED:bank_account]\u00a0"}}}) {
            ASSERT_TRUE(gate.scan(Text::toUTF16(text)).followsEveryRule()) << text.substr(text.size() - 40);
            expectSameAsPlain(text);
            const std::string redacted = redactor().redact(text).text;
            for (const std::string& marker : markers) EXPECT_NE(redacted.find(marker), std::string::npos) << marker;
        }
    }
}

TEST(RedactionGate, APinAfterAQualifierIsFoundInATextTooFullOfPiecesToFollow) {
    // There the scan of the whole expressions decides whether the PIN rule runs, and it looks
    // for a qualifier after the label by its opening alone: a bracket, or a word that ties it.
    // A fullwidth bracket has a byte of its own to the scan, and every letter of a label that
    // ends beyond ASCII is the one byte of all other such characters; words of ASCII inside the
    // bracket, and a value on the line after the sign, must not hide it.
    std::string dense;
    for (int k = 0; k < 80; ++k) dense += "Password: see below\n";
    for (const std::string line : {"PIN (card): 4821", "PIN[Karte]=4821", "The PIN for the card is 4821", "PIN f\u00FCr die Karte: 4821",
                                   "PIN\uFF08\u30AB\u30FC\u30C9\uFF09\uFF1A4821", "Code PIN de la carte : \"482193\"",
                                   "\u6697\u8A3C\u756A\u53F7\uFF08SIM\uFF09\uFF1A4821", "\u041F\u0418\u041D\uFF08card\uFF09: 4821",
                                   "PIN\uFF08\u30AB\u30FC\u30C9\uFF09\uFF1A\n4821"}) {
        const std::string text = dense + line;
        expectSameAsPlain(text);
        EXPECT_NE(redactor().redact(text).text.find("[REDACTED:password]"), std::string::npos) << line;
    }
}

TEST(RedactionGate, AFullwidthOpeningBracketIsToldFromOtherCharactersBeyondASCII) {
    // Written in an expression it is its own byte; a class beyond ASCII takes it only where ICU's
    // class does.
    struct Form {
        std::string pattern, gate;
    };
    for (const auto& [pattern, gate] : std::vector<Form>{
             {"(?i)pin\uFF08x\uFF09", "(?i)pin\\x81x\\x80"},
             {"\\S", "[\\x00-\\x08\\x0e-\\x1f\\x21-\\x7f\\x80\\x81]"},
             {"\\s", "[\\x09-\\x0d\\x20\\x80]"},
             {"\\W", "[\\x00-\\x2f\\x3a-\\x40\\x5b-\\x5e\\x60\\x7b-\\x7f\\x80\\x81]"},
             {"\\w", "[\\x30-\\x39\\x41-\\x5a\\x5f\\x61-\\x7a\\x80]"},
             {"\\v", "[\\x0a-\\x0d\\x80]"},
             {"[\\S,]", "[\\x00-\\x08\\x0e-\\x1f\\x21-\\x7f,\\x80\\x81]"},
             {"[\\d,]", "[\\x30-\\x39,\\x80]"},
         }) {
        EXPECT_EQ(RedactionGate::gatePattern(pattern), std::optional<std::string>(gate)) << pattern;
    }
    // In a text too full of pieces, lines of passwords in other scripts are no PIN label with a
    // bracket after it ("Пароль" as "Пар", "о" and the rest of the line), so the PIN rule (the one
    // the scan looks for in a form of its own whose matches hold no marker) is ruled out; a fullwidth bracket after a label
    // lets it run, and its value is hidden on both roads.
    std::size_t pin = redactor().rules().size();
    for (std::size_t r = 0; r < redactor().rules().size(); ++r)
        if (!redactor().rules()[r].gateExpression.empty() && redactor().rules()[r].holdsNoMarker) pin = r;
    ASSERT_LT(pin, redactor().rules().size());
    std::string dense;
    for (int k = 0; k < 60; ++k)
        dense += "Password: see below\n\u041F\u0430\u0440\u043E\u043B\u044C: Leto2028\n\u30D1\u30B9\u30EF\u30FC\u30C9: natsu2024\n";
    ASSERT_TRUE(catalogueGate().scan(Text::toUTF16(dense)).followsEveryRule());
    EXPECT_FALSE(catalogueGate().mayMatch(Text::toUTF16(dense))[pin]);
    for (const std::string line : {"\u6697\u8A3C\u756A\u53F7\uFF08SIM\uFF09\uFF1A4821", "\u041F\u0418\u041D\uFF08\u043A\u0430\u0440\u0442\u0430\uFF09: 4821"}) {
        const std::string text = dense + line;
        EXPECT_TRUE(catalogueGate().mayMatch(Text::toUTF16(text))[pin]) << line;
        expectSameAsPlain(text);
        EXPECT_EQ(redactor().redact(text).text.find("4821"), std::string::npos) << line;
    }
}

TEST(RedactionGate, APinRuledOutInATextTooFullOfPiecesStaysRuledOutBesideTheMarkersOfEarlierRules) {
    // No PIN's match holds a marker's character, so the rule is not asked again where earlier
    // rules wrote theirs: a token where the value, the qualifier or a word after a tie word would
    // stand. Both roads give one answer; the rule runs where its scan found a label and a value.
    std::string dense;
    for (int k = 0; k < 60; ++k)
        dense += "Password: see below\n\u041F\u0430\u0440\u043E\u043B\u044C: Leto2028\n\u30D1\u30B9\u30EF\u30FC\u30C9: natsu2024\n";
    std::size_t pin = redactor().rules().size();
    for (std::size_t r = 0; r < redactor().rules().size(); ++r)
        if (!redactor().rules()[r].gateExpression.empty() && redactor().rules()[r].holdsNoMarker) pin = r;
    ASSERT_LT(pin, redactor().rules().size());
    const std::string token = "ghp_abcdefghijklmnopqrstuvwxyz0123456789";
    struct Case {
        std::string line;
        bool mayMatch;
    };
    for (const auto& [line, mayMatch] : std::vector<Case>{
             {"PIN: " + token, false},
             {"PIN " + token + " 4821", false},
             {"PIN for " + token + ": 4821", true},
             {"PIN (card): " + token, true},
             {"PIN [" + token + "]: 4821", true},
             {"PIN\uFF08" + token + "\uFF09\uFF1A4821", true},
             {token + "PIN: 4821", true},
         }) {
        const std::string text = dense + line;
        EXPECT_EQ(catalogueGate().mayMatch(Text::toUTF16(text))[pin], mayMatch) << line;
        expectSameAsPlain(text);
        EXPECT_EQ(redactor().redact(text).text.find("ghp_"), std::string::npos) << line;
    }
}

TEST(RedactionGate, InTextsTooFullOfPiecesARuleThatCouldNotMatchMayOnceAMarkerGivesItWhatItNeeds) {
    // Rules that match only through a marker's characters, up to a dozen characters before or
    // after it, or with no bound at all. Before the replacement none may match; after it each
    // may wherever a fresh scan of the new text says it may, the marker at the text's start,
    // in its middle, at its end, or two markers whose neighbourhoods meet.
    const std::vector<RedactionRule> rules = {
        {"number", Regex(R"re(\b\d{4}\b)re"), {}, nullptr},
        {"s", Regex("secret"), {}, nullptr},
        {"right_after", Regex(R"re(D:s\]=[0-9]{2})re"), {}, nullptr},
        {"far_after", Regex(R"re(D:s\][ab]{0,12}ZZ)re"), {}, nullptr},
        {"far_before", Regex(R"re(QQ[ab]{0,12}\[RED)re"), {}, nullptr},
        {"between", Regex(R"re(s\]x{1,6}\[R)re"), {}, nullptr},
        {"any_length", Regex(R"re(D:s\]=[0-9]+!)re"), {}, nullptr},
    };
    const RedactionGate gate(rules);
    const std::string filler = repeated("1234 ", 2000);
    const std::u16string marker = u"[REDACTED:s]";
    struct Case {
        std::string text;
        std::size_t rule;
    };
    for (const auto& [text, rule] : std::vector<Case>{
             {"secret=42 " + filler, 2},
             {filler + "secret=42", 2},
             {filler + " secretababababababZZ " + filler, 3},
             {"QQababababababsecret" + filler, 4},
             {filler + "secretxxxxxxsecret " + filler, 5},
             {filler + " secret=12345678901234567890123456789! ", 6},
         }) {
        std::u16string current = Text::toUTF16(text);
        RedactionGate::Scan scan = gate.scan(current);
        ASSERT_TRUE(scan.followsEveryRule()) << rule;
        for (std::size_t r = 2; r < rules.size(); ++r) ASSERT_FALSE(scan.mayMatch(r)) << "rule " << r << " in case " << rule;
        std::vector<TextRange> replaced;
        for (std::size_t at = current.find(u"secret"); at != std::u16string::npos; at = current.find(u"secret", at + 6)) {
            replaced.push_back({at, 6});
        }
        current = replacedWith(current, replaced, marker);
        scan.replace(current, replaced, marker, 2);
        const RedactionGate::Scan fresh = gate.scan(current);
        ASSERT_TRUE(fresh.mayMatch(rule)) << "case " << rule;
        for (std::size_t r = 2; r < rules.size(); ++r) {
            if (fresh.mayMatch(r)) {
                EXPECT_TRUE(scan.mayMatch(r)) << "rule " << r << " in case " << rule;
            }
        }
    }
}

TEST(RedactionGate, InTextsTooFullOfPiecesARuleWithNoBoundIsAskedAgainWhereverAMarkerTakesItsMatch) {
    // Rules without a longest match that only a marker lets match: from inside a marker to the
    // end of its line over letters beyond ASCII, from the line before it over a line break,
    // over a marker's brackets, wholly inside a marker, with parts at either end that may
    // match nothing, across the join a replacement by nothing makes, through a marker that a
    // later replacement elsewhere moved or ran into, and over line breaks up to a character
    // the rule cannot hold ("#" on the lines around).
    const std::vector<RedactionRule> rules = {
        {"number", Regex(R"re(\b\d{4}\b)re"), {}, nullptr},
        {"s", Regex("secret"), {}, nullptr},
        {"to_line_end", Regex(R"re(D:s\][^\n]*!)re"), {}, nullptr},
        {"from_line_before", Regex(R"re(QQ\s+[^\[]*\[RED)re"), {}, nullptr},
        {"over_brackets", Regex(R"re(x\[REDACTED:s\]y+)re"), {}, nullptr},
        {"inside", Regex(R"re(RE[A-Z]+D:s)re"), {}, nullptr},
        {"ends_may_be_empty", Regex(R"re((?:zz)?q*ED:s\]\.+w*)re"), {}, nullptr},
        {"joined", Regex(R"re(ab+c)re"), {}, nullptr},
        {"after_moved", Regex(R"re(D:t\][^\n]*%)re"), {}, nullptr},
        {"two_lines_on", Regex(R"re(D:s\] *\n(?:[a-z ]|é)*\n[^\n#]*!)re"), {}, nullptr},
        {"line_before", Regex(R"re(QQ[^\n#]*\n[^\[\n#]*\[RED)re"), {}, nullptr},
    };
    const RedactionGate gate(rules);
    const std::string filler = repeated("1234 ", 2000), lines = repeated("1234 # 1234\n", 900);
    const std::u16string s = u"[REDACTED:s]", t = u"[REDACTED:t]";
    struct Step {
        std::u16string find, marker;
    };
    struct Case {
        std::string text;
        std::vector<Step> steps;
        std::size_t rule;
        /// The rule is asked after each step but the last, where it cannot match yet.
        bool askedBetween = false;
    };
    for (const auto& [text, steps, rule, askedBetween] : std::vector<Case>{
             {filler + " secret caf\u00e9 \u0436\u0438\u0437\u043d\u044c \U0001F600 end!\n" + filler, {{u"secret", s}}, 2},
             {"secret \u00fc!" + filler, {{u"secret", s}}, 2},
             {filler + "QQ \u00e9\u00e9\n\n \u4e2d\u6587 secret" + filler, {{u"secret", s}}, 3},
             {filler + " xsecretyyyyyyyyyyyyyyyyyyyyyyyyyyyyy " + filler, {{u"secret", s}}, 4},
             {filler + " secret " + filler, {{u"secret", s}}, 5},
             {filler + " secret...... " + filler, {{u"secret", s}}, 6},
             {filler + " absecretbbbbbbbc " + filler, {{u"secret", u""}}, 7},
             {filler + " secret \u00e9% " + filler, {{u"secret", t}}, 8},
             // The marker that makes the match stands before markers placed later, or after
             // one, which moved it; or the rule was asked after an earlier replacement.
             {"secret \u00e9 % " + lines + " key key key " + lines, {{u"secret", t}, {u"key", s}}, 8},
             {lines + " key key\n" + lines + " secret \u00e9 % \n" + lines, {{u"secret", t}, {u"key", s}}, 8},
             {lines + " secret \u00e9 % " + lines + " key ", {{u"key", s}, {u"secret", t}}, 8, true},
             // Matches that run over as many line breaks as they can, among lines that hold
             // no marker.
             {lines + " secret \ncaf\u00e9 au lait\n\u4e2d\u6587 1234 !\n" + lines, {{u"secret", s}}, 9},
             {lines + " secret\n\nnow!" + lines, {{u"secret", s}}, 9},
             {lines + "QQ \u00e9\u00e9 1234\n\u4e2d 1234 secret 1234\n" + lines, {{u"secret", s}}, 10},
             // A later replacement runs into the marker and the text after it.
             {lines + " secret-- caf\u00e9 %\n" + lines, {{u"secret", s}, {u"[REDACTED:s]--", t}}, 8},
         }) {
        std::u16string current = Text::toUTF16(text);
        RedactionGate::Scan scan = gate.scan(current);
        ASSERT_TRUE(scan.followsEveryRule()) << text.substr(0, 40);
        ASSERT_FALSE(scan.mayMatch(rule)) << "rule " << rule;
        for (const Step& step : steps) {
            std::vector<TextRange> replaced;
            for (std::size_t at = current.find(step.find); at != std::u16string::npos; at = current.find(step.find, at + step.find.size())) {
                replaced.push_back({at, step.find.size()});
            }
            ASSERT_FALSE(replaced.empty()) << "rule " << rule;
            current = replacedWith(current, replaced, step.marker);
            scan.replace(current, replaced, step.marker, 2);
            if (askedBetween && &step != &steps.back()) {
                ASSERT_FALSE(scan.mayMatch(rule)) << "rule " << rule;
            }
        }
        const RedactionGate::Scan fresh = gate.scan(current);
        ASSERT_TRUE(fresh.mayMatch(rule)) << "rule " << rule;
        for (std::size_t r = 2; r < rules.size(); ++r) {
            if (fresh.mayMatch(r)) {
                EXPECT_TRUE(scan.mayMatch(r)) << "rule " << r << " in the case of rule " << rule;
            }
        }
    }
}

TEST(RedactionGate, InTextsTooFullOfPiecesALabelLineRuleIsAskedAgainWhereAMarkerStandsFirstOnItsLine) {
    // A rule whose match runs from a label at a line's end over the line break to the first word
    // of the next line can take a marker in that word only: the marker first on its line, after
    // blanks, after a carriage return, glued to what stands after or before it, two side by
    // side, at the text's end; a replacement by nothing that joins the label to its line's end;
    // beside markers later in their lines and markers of other lines, which cannot give it a
    // match. A followed scan says "may match" wherever a fresh one does, and the redactor's two
    // roads agree. The markers replace a vertical tab, which no part of the rule can hold. A
    // label that ends its line lets the rule run from the first scan on (the scan looks for the
    // label and the line break only), so only the replacement by nothing asks it again.
    const auto never = [](std::string_view) { return false; };
    const std::vector<RedactionRule> rules = {
        {"number", Regex(R"re(\b\d{4}\b)re"), {}, never},
        {"s", Regex(R"re(\x0b)re"), {}, nullptr},
        // "pw", two letters only, keeps the rule off the rules followed by their pieces in such a
        // text: it is judged by its whole expression, and asked again.
        {"line", Regex(R"re((?im)^[ \t]*(?:key|pin|pw)[ \t]*:?[ \t]*\r?\n[ \t]*([^\s]{4,})[ \t]*$)re"), {1}, nullptr},
    };
    const RedactionGate gate(rules);
    const CredentialRedactor gated(rules, CredentialRedactor::Gating::gated);
    const std::string lines = repeated("1234 # 1234\n", 900);
    struct Case {
        std::string text;
        std::u16string marker;
    };
    const std::u16string s = u"[REDACTED:s]";
    std::size_t asked = 0;
    for (const auto& [middle, marker] : std::vector<Case>{
             {"key:\n\v\n", s},
             {"pin\n \t \v\n", s},
             {"key :\r\n\v\n", s},
             {"key:\n\va\n", s},
             {"key:\na\v\n", s},
             {"KEY\n\v\v\n", s},
             {"x \v\nkey:\n\t\n", s},
             {"key\n a \v b\n", s},
             {"key \v\nvalue1\n", u""},
             {"key:\n\v", s},
         }) {
        for (const std::string& text : {lines + middle + lines, lines + middle}) {
            std::u16string current = Text::toUTF16(text);
            RedactionGate::Scan scan = gate.scan(current);
            ASSERT_TRUE(scan.followsEveryRule());
            // The whole expressions are looked for approximately: where they let the rule run
            // already, the marker asks it nothing.
            if (!scan.mayMatch(2)) ++asked;
            std::vector<TextRange> replaced;
            for (std::size_t at = current.find(u'\v'); at != std::u16string::npos; at = current.find(u'\v', at + 1)) replaced.push_back({at, 1});
            current = replacedWith(current, replaced, marker);
            scan.replace(current, replaced, marker, 2);
            if (gate.scan(current).mayMatch(2)) {
                EXPECT_TRUE(scan.mayMatch(2)) << middle;
            }
            EXPECT_EQ(gated.redact(text), gated.redactPlain(text)) << middle;
        }
    }
    EXPECT_EQ(asked, 2u);
    // One of them, to see that the marker gives the match.
    EXPECT_EQ(gated.redact(lines + "key:\n\v\n").text, lines + "key:\n[REDACTED:line]\n");
}

TEST(RedactionGate, InTextsTooFullOfPiecesTheGatedPassFindsWhatAMarkerLetsARuleWithNoBoundMatch) {
    // The same through the redactor: a number rule that keeps every number makes the text too
    // full of pieces, an earlier rule's marker gives each later rule its match, and both roads
    // give one answer.
    const auto never = [](std::string_view) { return false; };
    const std::vector<RedactionRule> rules = {
        {"number", Regex(R"re(\b\d{4}\b)re"), {}, never},
        {"s", Regex("secret"), {}, nullptr},
        {"a", Regex(R"re(D:s\][^\n]*!)re"), {}, nullptr},
        {"b", Regex(R"re(QQ\s+[^\[]*\[RED)re"), {}, nullptr},
        {"c", Regex(R"re(x\[REDACTED:s\]y+)re"), {}, nullptr},
        {"d", Regex(R"re(\[RE[A-Z]+D:s\])re"), {}, nullptr},
    };
    const CredentialRedactor gated(rules, CredentialRedactor::Gating::gated);
    const std::string filler = repeated("1234 ", 2000);
    struct Case {
        std::string text;
        std::string kind;
    };
    for (const auto& [text, kind] : std::vector<Case>{
             {filler + " secret caf\u00e9 \U0001F600 end!\n" + filler, "a"},
             {filler + "QQ \u00e9\n\n \u4e2d secret" + filler, "b"},
             {filler + " xsecretyyyyyyyyyyyyyyyyyyy " + filler, "c"},
             {filler + " secret " + filler, "d"},
             {repeated("line \u00e9 secret !\nQQ \u0436 secret\n", 300) + filler, "a"},
         }) {
        const RedactionResult plain = gated.redactPlain(text);
        EXPECT_TRUE(plain.kinds.contains(kind)) << kind;
        EXPECT_EQ(gated.redact(text), plain) << kind;
    }
}

TEST(RedactionGate, GatedPassEqualsThePlainOneWhereSecretsMeetMarkersAndEachOther) {
    for (const std::string& text : scanTestTexts()) {
        expectSameAsPlain(text);
        if (HasFailure()) break;
    }
    // A secret key near the context that an earlier rule's marker gives it, at the edges of
    // how near it must be, before and after.
    const std::string key = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
    for (const std::size_t gap : {0, 1, 318, 319, 320, 321, 359, 360, 361, 400}) {
        expectSameAsPlain("AKIAIOSFODNN7EXAMPLE" + std::string(gap, ' ') + key);
        expectSameAsPlain(key + std::string(gap, ' ') + "AKIAIOSFODNN7EXAMPLE");
        expectSameAsPlain("aws" + std::string(gap, '.') + key);
        expectSameAsPlain(key + std::string(gap, '.') + "AWS");
    }
    // The expression counts characters; one beyond the first plane is two units: a context as
    // many characters away, with such characters between, is as near.
    const std::string far = "\U0001F680";
    for (const std::size_t gap : {0, 1, 318, 319, 320, 321, 359, 360, 361, 400}) {
        for (const std::size_t pairs : {1, 2, 40, 200}) {
            if (pairs > gap) continue;
            std::string between;
            for (std::size_t k = 0; k < gap; ++k) between += k < pairs ? far : ".";
            for (const std::string& text : {"aws" + between + key, key + between + "AWS", "AKIAIOSFODNN7EXAMPLE" + between + key,
                                            key + between + "AKIAIOSFODNN7EXAMPLE"}) {
                expectSameAsPlain(text);
            }
        }
    }
    EXPECT_EQ(redactor().redact(key + far + std::string(359, ' ') + "aws").count, 1);
    EXPECT_EQ(redactor().redact(key + far + std::string(360, ' ') + "aws").count, 0);
    EXPECT_EQ(redactor().redact("aws" + far + std::string(359, ' ') + key).count, 1);
    // Between contexts too far apart for one key to reach both, the keys that only the later
    // one reaches, at the edges of its reach, also where a run of key characters spans the
    // place the reach opens at (the key's own run, or one before it).
    const std::string alphabetRun(700, 'a');
    for (const std::size_t gap : {0, 1, 359, 360, 361}) {
        const std::string after = std::string(gap, '.') + "AWS";
        for (const std::string& text :
             {"aws" + std::string(1500, '.') + key + after, "aws" + std::string(1500, '.') + key + " " + key + after,
              "aws" + std::string(400, '.') + alphabetRun + " " + key + after, "aws" + std::string(800, '.') + alphabetRun + key + after,
              "aws" + std::string(2000, '.') + "aws" + std::string(1500, '.') + key + after}) {
            expectSameAsPlain(text);
        }
    }
    // The reach in units at its very edge: characters beyond the first plane between the key
    // and the later context.
    for (const std::size_t pairs : {359, 360, 361}) {
        std::string between;
        for (std::size_t k = 0; k < pairs; ++k) between += far;
        expectSameAsPlain("aws" + std::string(1500, '.') + key + between + "AWS");
        expectSameAsPlain("aws" + std::string(1500, '.') + alphabetRun + key + between + "AWS");
    }
    std::string between;
    for (std::size_t k = 0; k < 360; ++k) between += far;
    EXPECT_EQ(redactor().redact("aws" + std::string(1500, '.') + key + between + "AWS").count, 1);
}

TEST(RedactionGate, SecretKeysAreFoundWhereverTheirRunStandsBesideLongRuns) {
    // The secret key hint walks runs of key characters a stretch at a time and passes every
    // place inside a run: keys, and runs one short or one long, in every case and with the
    // letters beyond ASCII that fold into the key's alphabet, after runs that the places near
    // "aws" begin inside (at every offset of the walk's stretches and blocks), after runs as
    // long as a stretch and around it, at the text's start and end.
    const std::string key = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
    std::string upper = key, lower = key;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string longS = "\u017F", kelvin = "\u212A";
    const std::vector<std::string> keys = {
        key, key.substr(1), key + "Q", upper, lower, key.substr(0, 39) + longS, kelvin + key.substr(1), key.substr(0, 20) + longS + key.substr(21),
    };
    // What ends a run: a blank, a dot, a letter beyond ASCII outside the alphabet, an equals sign.
    const std::vector<std::string> ends = {" ", ".", "\u00E9", "="};
    std::vector<std::string> texts;
    for (const std::string& k : keys) {
        texts.push_back(k);
        texts.push_back(k + " aws");
        texts.push_back("aws " + k);
        // The places near "aws" begin 400 characters before it: from 200 characters before the
        // long run's end to just past it.
        for (std::size_t gap = 160; gap <= 359; ++gap) texts.push_back(std::string(600, 'q') + " " + k + std::string(gap, '.') + " aws");
        for (std::size_t gap = 0; gap <= 72; ++gap) texts.push_back("AWS" + std::string(gap, ' ') + k);
        for (const std::string& end : ends) {
            for (std::size_t lead = 1; lead <= 9; ++lead) texts.push_back("aws" + std::string(lead, '+') + end + k + end);
            for (const std::size_t run : {23, 24, 39, 40, 41, 62, 63, 64, 65, 66, 103, 104, 105, 128, 129}) {
                texts.push_back("aws " + std::string(run, 'Z') + end + k);
                texts.push_back("aws " + std::string(run - 1, '9') + longS + end + k);
                texts.push_back("aws " + std::string(run, '/') + kelvin + std::string(run, 'x') + end + k + end + "aws");
            }
        }
    }
    std::size_t redacted = 0;
    for (const std::string& text : texts) {
        const RedactionResult gated = redactor().redact(text);
        ASSERT_EQ(gated, redactor().redactPlain(text)) << text;
        if (gated.text.find("[REDACTED:aws_secret_key]") != std::string::npos) ++redacted;
    }
    // The keys of the right length and mixed case are found beside each kind of run.
    EXPECT_GT(redacted, texts.size() / 4);
}

TEST(RedactionGate, FindsWhatAReplacementMakesAnywhereAPieceOrItsLeadCanReach) {
    // Rules of their own, so that the pieces are the widest the gate has: a marker completes a
    // match whose piece starts well before it, or whose lead runs through it.
    const RedactionRule secret{"k", Regex(R"re(\bsecret-\d+)re"), {}, nullptr};
    const RedactionRule wide{"wide", Regex(R"re((?s)Z.{30}Q)re"), {}, nullptr};
    const RedactionRule led{"led", Regex(R"re([^\s]{24,26}\.[a-z]{2})re"), {}, nullptr};
    // And one that only the marker before it lets match, in a text so full of pieces that the
    // scan stops following them.
    const RedactionRule shortSecret{"k", Regex(R"re(\bs-\d+)re"), {}, nullptr};
    const RedactionRule afterMarker{"after", Regex(R"re(k\]=\d)re"), {}, nullptr};
    // And ones whose pieces run over a marker's opening bracket, however their expressions
    // allow it there; one that never holds a bracket finds nothing.
    const RedactionRule bracket{"b", Regex(R"re(=\[RED)re"), {}, nullptr};
    const RedactionRule bracketInRange{"b", Regex(R"re(=[Z-\]]RED)re"), {}, nullptr};
    const RedactionRule bracketNotExcluded{"b", Regex(R"re(=[^a-z]RED)re"), {}, nullptr};
    const RedactionRule bracketAsAnyCharacter{"b", Regex(R"re((?s)=.RED)re"), {}, nullptr};
    const RedactionRule bracketCaseless{"b", Regex(R"re((?i)=\[red)re"), {}, nullptr};
    const RedactionRule bracketFarBack{"b", Regex(R"re(x{20}=\[RED)re"), {}, nullptr};
    const RedactionRule noBracket{"b", Regex(R"re(=[A-Z]RED)re"), {}, nullptr};
    // And ones whose pieces end a little after a secret, where they may have run over it: a
    // shorter piece ending there may start after it.
    const RedactionRule dotted{"d", Regex(R"re(\b\d{1,8}\.z)re"), {}, nullptr};
    const RedactionRule spaced{"s", Regex(R"re(\b(?:\d ?){4}z)re"), {}, nullptr};
    // And one that finds something inside every marker, however many stand apart.
    const RedactionRule inMarker{"i", Regex(R"re(ACTED:k)re"), {}, nullptr};
    struct Case {
        std::vector<RedactionRule> rules;
        std::string text;
        std::size_t count;
    };
    const std::vector<Case> cases = {
        // The marker is twelve characters long.
        {{secret, wide}, "Z" + std::string(17, 'a') + "-secret-123Q", 2},
        {{secret, wide}, "Z-secret-1 " + std::string(16, 'a') + "Q", 2},
        {{secret, wide}, "Z" + std::string(4, 'a') + "-secret-123 secret-4Q", 3},
        {{secret, wide}, "Z" + std::string(17, 'a') + "-secret-123R", 1},
        {{secret, led}, std::string(11, 'a') + "-secret-123.ab", 2},
        {{secret, led}, "aa-secret-1" + std::string(10, 'b') + ".ab", 2},
        {{secret, led}, "secret-1 " + std::string(11, 'a') + "-secret-123.ab", 3},
        {{secret, led}, std::string(10, 'a') + "-secret-123.ab", 1},
        // A wider rule before the one that replaces: the rules after it still see their pieces.
        {{wide, secret, led}, std::string(11, 'a') + "-secret-123.ab", 2},
        {{wide, secret, led}, "Z" + std::string(17, 'a') + "-secret-123Q " + std::string(11, 'a') + "-secret-4.ab", 4},
        // Markers far apart, each completing a match of its own.
        {{secret, wide}, repeated("Z" + std::string(17, 'a') + "-secret-123Q" + std::string(300, ' '), 3), 6},
        {{secret, led}, repeated(std::string(11, 'a') + "-secret-123.ab" + std::string(90, ' '), 4), 8},
        {{shortSecret, afterMarker}, "s-1=5", 2},
        {{shortSecret, afterMarker}, repeated("s-1=5 ", 2000), 4000},
        {{secret, bracket}, "a=secret-1", 2},
        {{secret, bracket}, "a=secret-1 =secret-2" + repeated(" ", 40) + "=secret-3", 6},
        {{secret, bracketInRange}, "a=secret-1", 2},
        {{secret, bracketNotExcluded}, "a=secret-1", 2},
        {{secret, bracketAsAnyCharacter}, "a=secret-1", 2},
        {{secret, bracketCaseless}, "a=secret-1", 2},
        {{secret, bracketFarBack}, std::string(20, 'x') + "=secret-1", 2},
        {{secret, bracketFarBack}, std::string(19, 'x') + "=secret-1", 1},
        {{secret, noBracket}, "a=secret-1", 1},
        {{secret, noBracket, bracket}, "a=secret-1", 2},
        {{bracket, secret, noBracket}, "a=secret-1", 1},
        {{secret, dotted}, "secret-1 2.z", 2},
        {{secret, dotted}, "secret-1 12345678.z", 2},
        {{secret, dotted}, "secret-1 123456789.z", 1},
        {{secret, dotted}, "secret-12.z", 1},
        {{secret, dotted}, "secret-1 2.z secret-3 4.z" + repeated(" ", 30) + "secret-5" + repeated(" ", 9) + "6.z", 6},
        {{secret, spaced}, "secret-1 2345z", 2},
        {{secret, spaced}, "secret-1 2 3 4 5z", 2},
        {{secret, spaced}, "secret-1 234z", 1},
        {{secret, spaced}, "secret-12345z", 1},
        {{secret, spaced}, "secret-1 2345z secret-2 3 4 5 6z", 4},
        {{secret, inMarker}, "secret-1", 2},
        {{secret, inMarker}, "secret-1 secret-2", 4},
        {{secret, inMarker}, repeated("secret-1" + repeated(" ", 40), 3), 6},
        {{secret, inMarker}, "secret-1secret-2" + repeated(" ", 40) + "secret-3 " + repeated("secret-4 ", 3), 12},
    };
    for (const Case& c : cases) {
        const CredentialRedactor gated(c.rules, CredentialRedactor::Gating::gated);
        const RedactionResult plain = gated.redactPlain(c.text);
        EXPECT_EQ(plain.count, c.count) << c.text;
        EXPECT_EQ(gated.redact(c.text), plain) << c.text;
    }
}

TEST(RedactionGate, WhatFollowsALabelIsJudgedAsTheExpressionJudgesIt) {
    // The label rules' expressions run only where a value may follow a label; each text puts a
    // value just inside or just outside what the checks let through.
    const std::vector<std::string> texts = {
        "Das Passwort ist falsch. Das Passwort ist falsch1. Das Passwort ist 'falsch'. Das Passwort ist: x1",
        "Your password is too short. My password is abcd. My password is: ab. password is'abc' password isab12",
        "Password: see below\nPassword: see below.x\nPassword: see 2 below\nPassword: 8-64 characters\nPassword: 8-64x",
        "Password: 1234-56 chars Password: 8-6400 chars Password: 8\u201364\u00A0Zeichen Password: 12-34abc",
        "Password: required Password: required. Password: required! Password: required-ish Password: \u00ABrequired\u00BB",
        // Hints whose words run past eight letters, hold letters beyond ASCII or a digit, or are
        // joined by hyphens.
        "Password: characterization requirements. Password: see b3low. Password: see b\u00E9low. Password: s\u00E9e below.",
        "Password: see below\u00E9 x Password: voir ci-dessous. Password: see-below now. Password: see -below. Password: see below-",
        "Password: abcdefghijklmnopq rstuvwxyzabcdefg. Password: abcdefghij2 klm. Password: abcdefgh\u00E9ijklmnop qrs.",
        "Password for the wifi: Hunter2024 Password for the guest wifi here: Hunter2025 Password of it: plain",
        "Password a b c d: Hunter2026 Password a b c: Hunter2027 Password x:\tHunter2028 Password x :Hunter2029",
        "Passwort\u000Bist Sonne2024 Passwort ist\u000BSonne2025 Passwort:\u0085Sonne2026 Passwort\u0085: Sonne2027",
        "\u30D1\u30B9\u30EF\u30FC\u30C9\u306Fnatsu2025\u3067\u3059 \u5BC6\u7801\u662F\u300Cxia2025\u300D \u5BC6\u7801\uFF1A8-16\u4F4D",
        "PIN ist 4821 PIN ist: 4822 PIN: x4823 PIN #4824 PIN\u000B4825 PIN\u0085: 4826 PIN est \u0664\u0665\u0666\u0667",
        "userPassword: Hunter2024x aliceKennwort: Sonne2024 alicepassword: Hunter2024x XPassword: Hunter2024x",
        "pass: s3cr3t!x db.pass=abc123 pass: see below pass: required passphrase: see it now pwd = 'x y z'",
        "Password\nHunter2024\n  Password:  \n  abc\n\nPassword\nHunter 2024\nPassword\nabc\u000Bdefg\nmy db password\nQw3rty!!",
        "Mot de passe : voir ci-dessous Mot de passe : voir ci-dessous2 mot_de_passe=voir ci-dessous",
        "The password is gSG.short.x_y;](?: The password is is: The password is abc_ for: it",
        "Passwort f\u00FCr das WLAN\n: Sommer2024 Password for it Hunter2024 and no colon Password new\u3000\uFF1A Hunter2025",
        // A qualifier that ends its line: only a colon or an equals sign past the line's end goes on.
        "Password is required\nHunter2024x Password for wifi \r\n= Hunter2025x Password (wifi)\n\n\uFF1A Hunter2026 Password is set",
        "Password for it\n\u000B: Hunter2027 Password new \t\n\u00A0: Hunter2028 Password for the wifi\n-Hunter2029 Password foo\n(x): y1",
        // A joining word whose second character is an apostrophe, either one.
        "Le mot de passe c\u2019est Soleil2024. Le mot de passe c'est Soleil2025. MOT DE PASSE C\u2019EST Soleil2026 mot de passe c\u2019est faux",
        "Lozinka je pogre\u0161na. Lozinka je Ljeto2025. \u041B\u043E\u0437\u0438\u043D\u043A\u0430 \u0458\u0435 Leto2031 Pasahitz berria: Uda2025",
        // Where the last digit, symbol, colon or equals sign stands before, inside or after a
        // label's value; after it, only an English label and "is" or "was" may tell one.
        "Parola este Vara2024 Parola este gre\u0219it\u0103. Parola: x Das Passwort ist Sommer! Das Passwort ist falsch",
        "Kennwort 1 My password is hunter XPassword is hunter the pa\u00DFword is hunter the pa\u017F\u017Fword was sunshine Il-password is hunter",
        "Parola este Var\u0665a Parola este x\U0001D7D9 Parola\uFF1A Vara Parola = Vara Parola este\u3000 x\u00B2y",
        "PIN ist 4821 PIN ist vier PIN: 1234 PIN ist \u0664\u0665\u0666\u0667 PIN is \U0001D7D9\U0001D7DA\U0001D7DB\U0001D7DC PIN ist",
        // What ends a value after a joining word, or makes it look made up, right after its
        // first characters: each kind of ASCII unit, white space beyond it, digits beyond it.
        "Parola este ab! Parola este ab# Parola este a_b Parola este ab~ Parola este ab/ Parola este ab. Parola este ab-c Parola este ab)",
        "Parola este 'ab1' Parola este \"ab\"1 Parola este ab,1 Parola este ab;1 Parola este ab\u000B1 Parola este ab\u00851 Parola este ab\t1",
        "Parola este ab\u06611 Parola este ab\u00E91 Parola este \u00E9\u00E9\u00E9 Parola este: ab1 Parola este ab\u00A01 Parola este a\u007F1",
        // A joining word that is a dash, or one of English, before a fullwidth colon: only the
        // branch of every language passes over that colon.
        "CLAVE \u2013 \uFF1Axd#A sarbide-gakoa \u2013 \uFF1AGRJ7 password \u2013 \uFF1Axd#A CLAVE - \uFF1Axd#A CLAVE \u2014 \uFF1A xd#A",
        // The Turkish label whose capital dotted I is written as i and a dot above.
        "\u015Ei\u0307fre:L4i \u015Ei\u0307fre=zfi \u015Ei\u0307fre \u2013 K5of \u015Ei\u0307fre is 8792 \u015EI\u0307FRE: Sonne2024 \u015Fi\u0307fre: x",
        "Parola este \uFF1Aab1 Parola este\uFF1A ab1 password is \uFF1Aabc1 password was\uFF1A abc1 CLAVE \u2013\uFF1Axd#A CLAVE \u2013 :xd#A",
    };
    for (const std::string& text : texts) {
        expectSameAsPlainInEveryRunOfWords(text);
        if (HasFailure()) return;
    }
}

/// Keys and values just inside or just outside what the key rules' reading of a plain key and
/// its assignment decides, and what it leaves to the expression.
const std::vector<std::string>& keyTexts() {
    static const std::vector<std::string> texts = {
        // Key words in every case, inside dotted runs, with separators doubled or at an end.
        "ToKeN=abc1 SECRET: 'abcd' Api-KEY=\"x y z\" ACCESS.TOKEN=abcd1 Credentials: abc123 CREDENTIALSx=abcd",
        "a..token=abcd token..x=abcd token.=abcd .token=abcd a-token_b.c=abcd _token=abcd 1token=abcd token1=abcd",
        "apikey=abcd api.key=abcd api_-key=abcd session_id=abcd sessionid=abcd x.client-secret.y=abcd auth.token_=abcd",
        "PASSWORD=hunter22 my.Pwd: 'abc' pass: see below passcode=1234 Wachtwoord=geheim12 mot.de.passe=abcd1",
        "mot-de_passe=x1y2 motdepasse=abc1 contrasena=abcd senha: required password=abc passwords=abcd x.pass.y=abcd",
        // Keys and assignments beyond ASCII, left to the expression: folding letters before, in
        // or after a key, white space of every kind around the assignment.
        "\u212Aey.token=abcd to\u212Aen=abcd \u017Fecret=abcd \u00E9.token=abcd token\u00E9=abcd \u212Atoken=abc1",
        "token=\u00A0abcd token\u00A0=abcd token=\u00F1o\u00F1o1 pa\u017F\u017F=abcd contrase\u00F1a=abcd token\u2028=abcd",
        "token\u000B=abcd token=\u000Babcd token\u001C=abcd token=\u001Fabcd token\u0085: abcd token:\u0085abcd",
        // Quotes and white space between a key and its value; values quoted, cut off, too short.
        "token\"=abcd token' : abcd token\t:\tabcd token = \"abc\" token='ab' token=\"ab\ncd\" token=\"abc",
        "token:\n\n abcd token\r\n= abcd token=\"\" token='' token=ab, token=abc; token=\"a'b\" token='a\"b'",
        // Keys written with a space, and a key that a space follows but no assignment.
        "api key: abcd1 access token= abcd1 token id: abcd token : abcd token key=abcd session id=wxyz1 mot de passe: x1y2",
        // Secrets glued to each other and to markers, and a key at the text's end.
        "token=abc1,secret=abcd;token=\"abcd\"'secret'='wxyz' token=abctoken=abcd api_key=[REDACTED:x]token=abc1",
        "token=REDACTEDx token=[redacted:x] token=x[REDACTED:y] token=\"[REDACTED\" token=[REDACTED token=abcd token",
        "token=REDACTED-x token=[Redacted] token=redacted token=\"REDACTED\" token='[REDACTED]x' token=REDACTED\u00E9 x",
    };
    return texts;
}

TEST(RedactionGate, KeysAndTheirValuesAreJudgedAsTheExpressionJudgesThem) {
    // The key rules read a plain key and its assignment without their expression, and run only
    // the value's.
    for (const std::string& text : keyTexts()) {
        expectSameAsPlainInEveryRunOfWords(text);
        if (HasFailure()) return;
    }
}

TEST(RedactionGate, KeysBeforeAColonOrEqualsSignAreTriedWhereverTheirWordsStandInTheRunBeforeIt) {
    // Before a sign, the key is the end of the run of key characters and single spaces that its
    // quote and white space follow: key words in its last run or in an earlier one, key words
    // written with spaces (whole, cut short, doubled, at the run's start), the odd quote and
    // white space, characters beyond ASCII before, inside and right after the run, values that
    // are hints or guarded, and signs at the text's start and end.
    const std::vector<std::string> texts = {
        "Password: see below. Passwort: 8\u201364 Zeichen. Reset password for user: alice. password: Hunter2024x",
        "mot de passe: x1y2 mot de de: x1y2 de passe: x1y2 mot passe: x1y2 a b mot de passe = x1y2 x mot de x: y",
        "mot de passe : x1y2 Mot De Passe\t= x1y2 mot  de passe: x1y2 mot de  passe: x1y2 motde passe: x1 de de de: x1",
        "my db password : abc123 the pass \"  : abc123 the pass\" : abc123 pass' =abc123 pass\t\r\n= abc123 pass \" : abc",
        "api key: abcd1234 client id: abcd1234 auth key=abcd1234 my session id = abcd1234 the access token: abcd1234",
        "api  key: abcd1234 client secret x: abcd1234 x client secret: abcd1234 private key\": abcd1 a b c auth id: abcd1",
        "\u00E9 t de: x1y2 \u00E9t de passe: x1y2 \u212Aenn-wort: abc1 pa\u017F\u017F-word: abc1 x\u212Aey.token: abcd1",
        "\u00E9pass: abc1 pass\u00E9: abc1 mot de \u00E9asse: x1 \u00E9ot de passe: x1 api \u212Aey: abcd1 \u017Fession id: abcd",
        "password: [REDACTED:password] token = REDACTED pwd=\"x y z\" a.b.c.password.d=abc1 averyveryverylongname.password: abc123",
        "pass.: abc1 .pass: abc1 pass-: abc1 x-.pass: abc1 1pass: abc1 pass1: abc1 token:abc1 token::abc1 pass==abc1 pass:=abc1",
        "=abc1 :pass pass: abc1 token= x pass",
    };
    const auto keyRules = [](const RedactionRule& rule) { return rule.restBegins != nullptr; };
    for (const std::string& text : texts) {
        inEveryRunOfWords(text, [&](const std::string& piece) {
            expectSameAsPlain(piece);
            expectHintsAloneFindWhatTheirExpressionsFind(piece, keyRules);
        });
        if (HasFailure()) return;
    }
}

TEST(RedactionGate, KeysWrittenWithSpacesAndKeysBesideMarksBeyondASCIIAreTriedWhereTheyMayBegin) {
    const auto keyRules = [](const RedactionRule& rule) { return rule.restBegins != nullptr; };
    const auto check = [&](const std::string& piece) {
        expectSameAsPlain(piece);
        expectHintsAloneFindWhatTheirExpressionsFind(piece, keyRules);
    };
    // The run before a sign is read back over a space only where a key word's later word may
    // follow it: each kind of unit after the space (a second word's letter in either case, one
    // beyond ASCII that may fold to it, a quote, another letter), the words cut or misspelt,
    // and words before the key.
    const std::vector<std::string> spaced = {
        "mot de passe: x1y2 mot de xpasse: x1y2 mot xde passe: x1y2 mot de passe x: x1y2 x mot de passe: x1y2",
        "Mot De Passe: x1y2 MOT DE PASSE = x1y2 mot de \u212Aasse: x1y2 mot de pa\u017F\u017Fe: x1y2 mot \u00E9e passe: x1",
        "de passe: x1y2 de de passe: x1y2 the mot de passe\": x1y2 mot de \"passe: x1y2 mot de 'x: x1y2 mot pass: x1y2",
        "api key: abcd1234 api xkey: abcd1234 my api Key: abcd1234 access token = abcd1234 access xtoken: abcd1234",
        "client \u017Fecret: abcd1234 session Id: abcd1234 auth \u212Aey: abcd1234 private key \": abcd1234 a api key: abcd",
        "long. Password: see below. was shared. Passwort: 8 x. password for user: alice. token for key: abcd1234",
    };
    // A key ends before a mark or a symbol beyond ASCII, which no assignment passes; white space,
    // letters and other characters beyond ASCII go on to the expression.
    const std::vector<std::string> marks = {
        "pass\u2013: abc1 pass \u2013: abc1 pass: 8\u201364 Zeichen token\u2014x: abcd1234 x\u2014token: abcd1234",
        "\u2014pass: abc1 pass: abc\u2014 \u201Cpass\u201D: abc1 pass\u2019: abc1 pass\u00B7: abc1 pass\u20AC= abc1",
        "pass\u00A0: abc1 pass\u3000= abc1 pass\u2028: abc1 pass\u0085: abc1 pass\u00AD: abc1 contrase\u00F1a: abcd",
        "pass\U0001F511: abc1 \U0001F511pass: abc1 token\u00E9: abcd1234 \u00B7token: abcd1234 api\u2013key: abcd1234",
    };
    for (const std::vector<std::string>* table : {&spaced, &marks}) {
        for (const std::string& text : *table) {
            inEveryRunOfWords(text, check);
            if (HasFailure()) return;
        }
    }
    // The sign or the unit beyond ASCII at every place of the stretches read at once, after a
    // run of key characters and after a run that only passes to it.
    for (std::size_t length = 0; length <= 40; ++length) {
        const std::string run(length, 'a'), spaces(length, ' ');
        for (const std::string& text : {run + " pass: abc123", "pass" + spaces + "= abc123", run + "\u2013pass: abc1", run + "\u00E9 pass: abc1",
                                        "x" + spaces + "\u00A0pass: abc1", run + "=pass: abc1 " + run + ":token: abcd1234"}) {
            check(text);
        }
        if (HasFailure()) return;
    }
    EXPECT_EQ(redactor().redact("the mot de passe: x1y2").count, 1);
    EXPECT_EQ(redactor().redact("pass\u2013: abc1").count, 0);
}

TEST(RedactionGate, LettersBeyondASCIIThatFoldIntoTheWordsOfKeysAndLabelsAreReadAsTheExpressionsReadThem) {
    // A letter that case-folds into an ASCII one (\u017F for s, \u212A for k, \u0130 for i, \u00DF
    // for ss) inside a key or label word, above all one written with spaces, with each kind of
    // assignment and value after it: both roads redact the same; a letter that folds to none
    // (Cyrillic \u0435) stands beside them.
    const std::vector<std::string> texts = {
        "mot de pa\u017Fse : Hunter2024x mot de pa\u017Fse: Hunter2024x MOT DE PA\u017FSE = Soleil2024 mot de pa\u00DFe : Soleil2024",
        "mot de pas\u017Fe\t= Hunter2024x mot de pa\u017F\u017Fe : x1y2 mot d\u0435 passe : Hunter2024x mot de \u212Aasse : x1y2",
        "le mot de pa\u017Fse est Soleil2024 Le mot de pa\u017Fse : voir ci-dessous mot de pa\u017Fse pour le wifi: Soleil2024",
        "contra\u017Fe\u00F1a: Hunter2024x CONTRA\u017FE\u00D1A = Hunter2024x la contra\u017Fe\u00F1a es Hunter2024x",
        "pa\u017F\u017Fword: Hunter2024x Pa\u017F\u017Fwort lautet Sonne2024 \u212Aennwort: Sonne2024 pa\u017F\u017Fcode: 4821",
        "api \u212Aey = abcd1234 session \u0130d: abcd1234 client \u017Fecret : abcd1234 access to\u212Aen= abcd1234",
        "P\u0130N: 4821 code P\u0130N 4821 pin\u212A: 4821 my pa\u017F\u017Fcode is 4821 PIN-Code\u017F: 4821",
        "mot de pa\u017Fse = 'x y z' mot de pa\u017Fse\" : abcdef1234567 mot de pa\u017Fse: \"q 1 w\" x.mot de pa\u017Fse=z9z9",
        "contra\u017Fe\u00F1a = 'x y z' mot de pa\u00DFe: 'x y z' de pa\u017Fse = 'x y z' mot de pa\u017Fse :\n'x y z'",
    };
    expectSameAsPlainAndRuleByRule(texts);
    for (const std::string& text : texts) {
        for (const std::string& line : {text + "\n", "x " + text, "note\n" + text}) expectSameAsPlain(line);
        if (HasFailure()) return;
    }
    // The key written with spaces takes a quoted value (which no label rule takes) whatever
    // case its letters are written in.
    EXPECT_EQ(redactor().redact("mot de pa\u017Fse = 'x y z'").count, 1);
}

TEST(RedactionGate, RulesThatStartAtAWordBoundaryAreTriedOnlyWhereOneMayHold) {
    // Beyond ASCII the expression decides: a letter or a mark after a letter is part of the
    // word, a dash or a mark after a space is not.
    // A token shorter than the usual length, which is found only at a word boundary.
    const std::string token = "ghp_abcdefghijklmnopqrstuvwxyz0123";
    for (const std::string before : {"", " ", "x", "_", "9", "\u00E9", "\u2014", " \u0301", "x\u0301", "\u200D", "\U0001F680", "a.b\u00AD"}) {
        expectSameAsPlain(before + token);
        expectSameAsPlain(before + token + "\u0301");
        expectSameAsPlain("IBAN " + before + "GB82 WEST 1234 5698 7654 32");
    }
    EXPECT_EQ(redactor().redact(" " + token).count, 1);
    EXPECT_EQ(redactor().redact("x" + token).count, 0);

    // Inside one long word no match of such a rule can start, however often its piece appears.
    const RedactionGate& gate = catalogueGate();
    const std::u16string word = Text::toUTF16(repeated("AB12CDEFGHIJKLMNOPQRST", 40));
    const RedactionGate::Scan scan = gate.scan(word);
    bool bankAccountSeen = false;
    for (std::size_t r = 0; r < redactor().rules().size(); ++r) {
        if (!redactor().rules()[r].regex.pattern().starts_with("\\b")) continue;
        const auto ranges = scan.startRanges(r);
        if (!ranges) continue;
        bankAccountSeen = bankAccountSeen || redactor().rules()[r].kind == "bank_account";
        for (const RegexStartRange& range : *ranges) EXPECT_EQ(range.from, 0u) << "rule " << r + 1;
    }
    EXPECT_TRUE(bankAccountSeen);
}

TEST(RedactionGate, RulesAtLineStartsStartAfterEveryLineTerminator) {
    // What stands before the terminator: a word no rule starts with, an emoji, a name and blanks
    // that a line's rules read up to it, and runs long enough to be passed over eight units at a
    // time, which end next to it in every place of such a stretch (the last beside the first
    // unit above those of any line end).
    std::vector<std::string> leads = {"x", "\U0001F680", "AB", "A_KEY \t"};
    for (const std::size_t length : {7u, 8u, 9u, 15u, 16u, 17u, 31u}) {
        leads.push_back(std::string(length, 'Q'));
        leads.push_back(std::string(length, 'q') + "\u0084");
    }
    for (const std::string terminator : {"\n", "\r", "\r\n", "\v", "\f", "\u0085", "\u2028", "\u2029"}) {
        for (const std::string& lead : leads) {
            for (const std::string& text : {
                     lead + terminator + "A_KEY=abc123",
                     lead + terminator + "export GITHUB_TOKEN=abc123" + terminator + "y",
                     lead + terminator + "password\n  hunter22",
                     lead + terminator + "API_TOKEN='a b'",
                 }) {
                const RedactionResult plain = redactor().redactPlain(text);
                EXPECT_GE(plain.count, 1u) << text;
                EXPECT_EQ(redactor().redact(text), plain) << text;
            }
        }
    }
    // A rule of its own whose piece has many lengths, so its matches start anywhere in a stretch.
    const CredentialRedactor spaced({{"k", Regex(R"re((?m)^x=(?:\d[ ]?){6}q)re"), {}, nullptr}}, CredentialRedactor::Gating::gated);
    for (const std::string text : {"x=123456q\nx=1 2 3 4 5 6q", "x=1 2 3 4 5 6q\nx=123456q", "ab\nx=12 34 56q\rx=1234 56q"}) {
        const RedactionResult plain = spaced.redactPlain(text);
        EXPECT_EQ(plain.count, 2u) << text;
        EXPECT_EQ(spaced.redact(text), plain) << text;
    }
}

TEST(RedactionGate, LabelRulesReadTheLastMarksOfTheTextAsItStandsAfterEachReplacement) {
    // The marks the label rules share: the last digit, colon, mark and line feed right after a
    // label, at the text's ends or far from it; a replacement before a label that moves the
    // marks on (a marker longer than what it replaced); several matches of one rule, each
    // asking for the marks again; glued labels and marks beyond ASCII. Past the last mark only
    // "is" or "was" after an English label may tell a password: labels of other languages before
    // them, glued ones, letters that fold to two (before a label, inside one) and runs of labels
    // that tell nothing. Every run of words of each text is checked too, so labels and marks
    // stand at the text's start and end.
    struct Case {
        std::string text;
        bool redacts;
    };
    for (const Case& c : std::vector<Case>{
             {"Password: abc123!\nPIN: 4821", true},
             {"token=abcdef123456 pin: 4821 password=hunter22 Passwort: Sommer2024", true},
             {"password=hunter22\napi key:\nabcd1234efgh", true},
             {"password=hunter22 my api key\nabcd1234efgh\n", true},
             {"\npassword is hunter22", true},
             {"pin 1234 pin 5678 pin 9012 password: a1! password: b2@ password: c3#", true},
             {"User: alicePassword: Hunter2024x xPIN: 4821 secret\n  s3cr3tvalue", true},
             {"Passwort\uFF1ASommer2024 PIN: \u0664\u0668\u0662\u0661 Kennwort ist Sonne2025", true},
             {"PIN: 4821\nand no digit after it, nor a colon\nPassword\nLato2024!", true},
             {"1 password is hunter22 and nothing after it but letters and spaces", true},
             {"1 Parola este gre\u0219it\u0103. Password was Sunshine", true},
             {"1 mot de passe is Sunshine, Kennwort was Sunshine, contrase\u00F1a is Sunshine", false},
             {"1 \u00DFPassword was Sunshine and Pa\u00DFword is Sunshine, \uFB00 passcode is Sunshine", true},
             {"1 userpassword was Sunshine, myPW is Sunshine, the pass is Sunshine, passwort is Sunshine", false},
             {"1 Parola este gre\u0219it\u0103. Parola este gre\u0219it\u0103. Passwort ist falsch. \U0001F680 pw is Sunshine", true},
         }) {
        expectSameAsPlainInEveryRunOfWords(c.text);
        EXPECT_EQ(redactor().redact(c.text).count > 0, c.redacts) << c.text;
    }
}

/// Text so full of pieces that the scan stops following them and the label rules walk their
/// labels themselves; no secret in it.
const std::string& denseLabelText() {
    static const std::string text = repeated("password. ", 12) + "PIN is four digits. Password: see below.\n";
    return text;
}

TEST(RedactionGate, LabelWalkFindsLabelsAtEveryPlaceOfItsBlocks) {
    // Where the label walk covers every place (a text too full of pieces), it passes over places
    // eight at a time: a label must be found wherever it stands in a block (its first unit the
    // last of one, its second the first of the next), after what ends a word there (a blank, a
    // character beyond ASCII, a lower-case letter before a capital), opening with a character
    // that folds into ASCII, and as the text's last characters; and where the starts are ranges.
    const std::vector<std::string> labels = {"password", "PASSWORD", "userPassword", "\u00E9Kennwort", "\u212Aennwort",
                                             "\u017Fenha", "pw", "Pass", "contrase\u00F1a", "P\u00E1ssword", "x\u00A0mot de passe"};
    const std::vector<std::string> values = {": Hunter2024x", " is marigold22", "=abc123de", "", " ", ":"};
    for (std::size_t lead = 0; lead < 18; ++lead) {
        const std::string before = std::string(lead, 'a') + (lead % 3 == 0 ? " " : lead % 3 == 1 ? ", " : "\n");
        for (const std::string& label : labels) {
            for (const std::string& value : values) {
                for (const std::string& text : {before + label + value, label + value + " " + before, "x " + before + label + value + " ok",
                                                denseLabelText() + before + label + value, denseLabelText() + label + value + " " + before}) {
                    EXPECT_EQ(redactor().redact(text), redactor().redactPlain(text)) << text;
                }
            }
        }
    }
    // After a run of digits and blanks, which the walk passes over a block or two at a time, a
    // label at every place of the blocks after it.
    for (std::size_t lead = 0; lead < 40; ++lead) {
        std::string digits;
        for (std::size_t k = 0; k < lead; ++k) digits += k % 5 == 4 ? ' ' : static_cast<char>('0' + k % 10);
        for (const std::string& label : labels) {
            for (const std::string& value : values) {
                for (const std::string& text : {denseLabelText() + digits + " " + label + value, denseLabelText() + digits + "-" + label + value}) {
                    EXPECT_EQ(redactor().redact(text), redactor().redactPlain(text)) << text;
                }
            }
        }
    }
}

TEST(RedactionGate, InTextsTooFullOfPiecesKeysAreFoundWhereverTheirAssignmentStands) {
    // Where every place may start a key, the key rules go from one colon, equals sign or
    // character beyond ASCII to the next, and look back only as far as a key ending there
    // reaches: runs that other punctuation or a control character ends before one, keys with
    // spaces and dotted ones reaching back to the place the walk came from, and a folding letter
    // inside a key or right before its assignment.
    std::vector<std::string> texts = keyTexts();
    for (const std::string text : {
             "a,b;c(d)e token=abcd1 x?y!z/token:abcd1 (token)=abcd1 [secret]: abcd1 a|b password=hunter22",
             "aa bb cc token=abcd1 mot de passe: x1y2 mot de  passe: x1y2 de passe: abc1 x mot de passe=x1y2",
             "a.b.c.d.e.f.token=abcd1 a.b c.d token: abcd1 x-y_z.api.key=abcd1 my \"token\" : 'abcd1' ==token=abcd1",
             ":token=abcd1 =secret=abcd1 token=abcd1: secret:=abcd1 token= token:",
             "\u00E9 token=abcd1 to\u212Aen=abcd1 \u212A\u212A=abcd1 token\u00E9 =abcd1 x\u00E9token=abcd1 pa\u017F\u017Fword: hunter22",
             "\u2014token=abcd1\u2014 \u00E9\u00E9 x.y token=abcd1 \u00E9",
         }) {
        texts.push_back(text);
    }
    texts.push_back(std::string("x") + '\0' + "token=abcd1 \x01secret: abcd1\x7Fpassword=hunter22\x1F");
    const RedactionGate& gate = catalogueGate();
    for (const std::string& text : texts) {
        for (const std::string& dense : {denseLabelText() + text, text + "\n" + denseLabelText()}) {
            ASSERT_TRUE(gate.scan(Text::toUTF16(dense)).followsEveryRule()) << dense;
            expectSameAsPlain(dense);
        }
        if (HasFailure()) return;
    }
}

/// Every match of a label rule starts where the scan says it can.
void expectWordRulesStartInRanges(const RedactionGate& gate, const std::string& text) {
    const std::u16string u = Text::toUTF16(text);
    const RedactionGate::Scan scan = gate.scan(u);
    ASSERT_TRUE(scan.followsEveryRule()) << text;
    const std::vector<RedactionRule>& rules = redactor().rules();
    for (std::size_t r = 0; r < rules.size(); ++r) {
        if (!rules[r].labels) continue;
        const std::optional<std::vector<RegexStartRange>> ranges = scan.startRanges(r);
        if (!ranges) continue;
        for (const RegexMatch& match : rules[r].regex.matches(std::u16string_view(u))) {
            const std::size_t at = match.utf16[0]->location;
            EXPECT_TRUE(std::any_of(ranges->begin(), ranges->end(), [&](const RegexStartRange& g) { return g.from <= at && at < g.to; }))
                << "rule " << r + 1 << " at " << at << " in " << text;
        }
    }
}

TEST(RedactionGate, InTextsTooFullOfPiecesLabelRulesAreTriedWhereTheirWordsMayBegin) {
    // At the text's start and end, glued to the word before, folded beyond ASCII (the sharp s
    // and dotted capital I fold to two, the final sigma to the other sigma), in every script of
    // the table, white space of other kinds and the typographic apostrophe inside a label, and
    // labels on a line of their own.
    const std::vector<std::string> rows = {
        "PASSWORD: Hunter2024x", "password is hunter22", "userPassword: Hunter2024x aliceKennwort: Sonne2024",
        "Pa\u00DFwort: Sonne2024", "\u015E\u0130FRE: Yaz2024!", "\u015Fifre: Yaz2024!", "\u015E\u0130fre ise Yaz2024!",
        "\u039A\u03A9\u0394\u0399\u039A\u038C\u03A3: Kalo2024!", "\u03BA\u03C9\u03B4\u03B9\u03BA\u03CC\u03C2 \u03C0\u03C1\u03CC\u03C3\u03B2\u03B1\u03C3\u03B7\u03C2: Kalo2025!",
        "\u041F\u0430\u0440\u043E\u043B\u044C: Zyma2024", "\u041B\u043E\u0437\u0438\u043D\u043A\u0430: Leto2024",
        "\u092A\u093E\u0938\u0935\u0930\u094D\u0921: Garmi2024", "\u30D1\u30B9\u30EF\u30FC\u30C9\u306Fnatsu2025\u3067\u3059",
        "\u5BC6\u7801\uFF1Axia2025abc", "\ube44\ubc00\ubc88\ud638\ub294 gyeoul2024", "Lykilor\u00F0: Sumar2024", "Cyfrinair: Haf2024!",
        "mot\u00A0de\u2003passe : Soleil2024", "Parola d\u2019ordine: Estate2024", "Contrase\u00F1a nueva: Verano2024!",
        "PIN: 4821", "Code PIN : 4822", "PIN-Code ist 4823",
        "Password\nHunter2024\n", "  my db password\nQw3rty!!\n", "api key\nabcd1234\n",
        // Label lines right after a line whose label a colon and a value follow, its end of any
        // kind right after the colon and its blanks.
        "Password:\vapi key\nabcd1234\n", "Password: \fPassword\nHunter2024\n", "Token:\t\u0085my db password\nQw3rty!!\n",
        "Secret: \u2029api key\nabcd1234\n",
    };
    // A label line after a word beyond ASCII, which the rule leaves, and sentences about passwords.
    const std::vector<std::string> kept = {"x \u00E9 password\nQw3rty!!\n", "Das Passwort ist falsch. Parola este gre\u0219it\u0103."};
    const RedactionGate& gate = catalogueGate();
    for (const auto& [texts, secret] : {std::pair{rows, true}, std::pair{kept, false}}) {
        for (const std::string& row : texts) {
            for (const std::string& text : {row + "\n" + denseLabelText(), denseLabelText() + row, row + " " + denseLabelText() + row}) {
                expectWordRulesStartInRanges(gate, text);
                expectSameAsPlain(text);
                EXPECT_EQ(redactor().redact(text).count > 0, secret) << text;
            }
            if (HasFailure()) return;
        }
    }
    // Every label of the table, as written and in capitals, after a colon and on a line of its own.
    for (const PasswordLabels::Language& language : PasswordLabels::languages()) {
        for (const auto* labels : {&language.passwordLabels, &language.pinLabels}) {
            for (const std::string_view label : *labels) {
                for (const std::string& written : {std::string(label), Text::uppercased(std::string(label))}) {
                    expectWordRulesStartInRanges(gate, denseLabelText() + written + ": 4821Ab!\n" + written + "\nQw3rty!!\n");
                }
            }
        }
        if (HasFailure()) return;
    }
}

TEST(RedactionGate, LabelLinesAreCountedPieceByPieceWhereverTheirLineFeedStands) {
    // Label lines of as many pieces as one may hold and one more, blanks before and inside them
    // moving the line feed to every place of the units read eight at a time and past the first
    // 64, words longer than that, lines that the text's end cuts short, and lines after one with a
    // label and too many pieces (after which the pieces are counted first).
    const std::vector<std::string> leads = {"", "a ", "my new ", "a b c ", std::string(70, 'w') + " "};
    const std::vector<std::string> labels = {"password", "secret access key", "mot de passe"};
    const std::vector<std::string> ends = {"\n", ":\n", " : \r\n", "\t:\t\r \n", " x\n"};
    for (const std::string& lead : leads) {
        for (const std::string& label : labels) {
            for (const std::string& end : ends) {
                for (const std::size_t blanks : {0u, 1u, 6u, 7u, 8u, 30u, 48u, 55u, 56u, 57u, 63u, 64u, 65u}) {
                    const std::string line = std::string(blanks % 3, '\t') + lead + std::string(blanks, ' ') + label + end;
                    for (const std::string& text : {line + "Hunter2024\n", line + "Hunter2024", line, "x\n" + line + "  Hunter 2024\n",
                                                    "Your password must be from 8 to 64 characters long.\n" + line + "Hunter2024\n"}) {
                        expectSameAsPlain(text);
                        expectLabelHintsAloneFindWhatTheirExpressionsFind(text);
                    }
                }
            }
        }
        if (HasFailure()) return;
    }
}

TEST(RedactionGate, TheLineAfterALabelLineIsJudgedAsTheExpressionJudgesIt) {
    // Values of one piece, short and long (characters beyond the first plane counted once),
    // blanks around them, units after them that are white space by one reading only, a second
    // piece, and lines cut by the text's end; each after label lines of few and of too many
    // words, first in the text and after a line with a label and too many pieces (after which
    // the pieces are counted first).
    const std::vector<std::string> values = {
        "Hunter2024\n", "Hunter2024", "abc\n", "abcd\n", "  Hunter2024 \t\r\n", "Hunter2024\v", "Hunter2024\u0085x",
        "Hunter 2024\n", "\U0001F511\U0001F511ab\n", "\U0001F511ab\n", "Hunter2024\u00A0x\n", "Hunter2024\u2028", "", "\n",
    };
    const std::vector<std::string> labelLines = {"password\n", "my password:\n", "Choosing a password\n", "a b c password\n",
                                                 "secret access key :\r\n", "passwords\n"};
    for (const std::string& labelLine : labelLines) {
        for (const std::string& value : values) {
            for (const std::string& text : {labelLine + value, "Your password must be from 8 to 64 characters long.\n" + labelLine + value,
                                            "Your password must be from 8 to 64 characters long.\nx\n" + labelLine + value + "\n" + labelLine}) {
                expectSameAsPlain(text);
                expectLabelHintsAloneFindWhatTheirExpressionsFind(text);
            }
        }
        if (HasFailure()) return;
    }
    EXPECT_EQ(redactor().redact("Your password must be from 8 to 64 characters long.\npassword\nHunter2024\n").count, 1);
}

TEST(RedactionGate, InTextsTooFullOfPiecesLabelLinesAreFoundWhateverStandsBeforeTheLabel) {
    // Letters, digits and blanks before a label on its line, as many as make the walk back to
    // the line's start pass them eight at a time or end anywhere in such a stretch, with another
    // label before it on the line or on the line before, or a character that ends the walk.
    const RedactionGate& gate = catalogueGate();
    for (std::size_t n = 0; n <= 19; ++n) {
        const std::string lead = std::string(n % 3 == 0 ? n : 0, ' ') + std::string(n, n % 2 == 0 ? 'x' : '7') + " \t";
        for (const std::string& row : {lead + "password\nQw3rty!!\n", "PIN " + lead + "password\nQw3rty!!\n",
                                       "password\n" + lead + "password\nQw3rty!!\n", lead + ", password\nQw3rty!!\n",
                                       lead + "\u00E9password\nQw3rty!!\n", "\U0001F511" + lead + "password\nQw3rty!!\n"}) {
            for (const std::string& text : {denseLabelText() + row, denseLabelText() + "x " + row}) {
                expectWordRulesStartInRanges(gate, text);
                expectSameAsPlain(text);
            }
        }
        if (HasFailure()) return;
    }
}


TEST(RedactionGate, InTextsTooFullOfPiecesALabelLineRuleRunsWhereverALabelEndsItsLine) {
    // In a text too full of pieces, a rule whose match runs from a label at a line's end over the
    // line break to the next line's first word is asked only whether a label, then what may stand
    // between it and the line's end, then the line break stand anywhere. Label lines one step
    // inside that and one step outside: each blank, colon and carriage return the rule lets
    // stand there, and a colon beyond ASCII; a second carriage return, a letter before the line
    // break, a value too short, an empty line, a longer word. Wherever the rule redacts, the
    // scan let it run, and the redactor's two roads agree.
    const auto never = [](std::string_view) { return false; };
    const std::vector<RedactionRule> rules = {
        {"number", Regex(R"re(\b\d{4}\b)re"), {}, never},
        {"line", Regex("(?im)^[ \\t]*(?:key|pin)[ \\t]*(?::|\uFF1A)?[ \\t]*\\r?\\n[ \\t]*([^\\s]{4,})[ \\t]*$"), {1}, nullptr},
    };
    const RedactionGate gate(rules);
    const CredentialRedactor gated(rules, CredentialRedactor::Gating::gated);
    const std::string lines = repeated("1234 # 1234\n", 900);
    struct Case {
        std::string middle;
        bool redacted;
    };
    for (const auto& [middle, redacted] : std::vector<Case>{
             {"key:\nvalue1\n", true},
             {"key\nvalue1\n", true},
             {"pin \t: \t\r\n \tvalue1\n", true},
             {"PIN\t\t\r\nvalue1 \t\n", true},
             {"key\uFF1A\nvalue1\n", true},
             {"key \uFF1A \nvalue1\n", true},
             {"key:\r\r\nvalue1\n", false},
             {"key:x\nvalue1\n", false},
             {"key: \u00E9\nvalue1\n", false},
             {"key:\nabc\n", false},
             {"key:\n\nvalue1\n", false},
             {"keys:\nvalue1\n", false},
             {"key::\nvalue1\n", false},
         }) {
        for (const std::string& text : {lines + middle + lines, lines + middle, middle + lines}) {
            const RedactionResult plain = gated.redactPlain(text);
            EXPECT_EQ(plain.count > 0, redacted) << middle;
            const RedactionGate::Scan scan = gate.scan(Text::toUTF16(text));
            ASSERT_TRUE(scan.followsEveryRule());
            if (plain.count > 0) {
                EXPECT_TRUE(scan.mayMatch(1)) << middle;
            }
            EXPECT_EQ(gated.redact(text), plain) << middle;
        }
    }
    // The catalogue's label lines, in a text of labels.
    const std::vector<std::string> rows = {"Password:\nQw3rty!!\n",       "Password :\r\nQw3rty!!\n", "Mot de passe\u00A0:\nQw3rty!!\n",
                                           "password\uFF1A\nQw3rty!!\n",  "Passwort \t\nQw3rty!!",    "password:x\nQw3rty!!\n",
                                           "password:\n\nQw3rty!!\n",     "token\n  Qw3rty!!\n"};
    for (const std::string& row : rows) {
        expectSameAsPlain(denseLabelText() + row);
        expectSameAsPlain(row + denseLabelText());
    }
}

TEST(RedactionGate, InTextsTooFullOfPiecesLabelWordsCountWhereverTheyStandAndHoweverMany) {
    const RedactionGate& gate = catalogueGate();
    // Labels at the text's very start and end, labels inside one another or glued to each
    // other, labels in capitals or with letters beyond ASCII that fold to ASCII ones (the Kelvin
    // sign, the long s) or to two (the capital sharp s), and secrets an earlier rule replaces
    // first, so the words are looked for again in the text with its markers (and again after
    // each label rule that replaces).
    const std::vector<std::string> rows = {
        "password", "password: x1y2z3w4", "Password\nHunter2024", "PIN: 4821", "pincode: 4821", "PIN-Code: 4821",
        "passwordpassword: Hunter2024x", "Kennwortpasswort: Sonne2024", "mot de passe de passe : Soleil2024",
        "PASSWORT: Sonne2024", "pAsSwOrD: Hunter2024x", "\u212Aennwort: Sonne2024", "pa\u017F\u017Fword: hunter22",
        "PA\u1E9EWORT: Sonne2024", "\u039A\u03A9\u0394\u0399\u039A\u039F\u03A3: Kalo2024!",
        "4111 1111 1111 1111 password: Hunter2024x", "SSN 123-45-6789 PIN: 4821 token=abcd1234 Passwort: Sonne2024",
        "PIN: 4821 password: Hunter2024x\n  my db password\nQw3rty!!\n", "Passwort: Sonne2024\npassword\nQw3rty!!\nPIN: 4821",
        // Labels that end where or after a longer one that begins before them does, so their
        // words are found out of the order they begin in; and labels right after one another.
        "Zugangspasswort: Sonne2024", "ZUGANGSPASSWORT ist Sonne2024!", "zugangspasswortpasswort: Sonne2024",
        "Kennwortzugangspasswort: Sonne2024 pwzugangspasswort: x1y2", "pinpin: 4821 pwpw: x1y2z3 pinpw: x1y2z3",
    };
    for (const std::string& row : rows) {
        for (const std::string& text : {row + denseLabelText(), denseLabelText() + row, row + denseLabelText() + row}) {
            expectWordRulesStartInRanges(gate, text);
            expectSameAsPlain(text);
        }
        if (HasFailure()) return;
    }
    // A secret after fewer and more repetitions of what makes a text too full of pieces: the
    // text is followed piece by piece, then scanned whole.
    bool followed = false, whole = false;
    for (std::size_t n = 0; n <= 16; ++n) {
        for (const std::string& text : {repeated("password. ", n) + "Password: Hunter2024x\nPIN: 4821",
                                        "PIN: 4821 " + repeated("password. ", n) + "password\nQw3rty!!"}) {
            (gate.scan(Text::toUTF16(text)).followsEveryRule() ? whole : followed) = true;
            expectSameAsPlain(text);
        }
    }
    EXPECT_TRUE(followed);
    EXPECT_TRUE(whole);
    // Secrets after fewer and more label words than are worth following one by one (a word in
    // every four characters is more than one for every 24th): past that, the label rules
    // search as their pieces say.
    for (std::size_t n = 0; n <= 100; n += 3) {
        for (const std::string& text : {denseLabelText() + repeated("PIN ", n) + "PIN: 4821\npassword: Hunter2024x",
                                        denseLabelText() + repeated("pin ", n) + "\npassword\nQw3rty!!"}) {
            expectSameAsPlain(text);
            EXPECT_GE(redactor().redact(text).count, 1u) << text;
        }
        if (HasFailure()) return;
    }
    // Words sparser than that, each count on either side of where they become too many: one in
    // every nine, fourteen or twenty characters; labelled secrets among them, whose markers hold
    // a label word too; and as many before ordinary text that holds none.
    for (const std::string spaced : {"pin one, ", "password and  ", "PIN: 4821 and then, "}) {
        for (std::size_t n = 0; n <= 160; n += 8) {
            for (const std::string& text :
                 {denseLabelText() + repeated(spaced, n) + "PIN: 4821\npassword: Hunter2024x",
                  denseLabelText() + repeated("Password: Hunter2024x\n" + spaced, n / 4) + "\npassword\nQw3rty!!",
                  denseLabelText() + repeated(spaced, n) + repeated("The quarterly report is due on Monday. ", n) + "PIN: 4821\npassword: Hunter2024x"}) {
                expectWordRulesStartInRanges(gate, text);
                expectSameAsPlain(text);
                EXPECT_GE(redactor().redact(text).count, 1u) << text;
            }
            if (HasFailure()) return;
        }
    }
}


/// Whether the scan confines some rule of the kind to its own places.
bool confinesSomeRuleOf(const RedactionGate::Scan& scan, const std::string& kind) {
    const std::vector<RedactionRule>& rules = redactor().rules();
    for (std::size_t r = 0; r < rules.size(); ++r) {
        if (rules[r].kind == kind && scan.confines(r)) return true;
    }
    return false;
}

/// Digits in groups: a text too full of pieces, and no secret.
const std::string& groupedDigits() {
    static const std::string text = repeated("1234 ", 500);
    return text;
}

/// Keys that rules before the followed ones replace, so that their markers move what follows.
const std::string& keysOfEarlierRules() {
    static const std::string text = "sk-ant-abcdefghijklmnopqrstuvwxyz0123 ghp_abcdefghijklmnopqrstuvwxyz0123456789 ";
    return text;
}

/// The rules of the kind the scan confines to their own places.
std::vector<std::size_t> rulesConfinedOf(const RedactionGate::Scan& scan, const std::string& kind) {
    const std::vector<RedactionRule>& rules = redactor().rules();
    std::vector<std::size_t> confined;
    for (std::size_t r = 0; r < rules.size(); ++r) {
        if (rules[r].kind == kind && scan.confines(r)) confined.push_back(r);
    }
    return confined;
}

TEST(RedactionGate, InTextsTooFullOfPiecesARuleWithFewPiecesIsFollowedAcrossReplacementsAndTriedOnlyWhereTheyStand) {
    // Secrets of the rules a text too full of pieces still follows piece by piece, beside the
    // markers of earlier rules: markers that move them along, that give them the context they
    // need ("[REDACTED:aws_access_key]" before an AWS secret), or that hold a piece themselves.
    // Each once with fewer pieces of its rule than the scan follows and once with more (past
    // that the rule is judged over the whole text, as before).
    const RedactionGate& gate = catalogueGate();
    const std::string& filler = groupedDigits();
    const std::string& keys = keysOfEarlierRules();
    struct Case {
        std::string kind;
        std::string secret;
        /// More of these make the rule's pieces too many to follow.
        std::string piece;
    };
    for (const Case& one : std::vector<Case>{
             {"basic_auth", "curl -u admin:Hunter2024x https://example.com/", "curl "},
             {"url_credentials", "https://admin:Hunter2024x@example.com/", "s://x "},
             {"env_secret", "\nDB_PASSWORD=Hunter2024xyz\n", "PWD "},
             {"secret", "api_key = sk9dkf83kdf93kdQ", "token "},
             {"aws_secret_key", "AKIAIOSFODNN7EXAMPLE wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "[REDACTED:aws_access_key] "},
             {"card_security_code", "CVV: 123", "cvc "},
         }) {
        const std::string& kind = one.kind;
        const std::string& secret = one.secret;
        const std::string& piece = one.piece;
        // The fewest pieces that are too many (more pieces are never fewer to follow).
        const auto textWith = [&](std::size_t n) { return keys + secret + " " + keys + filler + repeated(piece, n) + keys + secret; };
        // The rules of the kind followed; another rule of the kind than the pieces' own may be
        // followed too, however many the pieces.
        const auto confinedWith = [&](std::size_t n) {
            const RedactionGate::Scan scan = gate.scan(Text::toUTF16(textWith(n)));
            EXPECT_TRUE(scan.followsEveryRule()) << kind;
            return rulesConfinedOf(scan, kind);
        };
        const std::vector<std::size_t> withFew = confinedWith(0), withMany = confinedWith(400);
        ASSERT_FALSE(withFew.empty()) << kind << ": not followed even with no more pieces";
        std::vector<std::size_t> piecesRule;
        std::set_difference(withFew.begin(), withFew.end(), withMany.begin(), withMany.end(), std::back_inserter(piecesRule));
        ASSERT_FALSE(piecesRule.empty()) << kind << ": followed however many its pieces";
        const auto followed = [&](std::size_t n) {
            const std::vector<std::size_t> confined = confinedWith(n);
            return std::find(confined.begin(), confined.end(), piecesRule.front()) != confined.end();
        };
        std::size_t few = 0, tooMany = 400;
        while (tooMany - few > 1) {
            const std::size_t n = (few + tooMany) / 2;
            (followed(n) ? few : tooMany) = n;
        }
        for (const std::size_t n : {few, tooMany}) {
            const std::string text = textWith(n);
            expectSameAsPlain(text);
            const RedactionResult result = redactor().redact(text);
            EXPECT_EQ(result.kinds.count(kind), 1u) << kind << " with " << n << " more pieces";
        }
        // The same secrets with the whole text and every piece after it moved by each marker,
        // and at the text's very start and end.
        for (const std::string& text : {secret + filler + keys, filler + keys + secret, keys + keys + secret + filler + secret}) {
            expectSameAsPlain(text);
        }
    }
}


TEST(RedactionGate, InTextsTooFullOfPiecesARuleWithFewPiecesIsRuledOutByThemAloneWhereverAnotherRulesPiecesAreTooMany) {
    // The rules a text too full of pieces follows are looked for all at once, each up to its
    // most: one rule with too many pieces (before the secret, after it, or both) leaves the
    // others' pieces counted to the end of the text. A rule with no piece of its own there may
    // not match; its secret is found wherever it stands, and a text one step short of the
    // secret is left as the plain pass leaves it.
    const RedactionGate& gate = catalogueGate();
    const std::string& filler = groupedDigits();
    const std::string& keys = keysOfEarlierRules();
    const std::vector<RedactionRule>& rules = redactor().rules();
    struct Case {
        std::string kind, secret;
        /// The secret one step short of being one.
        std::string shortOfIt;
        /// Many of these are too many pieces of another followed rule.
        std::string crowd;
    };
    for (const Case& one : std::vector<Case>{
             {"basic_auth", "curl -u admin:Hunter2024x https://example.com/", "curl -u admin https://example.com/", "s://x "},
             {"url_credentials", "https://admin:Hunter2024x@example.com/", "https://admin@example.com/", "curl "},
             {"env_secret", "\nDB_PASSWORD=Hunter2024xyz\n", "\nDB_PASSWORD=\n", "curl "},
             {"secret", "api_key = sk9dkf83kdf93kdQ", "api_key = ", "curl "},
             {"aws_secret_key", "AKIAIOSFODNN7EXAMPLE wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "AKIAIOSFODNN7EXAMPLE wJalrXUtnFEMI",
              "curl "},
             {"jwt", "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U",
              "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0", "curl "},
         }) {
        const std::string crowd = repeated(one.crowd, 400);
        // Without a piece of its own, every rule of the kind is ruled out.
        const RedactionGate::Scan none = gate.scan(Text::toUTF16(keys + filler + crowd + keys));
        ASSERT_TRUE(none.followsEveryRule()) << one.kind;
        for (std::size_t r = 0; r < rules.size(); ++r) {
            if (rules[r].kind == one.kind) {
                EXPECT_FALSE(none.mayMatch(r)) << one.kind << " rule " << r + 1;
            }
        }
        for (const std::string& text : {crowd + filler + keys + one.secret + " " + keys, keys + one.secret + " " + filler + crowd,
                                        crowd + keys + one.secret + " " + crowd, filler + crowd + one.secret}) {
            const RedactionGate::Scan scan = gate.scan(Text::toUTF16(text));
            ASSERT_TRUE(scan.followsEveryRule()) << one.kind;
            EXPECT_TRUE(confinesSomeRuleOf(scan, one.kind)) << one.kind;
            expectSameAsPlain(text);
            EXPECT_EQ(redactor().redact(text).kinds.count(one.kind), 1u) << one.kind << ": " << text.substr(0, 40);
        }
        for (const std::string& text : {crowd + filler + keys + one.shortOfIt + " " + keys, filler + crowd + one.shortOfIt}) {
            expectSameAsPlain(text);
        }
    }
}

TEST(RedactionGate, InTextsTooFullOfPiecesARuleThatWalksTheMarksAndWhatFollowsItsLabelIsTriedWhereItsLabelsStand) {
    // Such a rule is not asked of the scan of every whole expression: in a text too full of
    // pieces it may run, and its own walk of the labels says where (the scan leaves the whole
    // text to it). With a label, however written (folded, beyond ASCII, beside a marker), where
    // it stands; a text one step short of a secret is left as the plain pass leaves it.
    const RedactionGate& gate = catalogueGate();
    const std::string& filler = groupedDigits();
    const std::string& keys = keysOfEarlierRules();
    const std::vector<RedactionRule>& rules = redactor().rules();
    std::vector<std::size_t> walking;
    for (std::size_t r = 0; r < rules.size(); ++r) {
        if (rules[r].labels && rules[r].markedStarts != nullptr && rules[r].restBegins != nullptr) walking.push_back(r);
    }
    ASSERT_FALSE(walking.empty());
    const std::u16string plainText = Text::toUTF16(keys + filler + "the pass is near the door " + keys + filler);
    const RedactionGate::Scan none = gate.scan(plainText);
    ASSERT_TRUE(none.followsEveryRule());
    for (const std::size_t r : walking) EXPECT_FALSE(none.startRanges(r)) << "rule " << r + 1;
    for (const std::string& secret : std::vector<std::string>{
             "my password is Hunter2024x", "MY PASSWORD IS Hunter2024x", "My PassWord is: Hunter2024x", "das Passwort ist Sommer2024x",
             "la contrase\u00F1a es Girasol2024x", keys + "password is Hunter2024x",
         }) {
        for (const std::string& text : {filler + secret + "\n" + keys, keys + secret + " " + filler, filler + keys + secret}) {
            ASSERT_TRUE(gate.scan(Text::toUTF16(text)).followsEveryRule());
            expectSameAsPlain(text);
            EXPECT_EQ(redactor().redact(text).kinds.count("password"), 1u) << secret;
        }
    }
    // The last: the key takes the word in, and its marker stands where the word did.
    for (const std::string& shortOfIt : std::vector<std::string>{"my passwor is Hunter2024x", "the password is fine", "my password is", "password",
                                                                 keys + "(password) is Hunter2024x", keys.substr(0, keys.size() - 1) + "password is Hunter2024x"}) {
        expectSameAsPlain(filler + shortOfIt + "\n" + keys);
        expectSameAsPlain(keys + filler + shortOfIt);
    }
}

TEST(RedactionGate, InTextsTooFullOfPiecesARuleIsFollowedOnlyUntilALaterOneReplaces) {
    // A rule whose piece a later rule's marker makes ("[REDACTED:bb]" holds "D:b"), after it ran:
    // the marker touches what it judges, so the text is passed again, and the rule must then be
    // tried where that marker stands. Its first candidate is one it refuses, so that the whole
    // expressions let it run and it replaces nothing itself.
    const std::vector<RedactionRule> rules = {
        {"a", Regex(R"re(D:bb\]Q[0-9])re"), {}, [](std::string_view candidate) { return candidate.find('1') == std::string_view::npos; }},
        {"bb", Regex("secret"), {}, nullptr},
        // Pieces everywhere, and no match.
        {"filler", Regex("1234 (?=zzz)"), {}, nullptr},
    };
    const CredentialRedactor gated(rules, CredentialRedactor::Gating::gated);
    const CredentialRedactor plain(rules);
    for (const std::string& text : {
             repeated("1234 ", 500) + "xD:bb]Q1 secretQ2",
             "secretQ2 xD:bb]Q1 " + repeated("1234 ", 500),
             "xD:bb]Q1 " + repeated("1234 ", 250) + "secretQ2" + repeated("1234 ", 250) + "secretQ3",
         }) {
        const RedactionGate gate(rules);
        const RedactionGate::Scan scan = gate.scan(Text::toUTF16(text));
        ASSERT_TRUE(scan.followsEveryRule());
        ASSERT_TRUE(scan.confines(0));
        const RedactionResult expected = plain.redactPlain(text);
        EXPECT_EQ(expected.kinds.count("a"), 1u) << text.substr(0, 40);
        EXPECT_EQ(gated.redact(text), expected) << text.substr(0, 40);
    }
}

/// The places the scan gives each rule, which must be a fresh scan's; and how many rules were
/// given places (not the whole text).
std::size_t expectPlacesOfAFreshScan(const RedactionGate::Scan& followed, const RedactionGate& gate, std::u16string_view text) {
    const RedactionGate::Scan fresh = gate.scan(text);
    const std::vector<RedactionRule>& rules = redactor().rules();
    std::size_t given = 0;
    for (std::size_t r = 0; r < rules.size(); ++r) {
        const std::optional<std::vector<RegexStartRange>> expected = fresh.startRanges(r);
        EXPECT_EQ(followed.startRanges(r), expected) << "rule " << r + 1 << " in " << Text::toUTF8(text);
        given += expected.has_value();
    }
    return given;
}

TEST(RedactionGate, InTextsTooFullOfPiecesReplacementsOverLabelWordsLeaveThePlacesAFreshScanGives) {
    // Replaced ranges over a label word, cutting into it at either end, inside it, beside it and
    // across two of them, by markers that hold a word, finish one the text before them begins
    // ("pass" + "word"), hold none, or are nothing (joining the text either side); beside
    // letters beyond ASCII and characters of two units; then once more across the first markers.
    // The label rules walk their labels themselves there; the other rules keep the places their
    // pieces give.
    const RedactionGate& gate = catalogueGate();
    const std::vector<std::string> rows = {
        "my password: Hunter2024x and the PIN: 4821 pass",
        "pass word passwort Pa\u00E9wort \U0001F680password\U0001F680 contrase\u00F1a: x1y2",
        "passpass wordword pin\u00E9pin PASSWORD\npassword\n\U0001F680pin",
    };
    const std::vector<std::string> markers = {"[REDACTED:password]", "[REDACTED:pin]", "word", "[REDACTED:ssn]", ""};
    std::size_t given = 0;
    for (const std::string& row : rows) {
        const std::u16string text = Text::toUTF16(denseLabelText() + row + " " + denseLabelText());
        const std::size_t rowAt = Text::toUTF16(denseLabelText()).size(), rowEnd = rowAt + Text::toUTF16(row).size();
        ASSERT_TRUE(gate.scan(text).followsEveryRule());
        const auto inPair = [](std::u16string_view u, std::size_t p) {
            return p > 0 && p < u.size() && (u[p] & 0xFC00) == 0xDC00 && (u[p - 1] & 0xFC00) == 0xD800;
        };
        for (std::size_t from = rowAt; from < rowEnd; ++from) {
            for (const std::size_t length : {1, 2, 4, 9}) {
                const std::size_t second = from + length + 3;
                std::vector<TextRange> replaced = {{from, length}};
                if (second + 2 <= text.size()) replaced.push_back({second, 2});
                if (std::any_of(replaced.begin(), replaced.end(),
                                [&](const TextRange& r) { return inPair(text, r.location) || inPair(text, r.end()); })) {
                    continue;
                }
                const std::u16string& marker = Text::toUTF16(markers[(from + length) % markers.size()]);
                const std::u16string& again = Text::toUTF16(markers[(from + length + 2) % markers.size()]);
                RedactionGate::Scan scan = gate.scan(text);
                given += expectPlacesOfAFreshScan(scan, gate, text);
                std::u16string current = replacedWith(text, replaced, marker);
                scan.replace(current, replaced, marker, 0);
                given += expectPlacesOfAFreshScan(scan, gate, current);
                // Across the end of the first marker and on into what follows it.
                const std::size_t at = from + marker.size() / 2;
                std::vector<TextRange> across = {{at, 3}};
                if (inPair(current, at) || inPair(current, at + 3)) continue;
                const std::u16string before = current;
                current = replacedWith(before, across, again);
                scan.replace(current, across, again, 0);
                given += expectPlacesOfAFreshScan(scan, gate, current);
                if (HasFailure()) return;
            }
        }
    }
    EXPECT_GT(given, 0u);
    // The longest first word of any label, split by a character before its last letter or
    // after its first: taking that character out by nothing makes the word across the join,
    // as far back or on from it as a word reaches.
    std::u16string longest;
    for (const RedactionRule& rule : redactor().rules()) {
        if (!rule.labels) continue;
        for (const std::string& word : rule.labels->words) {
            const std::u16string first = Text::toUTF16(word.substr(0, word.find(' ')));
            if (first.size() > longest.size()) longest = first;
        }
    }
    ASSERT_GT(longest.size(), 2u);
    const std::size_t last = longest.size() - ((longest.back() & 0xFC00) == 0xDC00 ? 2 : 1);
    const std::size_t second = (longest[0] & 0xFC00) == 0xD800 ? 2 : 1;
    const std::u16string row = u"x " + longest.substr(0, last) + u"#" + longest.substr(last) + u" " + longest.substr(0, second) + u"#" +
                               longest.substr(second) + u" x";
    const std::u16string text = Text::toUTF16(denseLabelText()) + row + Text::toUTF16(denseLabelText());
    for (std::size_t at = text.find(u'#'); at != std::u16string::npos; at = text.find(u'#', at + 1)) {
        RedactionGate::Scan scan = gate.scan(text);
        ASSERT_TRUE(scan.followsEveryRule());
        expectPlacesOfAFreshScan(scan, gate, text);
        const std::vector<TextRange> replaced = {{at, 1}};
        const std::u16string current = replacedWith(text, replaced, u"");
        scan.replace(current, replaced, u"", 0);
        expectPlacesOfAFreshScan(scan, gate, current);
    }
    // Secrets that earlier rules replace right before, after and between label words, so that
    // the label rules find their words where those markers stand.
    for (const std::string row : {
             "token=abcd1234password: Hunter2024x", "password: Hunter2024x4111 1111 1111 1111",
             "SSN 123-45-6789pin: 4821 \U0001F680password\u00E9: Hunter2024x",
             "ghp_abcdefghijklmnopqrstuvwxyz0123456789 Passwort: Sonne2024 123-45-6789 PIN: 4821",
         }) {
        for (const std::string& text : {denseLabelText() + row, row + denseLabelText(), row + denseLabelText() + row}) {
            expectSameAsPlain(text);
        }
    }
}


TEST(RedactionGate, InTextsTooFullOfPiecesTheDigitShapesScannedApartAnswerForTheirOwnRules) {
    // The whole expressions of the digit shapes are scanned in a pass of their own; each still
    // answers for its own rule: no where its shape is missing or one step short, yes where it
    // stands, before, after or between other digits, and the text redacted as the plain pass does.
    const RedactionGate& gate = catalogueGate();
    const std::vector<RedactionRule>& rules = redactor().rules();
    const std::string filler = repeated("password. ", 300);
    struct Shape {
        std::string kind, whole, shorter;
        bool redacted;
    };
    const std::vector<Shape> shapes = {
        {"card_number", "4111 1111 1111 1111", "4111 1111 111", true},
        {"bank_account", "DE89 3704 0044 0532 0130 00", "DE89 3704", true},
        {"national_id", "2345 6789 0123", "2345 6789 012", false},
        {"ssn", "123-45-6789", "123-45-678", true},
    };
    const auto mayOfKind = [&](const std::string& text, const std::string& kind) {
        const std::vector<bool> may = gate.mayMatch(Text::toUTF16(text));
        bool any = false;
        for (std::size_t r = 0; r < rules.size(); ++r) any = any || (rules[r].kind == kind && rules[r].textMatches != nullptr && may[r]);
        return any;
    };
    for (const Shape& shape : shapes) {
        ASSERT_TRUE(gate.scan(Text::toUTF16(filler)).followsEveryRule());
        EXPECT_FALSE(mayOfKind(filler, shape.kind)) << shape.kind;
        EXPECT_FALSE(mayOfKind(filler + " " + shape.shorter + " .", shape.kind)) << shape.kind;
        for (const std::string& text : {filler + " " + shape.whole + " .", shape.whole + " " + filler, filler + " 12 " + shape.whole + " 34 " + filler,
                                        filler + " " + shape.shorter + " ."}) {
            expectSameAsPlain(text);
        }
        for (const std::string& text : {filler + " " + shape.whole + " .", shape.whole + " " + filler}) {
            EXPECT_TRUE(mayOfKind(text, shape.kind)) << shape.kind;
            if (shape.redacted) {
                EXPECT_NE(redactor().redact(text).text.find("[REDACTED:" + shape.kind + "]"), std::string::npos) << shape.kind;
            }
        }
    }
}
/// Splices markers into a text of distinct characters with stretches of the given lengths, the
/// gaps before them given too (the last gap follows the last stretch), and compares the text with
/// one built anew from its pieces.
template <typename String>
void expectSplicedAsBuiltAnew(const std::vector<std::size_t>& gaps, const std::vector<std::size_t>& stretches,
                              std::size_t markerLength) {
    using Char = typename String::value_type;
    String text, marker, expected;
    for (std::size_t k = 0; k < markerLength; ++k) marker.push_back(static_cast<Char>('A' + k % 26));
    std::vector<std::pair<std::size_t, std::size_t>> replaced;
    const auto put = [&text](std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) text.push_back(static_cast<Char>('0' + (text.size() * 7 + 3) % 75));
    };
    for (std::size_t k = 0; k < stretches.size(); ++k) {
        put(gaps[k]);
        expected.append(text, text.size() - gaps[k], gaps[k]);
        replaced.emplace_back(text.size(), text.size() + stretches[k]);
        put(stretches[k]);
        expected += marker;
    }
    put(gaps.back());
    expected.append(text, text.size() - gaps.back(), gaps.back());
    const String before = text;
    String spare;
    spliceMarkers(
        text, replaced.size(), [&replaced](std::size_t k) { return replaced[k]; }, std::basic_string_view<Char>(marker), spare);
    std::ostringstream what;
    what << "char of " << sizeof(Char) << " bytes, marker of " << markerLength << ", gaps";
    for (const std::size_t gap : gaps) what << ' ' << gap;
    what << ", stretches";
    for (const std::size_t stretch : stretches) what << ' ' << stretch;
    EXPECT_TRUE(text == expected) << what.str();
    if (!spare.empty()) EXPECT_TRUE(spare == before) << what.str();
}

TEST(MarkerSplice, TheTextGrowsShrinksOrIsBuiltAnewWithEveryStretchBetweenMarkersInPlace) {
    // Gaps and markers of every length around the blocks short stretches are moved in, stretches
    // shorter and longer than the marker and both, side by side and at the text's ends.
    const std::vector<std::size_t> gapLengths = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 200};
    for (const std::size_t markerLength : {0, 1, 3, 8, 19, 33}) {
        for (const std::size_t gap : gapLengths) {
            for (const std::size_t outer : {std::size_t{0}, gap}) {
                const std::vector<std::size_t> gaps = {outer, gap, gap, 1, outer};
                for (const std::vector<std::size_t>& stretches :
                     {std::vector<std::size_t>(4, std::max<std::size_t>(markerLength, 1)),
                      std::vector<std::size_t>{markerLength + 1, markerLength + 20, markerLength + 3, markerLength + 1},
                      std::vector<std::size_t>{1, markerLength, markerLength / 2 + 1, 1},
                      std::vector<std::size_t>{markerLength + 5, 1, markerLength, markerLength + 2}}) {
                    expectSplicedAsBuiltAnew<std::string>(gaps, stretches, markerLength);
                    expectSplicedAsBuiltAnew<std::u16string>(gaps, stretches, markerLength);
                }
            }
        }
    }
}
// A key goes on over a unit beyond ASCII that a case-insensitive match may read as part of it:
// one folding to ASCII or to more than one unit, white space, and ñ where the key word holds it.
// Checked for every unit of the first plane against ICU's own fold, and for pairs and lone halves.
TEST(RedactionGateFolding, AKeyGoesOnOverEveryUnitAsItsFoldSays) {
    const CaseFolding& folding = CaseFolding::shared();
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::u16string text(1, static_cast<char16_t>(c));
        UChar folded[4];
        UErrorCode status = U_ZERO_ERROR;
        const UChar source[1] = {static_cast<UChar>(c)};
        const int32_t n = u_strFoldCase(folded, 4, source, 1, U_FOLD_CASE_DEFAULT, &status);
        const bool toASCIIOrMore = U_FAILURE(status) || n != 1 || folded[0] < 0x80;
        const bool space = CaseFolding::isSpace(static_cast<char16_t>(c));
        const bool enye = n == 1 && folded[0] == u'\u00F1';
        ASSERT_EQ(folding.keyMayGoOnOver(text, 0, false), toASCIIOrMore || space) << std::hex << static_cast<unsigned>(c);
        ASSERT_EQ(folding.keyMayGoOnOver(text, 0, true), toASCIIOrMore || space || enye) << std::hex << static_cast<unsigned>(c);
    }
    struct Case {
        std::u16string text;
        std::size_t at;
        bool goesOn;
    };
    const std::vector<Case> pairs = {
        {u"a\U00010400b", 1, false},  // Deseret capital long I folds to its small letter, beyond ASCII
        {u"a\U00010400b", 2, false},
        {u"a\U0001D400b", 1, false},  // a mathematical capital folds to itself
        {std::u16string{u'a', 0xD800, u'b'}, 1, false},  // a lone lead
        {std::u16string{u'a', 0xDC00}, 1, false},        // a lone trail at the end
        {std::u16string{0xDC00, 0xD800}, 0, false},      // halves in the wrong order
    };
    for (const Case& c : pairs) {
        EXPECT_EQ(folding.keyMayGoOnOver(c.text, c.at, false), c.goesOn) << c.at;
        EXPECT_EQ(folding.keyMayGoOnOver(c.text, c.at, true), c.goesOn) << c.at;
    }
}

// The run walk reads the last units of a text eight at a time from the text's end, counting the
// places before the start in: wherever it starts near the end, and whatever the class, it stops
// where the class first fails, as a walk unit by unit does.
TEST(RedactionASCIIRuns, ARunEndsWhereTheClassFirstFailsFromEveryStartNearTheTextsEnd) {
    static constexpr ASCIIRuns::CharacterClass noStart{false, u"09az", u"_"};
    static constexpr ASCIIRuns::CharacterClass visible{false, u"!&(9;~", u""};
    const std::vector<const ASCIIRuns::CharacterClass*> classes = {&ASCIIRuns::word, &noStart, &visible};
    const std::u16string units = u"ab_9Z:x y\u00E9c'd-e7\n";
    for (const ASCIIRuns::CharacterClass* set : classes) {
        for (std::size_t length = 0; length <= 24; ++length) {
            for (std::size_t shift = 0; shift < units.size(); ++shift) {
                std::u16string text;
                for (std::size_t k = 0; k < length; ++k) text.push_back(units[(k * 7 + shift) % units.size()]);
                // Runs of the class to the end too, so that the walk meets no unit outside it.
                const std::u16string whole = text + std::u16string(length % 3, u'a');
                for (const std::u16string_view view : {std::u16string_view(text), std::u16string_view(whole)}) {
                    for (std::size_t p = 0; p <= view.size(); ++p) {
                        std::size_t expected = p;
                        while (expected < view.size() && set->contains(view[expected])) ++expected;
                        EXPECT_EQ(ASCIIRuns::runEnd(view, p, *set), expected) << length << " " << shift << " " << p;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace daxel
