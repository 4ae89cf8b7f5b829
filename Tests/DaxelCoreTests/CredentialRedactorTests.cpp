#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Support/Text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace daxel {
namespace {

const CredentialRedactor& redactor() { return CredentialRedactor::shared(); }

TEST(CredentialRedactor, EmptyAndCleanTextsComeBackUnchanged) {
    EXPECT_EQ(redactor().redact(""), (RedactionResult{"", 0, {}}));
    for (const std::string& text : {
             std::string("Meeting notes: ship the 3.2 release on Friday, call Ana at 10."),
             std::string("The build took 1234 ms; see https://example.com/docs?page=2#intro"),
             std::string("\U0001F600 caf\u00E9 \u65E5\u672C\u8A9E"),
             std::string("bytes \xFF\xFE that are not UTF-8"),
         }) {
        EXPECT_EQ(redactor().redact(text), (RedactionResult{text, 0, {}})) << text;
    }
}

TEST(CredentialRedactor, CountsEveryReplacementAndNamesEachKindOnce) {
    const std::string a = "ghp_abcdefghijklmnopqrstuvwxyz0123456789";
    const std::string b = "ghp_ZYXWVUTSRQPONMLKJIHGFEDCBA9876543210";
    const RedactionResult two = redactor().redact("first " + a + " then " + b + " done");
    EXPECT_EQ(two.text, "first [REDACTED:api_key] then [REDACTED:api_key] done");
    EXPECT_EQ(two.count, 2);
    EXPECT_EQ(two.kinds, std::set<std::string>{"api_key"});

    const RedactionResult mixed = redactor().redact(
        "key AKIAIOSFODNN7EXAMPLE\npassword: hunter22\ncard 4111-1111-1111-1111 and 5500 0000 0000 0004\n");
    EXPECT_EQ(mixed.text,
              "key [REDACTED:aws_access_key]\npassword: [REDACTED:password]\ncard [REDACTED:card_number] and "
              "[REDACTED:card_number]\n");
    EXPECT_EQ(mixed.count, 4);
    EXPECT_EQ(mixed.kinds, (std::set<std::string>{"aws_access_key", "password", "card_number"}));
}

TEST(CredentialRedactor, ValidatorRejectionsStayAndAreNotCounted) {
    EXPECT_EQ(redactor().redact("order 4111 1111 1111 1112").count, 0);
    const RedactionResult one = redactor().redact("4111 1111 1111 1112 and 4111 1111 1111 1111");
    EXPECT_EQ(one.text, "4111 1111 1111 1112 and [REDACTED:card_number]");
    EXPECT_EQ(one.count, 1);
}

TEST(CredentialRedactor, RedactingTwiceChangesNothing) {
    const std::string corpus =
        "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n-----END PRIVATE KEY-----\n"
        "export OPENAI_API_KEY=sk-proj-abcdefghijklmnopqrstuvwx1234\n"
        "Authorization: Bearer abcdef1234567890ghijkl\nCookie: a=b; sessionid=abc123xyz\n"
        "curl --user=ann:pa55word https://ann:pa55word@api.example.com/v1?api_key=abcd1234&x=1\n"
        "aws_secret_access_key = wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY\n"
        "{\"password\": \"hunter22\", \"token\": 'tok-123456'}\nmy passphrase was Tr0ub4dor\n"
        "SSN 123-45-6789, IBAN DE89 3704 0044 0532 0130 00, Aadhaar 2341 2341 2346, CVC 123\n"
        "Recovery codes:\nabcd-efgh\n483920 is your Example sign-in code. Use 112233 to verify.\n";
    const RedactionResult once = redactor().redact(corpus);
    EXPECT_GT(once.count, 15);
    const RedactionResult twice = redactor().redact(once.text);
    EXPECT_EQ(twice.text, once.text);
    EXPECT_EQ(twice.count, 0);
    for (const char* secret : {"hunter22", "pa55word", "abc123xyz", "wJalrXUt", "6789", "0130", "2346", "483920", "112233",
                               "abcd-efgh", "tok-123456", "Tr0ub4dor"}) {
        EXPECT_EQ(once.text.find(secret), std::string::npos) << secret;
    }
}

TEST(CredentialRedactor, SurroundingTextStaysIntact) {
    const std::string text = "\U0001F468\u200D\U0001F469\u200D\U0001F467 a=1 hf_abcdefghijklmnopqrstuvwxyz01234567 \u00E9 "
                             "\U0001F1E9\U0001F1EA hf_ZYXWVUTSRQPONMLKJIHGFEDCBA98765432 z";
    EXPECT_EQ(redactor().redact(text).text,
              "\U0001F468\u200D\U0001F469\u200D\U0001F467 a=1 [REDACTED:api_key] \u00E9 \U0001F1E9\U0001F1EA "
              "[REDACTED:api_key] z");
}

TEST(CredentialRedactor, MarkersLongerOrShorterThanWhatTheyReplaceKeepEveryOtherCharacterInPlace) {
    // Tokens are longer than their marker, numbers shorter; the user option rule runs again
    // where its matches stood, after markers before it on the line moved them.
    const std::string token = "ghp_abcdefghijklmnopqrstuvwxyz0123456789";
    std::string filler;
    while (filler.size() < 3000) filler += " plain words";
    filler += " ";
    struct Case {
        std::string text;
        std::string redacted;
        std::int64_t count;
    };
    const std::vector<Case> cases = {
        {token + " " + token + "\n" + token, "[REDACTED:api_key] [REDACTED:api_key]\n[REDACTED:api_key]", 3},
        {"SSN 123-45-6789, 234-56-7890 and 345-67-8901", "SSN [REDACTED:ssn], [REDACTED:ssn] and [REDACTED:ssn]", 3},
        {"4111 1111 1111 1111 4111 1111 1111 1111\n4111-1111-1111-1111",
         "[REDACTED:card_number] [REDACTED:card_number]\n[REDACTED:card_number]", 3},
        {"card 4111 1111 1111 1111 5500 0000 0000 0004 and CVV 123",
         "card [REDACTED:card_number] [REDACTED:card_number] and CVV [REDACTED:card_security_code]", 3},
        {"SSN 123-45-6789; curl -u ann:pw1 --user bob:pw2 -u cy:pw3 https://x.example " + token,
         "SSN [REDACTED:ssn]; curl -u ann:[REDACTED:basic_auth] --user bob:[REDACTED:basic_auth] -u cy:[REDACTED:basic_auth] "
         "https://x.example [REDACTED:api_key]",
         5},
        {"\U0001F680 4111 1111 1111 1111 SSN 123-45-6789 curl -u ann:pw1 " + token + " --user bob:pw2 \U0001F680 -u cy:pw3",
         "\U0001F680 [REDACTED:card_number] SSN [REDACTED:ssn] curl -u ann:[REDACTED:basic_auth] [REDACTED:api_key] --user "
         "bob:[REDACTED:basic_auth] \U0001F680 -u cy:[REDACTED:basic_auth]",
         6},
        {"\U0001F680 caf\u00E9 SSN 123-45-6789 \U0001F680 " + token + " \u00E9 4111 1111 1111 1111 \U0001F680",
         "\U0001F680 caf\u00E9 SSN [REDACTED:ssn] \U0001F680 [REDACTED:api_key] \u00E9 [REDACTED:card_number] \U0001F680", 3},
        {token + filler + "SSN 123-45-6789 " + filler + " 4111 1111 1111 1111" + filler + token,
         "[REDACTED:api_key]" + filler + "SSN [REDACTED:ssn] " + filler + " [REDACTED:card_number]" + filler + "[REDACTED:api_key]", 4},
    };
    for (const Case& c : cases) {
        for (const RedactionResult& result : {redactor().redact(c.text), redactor().redactPlain(c.text)}) {
            EXPECT_EQ(result.text, c.redacted) << c.text.substr(0, 120);
            EXPECT_EQ(result.count, c.count) << c.text.substr(0, 120);
        }
    }
}

/// Every maximal run of `letter` in the text (with `before` right before it, taken along)
/// replaced by `marker`, in UTF-8.
std::string withRunsReplaced(const std::string& text, char letter, const std::string& marker, const std::string& before = "") {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const bool opens = text.compare(i, before.size(), before) == 0 && i + before.size() < text.size() &&
                           text[i + before.size()] == letter && (before.empty() || i == 0 || text[i - 1] != letter);
        if (!opens) {
            out += text[i++];
            continue;
        }
        i += before.size();
        while (i < text.size() && text[i] == letter) ++i;
        out += marker;
    }
    return out;
}

TEST(CredentialRedactor, EachReplacingRulesMarkersStandWhereItsStretchesStood) {
    // Rules whose markers are of different lengths: every run of x becomes a marker of 16
    // units, then every run of q one of 27, so a rule's stretches are all shorter than its
    // marker, all longer, as long, or some of each. Characters beyond ASCII and surrogate pairs
    // stand before, between and after them. The rules after the first find their runs where
    // the first one's markers moved them, and the middle one only through such a marker (its
    // end and a run of q right after it), which the gate sees only in the text as it is now.
    const std::vector<RedactionRule> rules = {
        RedactionRule{"short", Regex("x+"), {}, nullptr},
        RedactionRule{"joined", Regex("t\\]q+"), {}, nullptr},
        RedactionRule{"much_longer_kind", Regex("q+"), {}, nullptr},
    };
    const CredentialRedactor gated(rules, CredentialRedactor::Gating::gated);
    const CredentialRedactor plain(rules);
    const auto runs = [](char letter, std::size_t length) { return std::string(length, letter); };
    std::string filler;
    while (filler.size() < 3000) filler += "caf\u00E9 \U0001F600 words ";
    std::string dense;
    for (int k = 0; k < 300; ++k) dense += runs('x', 1 + k % 24) + "\U0001F680" + runs('q', 1 + k % 31) + " \u00E9 ";
    const std::vector<std::string> texts = {
        // Every stretch shorter than its marker: the text grows.
        "a x b xx \U0001F600 xxx \u00E9 q \u65E5 qq z",
        // Every one longer, and one as long.
        runs('x', 20) + " \u00E9 " + runs('x', 40) + " \U0001F600 " + runs('q', 30) + " " + runs('x', 16) + " " + runs('q', 27),
        // Some of each, in either order.
        "\U0001F600" + runs('x', 2) + " \u00E9 " + runs('x', 30) + " " + runs('q', 40) + " \U0001F600 " + runs('q', 3) + " " +
            runs('x', 25) + " " + runs('x', 1),
        // At the very start and end, against pairs, and the two rules' runs touching each other.
        runs('x', 5) + "\U0001F600" + runs('q', 5) + runs('x', 30) + "\U0001F600\U0001F600" + runs('q', 50),
        runs('q', 29) + "\u00E9" + runs('x', 17) + runs('q', 2) + "\U0001F600" + runs('x', 3),
        "a " + runs('x', 3) + "q \u00E9 " + runs('x', 20) + "q\U0001F600" + runs('x', 16) + "q",
        // Far into a long text, where everything before stays put, and at its end.
        filler + runs('x', 3) + " \U0001F600 " + runs('q', 40) + filler + runs('x', 30) + "\U0001F600" + runs('q', 1),
        // So many stretches that the gate stops following them one by one.
        dense,
    };
    for (const std::string& text : texts) {
        const std::string expected = withRunsReplaced(
            withRunsReplaced(withRunsReplaced(text, 'x', "[REDACTED:short]"), 'q', "[REDACTED:joined]", "t]"), 'q',
            "[REDACTED:much_longer_kind]");
        for (const RedactionResult& result : {gated.redact(text), plain.redact(text)}) {
            EXPECT_EQ(result.text, expected) << text.substr(0, 80);
        }
    }
}

TEST(CredentialRedactor, TextsOneAfterAnotherOnAThreadAreRedactedAsEachAlone) {
    // What a replacement works in is kept on the thread for the next text, and in a text too
    // full of pieces the followed rules' reach around a marker is asked only for its two ends.
    // Secrets of different rules stand right beside one another (no unit apart, one, a line
    // break, a character beyond ASCII), at a text's ends and over each other's pieces, in texts
    // short and long, sparse and dense, with and without pairs; a second set of rules with a
    // gate of its own is redacted between them on the same thread.
    const std::vector<std::string> secrets = {
        "password=hunter22", "AKIAIOSFODNN7EXAMPLE", "SSN 123-45-6789", "4111 1111 1111 1111", "CVV 123",
        "ghp_abcdefghijklmnopqrstuvwxyz0123456789", "curl -u ann:pw1", "Bearer abcdefghijklmnop1234",
        "Password: Hunter2024x", "DB_PASSWORD=Hunter2024x", "IBAN DE89370400440532013000", "code 482913"};
    const std::vector<std::string> joints = {"", " ", "\n", "\u00E9", "\U0001F600", ", "};
    std::vector<std::string> texts;
    for (std::size_t j = 0; j < joints.size(); ++j) {
        std::string sparse, dense;
        for (std::size_t k = 0; k < secrets.size(); ++k) {
            sparse += secrets[k] + joints[(j + k) % joints.size()] + secrets[(k + 5) % secrets.size()] + joints[j];
        }
        for (int round = 0; dense.size() < 20000; ++round) {
            const std::size_t k = static_cast<std::size_t>(round) % secrets.size();
            const std::string& joint = joints[(j + static_cast<std::size_t>(round)) % joints.size()];
            dense += secrets[k] + joint + secrets[(k * 7 + 3) % secrets.size()];
            dense += round % 3 == 0 ? "\n" : " ";
        }
        texts.push_back(sparse);
        texts.push_back(dense);
        texts.push_back(secrets[j] + joints[j] + secrets[j + 1]);
    }
    const std::vector<RedactionRule> otherRules = {
        RedactionRule{"short", Regex("x+"), {}, nullptr},
        RedactionRule{"much_longer_kind", Regex("q+"), {}, nullptr},
    };
    const CredentialRedactor other(otherRules, CredentialRedactor::Gating::gated);
    const std::string otherText = "xx q \u00E9 xxxx \U0001F600 qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq x";
    const std::string otherExpected =
        withRunsReplaced(withRunsReplaced(otherText, 'x', "[REDACTED:short]"), 'q', "[REDACTED:much_longer_kind]");

    // Each text alone, on a thread of its own that redacted nothing before it.
    std::vector<RedactionResult> alone(texts.size());
    for (std::size_t k = 0; k < texts.size(); ++k) {
        std::thread([&, k] { alone[k] = redactor().redact(texts[k]); }).join();
        EXPECT_EQ(alone[k], redactor().redactPlain(texts[k])) << texts[k].substr(0, 120);
        if (texts[k].size() > 200) {
            EXPECT_GT(alone[k].count, 5) << texts[k].substr(0, 120);
        }
    }
    // All of them on one thread, forwards and backwards, with the other rules' text between.
    std::thread([&] {
        for (int order = 0; order < 2; ++order) {
            for (std::size_t i = 0; i < texts.size(); ++i) {
                const std::size_t k = order == 0 ? i : texts.size() - 1 - i;
                EXPECT_EQ(redactor().redact(texts[k]), alone[k]) << texts[k].substr(0, 120);
                if (i % 4 == 0) {
                    EXPECT_EQ(other.redact(otherText).text, otherExpected);
                }
            }
        }
    }).join();
}

TEST(CredentialRedactor, TextAroundMarkersComesBackAsTheEncodingsReadIt) {
    // ASCII (its control characters too) comes back byte for byte; a character beyond ASCII, an
    // encoded surrogate, a stray or cut-off byte comes back as UTF-8 reads it (U+FFFD for each
    // ill-formed piece), wherever it stands among the ASCII, a lone one too.
    const std::string token = "ghp_abcdefghijklmnopqrstuvwxyz0123456789";
    const std::string marker = "[REDACTED:api_key]";
    struct Odd {
        std::string bytes;
        std::string read;
    };
    const std::vector<Odd> odds = {
        {"", ""},
        {std::string("\x00\x01\x1F\x7F", 4), std::string("\x00\x01\x1F\x7F", 4)},
        {"\xC3\xA9", "\xC3\xA9"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xFF", "\xEF\xBF\xBD"},
        {"\x80", "\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xB0\x80\xF0\x9F\x98", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    const std::string filler(600, 'a');
    for (const Odd& odd : odds) {
        // The reading is the encodings' own.
        EXPECT_EQ(Text::toUTF8(Text::toUTF16(odd.bytes)), odd.read);
        for (const std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{255},
                                     std::size_t{256}, std::size_t{257}, std::size_t{511}, filler.size()}) {
            const std::string before = filler.substr(0, at) + " ", after = " " + filler.substr(at);
            for (const auto& [text, redacted] : {
                     std::pair(before + odd.bytes + " " + token + after, before + odd.read + " " + marker + after),
                     std::pair(before + token + " " + odd.bytes + after, before + marker + " " + odd.read + after),
                     std::pair(token + " " + filler.substr(0, at) + odd.bytes, marker + " " + filler.substr(0, at) + odd.read),
                 }) {
                const RedactionResult result = redactor().redact(text);
                EXPECT_EQ(result.text, redacted) << at << " " << odd.read;
                EXPECT_EQ(result.count, 1);
                EXPECT_EQ(redactor().redactPlain(text).text, redacted) << at << " " << odd.read;
            }
        }
    }
}

TEST(CredentialRedactor, ChoosesTheFirstListedGroupThatMatchedSomething) {
    // Group 3 does not exist, group 2 is empty or absent, group 1 is the fallback.
    const RedactionRule rule{"secret", Regex("(\\w+)=(\\d*)(?:;(x))?"), {3, 2, 1}, nullptr};
    const CredentialRedactor custom({rule});
    EXPECT_EQ(custom.redact("a=12 b= c=;x").text, "a=[REDACTED:secret] [REDACTED:secret]= c=;[REDACTED:secret]");
    // With no groups listed the whole match is replaced, but never an empty one.
    const CredentialRedactor whole({RedactionRule{"secret", Regex("x*"), {}, nullptr}});
    EXPECT_EQ(whole.redact("axxb").text, "a[REDACTED:secret]b");
    // The validator sees the chosen text as it stood before the rule's pass.
    const CredentialRedactor validated({RedactionRule{"secret", Regex("k=(\\w+)"), {1},
                                                      [](std::string_view v) { return v.size() > 3; }}});
    EXPECT_EQ(validated.redact("k=abc k=abcd").text, "k=abc k=[REDACTED:secret]");
}

TEST(CredentialRedactor, AMatchLimitMakesRedactionFailInsteadOfPassingTextThrough) {
    const RedactionRule slow{"secret", Regex("^(a+)+$", RegexFlags::none, RegexLimits{.timeLimit = 1, .stackLimit = 0}), {},
                             nullptr};
    const CredentialRedactor custom({slow});
    try {
        (void)custom.redact(std::string(40, 'a') + "!");
        ADD_FAILURE() << "redaction passed";
    } catch (const RedactionError& error) {
        EXPECT_EQ(error.kind(), RedactionError::Kind::matchLimitExceeded);
        // The message names the rule, not the text.
        EXPECT_NE(std::string(error.what()).find("secret"), std::string::npos);
        EXPECT_EQ(std::string(error.what()).find("aaaa!"), std::string::npos);
    }
    const RedactionRule deep{"secret", Regex("(?:a|b)*c", RegexFlags::none, RegexLimits{.timeLimit = 0, .stackLimit = 1024}),
                             {}, nullptr};
    EXPECT_THROW((void)CredentialRedactor({deep}).redact(std::string(100000, 'a')), RedactionError);
}

TEST(CredentialRedactor, CatalogueRulesCheckLongRunsOfDottedWords) {
    // A long run of dotted words without white space once made the key-value rules try every
    // word as the start of a key until the match limit stopped them and the redaction failed.
    std::string dotted;
    while (dotted.size() < 20000) dotted += "a.b.c.d.";
    RedactionResult result;
    ASSERT_NO_THROW(result = redactor().redact("password: " + dotted));
    EXPECT_EQ(result.text, "password: [REDACTED:password]");
}

TEST(CredentialRedactor, SharedInstanceServesManyThreads) {
    const CredentialRedactor* first = nullptr;
    std::vector<const CredentialRedactor*> seen(6);
    std::vector<std::int64_t> counts(6);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t) {
        threads.emplace_back([&, t] {
            seen[t] = &CredentialRedactor::shared();
            std::int64_t total = 0;
            for (int i = 0; i < 5; ++i) total += seen[t]->redact("password=hunter22 and AKIAIOSFODNN7EXAMPLE").count;
            counts[t] = total;
        });
    }
    for (auto& thread : threads) thread.join();
    first = seen[0];
    for (std::size_t t = 0; t < seen.size(); ++t) {
        EXPECT_EQ(seen[t], first);
        EXPECT_EQ(counts[t], 10);
    }
    EXPECT_EQ(first->rules().size(), 51u);
}

TEST(CredentialRedactor, ResultsCompareAndHashByAllFields) {
    const RedactionResult a{"x", 1, {"jwt"}};
    std::unordered_set<RedactionResult> set{a, RedactionResult{"x", 1, {"jwt"}}, RedactionResult{"x", 2, {"jwt"}},
                                            RedactionResult{"x", 1, {"ssn"}}};
    EXPECT_EQ(set.size(), 3u);
    EXPECT_NE(a, (RedactionResult{"y", 1, {"jwt"}}));
}

// A label beyond ASCII is found whatever the case of each of its letters, and where a letter is
// written as another character that folds to the same one (the final sigma for a sigma, anywhere
// in the word): each writing takes the value as the one in small letters does.
TEST(CredentialRedactor, ALabelBeyondASCIIIsFoundInAnyCaseOfEachLetter) {
    const std::vector<std::vector<std::u16string>> writings = {
        {u"\u043F\u0430\u0440\u043E\u043B\u044C", u"\u041F\u0410\u0420\u041E\u041B\u042C", u"\u041F\u0430\u0420\u043E\u041B\u044C",
         u"\u043F\u0410\u0440\u041E\u043B\u042C"},
        {u"\u03BA\u03C9\u03B4\u03B9\u03BA\u03CC\u03C2", u"\u039A\u03A9\u0394\u0399\u039A\u038C\u03A3", u"\u03BA\u03C9\u03B4\u03B9\u03BA\u03CC\u03C3",
         u"\u039A\u03C9\u0394\u03B9\u039A\u03CC\u03A3"},
        {u"\u03C3\u03C5\u03BD\u03B8\u03B7\u03BC\u03B1\u03C4\u03B9\u03BA\u03CC", u"\u03C2\u03C5\u03BD\u03B8\u03B7\u03BC\u03B1\u03C4\u03B9\u03BA\u03CC",
         u"\u03A3\u03A5\u039D\u0398\u0397\u039C\u0391\u03A4\u0399\u039A\u038C"},
        {u"contrase\u00F1a", u"CONTRASE\u00D1A", u"ContraSe\u00D1a"},
        {u"has\u0142o", u"HAS\u0141O", u"hAs\u0141o"},
    };
    for (const std::vector<std::u16string>& label : writings) {
        const std::string suffix = ": Kalo2024!\n";
        const RedactionResult small = redactor().redact(Text::toUTF8(label[0]) + suffix);
        ASSERT_EQ(small.count, 1) << small.text;
        const std::string value = small.text.substr(Text::toUTF8(label[0]).size());
        for (const std::u16string& writing : label) {
            const std::string text = Text::toUTF8(writing) + suffix;
            EXPECT_EQ(redactor().redact(text), (RedactionResult{Text::toUTF8(writing) + value, small.count, small.kinds})) << text;
        }
    }
}

}  // namespace
}  // namespace daxel
