#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Redaction/FoldedWords.hpp"
#include "DaxelCore/Redaction/RedactionCatalog.hpp"
#include "DaxelCore/Redaction/RedactionValidators.hpp"
#include "DaxelCore/Redaction/SensitiveAddressParameters.hpp"
#include "DaxelCore/Support/Text.hpp"

#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace daxel {
namespace {

/// One rule's cases: a text it redacts (and what it gives), and a near miss it leaves alone.
struct RuleCase {
    int rule;
    std::string positive;
    std::string redacted;
    std::string nearMiss;
    /// False where another rule rightly takes the near miss (checked separately).
    bool nearMissCleanInCatalogue = true;
};

const std::vector<RuleCase>& ruleCases() {
    static const std::vector<RuleCase> cases = {
        {1, "-----BEGIN RSA PRIVATE KEY-----\nMIIEpAIBAAKCAQEA\n-----END RSA PRIVATE KEY-----", "[REDACTED:private_key]",
         "-----BEGIN RSA PUBLIC KEY-----\nMIIBCgKCAQEA\n-----END RSA PUBLIC KEY-----"},
        {2, "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\nAAAABG5vbmU=\nafter", "[REDACTED:private_key]after",
         "-----BEGIN PRIVATE KEY----\nb3BlbnNzaC1rZXktdjEAAAAA"},
        {3, "key sk-ant-api03-abcdefghijklmnopqrstuvwxyz012345 end", "key [REDACTED:api_key] end", "key sk-ant-short123 end"},
        {4, "key sk-proj-abcdefghijklmnopqrstuvwx1234 end", "key [REDACTED:api_key] end",
         "task-abcdefghijklmnopqrstuvwxyz0123"},
        {5, "ghp_abcdefghijklmnopqrstuvwxyz0123456789", "[REDACTED:api_key]", "ghx_abcdefghijklmnopqrstuvwxyz0123456789"},
        {6, "github_pat_11ABCDEFG0123456789_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKL", "[REDACTED:api_key]",
         "github_pat_11ABCDEFG0123456789"},
        {7, "glpat-abcdefghij0123456789", "[REDACTED:api_key]", "glpat-short"},
        {8, "xoxb-1234567890-abcdefghij", "[REDACTED:api_key]", "xoxz-1234567890-abcdefghij"},
        {9, "AIzaSyA1234567890abcdefghijklmnopqrstuv", "[REDACTED:api_key]", "AIzaSyA1234567890abcdefghijklmnopqrstu"},
        {10, "ya29.a0AfH6SMBx1234567890abcdef", "[REDACTED:api_key]", "ya29a0AfH6SMBx1234567890abcdef"},
        {11, "sk_live_abcdefghijklmnop1234", "[REDACTED:api_key]", "sk_prod_abcdefghijklmnop1234"},
        {12, "whsec_abcdefghijklmnopqrstuvwxyz012345", "[REDACTED:api_key]", "whsec_short"},
        {13, "hf_abcdefghijklmnopqrstuvwxyz01234567", "[REDACTED:api_key]", "hf_short123"},
        {14, "npm_abcdefghijklmnopqrstuvwxyz0123456789", "[REDACTED:api_key]", "npm_abcdefghijklmnopqrstuvwxyz012345678"},
        {15, "SG.abcdefghijklmnopqrstuv.abcdefghijklmnopqrstuvwxyz0123456789ABCDEFG", "[REDACTED:api_key]",
         "SG.short.abcdefghijklmnopqrstuvwxyz"},
        {16, "gsk_abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOP", "[REDACTED:api_key]",
         "gsk_abcdefghijklmnopqrstuvwxyz01234"},
        {17, "shpat_0123456789abcdef0123456789abcdef", "[REDACTED:api_key]", "shpat_ghijklmnopqrstuvwxyzghijklmnopqrst"},
        {18, "dop_v1_0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", "[REDACTED:api_key]",
         "dop_v2_0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"},
        {19, "SK0123456789abcdef0123456789abcdef", "[REDACTED:api_key]", "SK0123456789abcdef0123456789abcde"},
        {20, "GOCSPX-abcdefghijklmnopqrstuvwxyz12", "[REDACTED:api_key]", "GOCSPX-short"},
        {21, "key-0123456789abcdef0123456789abcdef", "[REDACTED:api_key]", "key-0123456789ABCDEF0123456789ABCDEF"},
        {22, "123456789:AAabcdefghijklmnopqrstuvwxyz0123456", "[REDACTED:api_key]",
         "123456789:BBabcdefghijklmnopqrstuvwxyz0123456"},
        {23, "MTAxMjM0NTY3ODkwMTIzNDU2.GabcDE.abcdefghijklmnopqrstuvwxyz01234", "[REDACTED:api_key]",
         "ATAxMjM0NTY3ODkwMTIzNDU2.GabcDE.abcdefghijklmnopqrstuvwxyz01234"},
        {24, "AKIAIOSFODNN7EXAMPLE", "[REDACTED:aws_access_key]", "AKIAIOSFODNN7EXAMPL"},
        {25, "aws_secret_access_key = wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY",
         "aws_secret_access_key = [REDACTED:aws_secret_key]", "value wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"},
        {26, "hook https://hooks.slack.com/services/T00000000/B00000000/XXXXXXXXXXXXXXXXXXXXXXXX", "hook [REDACTED:webhook_url]",
         "hook http://hooks.slack.com/services/T00000000/B00000000/XXXXXXXXXXXXXXXXXXXXXXXX"},
        {27, "AccountName=acct;AccountKey=abcdEFGH1234ijklMNOP5678==;EndpointSuffix=core.windows.net",
         "AccountName=acct;AccountKey=[REDACTED:connection_string];EndpointSuffix=core.windows.net",
         "AccountName=acct;AccountKey=short;EndpointSuffix=core.windows.net"},
        {28, "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U", "[REDACTED:jwt]",
         "eyJhbGciOiJIUzI1NiJ9.notAJwtAtAll.dozjgNryP4J3jVmN"},
        {29, "Authorization: Bearer abcdef1234567890ghijkl", "Authorization: Bearer [REDACTED:bearer_token]",
         "Authorization: Bearer short"},
        {30, "Authorization: Basic dXNlcjpwYXNzd29yZA==", "Authorization: Basic [REDACTED:basic_auth]",
         "Authorization: Basic abc"},
        {31, "Cookie: sessionid=abc123xyz; theme=dark", "Cookie: [REDACTED:cookie]", "Cookie: short"},
        {32, "postgres://admin:hunter2secret@db.example.com:5432/app",
         "postgres://admin:[REDACTED:url_credentials]@db.example.com:5432/app", "postgres://admin@db.example.com:5432/app"},
        {33, "curl -u admin:s3cretpass https://api.example.com", "curl -u admin:[REDACTED:basic_auth] https://api.example.com",
         "curl -u admin https://api.example.com"},
        {34, "https://example.com/cb?access_token=abcd1234efgh&state=xyz",
         "https://example.com/cb?access_token=[REDACTED:url_secret]&state=xyz", "https://example.com/cb?state=abcd1234&token=ab"},
        {35, "export API_KEY=abc123def", "export API_KEY=[REDACTED:env_secret]", "export api_key=abc123def", false},
        {36, "db.password: hunter22", "db.password: [REDACTED:password]", "db.password: ab"},
        {37, "client_secret = 'abcdef12345'", "client_secret = '[REDACTED:secret]'", "client_secret = 'ab'"},
        {38, "my password is Tr0ub4dor&3", "my password is [REDACTED:password]", "my password is required here"},
        {39, "PIN: 4821", "PIN: [REDACTED:password]", "PIN: 123"},
        {40, "Recovery codes\nabcd-efgh-ijkl", "Recovery codes\n[REDACTED:secret]", "Recovery codes\nabcd efgh"},
        {41, "SSN: 123-45-6789", "SSN: [REDACTED:ssn]", "SSN: 000-12-3456"},
        {42, "ref 219-09-9999 end", "ref [REDACTED:ssn] end", "ref 1219-09-9999 end"},
        {43, "card 4111 1111 1111 1111 ok", "card [REDACTED:card_number] ok", "card 4111 1111 1111 1112 ok"},
        {44, "CVV: 123", "CVV: [REDACTED:card_security_code]", "CVV: 12"},
        {45, "GB82 WEST 1234 5698 7654 32", "[REDACTED:bank_account]", "GB82 WEST 1234 5698 7654 33"},
        {46, "Aadhaar: 234123412346", "Aadhaar: [REDACTED:national_id]", "Aadhaar: 134123412346"},
        {47, "2341 2341 2346", "[REDACTED:national_id]", "2341 2341 2347"},
        {48, "Your verification code is 123456", "Your verification code is [REDACTED:one_time_code]", "code is 12345"},
        {49, "483920 is your login code", "[REDACTED:one_time_code] is your login code", "483920 is your lucky number"},
        {50, "Enter 482913 to verify", "Enter [REDACTED:one_time_code] to verify", "Enter 482913 to continue"},
        {51, "| Host | Password |\n|---|---|\n| db01 | Hunter2024x |", "| Host | Password |\n|---|---|\n| db01 | [REDACTED:password] |",
         "| Host | Password |\n|---|---|\n| db01 | see below |"},
    };
    return cases;
}

CredentialRedactor onlyRule(int number) {
    return CredentialRedactor({RedactionCatalog::rules().at(static_cast<std::size_t>(number - 1))});
}

TEST(RedactionCatalog, AllFiftyOnePatternsCompileInCatalogueOrderWithTwentyOneKinds) {
    const std::vector<RedactionRule>& rules = RedactionCatalog::rules();
    ASSERT_EQ(rules.size(), RedactionCatalog::ruleCount);
    ASSERT_EQ(rules.size(), 51u);
    std::vector<std::string> kinds;
    for (const RedactionRule& rule : rules) {
        if (std::find(kinds.begin(), kinds.end(), rule.kind) == kinds.end()) kinds.push_back(rule.kind);
        for (char c : rule.kind) EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '_') << rule.kind;
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{
                         "private_key", "api_key", "aws_access_key", "aws_secret_key", "webhook_url", "connection_string",
                         "jwt", "bearer_token", "basic_auth", "cookie", "url_credentials", "url_secret", "env_secret",
                         "password", "secret", "ssn", "card_number", "card_security_code", "bank_account", "national_id",
                         "one_time_code"}));
    // The list is built once and shared; its expressions are compiled by their first use or
    // all at once, and every one compiles.
    EXPECT_EQ(&RedactionCatalog::rules(), &rules);
    EXPECT_NO_THROW(RedactionCatalog::compileExpressions());
    for (const RedactionRule& rule : rules) {
        EXPECT_NO_THROW(rule.regex.compile()) << rule.kind;
        if (rule.rest) EXPECT_NO_THROW(rule.rest->compile()) << rule.kind;
        if (rule.cutExpression) EXPECT_NO_THROW(rule.cutExpression->compile()) << rule.kind;
    }
    EXPECT_EQ(rules[24].validate, &RedactionValidators::isMixedCaseToken);
    EXPECT_EQ(rules[42].validate, &RedactionValidators::passesLuhn);
    EXPECT_EQ(rules[34].groups, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_TRUE(rules[0].groups.empty());
}

TEST(RedactionCatalog, EveryRuleRedactsItsShapeAndLeavesItsNearMiss) {
    ASSERT_EQ(ruleCases().size(), 51u);
    const CredentialRedactor& all = CredentialRedactor::shared();
    for (const RuleCase& c : ruleCases()) {
        SCOPED_TRACE("rule " + std::to_string(c.rule));
        const RedactionRule& rule = RedactionCatalog::rules()[static_cast<std::size_t>(c.rule - 1)];
        const CredentialRedactor single = onlyRule(c.rule);

        const RedactionResult alone = single.redact(c.positive);
        EXPECT_EQ(alone.text, c.redacted);
        EXPECT_EQ(alone.count, 1);
        EXPECT_EQ(alone.kinds, std::set<std::string>{rule.kind});
        EXPECT_EQ(single.redact(c.nearMiss).count, 0) << c.nearMiss;

        // The whole catalogue gives the same, and leaves its own output alone.
        const RedactionResult full = all.redact(c.positive);
        EXPECT_EQ(full.text, c.redacted);
        EXPECT_EQ(full.count, 1);
        const RedactionResult again = all.redact(full.text);
        EXPECT_EQ(again.text, full.text);
        EXPECT_EQ(again.count, 0);
        EXPECT_TRUE(again.kinds.empty());
        if (c.nearMissCleanInCatalogue) {
            EXPECT_EQ(all.redact(c.nearMiss), (RedactionResult{c.nearMiss, 0, {}}));
        }
    }
}

TEST(RedactionCatalog, RangesCountUTF16AroundEmojiAndAccents) {
    // Characters outside the Basic Multilingual Plane (two UTF-16 units each), a skin-tone
    // sequence, a flag and a decomposed accent before and after every secret.
    const std::string before = "\U0001F600\U0001F44D\U0001F3FD caf\u0065\u0301 \U0001F1E9\U0001F1EA\n";
    const std::string after = "\n\U0001F389 fin \u00E9";
    for (const RuleCase& c : ruleCases()) {
        SCOPED_TRACE("rule " + std::to_string(c.rule));
        const RedactionResult result = CredentialRedactor::shared().redact(before + c.positive + after);
        EXPECT_EQ(result.text, before + c.redacted + after);
        EXPECT_EQ(result.count, 1);
    }
}

TEST(RedactionCatalog, OrderAndContext) {
    const CredentialRedactor& r = CredentialRedactor::shared();
    // A whole block and, later, a cut-off one.
    const RedactionResult keys = r.redact(
        "-----BEGIN EC PRIVATE KEY-----\nMHcCAQEEIB\n-----END EC PRIVATE KEY-----\ntext\n"
        "-----BEGIN PGP PRIVATE KEY BLOCK-----\nVersion: 1\n\nlQOYBF0AAAAB\n");
    EXPECT_EQ(keys.text, "[REDACTED:private_key]\ntext\n[REDACTED:private_key]");
    EXPECT_EQ(keys.count, 2);

    // An access key identifier's marker counts as the context of a secret key after it.
    const std::string secret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
    EXPECT_EQ(r.redact("id AKIAIOSFODNN7EXAMPLE and " + secret).text,
              "id [REDACTED:aws_access_key] and [REDACTED:aws_secret_key]");
    // Context after the run, and near but beyond reach.
    EXPECT_EQ(r.redact(secret + " is the AWS secret").text, "[REDACTED:aws_secret_key] is the AWS secret");
    EXPECT_EQ(r.redact(secret + std::string(360, ' ') + "aws").count, 1);
    EXPECT_EQ(r.redact(secret + std::string(361, ' ') + "aws").count, 0);
    EXPECT_EQ(r.redact("aws" + std::string(360, ' ') + secret).count, 1);
    EXPECT_EQ(r.redact("aws" + std::string(361, ' ') + secret).count, 0);
    // Upper-case letters and digits only, or part of a longer run, or followed by "=": not a secret key.
    EXPECT_EQ(r.redact("aws ABCDEFGHIJ0123456789ABCDEFGHIJ0123456789").count, 0);
    EXPECT_EQ(r.redact("aws x" + secret).count, 0);
    EXPECT_EQ(r.redact("aws " + secret + "=").count, 0);

    // Markers and the bare placeholder are never redacted again.
    for (const char* text : {"password: [REDACTED:password]", "https://h/?token=REDACTED", "Bearer [REDACTED:bearer_token]",
                             "API_TOKEN=REDACTED", "Cookie: [REDACTED:cookie]", "Set-Cookie:  [REDACTED:cookie]; Path=/"}) {
        EXPECT_EQ(r.redact(text).count, 0) << text;
    }
    // Descriptions of a password are not passwords.
    for (const char* text : {"The password is required", "password is incorrect", "Your passcode was changed",
                             "password is not set"}) {
        EXPECT_EQ(r.redact(text).count, 0) << text;
    }
    // A lower-case variable is not an environment secret (the generic rule takes it as a secret).
    EXPECT_EQ(onlyRule(35).redact("api_key=abc123def").count, 0);
    EXPECT_EQ(r.redact("export api_key=abc123def").kinds, std::set<std::string>{"secret"});
    // Values in single or double quotes lose only what is between the quotes.
    EXPECT_EQ(r.redact("DB_PASSWORD='hunter22'").text, "DB_PASSWORD='[REDACTED:env_secret]'");
    EXPECT_EQ(r.redact("\"password\": \"hunter22\"").text, "\"password\": \"[REDACTED:password]\"");
}

/// A rule that finds its matches in ASCII text without its expression finds the same ones (the
/// ranges they replace): texts of digits, separators, letters and underscores, dense and sparse;
/// texts of key armour, header, Base64 and blank lines with every kind of line break; labelled
/// social security numbers; codes named by the words after them; and the edges.
TEST(RedactionCatalog, ASCIIMatchersFindWhatTheirExpressionFinds) {
    std::mt19937 random(119);
    std::vector<std::u16string> texts = {u"", u"4111111111111111", u"4111 1111 1111 1111", u"a4111111111111111",
                                         u"_4111111111111111", u"4111111111111111a", u"41111111111111112222",
                                         u"1-2-3-4-5-6-7-8-9-0-1-2-3-4-5-6-7-8-9-0", u"123-45-123-45-123-45-123-45-",
                                         u"4 1-1.1 4 1-1.1 4 1-1.1 4 1-1.1 4 1-1.1 ", u"1234567890123--1234567890123",
                                         u"-----BEGIN RSA PRIVATE KEY-----", u"-----BEGIN PRIVATE KEY-----\nMIIEvQIBADAN",
                                         u"-----BEGIN RSA PRIVATE KEY-----\r\nProc-Type: 4,ENCRYPTED\r\n\r\nMIIE+/==\n",
                                         u"-----BEGIN PGP PRIVATE KEY BLOCK-----\n \t\nabc\n-----BEGIN PRIVATE KEY-----\n",
                                         u"-----BEGIN PRIVATE KEY-----\r\r\nMIIEvQIBADAN", u"-----BEGIN  PRIVATE KEY-----\n:x\n"};
    const std::u16string alphabet = u"0123456789012345678901234567890123456789 -. -.a_Z/\n:";
    for (int i = 0; i < 4000; ++i) {
        std::u16string text;
        const std::size_t length = random() % (i < 3000 ? 80 : 300);  // the last thousand over several stretches of 64
        const std::size_t letters = i % 3 == 0 ? alphabet.size() : 44;  // every third text with letters
        for (std::size_t k = 0; k < length; ++k) text += alphabet[random() % letters];
        texts.push_back(std::move(text));
    }
    const std::vector<std::u16string> pieces = {u"-----BEGIN ", u"-----BEGIN RSA PRIVATE KEY-----", u"RSA ", u"PRIVATE KEY",
                                                u" BLOCK", u"-----", u"\n", u"\r\n", u"\r", u" ", u"\t", u"Proc-Type",
                                                u": 4,ENCRYPTED", u":", u"MIIEpAIB", u"ab+/=", u"-", u"x", u"4111 1111"};
    for (int i = 0; i < 3000; ++i) {
        std::u16string text;
        for (std::size_t k = random() % 16; k > 0; --k) text += pieces[random() % pieces.size()];
        texts.push_back(std::move(text));
    }
    // Numbers in the shapes of social security and national numbers, beside digits and separators.
    const std::vector<std::u16string> numbers = {u"123-45-6789", u"2345 6789 0123", u"2345-6789-0123", u"9", u"12", u"-", u" ",
                                                 u"1234", u"a", u"\n", u"234-56-7890-"};
    for (int i = 0; i < 3000; ++i) {
        std::u16string text;
        for (std::size_t k = 1 + random() % 8; k > 0; --k) text += numbers[random() % numbers.size()];
        texts.push_back(std::move(text));
    }
    // Each such number, and one a digit or separator joins, and card numbers and chains of
    // digits longer than a card, at every place around the end of a stretch of 64 units, which
    // a matcher may read at once.
    for (const std::u16string number : {u"2345 6789 0123", u"2345-6789-0123", u"1 2345 6789 0123", u"2345 6789 0123-4", u"9-2345 6789 0123 ",
                                        u"4111 1111 1111 1111", u"4111-1111-1111-1111-1111-1111 12/27", u"4111111111111111a 4111.1111.1111.1111.",
                                        u"1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2", u"12345678901234567890123 1234567890123_"}) {
        for (std::size_t before = 40; before < 140; ++before) texts.push_back(std::u16string(before, before % 2 == 0 ? u'x' : u' ') + number);
    }
    // Labelled ones, with every way of writing the label, the white space of ASCII and
    // characters beside it that are none.
    const std::vector<std::u16string> labelled = {u"SSN", u"ssn", u"sSn", u"Social", u"social", u"SECURITY", u"security",
                                                  u"number", u"No", u"no.", u"#", u":", u" ", u"  ", u"\t", u"\v", u"\f",
                                                  u"\r\n", u"\x1c", u"\x1f", u"123-45-6789", u"123 45 6789", u"123.45.6789",
                                                  u"123456789", u"12", u"-", u"x", u"_", u"1234"};
    for (int i = 0; i < 6000; ++i) {
        std::u16string text;
        for (std::size_t k = 1 + random() % 10; k > 0; --k) text += labelled[random() % labelled.size()];
        texts.push_back(std::move(text));
    }
    // Codes that the words after them name, with the words between, blanks of every kind, a
    // letter and hyphen before the code and runs one digit too short or too long.
    const std::vector<std::u16string> named = {u"1234", u"123", u"123456789", u"12345678", u"A-", u"a-", u"x", u"-", u" is", u"IS",
                                               u" your", u" YOUR", u" ", u"  ", u"\t", u"\n", u"\v", u"\f", u" code", u" otp",
                                               u" PIN", u" passcode", u" password", u" codes", u" login", u" one-time", u"_",
                                               u"1234 is your code", u"1234 is your", u" 5678 is your"};
    for (int i = 0; i < 6000; ++i) {
        std::u16string text;
        for (std::size_t k = 1 + random() % 12; k > 0; --k) text += named[random() % named.size()];
        texts.push_back(std::move(text));
    }
    for (const RedactionRule& rule : RedactionCatalog::rules()) {
        if (rule.asciiMatches == nullptr) continue;
        EXPECT_LE(rule.groups.size(), 1u) << rule.kind << ": a matcher finds the one range a match replaces";
        std::size_t matched = 0;
        for (const std::u16string& text : texts) {
            std::vector<TextRange> expected;
            for (const RegexMatch& m : rule.regex.matches(std::u16string_view(text)))
                expected.push_back(*m.utf16[rule.groups.empty() ? 0 : static_cast<std::size_t>(rule.groups.front())]);
            ASSERT_EQ(rule.asciiMatches(text), expected) << rule.kind << ": " << Text::toUTF8(text);
            matched += expected.size();
        }
        EXPECT_GT(matched, 30u) << rule.kind << ": the texts hardly ever hold a match of the rule";
    }
}

/// A rule that finds its matches in any text without its expression finds the same ones, beside
/// what lies beyond ASCII: letters, digits of other scripts (Arabic-Indic, Devanagari, fullwidth,
/// mathematical ones in surrogate pairs), combining marks, format characters, other white space
/// (no-break, ideographic, the line separator), the dashes of the social security number and
/// characters that fold to ASCII letters. Each line sits one step inside or outside a match; the
/// random texts join the rules' words and numbers with those neighbours. A matcher leaves a text
/// to the expression only where it holds a character that folds to an ASCII letter, and the
/// The start hints of secret keys near their context, of address credentials and of environment
/// assignments, alone and offered every place, find what their expressions find: keys and
/// credentials at every place of an eight-unit stretch, behind runs of the key's alphabet and of
/// other text, beside characters beyond ASCII (some of the alphabet as the expression folds them)
/// and markers; assignments after lines with and without an equals sign, with every line end.
TEST(RedactionCatalog, HintsThatPassOverTextFindWhatTheirExpressionsFind) {
    const std::u16string key = u"wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
    const std::vector<std::u16string> lines = {
        u"aws " + key, u"AWS_SECRET=" + key, key + u" near aws", u"[REDACTED:aws_access_key] " + key, u"a\u017Fs \u00e9" + key + u"\u00e9",
        u"aws _" + key + u"_", u"aws x" + key, u"aws " + key + u"=", u"aws \u212A" + key.substr(1), u"aws +" + key.substr(1) + u" /" + key.substr(1),
        u"aws " + key + key, u"aw s " + key, u"[REDACTED:aws_access_ke] " + key, u"\U0001F600aws\U0001F600" + key + u"\U0001F600",
        u"see https://ann:pa55@example.org/ and ftp://u:p@h/ ", u"x\u00e9http://u:p@h ", u"http:/ /u:p@h", u"a://b:c@d ://e:f@g",
        u"git+ssh://me:pw@host", u"1http://u:p@h", u"\u00e9://u:p@h", u"http://u:p@h:// http://[REDACTED:password]@h", u"h://u:p:q@h",
        u"API_KEY=abc\nPATH=/bin", u"x = 1\nAPI_KEY=abc", u"API_KEY\n=abc", u"note\r\nexport TOKEN=abc\r\n", u"a=b c=d\n  SECRET_KEY = 'v w'",
        u"\u2028PASSWORD=x\u2028AUTH=y", u"one\ntwo\n\nDB_PASSWORD=\"p\"", u"API_KEY=[REDACTED:password]", u"=\nKEY=v", u"K=v=w\nKEY=v\u0085SALT=s",
        u"PATH=/bin:/usr/bin\u000BTOKEN=t", u"TOKEN=a\fTOKEN=b\rTOKEN=c"};
    std::size_t rulesSeen = 0, matched = 0;
    for (const RedactionRule& rule : RedactionCatalog::rules()) {
        if (rule.kind != "aws_secret_key" && rule.kind != "url_credentials" && rule.kind != "env_secret") continue;
        ++rulesSeen;
        for (const std::u16string& line : lines) {
            for (std::size_t shift = 0; shift <= 17; ++shift) {
                for (const std::u16string& text : {std::u16string(shift, u'k') + u" " + line + std::u16string(shift, u'.'),
                                                   std::u16string(shift, u'.') + line + u" " + std::u16string(shift, u'k'),
                                                   std::u16string(shift, u' ') + line + u" aws", std::u16string(shift, u'\n') + line}) {
                    const std::vector<RegexMatch> hinted = rule.regex.matches(std::u16string_view(text), rule.starts);
                    const std::vector<RegexMatch> plain = rule.regex.matches(std::u16string_view(text));
                    ASSERT_EQ(hinted.size(), plain.size()) << rule.kind << ": " << Text::toUTF8(text);
                    for (std::size_t k = 0; k < plain.size(); ++k) EXPECT_EQ(hinted[k].utf16, plain[k].utf16) << rule.kind << ": " << Text::toUTF8(text);
                    matched += plain.size();
                }
            }
        }
    }
    EXPECT_EQ(rulesSeen, 3u);
    EXPECT_GT(matched, 500u);
}

/// Whether the text holds a character that a case-insensitive expression may read as an ASCII letter.
bool foldsToASCII(const std::u16string& text) {
    const icu::UnicodeString string(false, text.data(), static_cast<int32_t>(text.size()));
    for (int32_t k = 0; k < string.length(); k = string.moveIndex32(k, 1))
        if (RedactionCatalog::foldsToASCIILetters(static_cast<char32_t>(string.char32At(k)))) return true;
    return false;
}

/// Lines one step inside or outside a match of the rules with matchers for any text, beside
/// what lies beyond ASCII, and random texts of the rules' words and numbers with such
/// neighbours (see the test below).
const std::vector<std::u16string>& textsBeyondASCII() {
    static const std::vector<std::u16string> all = [] {
        std::vector<std::u16string> texts = {
            // Cards: digits of other scripts, a mark or a joined character after the last digit or
            // before the first, white space that separates no groups, a digit in a surrogate pair.
            u"\u0664\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661",
            u"\uFF14\uFF11\uFF11\uFF11 \uFF11\uFF11\uFF11\uFF11 \uFF11\uFF11\uFF11\uFF11 \uFF11\uFF11\uFF11\uFF11", u"\u00e94111111111111111",
            u"\u04364111 1111 1111 1111", u"4111111111111111\u0301", u"\u03014111111111111111", u" \u03014111111111111111 ",
            u"4111111111111111\u200B", u"\u200B4111111111111111", u"x\u200B4111111111111111", u"\u00A04111111111111111\u00A0",
            u"4111\u00A01111\u00A01111\u00A01111", u"\U0001D7D2111111111111111", u"411111111111111\U0001D7D7",
            u"4111111111111111\U0001F600", u"\u4E2D4111111111111111\u6587", u"4\u09671\u096711111111111111-\u0966",
            // Bank accounts: check digits of other scripts, a letter, mark or joined character at
            // either end, a tail glued to a letter beyond ASCII.
            u"DE89 3704 0044 0532 0130 00", u"\u00e9DE89370400440532013000", u"DE\u0668\u0669370400440532013000",
            u"DE89 3704 0044 0532 0130 00\u0436", u"DE89 3704 0044 0532 0130 00\u0301", u"\u0301DE89 3704 0044 0532 0130 00",
            u"GB82 WEST 1234 5698 7654 32\u4E2D", u"GB82 WEST 1234 5698 7654 3\u00e9", u"GB82WEST12345698765432\u200D",
            u"\u00A0GB82\u00A0WEST 1234 5698 7654 32", u"GB\U0001D7D6\U0001D7D8 WEST 1234 5698 7654 32",
            // Labelled social security numbers: digits of other scripts, white space beyond ASCII
            // in the label and before the number, every dash, marks on either side.
            u"SSN: \u0661\u0662\u0663-\u0664\u0665-\u0666\u0667\u0668\u0669", u"SSN\u00A0123-45-6789", u"social\u3000security 123\u201345\u20136789",
            u"ssn 123\uFF0D45\uFF0D6789", u"ssn 123 \u2014 45 \u2014 6789", u"\u00e9ssn 123-45-6789", u"ssn 123-45-6789\u00e9",
            u"ssn 123-45-6789\u0301", u"\u0301ssn 123-45-6789", u"ssn number\u2028123-45-6789", u"ssn\u00A0#\u00A0123.45.6789",
            u"\u017Fsn 123-45-6789", u"ssn 123-45-\U0001D7CF\U0001D7D0\U0001D7D1\U0001D7D2", u"SSN\u200B 123-45-6789",
            // One-time codes: digits of other scripts, white space beyond ASCII around "is", a
            // letter or mark after the code or before the word, one digit too many.
            u"code: \u0661\u0662\u0663\u0664\u0665\u0666", u"code\u00A0is\u00A0123456", u"your code is 123456\u4E2D", u"otp 123456\u0301",
            u"\u00e9code 123456", u"one-time password: \uFF11\uFF12\uFF13\uFF14\uFF15\uFF16", u"verification code 12345678\u00e9",
            u"code 123456789", u"code \u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668\u0669", u"security code\u3000is 654321",
            u"2fa: 123456\U0001F600", u"one time code 1234567", u"c\u00f3de 123456", u"code\u0301 123456", u"\u00DFcode 123456",
            // The code found first, then the words before it: glued, a colon or "is" without white
            // space, white space of every kind around them, a word inside another, one word's end
            // another's, codes side by side, a longer run before or after.
            u"codeis123456", u"CODE:123456", u"code :\u00A0 123456", u"Code Is\t1234567", u"code is: 123456", u"code: is 123456",
            u"verification code is 123456 and code 654321", u"security code\u2028123456", u"one-time code is 12345678",
            u"one time password\u3000:\u3000123456", u"2fa123456", u"x2fa 123456", u"xcode 123456", u"otp\u0085\u0085123456",
            u"code 123456 code 1234567 code 123456789", u"code code 123456", u"code 1234567890123456 code 123456",
            u"\u0661\u0662\u0663code 123456", u"code \u0661\u0662\u0663123", u"code 12345\u0661", u"codes 123456", u"decode 123456",
            u"one-time\u00A0code 123456", u"code\U0001D7CF23456", u"isis 123456 is 123456 code is is 123456", u"code\n\n 123456\u200B",
            // Bearer tokens: white space beyond ASCII, a letter before the word or inside the token,
            // a marker's word glued to a letter beyond ASCII.
            u"Bearer\u00A0abcdefghijklmnopqrstuvwxyz", u"\u00e9bearer abcdefghijklmnopqrstuvwxyz", u"bearer abcdefghijklmnop\u4E2D",
            u"bearer abcdefgh\u00e9ijklmnopqrstu", u"Bearer REDACTED\u00e9abcdefghijklmnop", u"Bearer REDACTED.abcdefghijklmnop",
            u"bearer\u2028abcdefghijklmnop1234", u"bearer\u0301 abcdefghijklmnopqrstuvwxyz", u"bearer abcdefghijklmnop\u212A",
            // Hyphenated social security numbers and grouped national numbers: digits of other
            // scripts inside, before or after (one beyond the first plane among them), a hyphen
            // or space glued to such a digit, a letter or mark beside, the next one right after.
            u"\u0661\u0662\u0663-\u0664\u0665-\u0666\u0667\u0668\u0669", u"\u0661123-45-6789", u"123-45-6789\u0661", u"\u0661-123-45-6789",
            u"123-45-6789-\u0661", u"\U0001D7CF23-45-6789", u"123-45-678\U0001D7D7", u"\U0001D7CF-123-45-6789", u"\u00e9123-45-6789\u0301",
            u"123-45-6789-123-45-6789", u"123-45-6789 123-45-6789", u"12\uFF13-45-6789", u"123\u201345-6789",
            u"2345 6789 0123", u"\u06612345 6789 0123", u"2345 6789 0123\u0661", u"\u0661 2345 6789 0123", u"2345 6789 0123-\u0661",
            u"2\u0663\u0664\u0665-\u0666\u0667\u0668\u0669 \u0660\u0661\u0662\u0663", u"\U0001D7D0345 6789 0123", u"2345 6789 012\U0001D7D7",
            u"\uFF12345 6789 0123", u"2345\u00A06789 0123", u"2345 6789 0123 2345 6789 0123", u"\u00e92345-6789-0123\u0436",
            // Codes the words after them name: digits of other scripts, white space beyond ASCII
            // where any white space goes and where only blanks go, a letter, mark or joined
            // character before the code or after the code word, words beyond ASCII between.
            u"\u0661\u0662\u0663\u0664 is your code", u"1234\u00A0is\u3000your code", u"1234 is your\u00A0code",
            u"\u00e91234 is your code", u"\u03011234 is your code", u"\u200B1234 is your code", u"1234 is your code\u00e9",
            u"1234 is your code\u0301", u"1234 is your code\u200B", u"1234 is your \u0436\u0438\u0437\u043d\u044c code",
            u"1234 is your \u4E2D\u6587 app login pin", u"1234 is your a b c d e pin", u"1234 is your \U0001F600 code",
            u"\U0001D7CF\U0001D7D0\U0001D7D1\U0001D7D2 is your otp", u"123\u0661 is your passcode", u"1234\u0301 is your code",
            u"\u00e9-1234 is your code", u"\u0436-1234 is your password", u"1234 is your code-\u00e9", u"1234\u2028is\u0085your pin",
            // Card security codes: digits of other scripts, white space beyond ASCII between the
            // words and before the code, the "2" of the word taken and given back, a mark or
            // letter after the code, one digit too many, a folding letter in the words.
            u"CVV: \u0661\u0662\u0663", u"cvc2\u00A0#\u00A01234", u"cvv2123", u"CVV21234", u"cvv 12345", u"cvv 123\u0301",
            u"card\u3000security\u2028code 987", u"card security code: 12\u00e9", u"\u00e9cvv 123", u"cvv\u200B 123",
            u"card \u017Fecurity code 123", u"cvv 123\U0001D7D7", u"cvc : : 123", u"cvv2 : 12", u"CVC#\uFF11\uFF12\uFF13\uFF14x",
            // One-time codes whose words hold a character that folds to their letters (the
            // expression reads them), and such a character near a code and far before one.
            u"\u017Fecurity code 123456", u"one-time pa\u00DFword: 123456", u"one-time pa\u00DFword 123456", u"x one time pa\u00DFword is 123456", u"one time pa\u017Fsword 1234567", u"code i\u017F 123456",
            u"veri\uFB01cation code 12345678", u"verification code i\u017F: 123456", u"\u212A code 123456", u"\u017Fcode 123456",
            u"\u017F" + std::u16string(40, u'x') + u" code 123456", u"\u017F " + std::u16string(16, u'x') + u" 123456 code 654321",
            // Bearer tokens with such a character at the token's end, inside it or before it.
            u"bearer abcdefghijklmnop\u017Fqrs", u"bearer \u017Fabcdefghijklmnopq", u"bearer abcdefgh\u212Aijklmnopq z",
            u"\u017F bearer abcdefghijklmnopq",
            // Labelled social security numbers with such a character in or before the label,
            // with and without a boundary before it.
            u"s\u017Fn 123-45-6789", u"\u00DFn 123-45-6789", u"\u1E9EN: 123 45 6789", u"\u017F\u017Fn 123-45-6789",
            u"\u017Focial security 123-45-6789", u"social \u017Fecurity 123-45-6789", u"SSN \u212A 123-45-6789", u"x\u017Fsn 123-45-6789",
            u"xs\u017Fn 123-45-6789", u"\u00e9\u017Fsn 123-45-6789", u"\u017F ssn 123-45-6789", u"ssn\u017F 123-45-6789"};
        const std::size_t handLines = texts.size();
        // Random texts of each rule's words and numbers with the neighbours between them; one in
        // ten with a character that folds to an ASCII letter.
        std::mt19937 random(154);
        const std::vector<std::vector<std::u16string>> words = {
            {u"4111", u"1111", u"1", u"-", u".", u" ", u"\u0661\u0662\u0663\u0664", u"\uFF14\uFF15"},
            {u"DE89", u"GB82", u"WEST", u"3704", u"0044", u"00", u"3", u"AB", u" ", u" "},
            {u"ssn", u"SSN", u"social security", u"number", u"no.", u"#", u":", u"123-45-6789", u"123", u"45", u"6789", u"-",
             u"\u2013", u"\uFF0D", u" ", u" ", u".", u"ssn 123-45-", u"SSN: 123 45 ", u"social security no. 123"},
            {u"code", u"otp", u"is", u":", u"one-time password", u"security code", u"123456", u"1234567", u"12345678", u"12", u" ", u" ",
             u"verification code", u"2fa", u"one time code", u"codeis", u"123456789", u"\u0661\u0662\u0663\u0664\u0665\u0666"},
            {u"Bearer", u"bearer", u"abcdefghij", u"REDACTED", u" ", u" ", u".", u"=", u"/", u"Bearer abcdefghijklmnop", u"bearer REDACTED"},
            {u"123-45-6789", u"123", u"45", u"6789", u"-", u"-", u" ", u"\u0661\u0662\u0663", u"\u0664\u0665", u"1", u"123-45-"},
            {u"2345 6789 0123", u"2345-6789-0123", u"2345", u"6789", u"0123", u"1234", u" ", u"-", u"9", u"\u0666\u0667\u0668\u0669"},
            {u"1234", u"12345678", u"123", u"\u0661\u0662\u0663\u0664", u" is", u" your", u" code", u" pin", u" passcode", u" ", u"\t",
             u"A-", u"1234 is your code", u"5678 is your", u" one-time", u"-"},
            {u"cvv", u"CVC", u"2", u"card security code", u"card", u" ", u"\u00A0", u":", u"#", u"123", u"1234", u"12", u"\u0661\u0662\u0663"}};
        const std::vector<std::u16string> neighbours = {u"\u00e9", u"\u0436", u"\u4E2D", u"\u0661\u0662\u0663", u"\U0001D7D2", u"\u0301",
                                                        u"\u200B", u"\u200D", u"\u00AD", u"\u00A0", u"\u3000", u"\u2028", u"\U0001F600",
                                                        u"\n", u"x", u"_"};
        const std::vector<std::u16string> hazards = {u"\u212A", u"\u017F", u"\u00DF", u"\uFB06"};
        for (const std::vector<std::u16string>& rulePieces : words) {
            for (int i = 0; i < 2000; ++i) {
                std::u16string text;
                for (std::size_t k = 1 + random() % 12; k > 0; --k)
                    text += random() % 4 == 0 ? neighbours[random() % neighbours.size()] : rulePieces[random() % rulePieces.size()];
                if (i % 10 == 0) text.insert(random() % (text.size() + 1), hazards[random() % hazards.size()]);
                texts.push_back(std::move(text));
            }
        }
        // The matchers pass over text eight units at a time: each hand line also stands at every
        // place of such a stretch behind other text, and before more; in one, behind the characters
        // each matcher stops at one by one, so that the line lies where it passes eight at a time.
        for (std::size_t k = 0; k < handLines; ++k) {
            for (std::size_t shift = 1; shift <= 17; ++shift) {
                texts.push_back(std::u16string(shift, u' ') + texts[k] + u" ok");
                texts.push_back(std::u16string(shift % 2 == 0 ? u"\u00e9 x. " : u"ab. ").substr(0, shift % 5 + 1) + std::u16string(shift, u'q') + u" " +
                                texts[k] + std::u16string(shift, u'.'));
                texts.push_back(u"Q s c o v b 2 - " + std::u16string(shift, u'Q') + u" " + texts[k]);
            }
        }
        return texts;
    }();
    return all;
}

/// redactor's two roads agree on every line.
TEST(RedactionCatalog, TextMatchersFindWhatTheirExpressionFindsBeyondASCII) {
    const std::vector<std::u16string>& texts = textsBeyondASCII();
    std::size_t rulesMatched = 0;
    for (const RedactionRule& rule : RedactionCatalog::rules()) {
        if (rule.textMatches == nullptr) continue;
        ++rulesMatched;
        std::size_t matched = 0;
        for (const std::u16string& text : texts) {
            const std::optional<std::vector<TextRange>> found = rule.textMatches(text);
            if (!found) {
                EXPECT_TRUE(foldsToASCII(text)) << rule.kind << " left a text to its expression: " << Text::toUTF8(text);
                continue;
            }
            std::vector<TextRange> expected;
            for (const RegexMatch& m : rule.regex.matches(std::u16string_view(text)))
                expected.push_back(*m.utf16[rule.groups.empty() ? 0 : static_cast<std::size_t>(rule.groups.front())]);
            ASSERT_EQ(*found, expected) << rule.kind << ": " << Text::toUTF8(text);
            matched += expected.size();
        }
        EXPECT_GT(matched, 30u) << rule.kind << ": the texts hardly ever hold a match of the rule";
    }
    EXPECT_EQ(rulesMatched, 8u);
    // The gated redactor takes the matchers where its scan leaves a rule the whole text; one
    // without a gate, always beyond ASCII.
    const CredentialRedactor& gated = CredentialRedactor::shared();
    const CredentialRedactor ungated(RedactionCatalog::rules());
    for (std::size_t k = 0; k < texts.size(); k += k < 80 ? 1 : 7) {
        const std::string text = Text::toUTF8(texts[k]);
        const std::string plain = gated.redactPlain(text).text;
        EXPECT_EQ(gated.redact(text).text, plain) << text;
        EXPECT_EQ(ungated.redact(text).text, plain) << text;
    }
}

/// A rule's matcher over start ranges finds what its expression's search over the same ranges
/// finds: ranges that start one step before, at and after each match's start and end one step
/// after it (with no reach, a reach at the match's end and one short of it), one over the whole
/// text, and random sorted ones with and without reaches, on the lines and random texts above.
/// It leaves a text to the expression only where the text holds a character that folds to an
/// ASCII letter, or where a match ends past a range's reach.
TEST(RedactionCatalog, RangedMatchersFindWhatTheirExpressionFindsOverTheRanges) {
    constexpr std::size_t npos = std::string_view::npos;
    std::mt19937 random(1540);
    const std::vector<std::u16string>& texts = textsBeyondASCII();
    const auto chosen = [](const RedactionRule& rule, const RegexMatch& match) {
        return *match.utf16[rule.groups.empty() ? 0 : static_cast<std::size_t>(rule.groups.front())];
    };
    std::size_t rulesMatched = 0;
    for (const RedactionRule& rule : RedactionCatalog::rules()) {
        if (rule.textMatchesIn == nullptr) continue;
        ++rulesMatched;
        std::size_t matched = 0, left = 0;
        for (std::size_t t = 0; t < texts.size(); ++t) {
            const std::u16string& text = texts[t];
            // In a text without a match, the whole of it; else also ranges around the first
            // matches and the last, and random ones in every third text.
            std::vector<std::vector<RegexStartRange>> cases = {{{0, text.size() + 1, npos}}};
            const std::vector<RegexMatch> all = rule.regex.matches(std::u16string_view(text));
            if (!all.empty()) cases.push_back({{0, text.size() + 1, text.size()}});
            for (std::size_t k = 0; k < all.size(); k += k < 3 || k + 1 == all.size() ? 1 : all.size() - 1 - k) {
                const std::size_t s = all[k].utf16[0]->location, e = all[k].utf16[0]->end();
                for (const std::size_t reach : {npos, e, e - 1}) {
                    for (const std::size_t from : {s > 0 ? s - 1 : s, s, s + 1}) {
                        cases.push_back({{from, s + 1, reach}});
                        cases.push_back({{from > 10 ? from - 10 : 0, from, reach}, {from, s + 2, reach}});
                    }
                    cases.push_back({{s > 12 ? s - 12 : 0, s + 1, reach}});
                }
            }
            for (int k = t % 3 == 0 && !all.empty() ? 0 : 4; k < 4; ++k) {
                std::vector<RegexStartRange> ranges;
                for (std::size_t p = random() % 6; p <= text.size(); p += 1 + random() % 12) {
                    const std::size_t to = std::min(text.size() + 1, p + 1 + random() % 14);
                    ranges.push_back({p, to, random() % 3 == 0 ? npos : to - 1 + random() % 30});
                    p = to;
                }
                cases.push_back(std::move(ranges));
            }
            for (const std::vector<RegexStartRange>& ranges : cases) {
                const std::optional<std::vector<TextRange>> found = rule.textMatchesIn(text, ranges);
                if (!found) {
                    const bool reached = std::any_of(ranges.begin(), ranges.end(), [](const RegexStartRange& r) { return r.reach != npos; });
                    const bool folds = foldsToASCII(text);
                    EXPECT_TRUE(folds || reached) << rule.kind << " left a text to its expression: " << Text::toUTF8(text);
                    if (!folds) ++left;
                    continue;
                }
                std::vector<TextRange> expected;
                for (const RegexMatch& m : rule.regex.matches(std::u16string_view(text), ranges)) expected.push_back(chosen(rule, m));
                ASSERT_EQ(*found, expected) << rule.kind << ": " << Text::toUTF8(text) << " from " << ranges.front().from;
                matched += expected.size();
            }
        }
        EXPECT_GT(matched, 100u) << rule.kind << ": the texts hardly ever hold a match of the rule";
        // Without a folding character, only a match past a reach is left to the expression.
        EXPECT_LT(left, matched) << rule.kind;
    }
    EXPECT_EQ(rulesMatched, 9u);
}

/// Lines of an environment file and of addresses with credentials, pieced together from parts
/// that sit just inside and just outside what the two rules take, beyond ASCII and around their
/// guards; each text several lines of them.
std::vector<std::u16string> assignmentAndAddressTexts() {
    const std::vector<std::string> leads = {"", "  ", "\t", "export ", "export\t ", "exportX", "x ", "\u00E9", "# "};
    const std::vector<std::string> names = {"API_KEY", "MY_SECRET_2", "KEYS", "_KEY", "1PASSWORD", "DB_PASSWORD", "key", "API_KEy", "API-KEY",
                                            "NOTHING", "X\u00C9_TOKEN", "AUTH", "CREDENTIALS", "K\u212AEY"};
    const std::vector<std::string> signs = {"=", " = ", "\t=\t", "==", " ", "=\u00A0", ":"};
    const std::vector<std::string> envValues = {"abc123", "\"quoted value\"", "'single'", "\"unclosed", "\"\"", "''", "\"[REDACTED:x]\"",
                                                "REDACTED", "REDACTEDx", "[REDACTED]", "REDACTED\u00E9", "abc[REDACTED:env_secret]",
                                                "abc[REDACTED]", "a#b", "a\"b", "ab'c", "\u00E9t\u00E9", "val\u00A0ue", "x\vy", "\"x\ny\"",
                                                "'a\u00E9b'", "\"REDACTEDx\"", "#", "x\u0085y", "x\x1Fy", ""};
    const std::vector<std::string> ends = {"\n", "\r\n", "\u2028", "\u0085", "\v", "\f", " tail\n", "#c\n", "\u00A0\n"};
    const std::vector<std::string> schemes = {"https", "HTTPS", "git+ssh", "s3", "1http", "_http", "x.y-z", "\u212Attp", "\u017Fftp", "h\u00E9ttp"};
    const std::vector<std::string> befores = {"", " ", "a", "\u00E9", "(", "_", "\u0301"};
    const std::vector<std::string> users = {"user", "u", "", "us er", "us/er", "[REDACTED", "[redacted", "x[REDACTED", "us\u00E9r", "u@x",
                                            "u\u00A0"};
    const std::vector<std::string> passwords = {"pass", "p:w", "[REDACTED:x]", "REDACTED", "redactedx", "REDACTED\u00E9", "p\u00A0w", "p/w",
                                                "", "p w", "p\vw", "[redacted]", "p\u00E9"};
    const std::vector<std::string> afters = {"@host", "@", "/path", "", " @x", "@@"};
    std::mt19937 random(20270101);
    // The first part of each list half the time, so that many lines match.
    const auto pick = [&](const std::vector<std::string>& parts) { return random() % 2 == 0 ? parts[0] : parts[random() % parts.size()]; };
    std::vector<std::u16string> out;
    for (const char* line : {"API_KEY=abc123\n", "export DB_PASSWORD = \"hunter 2\"\n", "  MY_TOKEN='x y'\n", "API_KEY=[REDACTED:api_key]\n",
                                   "SECRET=abc#comment\n", "see https://user:pa:ss@host/x and ftp://a:b@c", "https://[REDACTED:x]:y@z",
                                   "https://u:[REDACTED:password]@h", "xhttps://u:p@h", "HTTPS://U:P@H"}) {
        out.push_back(Text::toUTF16(line));
    }
    for (int n = 0; n < 600; ++n) {
        std::string text;
        for (int line = 0; line < 4; ++line) {
            if (random() % 2 == 0) {
                text += pick(leads) + pick(names) + pick(signs) + pick(envValues) + pick(ends);
            } else {
                text += pick(befores) + pick(schemes) + "://" + pick(users) + ":" + pick(passwords) + pick(afters) + pick(ends);
            }
        }
        out.push_back(Text::toUTF16(text));
    }
    return out;
}

/// What the readers of rules that judge their values themselves decided, of the matches their
/// expressions find.
struct JudgedCounts {
    std::size_t decided = 0, undecided = 0, matched = 0;
};

/// At every start of each text, what the rules' readers decide is what their expressions find
/// there; over the whole text and over ranges one step inside and outside each match, their
/// hint and rest find the same matches and groups; and the gated road gives what the plain one
/// gives.
void expectJudgedAsTheExpressions(const std::vector<std::u16string>& texts, std::initializer_list<std::size_t> ruleIndices, JudgedCounts& counts) {
    const std::vector<RedactionRule>& rules = RedactionCatalog::rules();
    const CredentialRedactor& redactor = CredentialRedactor::shared();
    for (const std::u16string& text : texts) {
        const std::string shown = Text::toUTF8(text);
        for (const std::size_t r : ruleIndices) {
            const RedactionRule& rule = rules[r];
            ASSERT_TRUE(rule.rest.has_value()) << rule.kind;
            const RegexRest rest{&*rule.rest, rule.restBegins, rule.restJudge};
            for (std::size_t s = 0; s <= text.size(); ++s) {
                const std::size_t begins = rule.restBegins.plain()(text, s);
                const std::vector<RegexMatch> there = rule.regex.matches(std::u16string_view(text), {RegexStartRange{s, s + 1}});
                const bool matchesThere = !there.empty() && there[0].utf16[0]->location == s;
                if (begins == RegexRest::none) {
                    EXPECT_FALSE(matchesThere) << rule.kind << " at " << s << ": " << shown;
                }
                if (begins == RegexRest::none || begins == RegexRest::undecided) {
                    counts.undecided += matchesThere;
                    continue;
                }
                std::vector<std::optional<TextRange>> judged(4);
                const RegexRest::Verdict verdict = rule.restJudge.plain()(text, begins, judged);
                if (verdict == RegexRest::Verdict::undecided) {
                    counts.undecided += matchesThere;
                    continue;
                }
                counts.decided += matchesThere;
                ASSERT_EQ(verdict == RegexRest::Verdict::matched, matchesThere) << rule.kind << " at " << s << ": " << shown;
                if (!matchesThere) continue;
                ++counts.matched;
                EXPECT_EQ(judged[0]->end(), there[0].utf16[0]->end()) << rule.kind << " at " << s << ": " << shown;
                for (std::size_t g = 1; g < there[0].utf16.size(); ++g) EXPECT_EQ(judged[g], there[0].utf16[g]) << rule.kind << " group " << g << ": " << shown;
            }
            const std::vector<RegexMatch> plain = rule.regex.matches(std::u16string_view(text));
            const std::vector<RegexMatch> fast = rule.regex.matches(std::u16string_view(text), RegexHint(rule.starts), &rest);
            ASSERT_EQ(fast.size(), plain.size()) << rule.kind << ": " << shown;
            for (std::size_t m = 0; m < plain.size(); ++m) EXPECT_EQ(fast[m].utf16, plain[m].utf16) << rule.kind << ": " << shown;
            for (const RegexMatch& match : plain) {
                const std::size_t start = match.utf16[0]->location, end = match.utf16[0]->end();
                for (const std::size_t from : {start > 0 ? start - 1 : start, start, start + 1}) {
                    for (const std::size_t to : {start, start + 1, end + 1}) {
                        if (to <= from) continue;
                        const std::vector<RegexStartRange> ranges = {{from, to}};
                        // With the rest, the hint's tries find what the expression finds at them; where
                        // the range holds the match's start, that is what the search of the range finds.
                        const std::vector<RegexMatch> hinted = rule.regex.matches(std::u16string_view(text), ranges, RegexHint(rule.starts), &rest);
                        const std::vector<RegexMatch> tried = rule.regex.matches(std::u16string_view(text), ranges, RegexHint(rule.starts));
                        ASSERT_EQ(hinted.size(), tried.size()) << rule.kind << " [" << from << ", " << to << "): " << shown;
                        for (std::size_t m = 0; m < tried.size(); ++m) EXPECT_EQ(hinted[m].utf16, tried[m].utf16) << rule.kind << ": " << shown;
                        if (from > start) continue;
                        const std::vector<RegexMatch> searched = rule.regex.matches(std::u16string_view(text), ranges);
                        ASSERT_EQ(hinted.size(), searched.size()) << rule.kind << " [" << from << ", " << to << "): " << shown;
                        for (std::size_t m = 0; m < searched.size(); ++m) EXPECT_EQ(hinted[m].utf16, searched[m].utf16) << rule.kind << ": " << shown;
                    }
                }
            }
        }
        EXPECT_EQ(redactor.redact(shown), redactor.redactPlain(shown)) << shown;
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(RedactionCatalog, TheAssignmentAndAddressRulesJudgeTheirValuesAsTheirExpressionsDo) {
    // The environment rule and the address credential rule read what follows their start and
    // judge their value themselves: at every start, what they decide is what their expression
    // finds there; over the whole text and over ranges one step inside and outside each match,
    // their hint and rest find the same matches and groups; and the gated road gives what the
    // plain one gives.
    JudgedCounts counts;
    expectJudgedAsTheExpressions(assignmentAndAddressTexts(), {31, 34}, counts);
    if (HasFailure()) return;
    // Both rules take many values, and the readers decide most of the matches themselves.
    EXPECT_GT(counts.matched, 300u);
    EXPECT_GT(counts.decided, 3 * counts.undecided);
}

/// Command lines of the client with a user option, pieced together from parts just inside and
/// just outside what the rule takes: the client's word and its boundaries, what stands between
/// it and the option (line breaks of every kind among it), the option's spellings, what joins
/// its value, users and passwords around the guards and the marker's opening, and a second
/// option after the first; each text several lines of them.
std::vector<std::u16string> clientUserTexts() {
    const std::vector<std::string> words = {"curl", "CURL", "Curl", "xcurl", "curl_", "curl\u00E9", "\u00E9curl", "curls", "(curl", "curl\u0301"};
    const std::vector<std::string> betweens = {" ", " -X POST ", "\t", "", " https://x/y ", "\u00A0", "\n", "\u2028", "\v", " \"a b\" ", "\r"};
    const std::vector<std::string> options = {"-u", "--user", "-U", "--USER", "--u\u017Fer", "-user", "--users", "---user", "--use", "-u-u",
                                              "--\u00FCser"};
    const std::vector<std::string> joins = {" ", "", "=", " = ", "\t", "'", "\"", " '", "==", "\n", "\u00A0", "''"};
    const std::vector<std::string> users = {"user", "", "us er", "[REDACTED", "[redacted", "x[REDACTED", "a=b", "\u00E9", "u\"x", "u'x",
                                            "u\u00A0x", "u\u2028x"};
    const std::vector<std::string> colons = {":", "", "::", "\"", " :"};
    const std::vector<std::string> passwords = {"pass",         "[REDACTED:x]", "REDACTED",        "redactedx", "REDACTED\u00E9", "p[REDACTED:x]q",
                                                "p\"q",         "p'q",          "",                "p w",       "p\u00A0w",       "p\u2028w",
                                                "p:q",          "x[redacted:",  "[REDACTED",       "[redacted]", "p[REDACTED:",   "\u00E9t\u00E9"};
    const std::vector<std::string> afters = {" https://h", "'", "\"", "", " -u a:b", " --user c:d", "\n-u e:f", " -u [REDACTED:x]:y -u g:h"};
    std::mt19937 random(20270102);
    // The first part of each list half the time, so that many lines match.
    const auto pick = [&](const std::vector<std::string>& parts) { return random() % 2 == 0 ? parts[0] : parts[random() % parts.size()]; };
    std::vector<std::u16string> out;
    for (const char* line : {"curl -u user:pass https://x", "curl https://x --user=admin:hunter2", "curl -u \"a:b c\"", "curl -u a:[REDACTED:x] -u c:d",
                             "curl\n-u a:b", "curl -X -u a:b", "curl --user a: --user b:c"}) {
        out.push_back(Text::toUTF16(line));
    }
    for (int n = 0; n < 500; ++n) {
        std::string text;
        for (int line = 0; line < 3; ++line) {
            text += pick(words) + pick(betweens) + pick(options) + pick(joins) + pick(users) + pick(colons) + pick(passwords) + pick(afters) + "\n";
        }
        out.push_back(Text::toUTF16(text));
    }
    return out;
}

TEST(RedactionCatalog, TheClientUserOptionIsJudgedAsItsExpressionJudgesIt) {
    // The client's user option rule reads its word and then every option on its line itself:
    // what it decides at each start is what its expression finds, and so are its searches.
    JudgedCounts counts;
    expectJudgedAsTheExpressions(clientUserTexts(), {32}, counts);
    if (HasFailure()) return;
    EXPECT_GT(counts.matched, 200u);
    EXPECT_GT(counts.decided, 3 * counts.undecided);
}

TEST(RedactionCatalog, TheAccountNumberWalkFindsAHeadAtEveryPlaceOfItsBlocks) {
    // The bank account rule's walk reads sixteen places at a time: an account number (or the
    // expression's match of one, with digits of another script) after every length of padding
    // of each kind, up to past two blocks, and one more near the text's end, whatever unit
    // beyond ASCII stands beside it, is found as the expression finds it.
    const RedactionRule& rule = RedactionCatalog::rules().at(44);
    ASSERT_NE(rule.textMatches, nullptr);
    const std::vector<std::u16string> pads = {u".", u" ", u"a", u"\u00E9", u"\u4E2D", u"\uFF10", u"Z"};
    const std::vector<std::u16string> accounts = {u"DE89 3704 0044 0532 0130 00", u"DE\uFF18\uFF19 3704 0044 0532 0130 00",
                                                  u"DE\u0668\u0669370400440532013000", u"GB82WEST12345698765432"};
    std::size_t matched = 0;
    for (const std::u16string& pad : pads) {
        for (const std::u16string& account : accounts) {
            for (std::size_t n = 0; n < 40; ++n) {
                std::u16string text;
                for (std::size_t k = 0; k < n; ++k) text += pad;
                text += u" " + account + u" \u00E9";
                for (std::size_t k = 0; k < n % 7; ++k) text += pad;
                text += u" " + account;
                const std::optional<std::vector<TextRange>> found = rule.textMatches(text);
                ASSERT_TRUE(found) << Text::toUTF8(text);
                std::vector<TextRange> expected;
                for (const RegexMatch& m : rule.regex.matches(std::u16string_view(text))) expected.push_back(*m.utf16[0]);
                ASSERT_EQ(*found, expected) << Text::toUTF8(text);
                matched += expected.size();
            }
        }
    }
    // Both numbers in nearly every text (one glued to a letter before it is not).
    EXPECT_GT(matched, pads.size() * accounts.size() * 40 * 3 / 2);
}

/// How many matches the rule's matcher finds in the text, which must be those of its expression
/// (their chosen group); it must not leave the text to the expression.
std::size_t matchedAsTheExpression(const RedactionRule& rule, const std::u16string& text) {
    const std::optional<std::vector<TextRange>> found = rule.textMatches(text);
    EXPECT_TRUE(found) << rule.kind << " left a text to its expression: " << Text::toUTF8(text);
    std::vector<TextRange> expected;
    for (const RegexMatch& m : rule.regex.matches(std::u16string_view(text)))
        expected.push_back(*m.utf16[rule.groups.empty() ? 0 : static_cast<std::size_t>(rule.groups.front())]);
    if (found) {
        EXPECT_EQ(*found, expected) << rule.kind << ": " << Text::toUTF8(text);
    }
    return expected.size();
}

TEST(RedactionCatalog, TheDigitWalksFindANumberAtEveryPlaceOfTheirStretches) {
    // The walks of the card, grouped national number and one-time code rules read the digits of
    // 64 units at a time, sixteen by sixteen, and the hyphenated number's walk its hyphens
    // eight at a time: each shape after every length of padding of each
    // kind (letters, white space, units beyond ASCII below and above 0x8000, digits of another
    // script), past two stretches, and once more right at the text's end, is found as the
    // expression finds it.
    const std::vector<std::u16string> pads = {u".", u" ", u"a", u"\u00E9", u"\u4E2D", u"\uFF11", u"7", u"-", u"12-"};
    const std::vector<std::pair<std::size_t, std::u16string>> shapes = {
        {41, u"123-45-6789"},          {41, u"\uFF11\uFF12\uFF13-45-6789"}, {41, u"123-\U0001D7D0\U0001D7D1-6789"},
        {42, u"4111 1111 1111 1111"}, {42, u"4111\uFF11111111111111"}, {46, u"2345 6789 0123"}, {46, u"2345-\uFF16789-0123"},
        {47, u"code: 123456"},        {47, u"code \uFF11\uFF12\uFF13\uFF14\uFF15\uFF16"}, {48, u"123456 is your code"}};
    const std::vector<RedactionRule>& rules = RedactionCatalog::rules();
    std::size_t matched = 0;
    for (const auto& [r, shape] : shapes) {
        const RedactionRule& rule = rules.at(r);
        ASSERT_NE(rule.textMatches, nullptr) << r;
        for (const std::u16string& pad : pads) {
            for (std::size_t n = 0; n < 140; ++n) {
                std::u16string text;
                for (std::size_t k = 0; k < n; ++k) text += pad;
                text += u" " + shape + u" \u00E9 " + shape;
                matched += matchedAsTheExpression(rule, text);
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
    // Most shapes are found twice after most paddings (digits or hyphens before one may take it in).
    EXPECT_GT(matched, shapes.size() * pads.size() * 140);
}

TEST(RedactionCatalog, TheWordAndSignWalksPassOverSixteenPlacesOnlyWhereNoneOfTheirShapesMayBegin) {
    // The bearer token, labelled and hyphenated social security number and account number walks
    // pass over sixteen places at a time on a rougher test of the units read as bytes, and make
    // their own test only where it holds. Each shape, in either case, and a near miss one step
    // outside its walk's test, after every length of padding up to past two blocks, and again
    // in the last units the walks read one by one, is found as the expression finds it, beside
    // units whose low byte is a letter or sign of the shapes (a unit read by its low byte would
    // pass for them) and units read as the bytes 0xFF and 0; the redactor with its gate gives
    // what the plain search gives.
    const std::vector<std::u16string> pads = {u".", u" ", u"a", u"s", u"-", u"\u0173", u"\u0153", u"\u012D", u"\u4E2D", u"\uFF33", u"B", u"E"};
    const std::vector<std::pair<std::size_t, std::u16string>> shapes = {
        {28, u"Bearer abcdefghijklmnop1234"},
        {28, u"bEARER abcdefghijklmnop1234"},
        {28, u"beaRer abcdefghijklmnop1234"},
        {28, u"bea abcdefghijklmnop1234"},  // the test's three letters, not the word
        {28, u"be abcdefghijklmnop1234"},   // the rough test's two letters only
        {40, u"SSN: 123-45-6789"},
        {40, u"ssn 123 45 6789"},
        {40, u"Social Security Number 123-45-6789"},
        {40, u"sOCIAL security 123.45.6789"},
        {40, u"ss 123-45-6789"},  // the rough test's two letters only
        {40, u"son 123-45-6789"},
        {41, u"123-45-6789"},
        {41, u"\uFF11\uFF12\uFF13-45-6789"},
        {41, u"123-45-67890"},
        {41, u"12-345-6789"},
        {44, u"DE89 3704 0044 0532 0130 00"},
        {44, u"GB82WEST12345698765432"},
        {44, u"DE\uFF18\uFF19 3704 0044 0532 0130 00"},
        {44, u"De89 3704 0044 0532 0130 00"},  // one capital
        {44, u"DEX9 3704 0044 0532 0130 00"},  // no digit after the capitals
        {44, u"DE8X 3704 0044 0532 0130 00"},  // the rough test's capitals and digit only
    };
    const std::vector<RedactionRule>& rules = RedactionCatalog::rules();
    const CredentialRedactor& gated = CredentialRedactor::shared();
    std::size_t matched = 0, texts = 0;
    for (const auto& [r, shape] : shapes) {
        const RedactionRule& rule = rules.at(r);
        ASSERT_NE(rule.textMatches, nullptr) << r;
        for (const std::u16string& pad : pads) {
            for (std::size_t n = 0; n < 40; ++n) {
                std::u16string text;
                for (std::size_t k = 0; k < n; ++k) text += pad;
                text += u" " + shape + u" \u00E9 ";
                for (std::size_t k = 0; k < 40; ++k) text += pad;
                text += u" " + shape;
                matched += matchedAsTheExpression(rule, text);
                if (::testing::Test::HasFailure()) return;
                if (++texts % 11 == 0) {
                    const std::string utf8 = Text::toUTF8(text);
                    EXPECT_EQ(gated.redact(utf8).text, gated.redactPlain(utf8).text) << utf8;
                }
            }
        }
    }
    // Most of the shapes that are no near miss are found twice after most paddings.
    EXPECT_GT(matched, 11 * pads.size() * 40);
}

TEST(RedactionCatalog, TheHyphenWalkReadsTheTextsFirstUnitsAndTheFoldCheckEveryCharacterThatFoldsOrNearlyDoes) {
    // The hyphenated number's walk passes over a first unit that is no hyphen before its lanes
    // read the text: a number or a hyphen right at the start, or one unit in, or none at all,
    // is read as the expression reads it.
    const std::vector<RedactionRule>& rules = RedactionCatalog::rules();
    const RedactionRule& hyphenated = rules.at(41);
    std::size_t matched = 0;
    for (const std::u16string start : {u"", u"-", u"1", u"1-", u"12-", u"123-", u"\uFF11", u"a", u" "}) {
        for (const std::u16string shape : {u"123-45-6789", u"\uFF11\uFF12\uFF13-45-6789", u"-123-45-6789", u"123-45-6789-1", u"12345-6789"}) {
            for (const std::u16string rest : {u"", u" no hyphen after this but text enough for the lanes to read", u" \u00E9 555-12-3456"}) {
                matched += matchedAsTheExpression(hyphenated, start + shape + rest);
                if (::testing::Test::HasFailure()) return;
            }
        }
        matched += matchedAsTheExpression(hyphenated, start + u" a text without any such sign, long enough for the lanes to read it");
    }
    EXPECT_GT(matched, 40u);

    // The labelled number's and the named code's matchers leave a text to the expression exactly
    // where it holds a character that folds to ASCII letters (checked sixteen units at a time,
    // a range of one unit by a single compare): each of them, and its neighbours one unit on
    // either side, at every place of two blocks, in a label or beside it.
    const std::vector<char16_t> folding = {u'\u00DF', u'\u017F', u'\u1E9E', u'\u212A', u'\uFB00', u'\uFB06'};
    std::vector<char16_t> units;
    for (const char16_t c : folding) {
        units.push_back(static_cast<char16_t>(c - 1));
        units.push_back(c);
        units.push_back(static_cast<char16_t>(c + 1));
    }
    const CredentialRedactor& gated = CredentialRedactor::shared();
    std::size_t left = 0, kept = 0;
    for (const std::size_t r : {40, 48}) {
        const RedactionRule& rule = rules.at(r);
        for (const char16_t unit : units) {
            for (std::size_t n = 0; n < 34; ++n) {
                for (const bool inLabel : {false, true}) {
                    std::u16string text(n, u'.');
                    text += inLabel ? std::u16string(1, unit) + u"sn 123-45-6789, 123456 is your code" : std::u16string(1, unit) + u" ssn 123-45-6789, 123456 is your code";
                    text += u" and some text after it, to fill a block or two of the walk \u00E9";
                    const std::optional<std::vector<TextRange>> found = rule.textMatches(text);
                    ASSERT_EQ(!found, foldsToASCII(text)) << rule.kind << ": " << Text::toUTF8(text);
                    if (found) {
                        matched += matchedAsTheExpression(rule, text);
                        ++kept;
                    } else {
                        ++left;
                    }
                    if (n % 11 == 0) {
                        const std::string utf8 = Text::toUTF8(text);
                        EXPECT_EQ(gated.redact(utf8).text, gated.redactPlain(utf8).text) << utf8;
                    }
                }
            }
        }
    }
    EXPECT_GT(left, 0u);
    EXPECT_GT(kept, left);
}

TEST(RedactionCatalog, LabelMarksStandRightAfterTheLastOfEachKind) {
    // Each kind of mark once, at every place of runs of letters, blanks or letters beyond ASCII
    // (below and above the first digits beyond ASCII) as long as the walks' strides and more.
    struct Kind {
        std::u16string unit;
        bool mark, digit, colon, lineEnd;
    };
    const std::vector<Kind> kinds = {
        {u":", true, false, true, false},        {u"\uFF1A", true, false, true, false}, {u"7", true, true, false, false},
        {u"\u0663", true, true, false, false},   {u"#", true, false, false, false},     {u"=", true, false, false, false},
        {u"\n", false, false, false, true},      {u"\U0001F600", true, true, false, false},
        // Every line end: a label line ends with any of them.
        {u"\r", false, false, false, true},      {u"\r\n", false, false, false, true},       {u"\v", false, false, false, true},
        {u"\f", false, false, false, true},      {u"\u0085", false, false, false, true},     {u"\u2028", false, false, false, true},
        {u"\u2029", false, false, false, true},
    };
    for (const std::u16string& filler : {std::u16string(u"q"), std::u16string(u"Q "), std::u16string(u"\u00E9\u0430"), std::u16string(u"\u3042")}) {
        for (std::size_t length = 0; length <= 40; ++length) {
            std::u16string field;
            while (field.size() < length) field += filler;
            for (const Kind& kind : kinds) {
                for (std::size_t at = 0; at <= field.size(); ++at) {
                    const std::u16string text = field.substr(0, at) + kind.unit + field.substr(at);
                    const std::size_t past = at + kind.unit.size();
                    const LabelMarks marks(text);
                    const std::string shown = Text::toUTF8(text);
                    // A character beyond the first plane may be a digit: the walk stops right after it.
                    EXPECT_EQ(marks.pastMark(), kind.mark ? past : 0u) << shown;
                    EXPECT_EQ(marks.pastDigit(), kind.digit ? past : 0u) << shown;
                    EXPECT_EQ(marks.pastColon(), kind.colon ? past : 0u) << shown;
                    EXPECT_EQ(marks.pastLineEnd(), kind.lineEnd ? past : 0u) << shown;
                }
            }
        }
    }
    // A digit among marks, line feeds, markers and letters beyond ASCII above the first digits
    // beyond ASCII, none of which ends the walk for a digit: it goes back over them all (the
    // plain text's walk stops at the first of them), eight units at a time where it can.
    for (const std::u16string& filler : {std::u16string(u"\n"), std::u16string(u":#= "), std::u16string(u"[REDACTED:password]\n"),
                                         std::u16string(u"\u0430:\uFF1A\n"), std::u16string(u"\u3042]\u065Fx")}) {
        for (std::size_t length = 0; length <= 72; ++length) {
            std::u16string field;
            while (field.size() < length) field += filler;
            EXPECT_EQ(LabelMarks(field).pastDigit(), 0u) << Text::toUTF8(field);
            for (const Kind& kind : kinds) {
                if (!kind.digit) continue;
                for (std::size_t at = 0; at <= field.size(); ++at) {
                    const std::u16string text = field.substr(0, at) + kind.unit + field.substr(at);
                    EXPECT_EQ(LabelMarks(text).pastDigit(), at + kind.unit.size()) << Text::toUTF8(text);
                }
            }
        }
    }
    // All of them in one text, in both orders, asked in every order.
    const std::u16string text = u"a:b\nc7d#e\nf=g9h:i jk";
    const LabelMarks first(text), second(text);
    EXPECT_EQ(first.pastLineEnd(), 10u);
    EXPECT_EQ(first.pastColon(), 16u);
    EXPECT_EQ(first.pastDigit(), 14u);
    EXPECT_EQ(first.pastMark(), 16u);
    EXPECT_EQ(second.pastMark(), 16u);
    EXPECT_EQ(second.pastDigit(), 14u);
    EXPECT_EQ(second.pastColon(), 16u);
    EXPECT_EQ(second.pastLineEnd(), 10u);
}

TEST(RedactionCatalog, APasswordHintIsReadTheSameByTheShortcutAndByEveryShapeInTurn) {
    // Every place of the record's texts, and of values of letters (truth values among them, in
    // any case, as long as the check reads and one longer) before every kind of unit that may
    // end them or go on with them.
    std::vector<std::u16string> texts;
    std::ifstream record(std::string(DAXEL_FIXTURES_DIR) + "/redaction/record.tsv");
    ASSERT_TRUE(record.good());
    for (std::string line; std::getline(record, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::string text;
        for (std::size_t k = 0; k < line.size() && line[k] != '\t'; ++k) {
            if (line[k] == '\\' && k + 1 < line.size()) {
                const char next = line[++k];
                text += next == 'n' ? '\n' : next == 't' ? '\t' : next;
            } else {
                text += line[k];
            }
        }
        texts.push_back(Text::toUTF16(text));
    }
    EXPECT_GT(texts.size(), 300u);
    for (const std::u16string word : {u"", u"a", u"no", u"Yes", u"TRUE", u"nEiN", u"attached", u"undefined", u"undefinedx", u"abcdefghij"}) {
        for (const std::u16string after : {u"", u" ", u"\t", u"-", u"-x", u".", u"!", u"?.", u".x", u",", u";", u"'", u"\"", u"\n", u"\r", u"\v",
                                           u"\u0085", u"\u00A0", u"\u2028", u"\u00E9", u"\u0663", u"2", u"2x", u":", u"=", u"_", u" 12 characters",
                                           u" least 8 chars", u"-long words\n", u" two words.", u"\U0001F600", u" ci-dessous\n",
                                           u"-x 12 characters", u" at-least 8 chars", u"-a-b c.", u"-\u00E9t\u00E9 mots", u"--x y", u"-2 words",
                                           u" voir-la suite-\u00E9"}) {
            texts.push_back(word + after);
        }
    }
    std::size_t places = 0, hints = 0;
    for (const std::u16string& text : texts) {
        for (std::size_t v = 0; v <= text.size(); ++v, ++places) {
            const bool hint = RedactionCatalog::passwordHintAt(text, v, false);
            hints += hint;
            ASSERT_EQ(RedactionCatalog::passwordHintAt(text, v), hint) << Text::toUTF8(text) << " at " << v;
        }
    }
    // Both answers are met.
    EXPECT_GT(places, 10000u);
    EXPECT_GT(hints, 100u);
}

/// The rule's matches in `u` with its walk as the redactor runs it: the text's marks, and the
/// rest read off the key (with the rule's cut, as the redactor hands it).
std::vector<RegexMatch> walkedWithMarksAndRest(const RedactionRule& rule, const std::u16string& u) {
    const LabelMarks marks(u);
    const RegexRest rest{rule.rest ? &*rule.rest : nullptr, rule.restBegins, rule.restJudge, rule.cut, rule.carried,
                         rule.cutExpression ? &*rule.cutExpression : nullptr};
    const RegexHint marked = [&](std::u16string_view t, std::size_t from, const RegexStartSet& allowed,
                                 const std::function<bool(std::size_t)>& tryAt) {
        if (rule.markedStarts != nullptr) {
            rule.markedStarts(t, marks, from, allowed, tryAt);
        } else {
            rule.starts(t, from, allowed, tryAt);
        }
    };
    return rule.regex.matches(std::u16string_view(u), marked, &rest);
}

/// Checks both key rules over `text`: the walk alone, every start it offers judged by the
/// expression, then as the redactor runs it (with the marks and the rest read off the key), each
/// against the expression alone; and the gated road against the plain one. The number of
/// matches the expressions find.
std::size_t keyRulesFindWhatTheirExpressionsFind(const std::string& text) {
    const std::u16string u = Text::toUTF16(text);
    std::size_t matched = 0;
    for (const std::size_t r : {std::size_t{35}, std::size_t{36}}) {
        const RedactionRule& rule = RedactionCatalog::rules()[r];
        const std::vector<RegexMatch> plain = rule.regex.matches(std::u16string_view(u));
        const std::vector<RegexMatch> hinted = rule.regex.matches(std::u16string_view(u), rule.starts);
        const std::vector<RegexMatch> rested = walkedWithMarksAndRest(rule, u);
        EXPECT_EQ(hinted.size(), plain.size()) << rule.kind << ": " << text;
        EXPECT_EQ(rested.size(), plain.size()) << rule.kind << ": " << text;
        if (hinted.size() != plain.size() || rested.size() != plain.size()) return matched;
        for (std::size_t k = 0; k < plain.size(); ++k) {
            EXPECT_EQ(hinted[k].utf16, plain[k].utf16) << rule.kind << ": " << text;
            EXPECT_EQ(rested[k].utf16, plain[k].utf16) << rule.kind << ": " << text;
        }
        matched += plain.size();
    }
    const CredentialRedactor& redactor = CredentialRedactor::shared();
    EXPECT_EQ(redactor.redact(text), redactor.redactPlain(text)) << text;
    return matched;
}

/// The same over texts of every key after every prefix before `prefixJoin`, and before every
/// join after no prefix and after `joinPrefix`, each text holding every value on a line of its
/// own. The number of matches the expressions find; it stops at the first failure.
std::size_t keysAroundFindWhatTheirExpressionsFind(const std::vector<std::string>& keys, const std::vector<std::string>& prefixes,
                                                   const std::string& prefixJoin, const std::vector<std::string>& joins,
                                                   const std::string& joinPrefix, const std::vector<std::string>& values) {
    std::vector<std::pair<std::string, std::string>> around;
    for (const std::string& prefix : prefixes) around.emplace_back(prefix, prefixJoin);
    for (const std::string& join : joins) {
        around.emplace_back("", join);
        around.emplace_back(joinPrefix, join);
    }
    std::size_t matched = 0;
    for (const std::string& key : keys) {
        for (const auto& [prefix, join] : around) {
            std::string text;
            for (const std::string& value : values) text += prefix + key + join + value + "\n";
            matched += keyRulesFindWhatTheirExpressionsFind(text);
            if (::testing::Test::HasFailure()) return matched;
        }
    }
    return matched;
}

TEST(RedactionCatalog, TheKeyRulesWalksPassOverWhatNoKeyGoesOnOverAndJudgeTheSpanishKeyBeforeItsEnye) {
    // Keys of both rules (and words that fold into them) after and before characters beyond
    // ASCII of every kind the walk tells apart: letters of other scripts, a combining mark, a pair,
    // a symbol, white space beyond ASCII, letters that fold to ASCII ones or expand, ñ; then
    // values a password rule takes and leaves, each on a line of its own. Each key stands after
    // every prefix before a colon, and before every joining piece after no prefix and after
    // letters of another script.
    const std::vector<std::string> prefixes = {"", "\u0436\u0436", "\u00FC", "x", "\u212A", "\u0436\u017F", "\u0436\u212Aey ",
                                               "\u041F\u0430\u0440\u043E\u043B\u044C ", "\U0001F600", "\u00A0"};
    const std::vector<std::string> keys = {"password", "Contrase\u00F1a", "CONTRASE\u00D1A", "contrase\u00F1a", "secret", "api_key",
                                           "\u017Fecret", "\u212Aennwort", "pa\u017F\u017Fword", "mot de passe", "pass", "to\u212Aen",
                                           "mot de pa\u017Fse", "contra\u017Fe\u00F1a", "CONTRA\u017FE\u00D1A"};
    const std::vector<std::string> joins = {": ", "=", " : ", "\u00FC: ", "\u017F: ", "\u00A0: ", "\u2003= ", "\u0085: ", "\u0301: ",
                                            "\U0001F600: ", "\u0436: ", "\u2013", "\u00F1: ", "\u00DF: ", "s: ", "_x: ", "\u00E9: ", " nueva: ",
                                            " de passe: ", " es ", ":\n", " a.password: ", "\"\t= "};
    const std::vector<std::string> values = {"Hunter2024x", "ver abajo", "true", "'x y z'", "[REDACTED:password]", "\u00A0abc123", "giras\u00F3l"};
    const std::size_t matched = keysAroundFindWhatTheirExpressionsFind(keys, prefixes, ": ", joins, "\u0436\u0436", values);
    if (HasFailure()) return;
    // Both rules take values in many of the texts.
    EXPECT_GT(matched, 500u);
}

TEST(RedactionCatalog, TheKeyRulesWalksTakeAFullwidthColonAsTheExpressionsDo) {
    // A fullwidth colon is a sign of both key rules: the walks must offer every key before one
    // and read the value after it as the expressions do. Keys of both rules (a glued one, one
    // written with spaces, words that fold into them) before a fullwidth colon with blanks,
    // quotes, white space beyond ASCII, a second sign or a letter beyond ASCII around it,
    // after text of another script, a user name and a value, then values a password rule
    // takes and leaves.
    const std::vector<std::string> prefixes = {"", "\u5BC6\u7801\uFF1A", "\u0436\u0436", "x ", "user\uFF1Aalice ", "\u3000", "pwd\uFF1Ax1y2z3 "};
    const std::vector<std::string> keys = {"password", "pwd", "pass", "Pass", "smtp_pass", "showPassword", "secret", "api_key", "api key",
                                           "Access Token", "mot de passe", "Contrase\u00F1a", "pa\u017F\u017Fword", "to\u212Aen", "Boarding pass"};
    const std::vector<std::string> joins = {"\uFF1A", " \uFF1A", "\uFF1A ", "\t\uFF1A\t", "\"\uFF1A", "\u00A0\uFF1A", "\uFF1A\u00A0", "\u3000\uFF1A",
                                            "\uFF1A\uFF1A", "\uFF1A\n", "\uFF1A\v", "\u00FC\uFF1A", "\uFF1A=", ":\uFF1A", "\uFF1A\uFF1A "};
    const std::vector<std::string> values = {"Hunter2024x", "see below", "true", "'x y z'", "[REDACTED:password]", "12/12 tests",
                                             "\u898B\u9644\u4EF6", "ab"};
    const std::size_t matched = keysAroundFindWhatTheirExpressionsFind(keys, prefixes, "\uFF1A", joins, "\u5BC6\u7801\uFF1A", values);
    if (HasFailure()) return;
    // Both rules take values after the fullwidth colon in many of the texts.
    EXPECT_GT(matched, 500u);
}

TEST(RedactionCatalog, TheKeyRulesWalksPassSignsAfterOneRunWithNoKeyWordAndStillFindTheKeysAroundThem) {
    // A sign whose zone is one run of key characters holding no key word, or none ("wifi:",
    // "routeur :", "(guest):"), ends no key: the walks pass it. Keys right after such a
    // sign on the same line (in the same sixteen units or further on), keys whose word stands
    // anywhere in a run, keys written with spaces whose last word is no key word of its own
    // ("api key", "session id"), and such signs after a key's value must still come to what the
    // expressions find.
    const std::vector<std::string> prefixes = {"wifi: ",   "Password for the wifi: ", "(guest): ", "Mot de passe du routeur : ", "WLAN=",
                                               "x.y-z: ",  "a:",                      "_: ",       "ab: cd= ",                   "wifi:x ",
                                               "(wifi) ",  "note for wifi\t:\t",      "\"wifi\": "};
    const std::vector<std::string> keys = {"password", "wifi_password", "dbpwd", "x.pass", "my-token", "pass", "mot de passe", "api key",
                                           "session id", "Access Token", "secret", "Contrase\u00F1a", "Boarding pass", "wifi"};
    const std::vector<std::string> joins = {": ", " : ", "=", "\t=\t", "\": ", ": x wifi: ", " (guest): "};
    const std::vector<std::string> values = {"Hunter2024x", "ver abajo", "Hunter2024x wifi: sunset", "x1y2z3 (guest): pass: Hunter2024x",
                                             "true", "abcdef123456 routeur : token=abcdef123456"};
    const std::size_t matched = keysAroundFindWhatTheirExpressionsFind(keys, prefixes, ": ", joins, "Passwort f\u00FCr das WLAN: ", values);
    if (HasFailure()) return;
    // Both rules take values in many of the texts.
    EXPECT_GT(matched, 500u);
}

TEST(RedactionCatalog, BeforeAUnitBeyondASCIIOnlyTheKeyEndingThereAndTheWordsWrittenWithSpacesBeforeItAreRead) {
    // Where a unit beyond ASCII ends the ASCII the key walk reads, a key may end at it, at the
    // quote and white space before it, or go on over it; the words before such a key on its
    // line, or on the line before, start none, except the first words of a key written with
    // spaces. Each key stands after words of every kind (one that a second word of a spaced
    // key opens, a dotted one, words that open one, a quote), before every such unit, and
    // what the walk offers must come to what the expressions find.
    const std::vector<std::string> leads = {"", "note ", "ver abajo\n", "a.b ", "mot ", "de ", "mot de ", "x\t", "'", "api ", "my.", "pass "};
    const std::vector<std::string> keys = {"mot de passe", "api key", "api \u212Aey", "session id", "password",
                                           "pa\u017F\u017Fword", "de passe", "mot de abc", "api token", "passe", "key",
                                           // Units beyond ASCII that fold into the words of a key written with spaces.
                                           "mot de pa\u017Fse", "MOT DE PA\u017FSE", "mot de pa\u00DFe", "mot de pas\u017Fe",
                                           "mot de \u212Aasse", "mot d\u0435 passe", "mot de pa\u017F", "de pa\u017Fse",
                                           "session \u0130d", "client \u017Fecret", "contra\u017Fe\u00F1a"};
    const std::vector<std::string> ends = {"\u00A0: Hunter2024x", " \u00A0= Hunter2024x", "\" \u2003: abcdef1234567", "\u00F1: x1y2z3",
                                           "\u017F: Hunter2024x", "\u0436 = Hunter2024x", "\u00A0: ver abajo"};
    std::size_t matched = 0;
    for (const std::string& lead : leads) {
        for (const std::string& key : keys) {
            std::string text;
            for (const std::string& end : ends) text += lead + key + end + "\n";
            matched += keyRulesFindWhatTheirExpressionsFind(text);
            if (HasFailure()) return;
        }
    }
    // Both rules take values in many of the texts.
    EXPECT_GT(matched, 100u);
}

TEST(RedactionCatalog, AKeyTheWalkReadsWholeBeforeItsSignIsTakenAsTheExpressionTakesIt) {
    // Where the key rules' walk reads a run before a sign that is one key word whole, the try of
    // that start reads only the assignment after it. Runs one step away from such a key (a
    // letter or digit more on either side, a unit beyond ASCII before it, a lone "pass" after a
    // word, a separator inside or after it, a word written with a space) must be read in full,
    // and both must come to what the expression finds.
    const std::vector<std::string> keys = {
        "password", "PASSWORD", "Pwd", "passwd", "Passwort", "kennwort", "wachtwoord", "contrasena", "clave", "senha", "passphrase",
        "pass", "secret", "Token", "apikey", "credentials", "_password", ".token", "db.password", "-secret", "\"password",
        "passwordx", "xpassword", "passwordLength", "password_", "password-", "password.", "2pwd", "Day pass", "user: bob pass",
        "\u0436password", "\u00FCtoken", "\u212Apass", "tokens", "api_key", "apikeys", "credential", "mot de passe", "mot_de_passe",
        "pass_word", "my pass", "Note: Day pass", "\u0436 pass", "pass: x pass", "dbPass", "XApiKey", "dbPassLength", "XApiKeyHeader",
        "bypass", "isPassed", "db2Pwd", "dB.dbPass_x", "XAPIKey", "xPASSWORD", "\u00E9Pass"};
    const std::vector<std::string> joins = {": ", "=", " = ", "\": ", "\t:\t", ":\n", "\v: ", " \u00A0: ", "'= "};
    // Values that open as made-up ones (letters, then a digit or a symbol) and their neighbours,
    // which the label rules after must still read for themselves where the key rule leaves them.
    const std::vector<std::string> values = {"Hunter2024x", "\"quoted value\"", "ab", "true", "at least 12 characters", "[REDACTED]",
                                             "= null", "x1y2z3w4", "Hunter", "true1", "yes#", "2024Hunter", "Hunter-2024", "Hunter 2024",
                                             "Hunter.", "minimum8", "a#", "REDACTED1", "Hunter2[REDACTED:password]", "hunter\u00E92"};
    const std::vector<RedactionRule>& rules = RedactionCatalog::rules();
    const CredentialRedactor& redactor = CredentialRedactor::shared();
    std::size_t matched = 0;
    for (const std::string& key : keys) {
        for (const std::string& join : joins) {
            std::string text;
            for (const std::string& value : values) text += key + join + value + "\n";
            const std::u16string u = Text::toUTF16(text);
            for (const std::size_t r : {std::size_t{35}, std::size_t{36}}) {
                const RedactionRule& rule = rules[r];
                ASSERT_TRUE(rule.rest.has_value()) << rule.kind;
                const std::vector<RegexMatch> plain = rule.regex.matches(std::u16string_view(u));
                const std::vector<RegexMatch> rested = walkedWithMarksAndRest(rule, u);
                ASSERT_EQ(rested.size(), plain.size()) << rule.kind << ": " << text;
                for (std::size_t k = 0; k < plain.size(); ++k) EXPECT_EQ(rested[k].utf16, plain[k].utf16) << rule.kind << ": " << text;
                matched += plain.size();
            }
            EXPECT_EQ(redactor.redact(text), redactor.redactPlain(text)) << text;
            if (HasFailure()) return;
        }
    }
    // Both rules take values in many of the texts.
    EXPECT_GT(matched, 400u);
}

TEST(RedactionCatalog, AfterAKeyWhoseValueIsRefusedTheNextSignsKeyIsStillFound) {
    // Where a key's value is one the rule leaves (a hint, a truth value, a lone "pass" after a
    // word), the walk goes on to the next sign and its key at once. Whatever stands between the
    // refused value and the next key (another sign, a key with no key word, a unit beyond ASCII,
    // a dotted key, nothing at all, the next line), the key after it must be found as the
    // expression finds it, and so must the one after that.
    const std::vector<std::string> refused = {"Password: at least 12 characters", "showPassword: true", "Pass: Yes", "Day pass: 12.50",
                                              "password=minimum 8", "secret: true", "api_key = none", "Boarding pass: attached"};
    const std::vector<std::string> between = {"\n", " ", "", ":", "=", " a=b ", " x:", ";x.y=1 ", " \u00FC ", "\u2013", "\n\u00A0",
                                              " expires: 2027-01-15\n", ",a.", "\"", " pass: "};
    const std::vector<std::string> keys = {"password: Hunter2024x", "secret=Hunter2024x", "a.password = Hunter2024x", "pass: true"};
    std::size_t matched = 0;
    for (const std::string& first : refused) {
        for (const std::string& gap : between) {
            for (const std::string& key : keys) {
                matched += keyRulesFindWhatTheirExpressionsFind(first + gap + key + "\n" + first + gap + key);
                if (HasFailure()) return;
            }
        }
    }
    // Most of the texts hold a value the rules take after each refused one.
    EXPECT_GT(matched, 500u);
}

TEST(RedactionCatalog, AKeyOfAnyLengthIsReadBackFromItsSignToWhereItsRunBegins) {
    // The walk reads a key's run back from its sign in blocks of units: a run that begins at any
    // place of a block, or fills one or two whole, after any kind of unit that ends it (a line
    // feed, a space, a comma, a unit beyond ASCII whether a letter or not, and whatever the low
    // byte of that unit is), or at the text's start, must be found as the expression finds it.
    const std::vector<std::string> before = {"",         "\n",       " ",        ", ",       "x=1;",     "\u202D",  "\u012D",
                                             "\u022E",   "\u015F",   "\uFF3F",   "\u00AD",   "\u0130",   "\u00A0",   "\U0001F600"};
    const std::vector<std::string> words = {"password", "secret"};
    const std::vector<std::string> joins = {": ", "=", " = ", "\": "};
    std::size_t matched = 0;
    for (const std::string& word : words) {
        for (std::size_t length = 0; length <= 36; ++length) {
            // Words and single separators before the key word, so that the run is one key.
            std::string lead;
            for (std::size_t k = 0; k < length; ++k) lead += (k % 4 == 3) ? '_' : static_cast<char>('a' + k % 3);
            if (!lead.empty() && lead.back() != '_') lead += '.';
            for (const std::string& unit : before) {
                for (const std::string& join : joins) {
                    const std::string key = lead + word;
                    matched += keyRulesFindWhatTheirExpressionsFind(unit + key + join + "Hunter2024x\n" + unit + key + join + "'x y z'");
                    if (HasFailure()) return;
                }
            }
        }
    }
    // Most of the texts hold two values the rules take.
    EXPECT_GT(matched, 3000u);
}

TEST(RedactionCatalog, AKeyWordWholeIsFoundInAnyCaseAndNoRunOneUnitOffIsTakenForOne) {
    // The walk tells whether a key's run is one of its rule's key words whole by the run's first
    // letter and length, comparing eight units at once where eight follow its start. Each word
    // in any case must be found as the expression finds it, and a run one unit off (a letter
    // changed, in either case, or made a digit or a separator, at every place; one short, one
    // more) must not be taken for one: after a line feed, and at the text's end, where fewer
    // than eight units may follow the key.
    const std::vector<std::string> words = {"password", "passwd",  "pwd",    "passphrase", "passcode", "passwort",   "kennwort",   "wachtwoord",
                                            "contrasena", "clave", "senha",  "pass",       "secret",   "token",      "apikey",     "credential",
                                            "credentials"};
    const auto cased = [](std::string word, bool alternate) {
        for (std::size_t k = 0; k < word.size(); ++k)
            if (!alternate || k % 2 == 0) word[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[k])));
        return word;
    };
    std::size_t matched = 0;
    for (const std::string& word : words) {
        std::vector<std::string> forms = {word, cased(word, false), cased(word, true), word.substr(0, word.size() - 1), word + "s", word + "x"};
        for (std::size_t k = 0; k < word.size(); ++k) {
            std::string off = word;
            off[k] = off[k] == 'z' ? 'a' : static_cast<char>(off[k] + 1);
            forms.push_back(off);
            forms.push_back(cased(off, false));
            for (const char unit : {'0', '_', '-'}) {
                if (k == 0 && unit != '0') continue;
                off[k] = unit;
                forms.push_back(off);
            }
        }
        for (const std::string& key : forms) {
            matched += keyRulesFindWhatTheirExpressionsFind("Note\n" + key + ": Hunter2024x\n" + key + "=ab1");
            matched += keyRulesFindWhatTheirExpressionsFind(key + "=x1y2");
            if (HasFailure()) return;
        }
    }
    // Every word in each of its three cases, twice in the first text and once in the second.
    EXPECT_GE(matched, words.size() * 3 * 3);
}

TEST(RedactionCatalog, ABareTruthValueOrNullIsNoEnvironmentValueAndTheWalkReadsItAsTheExpressionDoes) {
    // A truth value or a null of code, bare, in any case, is no secret; quoted it is a string,
    // and a longer word, one glued to more, or one whose letter beyond ASCII folds to one of its
    // letters is read as the expression reads it.
    const RedactionRule* environment = nullptr;
    for (const RedactionRule& rule : RedactionCatalog::rules())
        if (rule.kind == "env_secret") environment = &rule;
    ASSERT_NE(environment, nullptr);
    const std::vector<std::string> values = {"false", "False", "FALSE", "true", "True", "null", "NULL", "nil", "None", "none", "undef",
                                             "undefined", "off", "yes", "\"false\"", "'null'", "falsey", "true1", "nonexistent", "nones",
                                             "fals", "fal\u017Fe", "\u212Aey", "n\u00FCll", "false.", "false,", "undef;", "none,,", ",", "Hunter2024x", "offline"};
    const std::vector<std::string> heads = {"DB_PASSWORD=", "export API_KEY=", "  SECRET_KEY = ", "PASSWORD => ", "\tTOKEN=\t"};
    const std::vector<std::string> ends = {"", " # unset", "#x", "\nHOME=/root", "\r\n", " ", "\"x"};
    std::size_t matched = 0;
    for (const std::string& head : heads)
        for (const std::string& value : values)
            for (const std::string& end : ends) {
                const std::string text = head + value + end;
                const std::u16string u = Text::toUTF16(text);
                const std::vector<RegexMatch> plain = environment->regex.matches(std::u16string_view(u));
                const std::vector<RegexMatch> rested = walkedWithMarksAndRest(*environment, u);
                ASSERT_EQ(rested.size(), plain.size()) << text;
                for (std::size_t k = 0; k < plain.size(); ++k) ASSERT_EQ(rested[k].utf16, plain[k].utf16) << text;
                matched += plain.size();
                const CredentialRedactor& redactor = CredentialRedactor::shared();
                ASSERT_EQ(redactor.redact(text), redactor.redactPlain(text)) << text;
            }
    EXPECT_GT(matched, heads.size() * ends.size() * 8);
    const CredentialRedactor& redactor = CredentialRedactor::shared();
    for (const char* text : {"PASSWORD = false", "API_KEY = None", "SECRET_KEY => undef,", "  PASSWORD = True", "DB_PASSWORD=null;",
                             "export API_KEY=TRUE", "[database]\nPASSWORD = false\nhost=db1"})
        EXPECT_EQ(redactor.redact(text).text, text);
    EXPECT_EQ(redactor.redact("DB_PASSWORD=\"false\"").text, "DB_PASSWORD=\"[REDACTED:env_secret]\"");
    EXPECT_EQ(redactor.redact("DB_PASSWORD=falsey").text, "DB_PASSWORD=[REDACTED:env_secret]");
    EXPECT_EQ(redactor.redact("DB_PASSWORD=Hunter2024x").text, "DB_PASSWORD=[REDACTED:env_secret]");
}

TEST(RedactionCatalog, AKeyWordInsideALongerRunIsFoundWhereverItStandsInIt) {
    // Where a run before a sign is no key word whole, the walk looks for a key word inside it by
    // its first two letters. Each word of both rules, in either case, at the run's start, at its
    // end, in its middle, after separators, after letters that open another word or the same one
    // ("ppwd", "sssecret"), and runs that hold only the first letters of one: every key the
    // expressions find must be offered, each on a line of its own.
    const std::vector<std::string> words = {"pass", "pwd", "kennwort", "wachtwoord", "clave", "senha", "contrasena", "secret",
                                            "token", "api", "access", "private", "session", "credential", "PWD", "Secret"};
    const std::vector<std::pair<std::string, std::string>> around = {
        {"db_", ""}, {"", "_2"}, {"my.", ".x"}, {"x-", "-y"}, {"p", ""}, {"s", "x"}, {"pp", ""}, {"a_p_", "_p"}, {"cl_", ""}, {"we_", "_se"}, {"ko_", "_1"}};
    std::size_t matched = 0;
    for (const std::string& word : words) {
        std::string text;
        for (const auto& [before, after] : around) text += before + word + after + ": Hunter2024x\n" + before + word.substr(0, 2) + after + "=x1y2\n";
        matched += keyRulesFindWhatTheirExpressionsFind(text);
        // Runs of sixteen units and more, and runs near the text's end, fewer than sixteen units
        // before it.
        matched += keyRulesFindWhatTheirExpressionsFind(text + "abcdefghijklmno_" + word + ": Hunter2024x\nx_" + word + "=x1y");
        matched += keyRulesFindWhatTheirExpressionsFind(std::string(16 - std::min<std::size_t>(word.size(), 13) - 3, 'a') + "_" + word + "_b=x1y2z3");
        if (HasFailure()) return;
    }
    // Both rules take many of the keys.
    EXPECT_GT(matched, 60u);
}

TEST(RedactionCatalog, AKeysZoneIsReadAlikeWhereverItsRunBeginsInTheBlockThatHoldsItsSign) {
    // The walk reads on to the next sign sixteen units at a time, and takes the run of key
    // characters right before the sign as the zone where that run begins inside the block read;
    // else, and where a quote, white space or a word of a key written with spaces may stand before
    // the run, it reads the zone back from the sign. Each key below, after what may stand before
    // its run, is put after fillers of every length up to two blocks, so that its run begins and
    // its sign stands at every place of a block (and the run goes on from the block before).
    const std::vector<std::string> keys = {
        "\npassword: Hunter2024x",  "\nPassword expires: 2027-01-15", " password: Hunter2024x",   "my password: Hunter2024x",
        "Boarding pass: attached", "Day pass: Hunter2024x",         "mot de passe: Hunter2024x", "mot de passe=Hunter2024x",
        "de passe: Hunter2024x",   "\"password\": \"Hunter2024x\"",   "password : Hunter2024x",    "password\t= Hunter2024x",
        "(wifi)password: x1y2z3",  "db.password: Hunter2024x",      "x-password=Hunter2024x",    "user_pwd=Hunter2024x",
        "api key: abcdef123456",   "client secret = abcdef123456",  ".token=abcdef123456",       "[REDACTED] secret: abcdef123456",
        "\nContrase\u00F1a: ver abajo", "xContrase\u00F1a: Hunter2024x", " contrase\u00F1a: Hunter2024x", "_CONTRASE\u00D1A: x1y2z3",
        "Contrase\u00F1a nueva: girasol7",
        // A sign after a unit that ends no key, and spaces that a key written with spaces may or
        // may not span, where the run after the space opens with a second word's first letter.
        "Password (wifi): Hunter2024x", "Password [router]= x1y2z3", "pwd):password: Hunter2024x", "x/: token=abcdef123456",
        "mot de pass: Hunter2024x", "mot de passer: Hunter2024x", "mot de dpasse: Hunter2024x", "mot de: Hunter2024x",
        "mot depasse: Hunter2024x", "Day passe: Hunter2024x", "Boarding d: Hunter2024x", "api keys: abcdef123456",
        "api ke: abcdef123456", "access tokenx = abcdef123456", "client s: abcdef123456", "session idx: abcdef123456",
        // Before a run that goes on from the block before: a tab, a unit beyond ASCII, a sign, a
        // bracket, two words with a space, a word and two spaces; a key written with spaces whose
        // later words go on from the block before.
        "\tpassword: Hunter2024x", "\u00FCpassword: Hunter2024x", "=pwd: Hunter2024x", "]passwd=x1y2z3", "a b password: Hunter2024x",
        "x  password: Hunter2024x", "de\tpasse: Hunter2024x", " mot de passe: Hunter2024x", " api key: abcdef123456",
        " client secret = abcdef123456",
        "secret key = abcdef123456", "Secret access key: abcdef123456", "secret keys: abcdef123456", "secret ke: abcdef123456",
        // Keys a statement, a later cell or a word for none after it read apart from their sign.
        "SET PASSWORD FOR 'bob'@'%' = 'Hunter2024x'", "set password for bob@localhost='Hunter2024x'", "db01\tpassword\tHunter2024x",
        "x\tAPI key\tabcdef123456", "API-n\u00F8glen: abcdef123456", "API-nyckeln = abcdef123456", "API key: ingen", "token: keiner"};
    std::size_t matched = 0;
    for (const std::string& key : keys) {
        for (std::size_t length = 0; length <= 33; ++length) {
            // Letters that hold no key word, so that the run before a key's own may be long too.
            std::string filler;
            for (std::size_t k = 0; k < length; ++k) filler += static_cast<char>('a' + k % 3);
            matched += keyRulesFindWhatTheirExpressionsFind(filler + key);
            matched += keyRulesFindWhatTheirExpressionsFind("Note: " + filler + key + "\n" + filler + key);
            if (HasFailure()) return;
        }
    }
    EXPECT_GT(matched, 1000u);
}

TEST(RedactionCatalog, ALonePassAfterAWordIsReadAlikeWhateverStandsFarBackOnItsLine) {
    // "pass" after a word and a blank is a key only where no sign stands before it on its line
    // (within the stretch read back) and no email address ends at the blank; the line before it
    // is read back once for both. Addresses and words of every length around that stretch, with
    // the "@", a sign, a unit beyond ASCII or a line start at every distance, must be read as the
    // expression reads them.
    const std::vector<std::string> values = {" pass: Hunter2024x", " pass = marigoldsky", "\tpass: 12/12 tests"};
    std::size_t matched = 0;
    for (std::size_t length = 0; length <= 300; length += (length >= 140 && length <= 170) || length >= 270 ? 1 : 7) {
        const std::string run(length, 'w');
        // An address of labels the expression takes (up to 64 letters each), its "@" around the
        // distance where the sign is no longer looked for.
        const std::string labels = std::string(60, 'a') + "." + std::string(60, 'b') + "." + std::string(length % 61, 'c') + ".com";
        const std::vector<std::string> befores = {"bob@" + labels, "Konto b.b@" + labels, "x: bob@" + labels,
            "bob@" + run + ".example.com", run + "@mail.example.com",       "alice." + run,          "x: " + run,
            "x= " + run + "y",            "Login " + run,                  "\u00FC" + run + "word", "id\n" + run,
            "a+b%c_d-e." + run + "@x.io", "user: bob " + run};
        for (const std::string& before : befores) {
            for (const std::string& value : values) {
                matched += keyRulesFindWhatTheirExpressionsFind(before + value);
                if (HasFailure()) return;
            }
        }
    }
    EXPECT_GT(matched, 100u);
}

TEST(RedactionCatalog, TheKeyRulesWalksEndAtOnceOnlyInDenseTextsWhereNoKeyOfTheirsStands) {
    // A dense text of sentences and colons that holds no key word of either rule: the walks may
    // end at once there. One key in it, in any form the walks read (a key word in any case, a
    // word written with spaces, a letter that folds to ASCII ones, the ñ, white space beyond
    // ASCII before the sign, right after a marker), at its start, in its middle, at its end or
    // at both ends, must be found as the expression finds it; and words one step short of a key
    // must leave the text as it is read without the walk.
    std::string filler;
    for (int k = 0; k < 60; ++k) filler += "Parola este gre\u0219it\u0103. Ora: 12 = doisprezece. ";
    const std::vector<std::string> keys = {
        "pass: Hunter2024x", "PASSWORD=Hunter2024x", "Pwd: Hunter2024x", "KennWort: Hunter2024x", "wachtwoord: Hunter2024x",
        "CLAVE: Hunter2024x", "senha= Hunter2024x", "contrasena: Hunter2024x", "Contrase\u00F1a: Hunter2024x", "CONTRASE\u00D1A: x1y2z3",
        "mot de passe: Hunter2024x", "MOT DE PASSE = Hunter2024x", "db.password: \"quoted value\"", "\u212Aennwort: Hunter2024x",
        "pa\u017F\u017Fword: Hunter2024x", "password\u00A0: Hunter2024x", "[REDACTED:password] password: Hunter2024x",
        "[REDACTED:secret]token=abcdef123456", "secret: abcdef123456", "TOKEN=abcdef123456", "api: abcdef123456",
        "Access: abcdef123456", "private=abcdef123456", "session: abcdef123456", "credential: abcdef123456", "api key: abcdef123456",
        "session id = abcdef123456", "client secret: abcdef123456", "\u017Fecret: abcdef123456", "to\u212Aen: abcdef123456",
        "password is too short", "my pass", "mot de: Hunter2024x", "client id: abcdef123456", "Auth Key = abcdef123456"};
    const std::vector<std::string> nearMisses = {"pas: Hunter2024x", "p4ss: Hunter2024x", "pw d: Hunter2024x", "kenn wort: Hunter2024x",
                                                 "wacht woord: x1", "clav: Hunter2024x", "senh: Hunter2024x", "contrasen: Hunter2024x",
                                                 "mot d: Hunter2024x", "motde: Hunter2024x", "secre: abcdef123456", "tokn=abcdef123456",
                                                 "ap i: abcdef123456", "acces: abcdef123456", "privat: abcdef123456", "sesion: abcdef123456",
                                                 "credentia: abcdef123456", "api ke: abcdef123456", "session i= abcdef123456",
                                                 "Parola: Hunter2024x", "\u0436\u0436: Hunter2024x", "\u00FC: Hunter2024x"};
    const std::size_t middle = filler.find(". Ora", filler.size() / 2) + 2;
    std::vector<std::string> texts = {filler};
    for (const std::vector<std::string>* forms : {&keys, &nearMisses}) {
        for (const std::string& form : *forms) {
            texts.push_back(form + "\n" + filler);
            texts.push_back(filler.substr(0, middle) + form + "\n" + filler.substr(middle));
            texts.push_back(filler + form);
            texts.push_back(form + "\n" + filler + form);
        }
    }
    const std::vector<RedactionRule>& rules = RedactionCatalog::rules();
    const CredentialRedactor& redactor = CredentialRedactor::shared();
    // The starts the walk offers in a text, less `shift`. A line of both rules' key words with no
    // sign before the text keeps the walks from ending at once, and offers nothing itself.
    const std::u16string keyLine = u"pass token\n";
    const auto offered = [&](const RedactionRule& rule, const std::u16string& u, std::size_t shift) {
        std::set<std::size_t> at;
        const RegexHint recording = [&](std::u16string_view t, std::size_t from, const RegexStartSet& allowed,
                                        const std::function<bool(std::size_t)>& tryAt) {
            rule.starts(t, from, allowed, [&](std::size_t s) {
                if (s >= shift) at.insert(s - shift);
                return tryAt(s);
            });
        };
        (void)rule.regex.matches(std::u16string_view(u), recording);
        return at;
    };
    std::size_t matched = 0, offers = 0;
    for (const std::string& text : texts) {
        const std::u16string u = Text::toUTF16(text);
        for (const std::size_t r : {std::size_t{35}, std::size_t{36}}) {
            const RedactionRule& rule = rules[r];
            const std::vector<RegexMatch> plain = rule.regex.matches(std::u16string_view(u));
            const std::vector<RegexMatch> rested = walkedWithMarksAndRest(rule, u);
            ASSERT_EQ(rested.size(), plain.size()) << rule.kind << ": " << text.substr(0, 80) << " ... " << text.substr(text.size() - 40);
            for (std::size_t k = 0; k < plain.size(); ++k) EXPECT_EQ(rested[k].utf16, plain[k].utf16) << rule.kind;
            matched += plain.size();
            const std::set<std::size_t> alone = offered(rule, u, 0);
            EXPECT_EQ(alone, offered(rule, keyLine + u, keyLine.size())) << rule.kind << ": " << text.substr(0, 80) << " ... "
                                                                          << text.substr(text.size() - 40);
            offers += alone.size();
        }
        EXPECT_EQ(redactor.redact(text), redactor.redactPlain(text)) << text.substr(0, 80) << " ... " << text.substr(text.size() - 40);
        if (HasFailure()) return;
    }
    // Nearly every key form is taken, each in its four places; and more starts are offered.
    EXPECT_GT(matched, 4 * (keys.size() - 7));
    EXPECT_GT(offers, matched);
}

TEST(RedactionCatalog, AKeyTheWalkOffersWithItsValueOrEndsIsTakenAsTheExpressionTakesIt) {
    // The key walk reads where a key's value begins before it offers the start, and hands it to
    // the try with where a made-up value's letters end; where it reads that no key starts there
    // ("passwordLength: 12"), it makes no try. Keys one step either side of a key the rule reads
    // ("passwordLength" against "password_Length"), assignments one step either side of the one
    // whose value the walk reads (a vertical tab, white space beyond ASCII, a quote, a second
    // sign), values one step either side of a made-up one, and zones whose value was read for
    // another sign (a letter beyond ASCII that the key runs over) must all come to what the
    // expression finds; and so must keys written with spaces, whose runs before the last one the
    // walk reads only for the space they may span.
    const std::vector<std::string> keys = {"password", "Passwort", "secret", "token", "passwordLength", "password_Length", "tokenCount",
                                           "token.count", "xpassword", "x.password", "passwords", "smtp_pass", "Day pass", "pass",
                                           "api_key", "Pa\u00DF.word", "pass\u00E9.password", "\u212Apass", "mot de passe", "user: bob pass",
                                           "Mot de passe", "mot de de", "mot  de passe", "mot de", "de passe", "api key", "x api key",
                                           "client  secret", "auth token", "session id", "dbPass", "smtpPass_2", "XApiKey", "dbPassword",
                                           "dbPassive", "hasPassword", "db_Pass"};
    const std::vector<std::string> joins = {": ", "=", " = ", ":\t", "\": ", "':", ":\v", "\v:", ":\u00A0", ": \n", "==", ":="};
    const std::vector<std::string> values = {"Hunter2024x", "Hunter", "Hunter.", "Hunter#", "Hunter!", "H1", "h_", "12", "true", "null",
                                             "'Hunter2024x'", "[REDACTED]", "REDACTED1", "Hunter\u00E92", "at least 12 characters"};
    std::size_t matched = 0;
    for (const std::string& key : keys) {
        for (const std::string& join : joins) {
            std::string text;
            for (const std::string& value : values) text += key + join + value + "\n";
            matched += keyRulesFindWhatTheirExpressionsFind(text);
            if (HasFailure()) return;
        }
    }
    // Both rules take values in many of the texts.
    EXPECT_GT(matched, 500u);
}

TEST(RedactionCatalog, URLParameterPatternPutsLongerNamesFirst) {
    const std::string& pattern = RedactionCatalog::urlParameter();
    const std::string head = "(?i)[?&#;](?:";
    const std::string tail = R"re()=((?!\[?REDACTED\b)[^&\s#"'<>]{4,}))re";
    ASSERT_EQ(pattern.substr(0, head.size()), head);
    ASSERT_EQ(pattern.substr(pattern.size() - tail.size()), tail);
    const std::string body = pattern.substr(head.size(), pattern.size() - head.size() - tail.size());
    std::vector<std::string> names;
    std::size_t start = 0;
    for (std::size_t bar = body.find('|'); ; bar = body.find('|', start)) {
        std::string name = body.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        std::erase(name, '\\');
        names.push_back(name);
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    ASSERT_EQ(names.size(), 32u);
    for (std::size_t i = 1; i < names.size(); ++i) EXPECT_GE(names[i - 1].size(), names[i].size()) << names[i];
    for (const std::string& name : names) EXPECT_EQ(URLSanitizer::sensitiveQueryNames().count(name), 1u) << name;
    EXPECT_NE(body.find("api\\-key"), std::string::npos);

    const CredentialRedactor rule = onlyRule(34);
    EXPECT_EQ(rule.redact("see https://x.io/a;jsessionid=1;sid=abcd1234 or #id_token=eyJabc&X-Amz-Signature=ffff0000").text,
              "see https://x.io/a;jsessionid=1;sid=[REDACTED:url_secret] or #id_token=[REDACTED:url_secret]&"
              "X-Amz-Signature=[REDACTED:url_secret]");
    EXPECT_EQ(rule.redact("?mytoken=abcd1234&tokens=abcd1234").count, 0);
}

TEST(RedactionCatalog, TheSentenceRuleReadsAQualifiedOrJoinedLabelOnceAndJudgesItsValueAsItsExpressionDoes) {
    // Rule 38's walk reads a label that a qualifier or a joining word follows exactly, skips it
    // where the value is turned down and hands its reading to the try; a value that opens with
    // letters ended by a digit or a symbol is taken at once. Every form of label before values
    // just inside and outside that shortcut (each ending of the letters, a describing word, a
    // truth value or a marker's word before it, too short, a marker inside, beyond ASCII later
    // on the line) and the check that a made-up value holds a digit or a symbol, one on each
    // line, beside others: the rule's hint and rest find what its
    // expression finds, and the gated road gives what the plain one gives.
    const std::vector<std::string> forms = {"Password (wifi): ", "Password for wifi \u2013 ", "Password for the wifi: ", "Contrase\u00F1a nueva: ",
                                            "Wifi password (5 GHz) = ", "Password is ", "pw is: ", "Passwort ist ", "Heslo je ",
                                            "Password: ", "Password for user x: ",
                                            // A qualifier, then a joining word or an arrow.
                                            "Password for the wifi is ", "Password (guest) was: ", "The password for your account is ",
                                            "Passwort f\u00FCr das WLAN ist ", "la contrase\u00F1a del wifi es ", "Password for the wifi is is ", "PW -> ",
                                            // Signs of two marks, and an arrow or such a sign after a name of code.
                                            "pw := ", "pw=>", "GESLA:=", "hasPassword -> ", "hasPassword := ", "showPw=>", "pW -> ",
                                            // A label and blanks alone before a quote.
                                            "Password ", "pw  ", "\u5408\u8A00\u8449 ", "Password (guest) ", "Password for the wifi ", "Gesla (Gast) ", "PW\u2013", "Heslo\u2014",
                                            // White space beyond ASCII glued to the qualifier, before its sign.
                                            "Wifi password (5 GHz)\u2028= ", "Password (wifi)\u00A0: ", "Password for wifi\u0085\u2013 "};
    const std::vector<std::string> values = {
        "Hunter2024x", "abc1", "ab1", "a1", "abcd1", "Abc_", "Abc_d", "abc#", "abc#d", "abcd#", "abc~1", "abc=x", "abc/x", "abc!x",
        "abc?x", "abc.x", "abc-x", "abc:x", "abc@", "required1", "required#x", "required_x", "true1", "true#", "yes#x", "none/x",
        "REDACTED#x", "redacted1", "REDACTED_x", "Redacted", "abc1[REDACTED:password]", "abc1[REDACTED:x", "abc1[redacted]x",
        "Hunter2024x.", "Hunter2024x, then", "abc1 x", "abc1 \u00E9t\u00E9", "abc1\u00E9", "abc1\"x", "abc1'x", "abc1;x",
        "at1 least 8 chars", "see#below", "marigold", "required", "see below",
        // Made up or not: a quote, a symbol only at the end, one that is no symbol of such values.
        "'abcd'", "\"abc#\"", "'abc1'", "\"ab", "#abc", "abc-def", "abc?d", "abc!", "ABC&", "abc&&", "required\"x", "a\u00E9c#d",
        // A count, and quotes beyond ASCII around values of every script.
        "3600", "12.50", "\u201C\u3055\u304F\u30892025\u201D", "\u00ABHunter2024x\u00BB", "\u201EHunter2024x\u201C.",
        "`Sommer2024`", "`dsky`", "\u300Cdsky\u300D", "\u300Erequired\u300F", "\u2039\u3055\u304F\u30892025\u203A",
        "printed on the box 2", "Shared WITH x1", "sent by", "written in_x", "hidden inside \u00E9",
    };
    const RedactionRule& rule = RedactionCatalog::rules().at(37);
    ASSERT_TRUE(rule.rest.has_value());
    const RegexRest rest{&*rule.rest, rule.restBegins, rule.restJudge, rule.cut, rule.carried,
                         rule.cutExpression ? &*rule.cutExpression : nullptr};
    const CredentialRedactor& redactor = CredentialRedactor::shared();
    std::size_t found = 0;
    for (const std::string& form : forms) {
        std::string text;
        for (const std::string& value : values) text += form + value + "\n";
        for (const std::string& value : values) text += "x " + form + value + " y ";
        const std::u16string units = Text::toUTF16(text);
        const std::vector<RegexMatch> plain = rule.regex.matches(std::u16string_view(units));
        const std::vector<RegexMatch> fast = rule.regex.matches(std::u16string_view(units), RegexHint(rule.starts), &rest);
        // The whole match and the range replaced (the first group of the rule's that took part).
        const auto replaced = [&](const RegexMatch& match) {
            for (const std::int64_t group : rule.groups)
                if (match.utf16.at(static_cast<std::size_t>(group))) return *match.utf16[static_cast<std::size_t>(group)];
            return TextRange{};
        };
        ASSERT_EQ(fast.size(), plain.size()) << form;
        for (std::size_t m = 0; m < plain.size(); ++m) {
            ASSERT_EQ(fast[m].utf16[0], plain[m].utf16[0]) << form << "match " << m;
            ASSERT_EQ(replaced(fast[m]), replaced(plain[m])) << form << "match " << m << " at " << plain[m].utf16[0]->location;
        }
        found += plain.size();
        EXPECT_EQ(redactor.redact(text), redactor.redactPlain(text)) << form;
    }
    // The values are found after most forms, and turned down after some.
    EXPECT_GT(found, forms.size() * 20);
    EXPECT_LT(found, forms.size() * values.size() * 2);
}


TEST(RedactionCatalog, TheSentenceRuleTakesNoReadingLeftByATryThatFailed) {
    // Rule 38's walk hands the try at a start what it read there. A try may end in an error (a
    // search over its limits): what the walk handed it is dropped all the same, and a later text
    // of the same length in the same place, whose value there reads otherwise, is read anew.
    const RedactionRule& rule = RedactionCatalog::rules().at(37);
    ASSERT_NE(rule.starts, nullptr);
    ASSERT_TRUE(rule.restBegins.stated());
    struct Failed {};
    for (const auto& [first, then] : {std::pair{"Password for wifi \u2013 Hunter2024xy\n", "Password for wifi \u2013 at least 8 c\n"},
                                      std::pair{"Password for the wifi = Hunter2024xy\n", "Password for the wifi = at least 8 c\n"},
                                      std::pair{"Password (wifi) = Hunter2024xy\n", "Password (wifi) = at least 8 c\n"}}) {
        std::u16string units = Text::toUTF16(first);
        const std::u16string later = Text::toUTF16(then);
        ASSERT_EQ(units.size(), later.size());
        std::optional<std::size_t> offered;
        try {
            rule.starts(std::u16string_view(units), 0, RegexStartSet(), [&](std::size_t p) -> bool {
                offered = p;
                throw Failed{};
            });
        } catch (const Failed&) {
        }
        ASSERT_TRUE(offered) << first;
        // The later text where the first one stood, and a copy of it elsewhere, read at that start.
        units.replace(0, units.size(), later);
        const std::u16string elsewhere = later;
        RegexRest::State inPlace, fresh;
        inPlace.clear();
        fresh.clear();
        const std::size_t beginsInPlace = rule.restBegins.withState()(std::u16string_view(units), *offered, inPlace);
        const std::size_t beginsFresh = rule.restBegins.withState()(std::u16string_view(elsewhere), *offered, fresh);
        EXPECT_EQ(beginsInPlace, beginsFresh) << then;
        for (std::size_t k = 0; k < RegexRest::State::slotCount; ++k) EXPECT_EQ(inPlace[k], fresh[k]) << then << " slot " << k;
    }
}

/// For each text, what the password rules' hints and rests find against what their expressions
/// find (the whole match and the range replaced), and the gated road against the plain one; the
/// number of the expressions' matches.
std::size_t expectThePasswordRulesFindWhatTheirExpressionsFind(const std::vector<std::string>& texts) {
    const std::vector<RedactionRule>& rules = RedactionCatalog::rules();
    const CredentialRedactor& redactor = CredentialRedactor::shared();
    std::size_t matched = 0;
    for (const std::string& text : texts) {
        const std::u16string u = Text::toUTF16(text);
        for (const std::size_t r : {std::size_t{35}, std::size_t{37}}) {
            const RedactionRule& rule = rules[r];
            const std::vector<RegexMatch> plain = rule.regex.matches(std::u16string_view(u));
            const std::vector<RegexMatch> fast = walkedWithMarksAndRest(rule, u);
            // The whole match and the range replaced (the first group of the rule's that took part).
            const auto replaced = [&](const RegexMatch& match) {
                for (const std::int64_t group : rule.groups)
                    if (match.utf16.at(static_cast<std::size_t>(group))) return *match.utf16[static_cast<std::size_t>(group)];
                return TextRange{};
            };
            EXPECT_EQ(fast.size(), plain.size()) << rule.kind << ": " << text;
            for (std::size_t m = 0; m < plain.size() && m < fast.size(); ++m) {
                EXPECT_EQ(fast[m].utf16[0], plain[m].utf16[0]) << rule.kind << ": " << text << " match " << m;
                EXPECT_EQ(replaced(fast[m]), replaced(plain[m])) << rule.kind << ": " << text << " match " << m;
            }
            matched += plain.size();
        }
        EXPECT_EQ(redactor.redact(text), redactor.redactPlain(text)) << text;
        if (::testing::Test::HasFailure()) break;
    }
    return matched;
}

TEST(RedactionCatalog, AValueOfLettersAloneThatEndsItsLineIsJudgedAsTheExpressionJudgesIt) {
    // A value of ASCII letters up to its line's end is judged without the hint's shapes that
    // need a digit, blanks or a sign: letters that are a truth value, a describing word (whole,
    // or opening the value after an English joining word), a marker's word, a label with a value
    // of its own, too few, or plain ones a made-up branch turns down, before each way a line may end and each one step beyond
    // it (blanks, sentence punctuation or a sign after the letters, a digit, other line ends,
    // white space beyond ASCII), after labels of the key rule and of the sentence rule's every
    // branch. Each rule's hint and rest find what its expression finds, and both roads agree.
    const std::vector<std::string> forms = {"Password: ", "password = ", "Password for the wifi: ", "Password for wifi \u2013 ", "Password is ",
                                            "Contrase\u00F1a nueva: ", "Passwort ist ", "Wifi password (5 GHz): "};
    const std::vector<std::string> values = {"marigoldsky", "Sonnenblumen", "girasol", "abcd", "abc", "ab", "x", "true", "Yes", "NEIN",
                                             "undefined", "nil", "required", "Hidden", "too", "the", "a", "not", "REDACTED", "redacted",
                                             "trueish", "requiredx",
                                             // The first word of a describing word of several ("tas pats", "en az").
                                             "tas", "Tas", "en",
                                             // Labels that their own rule reads with a value on the next line, and
                                             // letters that open one, or go on from one's opening, and end none.
                                             "token", "Passwort", "secret", "pwd", "tox", "passw", "tokenx"};
    const std::vector<std::string> endings = {"\n", "\r\n", "\r", " \n", "\t\n", ".\n", "!\n", "-x\n", "1\n", "#\n", "\f", "\v",
                                              "\u2028", "\u00A0\n", "\u00E9\n", ",x\n"};
    std::vector<std::string> texts;
    for (const std::string& form : forms) {
        for (const std::string& ending : endings) {
            std::string text;
            for (const std::string& value : values) text += form + value + ending;
            texts.push_back(text);
        }
        // Each value where the text ends.
        for (const std::string& value : values) texts.push_back("x\n" + form + value);
        // The rest of a describing word of several on the next line, where it is none (its words
        // stand apart within a line).
        texts.push_back(form + "tas\npats\n" + form + "En\n\taz\n");
    }
    const std::size_t matched = expectThePasswordRulesFindWhatTheirExpressionsFind(texts);
    // Values are taken in most texts and turned down in many.
    EXPECT_GT(matched, texts.size() * 3);
    EXPECT_LT(matched, texts.size() * values.size());
}

TEST(RedactionCatalog, ALabelThatEndsItsLineIsReadWithTheNextLineAsTheExpressionReadsIt) {
    // A label at its line's end, blanks before the line break or none, is judged by what opens the
    // next line: a value, a hint, another label, a blank line, a sign, a joining word of one word
    // or two, an arrow, a particle, letters that open such a word (folded or not), white space or
    // letters beyond ASCII. Stacked labels, a compound one among them, and tab columns below a
    // header row or none are read too. The rules' walks find what their expressions find, and
    // both roads agree.
    const std::vector<std::string> labels = {"Password", "pw", "PASSWORT", "Heslo", "mot de passe", "Contrase\u00F1a", "\u5BC6\u7801",
                                             "Password (wifi)", "The password"};
    const std::vector<std::string> breaks = {"\n", "\r\n", "\r", "\n\n", "  \n", "\t\n", "\n  ", "\n\t", "\n\v", "\n\u00A0", "\n\u2028", "\n\f"};
    const std::vector<std::string> nexts = {
        "Hunter2024x", "x7Gq#2LpW", "4821", "Sommer2024!", "see below", "required", "abc", "", "Password", "PIN\n4821",
        "WLAN-Passwort\nSommer2024", "Kennwort-PIN\n4821", "Passwort\nKennwort\nPIN\nSommer2024",
        // Signs and arrows.
        ": Hunter2024x", "= x7Gq2LpW", ":= Sommer2024", "\uFF1A Sommer2024", "-> Hunter2024x", "\u2192 Hunter2024x", "\u2013 Hunter2024x",
        "- Hunter2024x",
        // Joining words, alone, with a colon, glued to their value, and letters that open one.
        "is Hunter2024x", "is: Hunter2024x", "was Sommer2024", "ist Sommer2024!", "es x7Gq2LpW", "e x7Gq2LpW", "e'x7Gq2LpW",
        "je heslo123", "to Abc123", "hi Abc1", "Hu\tx7Gq2LpW", "Hux7Gq2LpW", "c'est Tournesol2024", "heisst Sommer2024", "hei\u00DFt Sommer2024", "isx7Gq2", "ex7Gq2LpW",
        "est\u00E9 x1", "\u00E9tait Sommer2024", "b\u0119dzie Abc123",
        // Joining words of two words, and first words whose letters may open one.
        "is now Sommer2024", "will be Hunter2024x", "ahora es Sommer2024!", "be x7Gq2", "abcdef x1", "abcdefg x1", "Sommer 2024x",
        "s\u00E9 x1",
        // Particles, and letters beyond ASCII that fold to ASCII ones.
        "\u306F Hunter2024x", "\u662F abc123", "\u212Ais Hunter2024x", "\u017Fe Hunter2024x", "\u0130s Hunter2024x",
        // Markup and quotes.
        "\"Hunter2024x\"", "\u201CHunter2024x\u201D", "<b>Hunter2024x</b>", "(Hunter2024x)"};
    std::vector<std::string> texts;
    for (const std::string& label : labels)
        for (const std::string& lineBreak : breaks)
            for (const std::string& next : nexts) texts.push_back(label + lineBreak + next);
    // Columns apart by tabs, below a header row or none, the label last on its line or not.
    for (const char* rows : {"site\tkind\tdata\nrouter\tpw\tdk.drimatWEiEL04CzL8\ndb01\thost\tdb.internal",
                                    "router\tpw\tX7#kq2!m\tnotes", "pwd\tmot de passe\tPassword\tdbPassword\tdk.6Vwen",
                                    "Name\tValue\nSMTP_PASSWORD\tHunter2024x\nSMTP_PORT\t587", "user\tpassword\nanna\tSommer2024!",
                                    "user\tpassword\n\nanna\tSommer2024!", "host\tpassword\ndb1\tsee below", "username\tpassword\temail"})
        texts.push_back(rows);
    const std::size_t matched = expectThePasswordRulesFindWhatTheirExpressionsFind(texts);
    // Values are found after many of them, and none after many more.
    EXPECT_GT(matched, labels.size() * breaks.size() * 4);
    EXPECT_LT(matched, texts.size());
}

TEST(RedactionCatalog, APasswordKeyThatIsATablesCellIsReadWithTheNextCellAsTheExpressionReadsIt) {
    // A password key that a tab ends, with no sign after it: the first cell of its line (after
    // blanks, a line break of each kind or the text's start) or a later one after a tab, key
    // words alone, joined to others, in camel case, written with spaces, "pass" and "pw", and
    // runs that the expression reads otherwise (an option's hyphen, a cell too far in, a letter
    // beyond ASCII). The next cell holds a value taken or none: letters, a capitalised word (a
    // header), a hint, a bracket, a word with its own sign, quotes, blanks, a sign of the key's
    // own, white space and letters beyond ASCII, the line's or the text's end. The rule's walk
    // finds what its expression finds, and both roads agree.
    const std::vector<std::string> cells = {
        "Password\t", "  password\t", "        pwd\t", "         pwd\t", "db_password\t", "dbPassword\t", "SMTP_PASSWORD\t",
        "password.old\t", "_passwd\t", "passwords\t", "pass\t", "Mot De Passe\t", "mot de passe de\t", "contrase\u00F1a\t", "PW\t",
        "router_pw\t", "--password\t", "db-password\t", "my password\t", "x\u00E9password\t", "nas01\tanna\tpassword\t",
        "router\tpw\t", "a b\tpassword\t", "x\tmot de passe\t", "\u00E9\tpassword\t", "x;password\t"};
    const std::vector<std::string> values = {
        "Hunter2024x", "x7Gq#2LpW", "sonnenblumen", "Sommer2024!", "true", "required", "see below", "Expires", "Token\tx1", "ABC", "A",
        "(wifi) x1", "[x] y1", "wifi= Hunter2024x", "wifi: x1", "wifi:x1", "a=b", "=x1", ":x1", ">x1", "'Sommer2024'", "\"Sommer2024\"",
        " Hunter2024x", "\tHunter2024x", "", "dk.6Vwen", "dbPassword\tx1", "mot de passe", "<x> Zurich#88", "12/12", "x!", "a!b", "!",
        "\u00C4pfel2024", "Hunter\u00A0x1", "\u2014", "\u00ABx\u00BB", "Abc\vdef", "a\u2028b1", "\u0130stanbul1"};
    const std::vector<std::string> endings = {"\n", "\r", "\tnotes\n"};
    std::vector<std::string> texts;
    for (const std::string& cell : cells) {
        for (const std::string& ending : endings) {
            std::string text;
            for (const std::string& value : values) text += cell + value + ending;
            texts.push_back(text);
        }
        // The key where the text starts, and the value where it ends.
        for (const std::string& value : {"Hunter2024x", "sonnenblumen", "Expires", "", "wifi: x1"}) texts.push_back(cell + value);
    }
    const std::size_t matched = expectThePasswordRulesFindWhatTheirExpressionsFind(texts);
    // Values are found in most texts, and none after many cells.
    EXPECT_GT(matched, texts.size());
    EXPECT_LT(matched, texts.size() * values.size());
}

TEST(RedactionCatalog, AReferenceWhereAPasswordKeysValueWouldStandIsReadAsTheExpressionReadsIt) {
    // A name of code with a step after it (a dot, a call, a subscript, "->", "::") where a key's
    // value would stand: references that give no value (paths from a settings root or of three
    // names, calls, subscripts, lookups by name), the same with a literal they fall back to or
    // an empty one, and runs that only look like them (values with a dot, a call of a literal,
    // a path with no key word, one followed by more words or its own sign, a joining word glued
    // to a dot). After keys with each sign, a long option, a qualifier, labels of the sentence
    // rule, before each way the value may end. The rules' walks find what their expressions
    // find, and both roads agree.
    const std::vector<std::string> heads = {"password: ", "db_password=",      "DB_PASSWORD := ", "\"password\": ", "pass: ",
                                            "--password=", "password: (wifi) ", "Passwort: ",      "Password is "};
    const std::vector<std::string> values = {
        "process.env.DB_PASSWORD", "process.env.X", "PROCESS.ENV.DB_PASS", "config.password", "cfg.Password", "req.body.password",
        "form.password.value", "this.pass", "self.password", "secrets.db_password", "os.environ['DB_PASSWORD']",
        "os.Getenv(\"DB_PASS\")", "env('DB_PASSWORD')", "ENV['DB_PASSWORD']", "params[:password]", "get_password()",
        "settings.DATABASES['default']['PASSWORD']", "Hash::make($request->password)", "app->pass", "A::B::password",
        "cfg{password}", "vault.read(\"db\")",
        // A literal the reference falls back to, or an empty one.
        "process.env.DB_PASS || 'Sommer2024'", "process.env.X ?? \"dsky\"", "os.getenv(\"X\") or \"lit\"",
        "cmp.Or(os.Getenv(\"DB_PASSWORD\"), \"Sommer2024\")", "cmp.Or(os.Getenv(\"DB_PASSWORD\"), \"\")", "ENV.fetch(\"X\") { 'x1' }",
        "process.env.API_KEY || ''", "process.env.X || null",
        // Runs that only look like one.
        "Sunflower.Garden", "girasol.password", "My.Secret", "Hunter(2024)", "bcrypt('Sommer2024')", "x7.Gq2#", "is.now", "ist.jetzt",
        "est.Soleil2024", "a[b]", "a{b}", "a->b", "a::b", "x(", "x.", "config.password.", "config.password!", "process.env.DB_PASSWORD;",
        "process.env.DB_PASSWORD,", "process.env.DB_PASSWORD)", "process.env.DB_PASSWORD x1", "process.env.DB_PASSWORD: x1",
        "db.password = x1", "req.body.password\u00E9", "config.password is Hunter2024x", "wifi.pw->x", "is-x1", "es::x1"};
    const std::vector<std::string> endings = {"\n", ";\n", " ok\n", "\u2028"};
    std::vector<std::string> texts;
    for (const std::string& head : heads) {
        for (const std::string& ending : endings) {
            std::string text;
            for (const std::string& value : values) text += head + value + ending;
            texts.push_back(text);
        }
        // The value where the text ends.
        for (const char* value : {"process.env.DB_PASSWORD", "config.password", "get_password()", "Sunflower.Garden"})
            texts.push_back(head + value);
    }
    const std::size_t matched = expectThePasswordRulesFindWhatTheirExpressionsFind(texts);
    // Values are found in every text of several lines, and most references give none.
    EXPECT_GT(matched, texts.size());
    EXPECT_LT(matched, texts.size() * values.size());
}

TEST(RedactionCatalog, TheLabelWalkPassesOverUnitsBeyondASCIIThatOpenNoLabelOnly) {
    // The sentence rule's walk passes over a unit beyond ASCII at once where no label opens with
    // its fold: it must still stop at one that folds into a label's first letter (\u017F, the
    // Kelvin sign), at one that folds to more than one unit, at the first letter of a label of
    // another script, and at the ASCII letter right after a unit it passed over. Each label
    // stands after units of each kind, glued or apart, and before values taken and left.
    const std::vector<std::string> leads = {"", "\u00F1", "\u00E9 ", "a\u00F1o ", "A\u00F1o: ", "\u00FC", "\U0001F600", "x\u0301",
                                            "\u00A0", "\u00DF", "\uFB00 ", "\u0130", "\u0436\u0436 ", "\u043F"};
    const std::vector<std::string> labels = {"senha", "\u017Fenha", "Kennwort", "\u212Aennwort", "\u043F\u0430\u0440\u043E\u043B\u044C",
                                             "\u041F\u0430\u0440\u043E\u043B\u044C", "\u015Fifre", "\u015Eifre", "jelsz\u00F3",
                                             "Contrase\u00F1a", "\u30D1\u30B9\u30EF\u30FC\u30C9", "password"};
    const std::vector<std::string> joins = {": ", " es ", " nueva: ", " (wifi): "};
    const std::vector<std::string> values = {"Hunter2024x", "ver abajo", "\u043B\u0435\u0442\u043E2028", "giras\u00F3l"};
    std::vector<std::string> texts;
    for (const std::string& lead : leads) {
        for (const std::string& label : labels) {
            std::string text;
            for (const std::string& join : joins)
                for (const std::string& value : values) text += lead + label + join + value + "\n";
            texts.push_back(text);
        }
    }
    const std::size_t matched = expectThePasswordRulesFindWhatTheirExpressionsFind(texts);
    // Values are taken after most labels and leads.
    EXPECT_GT(matched, texts.size() * 4);
}

TEST(RedactionCatalog, AnOrdinaryWordBeyondASCIIIsToldFromAValueOfItsLengthOrFirstLetterOnly) {
    // A value beyond ASCII is looked up among the describing words and truth values only where
    // one of its length opens with its first letter. Each such word in either case, with sentence
    // punctuation after it, a unit short or long, and opening with another letter of the same
    // place among 64 units; a describing word opening a longer value; after labels before a
    // colon, an equals sign, a qualifier and a joining word, one on each line and at the text's
    // end: each rule's hint and rest find what its expression finds, and both roads agree.
    const std::vector<std::string> forms = {"\u041F\u0430\u0440\u043E\u043B\u044C: ", "Password: ", "password = ", "Passwort f\u00FCr das WLAN: ",
                                            "Password is ", "Contrase\u00F1a nueva: "};
    const std::vector<std::string> values = {
        // "неверный", "НЕВЕРНЫЙ", "неверный.", a unit short and long, "λάθος", "ΛΆΘΟΣ".
        "\u043D\u0435\u0432\u0435\u0440\u043D\u044B\u0439", "\u041D\u0415\u0412\u0415\u0420\u041D\u042B\u0419",
        "\u043D\u0435\u0432\u0435\u0440\u043D\u044B\u0439.", "\u043D\u0435\u0432\u0435\u0440\u043D\u044B",
        "\u043D\u0435\u0432\u0435\u0440\u043D\u044B\u0439\u0439", "\u03BB\u03AC\u03B8\u03BF\u03C2", "\u039B\u0386\u0398\u039F\u03A3",
        // "érvénytelen", "új", "új!", "üres", "Üres", and "üres" opening with U+013C (0xFC + 64).
        "\u00E9rv\u00E9nytelen", "\u00FAj", "\u00FAj!", "\u00FCres", "\u00DCres", "\u013Cres",
        // "nötig", "ungültig", "très", "déjà", "mínimo"; a describing word then more of the value.
        "n\u00F6tig", "ung\u00FCltig", "tr\u00E8s", "d\u00E9j\u00E0", "m\u00EDnimo", "\u00FCres x1", "\u043D\u0435\u0432\u0435\u0440\u043D\u044B\u0439 1x",
        // Made up, beyond ASCII.
        "\u043B\u0435\u0442\u043E2028", "giras\u00F3l", "h\u00E9llo", "sonnenbl\u00FCmchen"};
    std::vector<std::string> texts;
    for (const std::string& form : forms) {
        std::string text;
        for (const std::string& value : values) text += form + value + "\n";
        texts.push_back(text);
        for (const std::string& value : values) texts.push_back("x\n" + form + value);
    }
    const std::size_t matched = expectThePasswordRulesFindWhatTheirExpressionsFind(texts);
    // The made-up values are taken after most labels; the ordinary words are not.
    EXPECT_GT(matched, texts.size() / 2);
    EXPECT_LT(matched, texts.size() * 2);
}

TEST(RedactionCatalog, AHintOfWordsOrOfAQuantityOpeningWithAWordIsReadAsEveryShapeAndTheExpressionReadIt) {
    // Hints whose first word of ASCII letters stands before blanks, one step inside and outside
    // each shape they may take: a quantity after none to three words (and a fourth), numbers of
    // up to four digits (and five), a second number after a dash, the unit after blanks (none, or
    // one beyond ASCII); words of letters up to the line's or sentence's end (one word, hyphened
    // words, two blanks, a digit or a sign after them); truth values before blanks; a first word
    // of ten letters and more. Each is read at every place the same by the shortcut and by every
    // shape in turn, and after labels each rule's hint and rest find what its expression finds.
    const std::vector<std::string> hints = {
        "at least 12 characters", "minimum 8 characters", "no fewer than 12 characters", "not any fewer than 12 characters",
        "at least 1234 characters", "at least 12345 characters", "at least 12.5 chars", "at least 12/12 chars", "at least 12:12345 chars",
        "at least 12characters", "at least 12 ", "at least\t12\tcharacters", "at  least 12 characters", "at least 12 \u00E9tapes",
        "at least 12 \u4F4D", "at-least 12 characters", "at least x12 characters", "at l\u00E9ast 12 characters", "see below",
        "see below.", "see below x1", "ask the admin", "ask the admin!", "ver abajo", "voir ci-dessous", "voir ci-", "see  below",
        "see below)", "see below #", "see \u00E9t\u00E9", "see b\u00E9low", "see below\u2026", "see below,", "see below\u00A0",
        "see 12 - 16", "true story", "yes please", "none 12 chars", "Undefined yet", "true ", "Yes\t", "nein\t\t",
        "abcdefghij more words", "abcdefghijk 12 chars", "a b", "a 1", "one two three 4 chars", "one two three four 5 chars",
        "see below 12", "see below ;", "see below\t)", "see it-now", "ask \u00E9t\u00E9 now", "yes\tplease 12 chars", "no 12 chars",
        // Words as long as a truth value and opening with its letter, one letter off.
        "tree", "Nul", "nee", "yex", "Evex", "undefinex",
        // A word and no blank after it: a mark and truth values, glued to a sign, a digit or a
        // hyphen; words beyond ASCII ("минимум 8 символов", "смотри ниже", "лето2028", "лето-зима",
        // "λάθος").
        "n/a", "N/A x", "none1", "yes-no", "true.x", "\u043C\u0438\u043D\u0438\u043C\u0443\u043C 8 \u0441\u0438\u043C\u0432\u043E\u043B\u043E\u0432",
        "\u0441\u043C\u043E\u0442\u0440\u0438 \u043D\u0438\u0436\u0435", "\u043B\u0435\u0442\u043E2028", "\u043B\u0435\u0442\u043E-\u0437\u0438\u043C\u0430",
        "\u043B\u0435\u0442\u043E-\u0437\u0438\u043C\u0430 \u043D\u0438\u0436\u0435", "\u03BB\u03AC\u03B8\u03BF\u03C2"};
    const std::vector<std::string> endings = {"", "\n", " \n", ".", "2", " x1\n"};
    std::vector<std::u16string> bare;
    std::vector<std::string> labelled;
    for (const std::string& hint : hints) {
        for (const std::string& ending : endings) {
            bare.push_back(Text::toUTF16(hint + ending));
            labelled.push_back("Password: " + hint + ending);
            labelled.push_back("x\nPassword is " + hint + ending);
            labelled.push_back("Password for wifi: " + hint + ending + "\nmore");
        }
    }
    std::size_t hintsRead = 0;
    for (const std::u16string& text : bare) {
        for (std::size_t v = 0; v <= text.size(); ++v) {
            const bool hint = RedactionCatalog::passwordHintAt(text, v, false);
            hintsRead += hint;
            ASSERT_EQ(RedactionCatalog::passwordHintAt(text, v), hint) << Text::toUTF8(text) << " at " << v;
        }
    }
    EXPECT_GT(hintsRead, bare.size() / 2);
    const std::size_t matched = expectThePasswordRulesFindWhatTheirExpressionsFind(labelled);
    // Some are hints and their values are kept, others are taken.
    EXPECT_GT(matched, labelled.size() / 8);
    EXPECT_LT(matched, labelled.size() * 2);
}

TEST(RedactionCatalog, ALabelThatAnotherGoesOnFromIsReadAsTheExpressionReadsIt) {
    // Rule 38's walk reads a label that blanks and a qualifier or a joining word follow from
    // where its walk of the labels came to: only one label may end at the start. Labels that are
    // the opening of a longer one ("clave" of "clave de acceso"), or that a longer one goes on
    // from with blanks inside it ("parola chiave", "κωδικός πρόσβασης"), or that end after a
    // shorter one without blanks ("lösen", "lösenord", "lösenordet"), each whole, one unit short
    // of the longer, with wider white space or the other apostrophe, before each kind of
    // qualifier and joining word and values taken and kept: each rule's hint and rest find what
    // its expression finds, and both roads agree.
    const std::vector<std::string> labels = {
        "Clave de acceso", "Clave de  acceso", "Clave\tde acceso", "Clave de acces", "Clave de", "Clave", "Contrase\u00F1a de acceso",
        "Contrase\u00F1a de", "Contrase\u00F1a", "Parola chiave", "Parola chiav", "Parola d'ordine", "Parola d\u2019ordine", "Parola",
        "L\u00F6senordet", "L\u00F6senord", "L\u00F6sen", "L\u00F6senfras", "\u039A\u03C9\u03B4\u03B9\u03BA\u03CC\u03C2 \u03C0\u03C1\u03CC\u03C3\u03B2\u03B1\u03C3\u03B7\u03C2",
        "\u039A\u03C9\u03B4\u03B9\u03BA\u03CC\u03C2", "\u041F\u0430\u0440\u043E\u043B\u0430\u0442\u0430 \u043C\u0438",
        "\u041F\u0430\u0440\u043E\u043B\u0430\u0442\u0430", "Pasahitzak", "Pasahitz", "Passwordet", "Password", "Passwort"};
    const std::vector<std::string> joins = {" nueva: ", " (wifi): ", " for wifi \u2013 ", " de la wifi: ", " is ", " ist ", " for user x = ",
                                            " [router]: ", " es "};
    const std::vector<std::string> values = {"Hunter2024x", "girasol", "at least 8 characters", "abc1", "ver abajo", "Sommer2024"};
    std::vector<std::string> texts;
    for (const std::string& label : labels) {
        for (const std::string& join : joins) {
            std::string text;
            for (const std::string& value : values) text += label + join + value + "\n";
            texts.push_back(text);
        }
    }
    const std::size_t matched = expectThePasswordRulesFindWhatTheirExpressionsFind(texts);
    // Most of the values are taken, the hints are not.
    EXPECT_GT(matched, texts.size() * 2);
    EXPECT_LT(matched, texts.size() * values.size() * 2);
}

TEST(RedactionCatalog, AValueAfterMarkupThatClosesALabelsElementIsJudgedAsTheExpressionJudgesIt) {
    // After a label, its sign and the closing tag of its element, with blanks and an opening
    // tag of the value's element or none, rule 38's walk judges the value itself: what names no
    // value before the element's end (a mark, a truth value, a hint, a describing word, a
    // character reference, asterisks) is turned down, anything else read as right after the
    // sign. Markup written otherwise (attributes, a long or foreign name, a second tag, white
    // space beyond ASCII, a tag glued to another) is left to the expression. Each rule's hint and
    // rest find what its expression finds, and both roads agree.
    const std::vector<std::string> forms = {
        "<b>Password:</b> ", "<td>Password:</td><td>", "<li><b>Password:</b> ", "<p><strong>Kennwort:</strong> ", "<b>Kennwort:</b> <i>",
        "<b>Password:</b>\t<code>", "<b>Password = </b> ", "<dt>\u041F\u0430\u0440\u043E\u043B\u044C:</dt><dd>",
        "<b>Wachtwoord:</b>  ", "<b>Password:</b><br>",
        // Markup the walk leaves to the expression.
        "<b>Password:</b ><i>", "<td>Password:</td><td class=\"v\">", "<b>Password:</b> <i><u>", "<b>Password:</b>\u00A0",
        "<b>Password:</abcdefghijklmnopq> ", "<b>Password:</\u212A> ", "<b>Password:<i></b> ", "<b>Password</b>: ",
        "<td>Password</td>\n<td class=\"v\">"};
    const std::vector<std::string> values = {"Hunter2024x", "Jupiter#9#25", "marigoldsky", "required", "see below", "keins", "(unchanged)",
                                             "\u2014", "*****", "&nbsp;", "&#8212;", "TBD", "true", "", "'Hunter2024x'", "<x> Zurich#88"};
    const std::vector<std::string> endings = {"</td>", "<br />", " </li>", ". Thanks"};
    std::vector<std::string> texts;
    for (const std::string& form : forms) {
        std::string text;
        for (const std::string& ending : endings)
            for (const std::string& value : values) text += form + value + ending + "\n";
        texts.push_back(text);
    }
    const std::size_t matched = expectThePasswordRulesFindWhatTheirExpressionsFind(texts);
    // Values are taken in every text, and turned down in many.
    EXPECT_GT(matched, texts.size() * endings.size());
    EXPECT_LT(matched, texts.size() * endings.size() * values.size());
}

TEST(RedactionCatalog, ALabelInCamelCaseIsReadAsTheExpressionReadsIt) {
    // Rule 38's walk reads a label that opens on a hump of camel case ("dbPassword") as it reads
    // one at a word's start, and leaves to the expression the humps where a name of code opens
    // ("dbPwd", "csrfToken", "mySecretPassword" at its "Secret"). Names glued to a label before and
    // after it, names whose hump is no label's or that an underscore joins, before every kind of
    // sign, joining word and qualifier, and values code gives (calls with a default and without,
    // references to the environment, counts, truth values) and kept words: each rule's hint and
    // rest find what its expression finds, and both roads agree.
    const std::vector<std::string> names = {"dbPassword", "userPasswort", "myPw", "aPassword", "hasPassword", "dbPASSWORD", "dbPasswordHash",
                                            "xKennwort", "dbContrase\u00F1a", "dbPwd", "dbPasswd", "csrfToken", "clientSecret", "dbApiKey",
                                            "mySecretPassword", "DBPassword", "db2Password", "DB_PASSWORD", "the API_KEY", "dbPass"};
    const std::vector<std::string> joins = {": ", " := ", " = ", "=", " => ", " -> ", " is ", " was ", " ist ", " (wifi): ", " for wifi \u2013 ", "\t", " "};
    const std::vector<std::string> values = {"Hunter2024x", "\"Hunter2024x\"", "3600", "true", "cmp.Or(os.Getenv(\"DB_PASSWORD\"), \"Sommer2024\")",
                                             "os.Getenv(\"PGPASSWORD\")", "process.env.DB_PASSWORD", "bcrypt('Sommer2024')", "$STRIPE_KEY",
                                             "12 characters long", "required", "girasol", "''"};
    std::vector<std::string> texts;
    for (const std::string& name : names) {
        for (const std::string& join : joins) {
            std::string text;
            for (const std::string& value : values) text += name + join + value + "\n";
            for (const std::string& value : values) text += "the " + name + join + value + ", ";
            texts.push_back(text);
        }
    }
    const std::size_t matched = expectThePasswordRulesFindWhatTheirExpressionsFind(texts);
    // Some values are taken, the counts, references and kept words are not.
    EXPECT_GT(matched, texts.size());
    EXPECT_LT(matched, texts.size() * values.size() * 2);
}

TEST(RedactionCatalog, APasswordWordAfterAnUnderscoreIsReadAsTheExpressionReadsIt) {
    // Rule 38 reads the table's password word glued by an underscore to the name before it, told
    // in a sentence ("the DB_PASSWORD is …"), itself where the expression would take it for a
    // label, and leaves the rest to the expression: a name with camel case inside (where a number
    // after it is a count), what the expression keeps as the place of a value (a path, a
    // variable, the environment, in quotes or not), a colon or a character beyond ASCII after the
    // joining word. Names just inside and outside that (no letter or digit before the underscore,
    // two underscores, a plural, a word after it, "pass" alone), joining words in either case and
    // with other blanks, values taken and kept: each rule's hint and rest find what its
    // expression finds, and both roads agree.
    const std::vector<std::string> names = {"DB_PASSWORD", "db_password", "DB_PASSPHRASE", "x_passcode", "db_passWord", "Db_Password", "_PASSWORD",
                                            "DB__PASSWORD", "DB_PASSWORDS", "DB_PASSWORD_HASH", "DB_PASS", "9_Passcode", "DB_PASSWORT"};
    const std::vector<std::string> joins = {" is ", " was ", "  IS\t", " Was  ", " is: ", " isn't ", " is\n", ": ", " = "};
    const std::vector<std::string> values = {"Hunter2024x", "girasol", "12 characters long", "required", "3600", "4.5", "$STRIPE_KEY", "process.env.X",
                                             "os.environ['X']", "ENV['X']", "'~/x'", "/home/alice", "./x", "\"Sommer2024\"", "`Sommer2024`",
                                             ":x", "\u00F1and\u00FA77", "set", "[REDACTED:password]"};
    std::vector<std::string> texts;
    for (const std::string& name : names) {
        for (const std::string& join : joins) {
            std::string text;
            for (const std::string& value : values) text += "the " + name + join + value + "\n";
            texts.push_back(text);
        }
    }
    const std::size_t matched = expectThePasswordRulesFindWhatTheirExpressionsFind(texts);
    EXPECT_GT(matched, texts.size());
    EXPECT_LT(matched, texts.size() * values.size() * 2);
}

TEST(RedactionCatalog, ANameOfCodeToldInASentenceIsReadAsTheExpressionReadsIt) {
    // Rule 38 reads a name of code told in a sentence ("the API_KEY is …", "the client secret
    // was …", "the pwd is …") from the name's end itself where no label of the table can take a
    // value at its start, and leaves to the expression a number after the joining word where it
    // may be a count (up to ten digits that end the value, after camel case that runs to the
    // name's end or a pair written apart), what it keeps as the place of a value (a path, a
    // variable, the environment) and anything but a visible character of ASCII there. Names of every form the
    // expression reads (pairs joined by an underscore, a hyphen or camel case, at a word's start
    // or glued to a word before, words alone, pairs written apart), names just outside them (two
    // blanks or a tab inside a pair, a plural, a word after, too long, a pair that is never
    // written apart, glued words that never open a name), after nothing, a bracket, a hyphen and
    // a word; joining words in either case, with other blanks and ones that are not; values taken
    // and kept: each rule's hint and rest find what its expression finds, and both roads agree.
    const std::vector<std::string> names = {"API_KEY", "api-key", "apiKey", "APIKEY", "access_key", "private_key", "SECRET-KEY", "access_token",
                                            "authToken", "client_secret", "passwd", "pwd", "PWD", "STRIPE_API_KEY", "dbName_API_KEY", "csrf_token", "csrfToken",
                                            "jwtSecret", "dbPwd", "API key", "access token", "Auth Token", "client secret", "secret key",
                                            "api  key", "api\tkey", "private key", "secret", "token", "api_keys", "API_KEY_ID", "_API_KEY",
                                            "pwd2", "client_secret_value", "pw", "password"};
    const std::vector<std::string> joins = {" is ", " was ", "  IS\t", " is: ", " isn't ", " is\n", " iss "};
    const std::vector<std::string> values = {"v2", "Hunter2024x", "sk_live_9aF3kQ2mX7pL", "out!", "set", "in the vault", "rotated every 90 days",
                                             "4096", "3.5", "9aF3kQ2mX7pL", "12345678901", "4096_x", "12.5x", "4\u0663", "$STRIPE_KEY", "process.env.X", "/home/alice", "'~/x'", "\"Sommer2024\"", ":x",
                                             "\u00F1and\u00FA77", "[REDACTED:password]", "x9Fq2LmP0z,", "\u00A0Hunter2024x", "wrong"};
    const std::vector<std::string> befores = {"the ", "", "FYI the ", "(", "x-", "Our "};
    std::vector<std::string> texts;
    for (const std::string& name : names) {
        for (const std::string& join : joins) {
            std::string text;
            for (std::size_t v = 0; v < values.size(); ++v) text += befores[v % befores.size()] + name + join + values[v] + "\n";
            texts.push_back(text);
        }
    }
    const std::size_t matched = expectThePasswordRulesFindWhatTheirExpressionsFind(texts);
    // Some values are taken, the counts, references and kept words are not.
    EXPECT_GT(matched, texts.size());
    EXPECT_LT(matched, texts.size() * values.size() * 2);
}

TEST(RedactionCatalog, ALabelBeyondASCIIOrAfterASignBeyondItIsReadAsTheExpressionReadsIt) {
    // Rule 38's walk reads the value itself where the labels that end before the walked one end
    // inside the word ("lösen" of "Lösenord", "parola" of "PAROLANIZ", "şifre" of "ŞİFRENİZ"), and
    // where a bracket, quote or dash beyond ASCII stands before the label ("（PW: …）"). Labels
    // with letters beyond ASCII, Turkish ones with their suffixes and both capitals of i, ß and
    // its spelling with ss, Cyrillic, Greek and labels of scripts without spaces; after nothing,
    // brackets and guillemets, and characters a boundary reads as a word's (a letter beyond
    // ASCII, a full-width low line, a mark); before each kind of sign,
    // a qualifier, a joining word and letters that go on from the label; values taken and kept,
    // closed by a full-width bracket or not: each rule's hint and rest find what its expression
    // finds, and both roads agree.
    const std::vector<std::string> befores = {"", "\uFF08", "\u00AB ", "\u00E9", "\uFF3F", "a\u0301"};
    const std::vector<std::string> labels = {
        "L\u00F6senord", "L\u00D6SENORDET", "L\u00F6sen", "L\u00F6senfras", "PAROLANIZ", "parolas\u0131", "Parolan\u0131z",
        "PAROLASI", "\u015E\u0130FREN\u0130Z", "\u015E\u0130FRENIZ", "\u015Fifreniz", "\u015E\u0130FRES\u0130", "Pa\u00DFwort",
        "PASSWORT", "\u041F\u0430\u0440\u043E\u043B\u044C", "\u041F\u0410\u0420\u041E\u041B\u042F",
        "\u039A\u03C9\u03B4\u03B9\u03BA\u03CC\u03C2", "\u039A\u03A9\u0394\u0399\u039A\u038C\u03A3", "\u5BC6\u7801", "\u30D1\u30B9\u30EF\u30FC\u30C9", "PW"};
    const std::vector<std::string> joins = {": ", "\uFF1A", " (WLAN): ", " \u00E4r ", "x: ", "\u306F "};
    const std::vector<std::string> values = {"Hunter2024x", "solros", "Ki\u0307\u015F2025!", "siehe unten"};
    const std::vector<std::string> closings = {"", "\uFF09"};
    std::vector<std::string> texts;
    for (const std::string& before : befores) {
        for (const std::string& label : labels) {
            for (const std::string& join : joins) {
                std::string text;
                for (const std::string& closing : closings)
                    for (const std::string& value : values) text += before + label + join + value + closing + "\n";
                texts.push_back(text);
            }
        }
    }
    const std::size_t matched = expectThePasswordRulesFindWhatTheirExpressionsFind(texts);
    // Many values are taken, not all.
    EXPECT_GT(matched, texts.size() * 2);
    EXPECT_LT(matched, texts.size() * values.size() * closings.size() * 2);
}

// The set of folded words answers as an ordinary set of strings would: for words that differ
// only in their last unit, in their length (a unit of 0 after them), the empty word, words
// beyond ASCII and halves of pairs, and for many random words (the table grows under them).
TEST(RedactionCatalogWords, AFoldedWordSetHoldsWhatWasPutInAndNothingElse) {
    FoldedWordSet words;
    std::set<std::u16string> reference;
    const auto add = [&](const std::u16string& word) {
        words.insert(word);
        reference.insert(word);
    };
    const std::vector<std::u16string> fixed = {
        u"", u"a", u"ab", u"abc", u"abcd", u"abcde", u"abcdefgh", u"abcdefghi", u"see", u"ver", u"\u00FCber", u"\u0432\u044B\u0448\u0435",
        std::u16string{u'a', 0}, std::u16string{u'a', u'b', u'c', u'd', 0}, std::u16string{0xD83D, 0xDE00}, std::u16string{0xDC00},
    };
    for (std::size_t k = 0; k < fixed.size(); k += 2) add(fixed[k]);
    add(fixed[0]);  // again: held once
    EXPECT_EQ(words.size(), reference.size());
    for (const std::u16string& word : fixed) EXPECT_EQ(words.contains(word), reference.contains(word)) << Text::toUTF8(word);

    std::mt19937 random(154);
    const std::u16string alphabet = u"abcdeABCDE\u00E9\u00F1\u0430\u0431\u03BB0.";
    const auto randomWord = [&] {
        std::u16string word(random() % 12, u' ');
        for (char16_t& unit : word) unit = alphabet[random() % alphabet.size()];
        return word;
    };
    for (int k = 0; k < 3000; ++k) add(randomWord());
    EXPECT_EQ(words.size(), reference.size());
    for (const std::u16string& word : reference) ASSERT_TRUE(words.contains(word)) << Text::toUTF8(word);
    for (int k = 0; k < 20000; ++k) {
        const std::u16string word = randomWord();
        ASSERT_EQ(words.contains(word), reference.contains(word)) << Text::toUTF8(word);
    }
}
}  // namespace
}  // namespace daxel
