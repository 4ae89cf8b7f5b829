// The redactor on secrets as they stand in everyday text: beside numbers, dates, quantities,
// other secrets, punctuation and line breaks; labelled in the languages people work in; and the
// ordinary sentences and numbers that must come back as they were. Then the promise that a
// redacted text holds nothing left to redact, over a generated corpus.

#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Redaction/PasswordLabels.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "PasswordLabelCases.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace daxel {
namespace {

RedactionResult redacted(const std::string& text) { return CredentialRedactor::shared().redact(text); }

/// One secret of a kind, and what it becomes.
struct Secret {
    std::string text;
    std::string replaced;
    /// Matches only at the start of a line, or only up to its end.
    bool lineStart = false;
    bool lineEnd = false;
    /// The value may hold punctuation, so punctuation right after it belongs to it.
    bool openValue = false;
};

const std::vector<Secret>& secretsOfEveryKind() {
    static const std::vector<Secret> secrets = {
        {"-----BEGIN RSA PRIVATE KEY-----\nMIIEpAIBAAKCAQEA\n-----END RSA PRIVATE KEY-----", "[REDACTED:private_key]"},
        {"sk-ant-api03-abcdefghijklmnopqrstuvwxyz012345", "[REDACTED:api_key]"},
        {"AKIAIOSFODNN7EXAMPLE", "[REDACTED:aws_access_key]"},
        {"aws secret wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "aws secret [REDACTED:aws_secret_key]"},
        {"https://hooks.slack.com/services/T00000000/B00000000/XXXXXXXXXXXXXXXXXXXXXXXX", "[REDACTED:webhook_url]"},
        {"AccountKey=abcdEFGH1234ijklMNOP5678==", "AccountKey=[REDACTED:connection_string]"},
        {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U", "[REDACTED:jwt]"},
        {"Bearer abcdef1234567890ghijkl", "Bearer [REDACTED:bearer_token]", false, false, true},
        {"Authorization: Basic dXNlcjpwYXNzd29yZA==", "Authorization: Basic [REDACTED:basic_auth]"},
        {"Cookie: sessionid=abc123xyz", "Cookie: [REDACTED:cookie]", false, true},
        {"postgres://admin:hunter2secret@db.example.com", "postgres://admin:[REDACTED:url_credentials]@db.example.com"},
        {"https://example.com/cb?access_token=abcd1234efgh", "https://example.com/cb?access_token=[REDACTED:url_secret]", false,
         false, true},
        {"export API_KEY=abc123def", "export API_KEY=[REDACTED:env_secret]", true, false, true},
        {"password: hunter22x", "password: [REDACTED:password]", false, false, true},
        {"my password is Tr0ub4dor", "my password is [REDACTED:password]", false, false, true},
        {"PIN: 4821", "PIN: [REDACTED:password]"},
        {"token=abcdef123456", "token=[REDACTED:secret]", false, false, true},
        {"Recovery codes\nabcd-efgh-ijkl", "Recovery codes\n[REDACTED:secret]", true, true},
        {"123-45-6789", "[REDACTED:ssn]"},
        {"SSN: 219-09-9999", "SSN: [REDACTED:ssn]"},
        {"4111 1111 1111 1111", "[REDACTED:card_number]"},
        {"5555-5555-5555-4444", "[REDACTED:card_number]"},
        {"CVV: 123", "CVV: [REDACTED:card_security_code]"},
        {"GB82 WEST 1234 5698 7654 32", "[REDACTED:bank_account]"},
        {"Aadhaar: 234123412346", "Aadhaar: [REDACTED:national_id]"},
        {"Your verification code is 482913", "Your verification code is [REDACTED:one_time_code]"},
    };
    return secrets;
}

/// Text around a secret, and what it becomes.
struct Context {
    std::string text;
    std::string replaced;
    std::int64_t count = 0;
};

const std::string otherSecret = "ghp_abcdefghijklmnopqrstuvwxyz0123456789";
const std::string otherMarker = "[REDACTED:api_key]";

const std::vector<Context>& contextsBefore() {
    static const std::vector<Context> contexts = {
        {"", ""},
        {"Qty 2 ", "Qty 2 "},
        {"Ref 42 ", "Ref 42 "},
        {"Expires 12/27 ", "Expires 12/27 "},
        {"2027-03-01 ", "2027-03-01 "},
        {"Total $1,250.00 ", "Total $1,250.00 "},
        {"(", "("},
        {"- ", "- "},
        {"\n", "\n"},
        {"Note:\n", "Note:\n"},
        {otherSecret + " ", otherMarker + " ", 1},
    };
    return contexts;
}

const std::vector<Context>& contextsAfter() {
    static const std::vector<Context> contexts = {
        {"", ""},
        {" 12/27", " 12/27"},
        {" 2027", " 2027"},
        {" x3", " x3"},
        {", 3 items", ", 3 items"},
        {".", "."},
        {")", ")"},
        {"\n", "\n"},
        {"\nnext line 42", "\nnext line 42"},
        {" " + otherSecret, " " + otherMarker, 1},
    };
    return contexts;
}

TEST(RedactionInContext, EverySecretIsReplacedBesideNumbersDatesPunctuationLineBreaksAndOtherSecrets) {
    for (const Secret& secret : secretsOfEveryKind()) {
        for (const Context& before : contextsBefore()) {
            for (const Context& after : contextsAfter()) {
                if (secret.openValue && !after.text.empty() && after.text[0] != ' ' && after.text[0] != '\n') continue;
                Context lead = before, tail = after;
                if (secret.lineStart && !lead.text.empty() && lead.text.back() != '\n') {
                    lead.text += '\n';
                    lead.replaced += '\n';
                }
                if (secret.lineEnd && !tail.text.empty() && tail.text[0] != '\n') {
                    tail.text.insert(0, "\n");
                    tail.replaced.insert(0, "\n");
                }
                const std::string text = lead.text + secret.text + tail.text;
                const RedactionResult result = redacted(text);
                EXPECT_EQ(result.text, lead.replaced + secret.replaced + tail.replaced) << text;
                EXPECT_EQ(result.count, 1 + lead.count + tail.count) << text;
            }
        }
    }
}

TEST(RedactionInContext, CardsAndSocialSecurityNumbersBesideOtherNumbers) {
    const struct {
        std::string text, expected;
        std::int64_t count;
    } cases[] = {
        {"Card 4111 1111 1111 1111 12/27", "Card [REDACTED:card_number] 12/27", 1},
        {"Card number 4111 1111 1111 1111 12/27", "Card number [REDACTED:card_number] 12/27", 1},
        {"Visa 4242 4242 4242 4242 01 29", "Visa [REDACTED:card_number] 01 29", 1},
        {"Qty 2 4111 1111 1111 1111", "Qty 2 [REDACTED:card_number]", 1},
        {"Qty 2027 4111 1111 1111 1111", "Qty 2027 [REDACTED:card_number]", 1},
        {"Amex 3782 822463 10005 exp 04 28", "Amex [REDACTED:card_number] exp 04 28", 1},
        {"cards 4111 1111 1111 1111 5555 5555 5555 4444", "cards [REDACTED:card_number] [REDACTED:card_number]", 2},
        {"4111111111111111 7", "[REDACTED:card_number] 7", 1},
        {"CVV 123 5555-5555-5555-4444", "CVV [REDACTED:card_security_code] [REDACTED:card_number]", 2},
        {"Ref 42 123-45-6789", "Ref 42 [REDACTED:ssn]", 1},
        {"123-45-6789 2027", "[REDACTED:ssn] 2027", 1},
        {"SSN 123-45-6789, 2027", "SSN [REDACTED:ssn], 2027", 1},
        {"7.123-45-6789", "7.[REDACTED:ssn]", 1},
        // Joined by a hyphen, the shape is part of a longer code.
        {"part 12-123-45-6789", "part 12-123-45-6789", 0},
        {"part 123-45-6789-12", "part 123-45-6789-12", 0},
        // The digits of a bank account number in groups pass the card check at times; they
        // are the account's.
        {"IBAN AT61 1904 3002 3457 3201", "IBAN [REDACTED:bank_account]", 1},
        {"PL61 1090 1014 0000 0712 1981 2874.", "[REDACTED:bank_account].", 1},
        {"to GB82 WEST 1234 5698 7654 32 from 4111 1111 1111 1111",
         "to [REDACTED:bank_account] from [REDACTED:card_number]", 2},
        {"AT61 4111 1111 1111 1111", "AT61 [REDACTED:card_number]", 1},  // no account: the check fails
        {"GB82WEST123456987654 32 4111111111111111", "[REDACTED:bank_account] [REDACTED:card_number]", 2},
        // No card inside: order and telephone numbers, short groups.
        {"Order 1234 5678 9012 3456 7890", "Order 1234 5678 9012 3456 7890", 0},
        {"4111 1111 1111 1112 12/27", "4111 1111 1111 1112 12/27", 0},
        {"Call 0151 2345 6789 or 030 1234 5678", "Call 0151 2345 6789 or 030 1234 5678", 0},
        {"1 2 3 4 5 6 7 8 9 1 2 3 4 5 6 7 8 9 1 1 2", "1 2 3 4 5 6 7 8 9 1 2 3 4 5 6 7 8 9 1 1 2", 0},
        // Numbers whose digits together pass the card check, but which no card is printed as:
        // social security shapes side by side, groups of three, a list of pairs.
        {"IDs 900-45-6789 900-45-6789", "IDs 900-45-6789 900-45-6789", 0},
        {"ref 411 111 111 111 1111", "ref 411 111 111 111 1111", 0},
        {"Lot 12 34 56 78 90 12 34 52", "Lot 12 34 56 78 90 12 34 52", 0},
        // Printed in fours, a card's last group holds what is left.
        {"Visa 4222 2222 2222 2", "Visa [REDACTED:card_number]", 1},
    };
    for (const auto& c : cases) {
        const RedactionResult result = redacted(c.text);
        EXPECT_EQ(result.text, c.expected) << c.text;
        EXPECT_EQ(result.count, c.count) << c.text;
    }
}

TEST(RedactionInContext, PasswordsAndPINsLabelledInOtherLanguages) {
    const struct {
        std::string text, expected;
    } cases[] = {
        {"Passwort: Sonne2024!", "Passwort: [REDACTED:password]"},
        {"Kennwort = geheim123", "Kennwort = [REDACTED:password]"},
        {"Mot de passe : hunter22", "Mot de passe : [REDACTED:password]"},
        {"mot_de_passe=hunter22", "mot_de_passe=[REDACTED:password]"},
        {"contrase\u00F1a: Girasol77", "contrase\u00F1a: [REDACTED:password]"},
        {"Clave: 8812abc", "Clave: [REDACTED:password]"},
        {"senha: Abacaxi#9", "senha: [REDACTED:password]"},
        {"wachtwoord: Tulp2024", "wachtwoord: [REDACTED:password]"},
        {"Das Passwort ist Sonne2024", "Das Passwort ist [REDACTED:password]"},
        {"Das Kennwort lautet Sonne2024", "Das Kennwort lautet [REDACTED:password]"},
        {"Le mot de passe est Soleil2024", "Le mot de passe est [REDACTED:password]"},
        {"La contrase\u00F1a es Girasol77", "La contrase\u00F1a es [REDACTED:password]"},
        {"La password \u00E8 Girasole77", "La password \u00E8 [REDACTED:password]"},
        {"A senha \u00E9 Abacaxi99", "A senha \u00E9 [REDACTED:password]"},
        {"Het wachtwoord is Tulp2024", "Het wachtwoord is [REDACTED:password]"},
        {"Die PIN lautet 4821", "Die PIN lautet [REDACTED:password]"},
        {"Le code PIN est 4821", "Le code PIN est [REDACTED:password]"},
        {"El PIN es 4821", "El PIN es [REDACTED:password]"},
        {"Il PIN \u00E8 4821", "Il PIN \u00E8 [REDACTED:password]"},
        {"O PIN \u00E9 4821", "O PIN \u00E9 [REDACTED:password]"},
        {"De pincode is 4821", "De pincode is [REDACTED:password]"},
        {"PIN-Code: 4821", "PIN-Code: [REDACTED:password]"},
        {"Kennwort\nSonne2024!", "Kennwort\n[REDACTED:secret]"},
        {"Neues Mot de passe\nSoleil2024", "Neues Mot de passe\n[REDACTED:secret]"},
        // After letters beyond ASCII, a label of a script written without spaces, and one a blank
        // sets apart.
        {"\u043A\u043B\u044E\u0447\u5BC6\u7801\uFF1Aabc123", "\u043A\u043B\u044E\u0447\u5BC6\u7801\uFF1A[REDACTED:password]"},
        {"\u00FCber\u5BC6\u7801\uFF1Aabc123", "\u00FCber\u5BC6\u7801\uFF1A[REDACTED:password]"},
        {"\u0441\u043B\u043E\u0432\u043E \u043F\u0430\u0440\u043E\u043B\u044C: \u043B\u0435\u0442\u043E2028",
         "\u0441\u043B\u043E\u0432\u043E \u043F\u0430\u0440\u043E\u043B\u044C: [REDACTED:password]"},
    };
    for (const auto& c : cases) {
        const RedactionResult result = redacted(c.text);
        EXPECT_EQ(result.text, c.expected) << c.text;
        EXPECT_EQ(result.count, 1) << c.text;
    }
}

TEST(RedactionInContext, PasswordsAndPINsInEveryLanguageOfTheLabelTable) {
    std::set<std::string> languages;
    for (const testing::LabelledSecret& secret : testing::labelledSecrets()) {
        languages.insert(secret.language);
        std::string expected = secret.text;
        expected.replace(expected.find(secret.value), secret.value.size(), "[REDACTED:password]");
        const RedactionResult result = redacted(secret.text);
        EXPECT_EQ(result.text, expected) << secret.language;
        EXPECT_EQ(result.count, 1) << secret.text;
    }
    for (const PasswordLabels::Language& language : PasswordLabels::languages()) {
        EXPECT_TRUE(languages.count(std::string(language.code))) << "no case for " << language.code;
    }
}

TEST(RedactionInContext, PasswordLabelsOnALineOfTheirOwnInOtherLanguages) {
    const struct {
        std::string text, expected;
    } cases[] = {
        {"Hasło\nLato2024!", "Hasło\n[REDACTED:secret]"},
        {"Twoje hasło\nLato2024!", "Twoje hasło\n[REDACTED:secret]"},
        {"Heslo\nLeto2024", "Heslo\n[REDACTED:secret]"},
        // A line of text after the label is no value.
        {"Password\nお忘れですか", "Password\nお忘れですか"},
        {"Passwort\nvergessen?", "Passwort\nvergessen?"},
    };
    for (const auto& c : cases) EXPECT_EQ(redacted(c.text).text, c.expected) << c.text;
}

/// The ordinary sentences about passwords, by language.
std::vector<std::pair<std::string, std::string>> passwordSentences() {
    std::ifstream in(std::filesystem::path(DAXEL_FIXTURES_DIR) / "redaction" / "password-sentences.txt");
    std::vector<std::pair<std::string, std::string>> out;
    for (std::string line; std::getline(in, line);) {
        const std::size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
        out.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return out;
}

TEST(RedactionInContext, OrdinarySentencesAboutPasswordsStayInEveryLanguage) {
    const auto sentences = passwordSentences();
    ASSERT_GE(sentences.size(), 200u);
    std::map<std::string, std::pair<int, int>> byLanguage;  // changed, all
    int changed = 0;
    for (const auto& [language, sentence] : sentences) {
        ++byLanguage[language].second;
        const RedactionResult result = redacted(sentence);
        if (result.count == 0) continue;
        ++changed;
        ++byLanguage[language].first;
        ADD_FAILURE() << "redacted: " << sentence << " -> " << result.text;
    }
    for (const PasswordLabels::Language& language : PasswordLabels::languages()) {
        EXPECT_GE(byLanguage[std::string(language.code)].second, 5) << "too few sentences for " << language.code;
    }
    // The share of false positives is the figure to keep below 1 %; every one is reported above.
    RecordProperty("falsePositives", changed);
    RecordProperty("sentences", static_cast<int>(sentences.size()));
    EXPECT_LE(changed * 100, static_cast<int>(sentences.size()));
}

TEST(RedactionInContext, LabelShapesPeopleWriteAndTheHintsBesideThemInEveryOrdinarySentence) {
    const struct {
        std::string text, expected;
    } cases[] = {
        // A qualifier between the label and its colon.
        {"Contrase\u00F1a nueva: Verano2024!", "Contrase\u00F1a nueva: [REDACTED:password]"},
        {"Mot de passe actuel : Soleil2024", "Mot de passe actuel : [REDACTED:password]"},
        {"Passwort f\u00FCr das WLAN: Sommer2024", "Passwort f\u00FCr das WLAN: [REDACTED:password]"},
        {"Password for the wifi: Hunter2024", "Password for the wifi: [REDACTED:password]"},
        {"Password for the guest wifi: Hunter2025", "Password for the guest wifi: [REDACTED:password]"},
        {"\u041F\u0430\u0440\u043E\u043B\u044C \u0434\u043E \u043F\u043E\u0448\u0442\u0438: Zyma2024",
         "\u041F\u0430\u0440\u043E\u043B\u044C \u0434\u043E \u043F\u043E\u0448\u0442\u0438: [REDACTED:password]"},
        // A capitalised label glued to the word before it; the short labels.
        {"User: alicePassword: Hunter2024x", "User: alicePassword: [REDACTED:password]"},
        {"user: alice pass: s3cr3t!x", "user: alice pass: [REDACTED:password]"},
        {"db.pass: s3cr3t!x", "db.pass: [REDACTED:password]"},
        {"pass=s3cr3t!x", "pass=[REDACTED:password]"},
        {"pw: s3cr3t!x", "pw: [REDACTED:password]"},
        {"pwd: s3cr3t!x", "pwd: [REDACTED:password]"},
        {"Passord: vinter2024", "Passord: [REDACTED:password]"},
        // A single word after a colon is a password as it was.
        {"Password: sunshine", "Password: [REDACTED:password]"},
        // Hints about the password, and words that only look like a label.
        {"Password: see below", "Password: see below"},
        {"Passwort: siehe unten", "Passwort: siehe unten"},
        {"Mot de passe : voir ci-dessous", "Mot de passe : voir ci-dessous"},
        {"\u5BC6\u7801\uFF1A8-16\u4F4D\u5B57\u7B26", "\u5BC6\u7801\uFF1A8-16\u4F4D\u5B57\u7B26"},
        {"Passwort: 8\u201364 Zeichen", "Passwort: 8\u201364 Zeichen"},
        {"Password: 8-64 characters", "Password: 8-64 characters"},
        {"Password for the wifi: ask at the desk.", "Password for the wifi: ask at the desk."},
        {"alicepassword: Hunter2024x", "alicepassword: Hunter2024x"},
        {"bypass: Hunter2024x", "bypass: Hunter2024x"},
        {"Passport: X1234567", "Passport: X1234567"},
    };
    std::vector<std::string> sentences;
    for (const auto& [language, sentence] : passwordSentences()) sentences.push_back(sentence);
    ASSERT_GE(sentences.size(), 200u);
    for (const auto& c : cases) {
        EXPECT_EQ(redacted(c.text).text, c.expected) << c.text;
        // Beside every ordinary sentence, which stays as it is.
        for (const std::string& sentence : sentences) {
            const std::string text = sentence + "\n" + c.text + "\n" + sentence;
            const std::string expected = sentence + "\n" + c.expected + "\n" + sentence;
            const bool same = redacted(text).text == expected;
            EXPECT_TRUE(same) << text << "\n -> " << redacted(text).text;
            if (!same) break;
        }
    }
}

TEST(RedactionInContext, QualifiedLabelsLoseTheirValueAndOrdinaryValuesAfterALabelStayOnBothRoads) {
    const struct {
        std::string text, expected;
    } cases[] = {
        // A qualifier in brackets, or tied to the label or naming the password, then the value
        // whatever it is made of; a dash or an equals sign after a qualifier.
        {"Password (wifi): Hunter2024x", "Password (wifi): [REDACTED:password]"},
        {"Passwort (WLAN): Sommer2024", "Passwort (WLAN): [REDACTED:password]"},
        {"Wifi password (5 GHz): marigoldsky", "Wifi password (5 GHz): [REDACTED:password]"},
        {"Password [router]: Hunter2024x", "Password [router]: [REDACTED:password]"},
        {"Password for wifi \u2013 Hunter2024x", "Password for wifi \u2013 [REDACTED:password]"},
        {"Password for wifi - Hunter2024x", "Password for wifi - [REDACTED:password]"},
        {"Password for wifi = Hunter2024x", "Password for wifi = [REDACTED:password]"},
        {"Password for the wifi: marigoldsky", "Password for the wifi: [REDACTED:password]"},
        {"Passwort f\u00FCr das WLAN: sonnenblumen", "Passwort f\u00FCr das WLAN: [REDACTED:password]"},
        // German written without its umlauts ties, names and labels as with them.
        {"Passwort fuer das WLAN: sonnenblumen", "Passwort fuer das WLAN: [REDACTED:password]"},
        {"Passwort vorlaeufig: sonnenblumen", "Passwort vorlaeufig: [REDACTED:password]"},
        {"Passwoerter fuer das WLAN: sonnenblumen", "Passwoerter fuer das WLAN: [REDACTED:password]"},
        {"das Passwort fuer das WLAN lautet Sommer2024.", "das Passwort fuer das WLAN lautet [REDACTED:password]"},
        {"Contrase\u00F1a nueva: girasol", "Contrase\u00F1a nueva: [REDACTED:password]"},
        {"Mot de passe actuel : tournesol", "Mot de passe actuel : [REDACTED:password]"},
        {"\u041F\u0430\u0440\u043E\u043B\u044C (wifi): \u043F\u043E\u0434\u0441\u043E\u043B\u043D\u0443\u0445",
         "\u041F\u0430\u0440\u043E\u043B\u044C (wifi): [REDACTED:password]"},
        // Such a qualifier, then a joining word: the value as after the label's own joining
        // word (after an English label and "is" or "was", any value no describing word or hint
        // opens; after any other, one that looks made up), in quotes or not, a full stop taken
        // with it as there.
        {"Password for the wifi is Hunter2024x", "Password for the wifi is [REDACTED:password]"},
        {"Password for John was 'Hunter2024x'", "Password for John was '[REDACTED:password]'"},
        {"Password (guest) is Hunter2024x", "Password (guest) is [REDACTED:password]"},
        {"Password (guest) is marigoldsky", "Password (guest) is [REDACTED:password]"},
        {"The password for your account is Hunter2024x.", "The password for your account is [REDACTED:password]"},
        {"Password for the home wifi is: Hunter2024x", "Password for the home wifi is: [REDACTED:password]"},
        {"Passwort (neu) ist Sommer2024", "Passwort (neu) ist [REDACTED:password]"},
        {"das Passwort f\u00FCr das WLAN lautet Sommer2024.", "das Passwort f\u00FCr das WLAN lautet [REDACTED:password]"},
        {"Das Passwort des Routers lautet \"Sommer2024\"", "Das Passwort des Routers lautet \"[REDACTED:password]\""},
        {"la contrase\u00F1a del wifi es Girasol2024.", "la contrase\u00F1a del wifi es [REDACTED:password]"},
        {"la password del wifi \u00E8 Girasol2024.", "la password del wifi \u00E8 [REDACTED:password]"},
        {"le mot de passe du wifi est Tournesol2024.", "le mot de passe du wifi est [REDACTED:password]"},
        {"a senha da rede \u00E9 Girassol2024", "a senha da rede \u00E9 [REDACTED:password]"},
        {"wachtwoord van de wifi is Zonnebloem2024", "wachtwoord van de wifi is [REDACTED:password]"},
        // "paswoord", as Flemish writes it, reads as "wachtwoord" does.
        {"Paswoord: Zonnebloem2024", "Paswoord: [REDACTED:password]"},
        {"het paswoord voor de wifi: Zonnebloem2024", "het paswoord voor de wifi: [REDACTED:password]"},
        {"mijn paswoord is Zonnebloem2024", "mijn paswoord is [REDACTED:password]"},
        {"paswoord=Zonnebloem2024", "paswoord=[REDACTED:password]"},
        {"Uw paswoord is verlopen", "Uw paswoord is verlopen"},
        {"Paswoord vergeten?", "Paswoord vergeten?"},
        {"Paswoord: zie hieronder", "Paswoord: zie hieronder"},
        {"heslo na wifi je Leto2026", "heslo na wifi je [REDACTED:password]"},
        {"has\u0142o do wifi to Lato2026", "has\u0142o do wifi to [REDACTED:password]"},
        {"pw (neu) is \u043B\u0435\u0442\u043E2026", "pw (neu) is [REDACTED:password]"},
        // A bracket glued to the label, before a joining word, is such a qualifier too.
        {"Pw(WLAN) is \"\u3055\u304F\u30892025\"", "Pw(WLAN) is \"[REDACTED:password]\""},
        {"Password(WLAN) is Hunter2024x", "Password(WLAN) is [REDACTED:password]"},
        {"Passwort(WLAN) ist Sommer2024", "Passwort(WLAN) ist [REDACTED:password]"},
        {"Heslo[router] bude Leto2026", "Heslo[router] bude [REDACTED:password]"},
        // Words that neither tie nor name, then the bracket as the second to fourth piece, or
        // after a word longer than a line's reading of the words.
        {"Password home wifi (guest) is Hunter2024x", "Password home wifi (guest) is [REDACTED:password]"},
        {"Password home wifi network (guest) is Hunter2024x", "Password home wifi network (guest) is [REDACTED:password]"},
        {"Password office printer [5 GHz] was Hunter2024x", "Password office printer [5 GHz] was [REDACTED:password]"},
        {"Password " + std::string(70, 'x') + " (guest) is Hunter2024x", "Password " + std::string(70, 'x') + " (guest) is [REDACTED:password]"},
        // And what such a sentence tells of the password instead: kept, as after the label alone.
        {"Password for the wifi is on the fridge", "Password for the wifi is on the fridge"},
        {"the password for the NAS is the same as before", "the password for the NAS is the same as before"},
        {"Password (guest) is required", "Password (guest) is required"},
        {"Password(wifi) is required", "Password(wifi) is required"},
        {"Password(wifi) was changed yesterday", "Password(wifi) was changed yesterday"},
        {"Passwort(WLAN) ist sonnenblumen", "Passwort(WLAN) ist sonnenblumen"},
        {"getPassword() is deprecated", "getPassword() is deprecated"},
        {"assert password(s) is True", "assert password(s) is True"},
        {"Password(WLAN): see below", "Password(WLAN): see below"},
        // Before a colon, a bracket glued to the label is such a qualifier where the value looks
        // made up and the bracket holds no parameter list; code keeps its signatures.
        {"Password(WLAN): Hunter2024x", "Password(WLAN): [REDACTED:password]"},
        {"PW[router]:Kx9#mP2q", "PW[router]:[REDACTED:password]"},
        {"Passwort(WLAN) : Sommer2024", "Passwort(WLAN) : [REDACTED:password]"},
        {"Password(WLAN)\uFF1A\u9EC4\u9E64\u697C2024", "Password(WLAN)\uFF1A[REDACTED:password]"},
        {"Password(WLAN):=Hunter2024x", "Password(WLAN):=[REDACTED:password]"},
        {"Password(WLAN): sonnenblumen", "Password(WLAN): sonnenblumen"},
        {"Password(wifi): 2027-01-15", "Password(wifi): 2027-01-15"},
        {"PW(WLAN):=$WIFI_PASS", "PW(WLAN):=$WIFI_PASS"},
        {"\uC554\uD638[NAS]:$WIFI_PASS", "\uC554\uD638[NAS]:$WIFI_PASS"},
        {"def password(self): return x", "def password(self): return x"},
        {"    def password(self): return self._password_hash", "    def password(self): return self._password_hash"},
        {"getPassword(): string", "getPassword(): string"},
        {"setPassword(value: string): void", "setPassword(value: string): void"},
        {"password(s: str, n: int): Promise<void>", "password(s: str, n: int): Promise<void>"},
        {"case Password(p): return p2", "case Password(p): return p2"},
        {"Password home wifi (guest) is required", "Password home wifi (guest) is required"},
        {"Password for John was changed yesterday", "Password for John was changed yesterday"},
        {"Password for the wifi is: see below", "Password for the wifi is: see below"},
        {"Password for the wifi is 12 characters long", "Password for the wifi is 12 characters long"},
        {"Das Passwort f\u00FCr das WLAN ist unten", "Das Passwort f\u00FCr das WLAN ist unten"},
        {"Passwort f\u00FCr das WLAN ist sonnenblumen", "Passwort f\u00FCr das WLAN ist sonnenblumen"},
        {"le mot de passe du wifi est sur le frigo", "le mot de passe du wifi est sur le frigo"},
        {"Le mot de passe (invit\u00E9) est trop court", "Le mot de passe (invit\u00E9) est trop court"},
        {"la contrase\u00F1a del wifi es la misma", "la contrase\u00F1a del wifi es la misma"},
        {"la password del router \u00E8 scritta sotto", "la password del router \u00E8 scritta sotto"},
        {"heslo na wifi je na lednici", "heslo na wifi je na lednici"},
        {"Password manager is KeePass2", "Password manager is KeePass2"},
        {"Password is too short", "Password is too short"},
        {"the PIN for the card is in the letter", "the PIN for the card is in the letter"},
        // A PIN's qualifier, in brackets or tied to its label, before its sign or joining word: the
        // value is four to eight digits alone, as after the label itself.
        {"PIN (card): 4821", "PIN (card): [REDACTED:password]"},
        {"PIN (Karte): 4821", "PIN (Karte): [REDACTED:password]"},
        {"PIN[Karte]=4821", "PIN[Karte]=[REDACTED:password]"},
        {"PIN\uFF08\u30AB\u30FC\u30C9\uFF09\uFF1A4821", "PIN\uFF08\u30AB\u30FC\u30C9\uFF09\uFF1A[REDACTED:password]"},
        {"PIN for the card: 4821", "PIN for the card: [REDACTED:password]"},
        {"The PIN for the card is 4821", "The PIN for the card is [REDACTED:password]"},
        {"PIN f\u00FCr die Karte ist 4821", "PIN f\u00FCr die Karte ist [REDACTED:password]"},
        {"Code PIN de la carte : \"482193\"", "Code PIN de la carte : \"[REDACTED:password]\""},
        {"PIN (card):\n4821", "PIN (card):\n[REDACTED:password]"},
        {"PIN(SIM)=>4821", "PIN(SIM)=>[REDACTED:password]"},
        {"PIN [1] := 8802", "PIN [1] := [REDACTED:password]"},
        {"Pin (SIM) -> '5532'!", "Pin (SIM) -> '[REDACTED:password]'!"},
        // Blanks or a joining word after the brackets, a fullwidth pair that holds its closing
        // bracket, an arrow glued to the last word, and up to three words after the tie.
        {"PIN (card) : 4821", "PIN (card) : [REDACTED:password]"},
        {"PIN (Karte) ist 4821", "PIN (Karte) ist [REDACTED:password]"},
        {"PIN\uFF08\u30AB\u30FC\u30C9\uFF09\uFF08\u65B0\uFF09\uFF1A4821", "PIN\uFF08\u30AB\u30FC\u30C9\uFF09\uFF08\u65B0\uFF09\uFF1A[REDACTED:password]"},
        {"PIN for card->4821", "PIN for card->[REDACTED:password]"},
        {"The PIN for your new card is 4821", "The PIN for your new card is [REDACTED:password]"},
        {"The PIN for your brand new card is 4821", "The PIN for your brand new card is 4821"},
        {"PIN (see the letter) for 4821 accounts", "PIN (see the letter) for 4821 accounts"},
        {"PIN (card)\n: 4821", "PIN (card)\n: 4821"},
        {"hidePin(x) -> 3600", "hidePin(x) -> 3600"},
        {"PIN (optional): see letter", "PIN (optional): see letter"},
        {"PIN for the card: 4 digits", "PIN for the card: 4 digits"},
        {"PIN (card): required", "PIN (card): required"},
        {"PIN (card): 2027-01-15", "PIN (card): 2027-01-15"},
        {"PIN (card): 482193847", "PIN (card): 482193847"},
        {"the PIN for the card is valid until 2027", "the PIN for the card is valid until 2027"},
        {"PIN for orders over 5000", "PIN for orders over 5000"},
        // A guillemet with blanks inside, as French writes it, holds the value as if it were not
        // there; a hint inside it stays.
        {"Password: \u00AB Hunter2024x \u00BB", "Password: \u00AB [REDACTED:password] \u00BB"},
        {"Password (new): \u00AB Hunter2024x \u00BB", "Password (new): \u00AB [REDACTED:password] \u00BB"},
        {"the password is \u00AB Hunter2024x \u00BB", "the password is \u00AB [REDACTED:password] \u00BB"},
        {"Mot de passe\u00A0: \u00AB\u202FTournesol2024\u202F\u00BB", "Mot de passe\u00A0: \u00AB\u202F[REDACTED:password]\u202F\u00BB"},
        {"Le mot de passe du wifi est \u00AB Tournesol2024 \u00BB.", "Le mot de passe du wifi est \u00AB [REDACTED:password] \u00BB."},
        {"Password: \u2039 Sommer2024 \u203A", "Password: \u2039 [REDACTED:password] \u203A"},
        {"PIN: \u00AB 4711 \u00BB", "PIN: \u00AB [REDACTED:password] \u00BB"},
        {"Mot de passe : \u00AB voir ci-dessous \u00BB", "Mot de passe : \u00AB voir ci-dessous \u00BB"},
        {"Password: \u00AB n/a \u00BB", "Password: \u00AB n/a \u00BB"},
        {"Le mot de passe est \u00AB trop court \u00BB", "Le mot de passe est \u00AB trop court \u00BB"},
        {"Password is \u00AB required \u00BB", "Password is \u00AB required \u00BB"},
        {"Password: \u00AB Hunter2024x", "Password: \u00AB Hunter2024x"},
        // So does a typographic quote written with blanks inside.
        {"Password: \u201C Hunter2024x \u201D", "Password: \u201C [REDACTED:password] \u201D"},
        {"Password is \u201C Hunter2024x \u201D", "Password is \u201C [REDACTED:password] \u201D"},
        {"Passwort ist \u201E Sommer2024 \u201C", "Passwort ist \u201E [REDACTED:password] \u201C"},
        {"pw := \u201C Sommer2024 \u201D", "pw := \u201C [REDACTED:password] \u201D"},
        {"Password: \u201C see below \u201D", "Password: \u201C see below \u201D"},
        {"Password is \u201C required \u201D", "Password is \u201C required \u201D"},
        // An arrow between a label and a value that looks made up; a path of menus stays.
        {"PW -> Hunter2024x", "PW -> [REDACTED:password]"},
        {"PW -> [Hunter2024x]", "PW -> [REDACTED:password]"},
        {"Passwort \u2192 Sommer2024", "Passwort \u2192 [REDACTED:password]"},
        {"PIN -> 4711", "PIN -> [REDACTED:password]"},
        {"Settings -> Password -> Change", "Settings -> Password -> Change"},
        {"pw -> see below", "pw -> see below"},
        {"Password -> 12 characters", "Password -> 12 characters"},
        // The same after a qualifier, the arrow after blanks or glued to the closing bracket;
        // "=>" after one as its equals sign.
        {"Pw (WLAN) -> S3cr3t!", "Pw (WLAN) -> [REDACTED:password]"},
        {"Password [router] \u2192 Sommer2024", "Password [router] \u2192 [REDACTED:password]"},
        {"Pw (alt)\u2192aB3$dE6^!", "Pw (alt)\u2192[REDACTED:password]"},
        {"Passwort (neu)->Kx9#mP2q", "Passwort (neu)->[REDACTED:password]"},
        {"Password (x) ->S3cr3t!", "Password (x) ->[REDACTED:password]"},
        {"Password for the wifi -> Hunter2024x", "Password for the wifi -> [REDACTED:password]"},
        {"pw (2) => passw0rd!", "pw (2) => [REDACTED:password]"},
        {"Pw (WLAN) -> see below", "Pw (WLAN) -> see below"},
        {"Password (wifi) -> lighthouse", "Password (wifi) -> lighthouse"},
        {"Password (wifi) -> 12 characters", "Password (wifi) -> 12 characters"},
        {"Password (new) => see below", "Password (new) => see below"},
        {"Settings (advanced) -> Password (new) -> Change", "Settings (advanced) -> Password (new) -> Change"},
        {"def password(self) -> str:", "def password(self) -> str:"},
        // ":=" and "=>" after a qualifier are one sign, as after the label: words glued to the
        // sign are a value as code writes one, and a bracket that opens the value is passed over
        // as after "=".
        {"\uC554\uD638 du wifi=>girasol bis morgen", "\uC554\uD638 du wifi=>[REDACTED:password] bis morgen"},
        {"Password for the wifi=>girasol", "Password for the wifi=>[REDACTED:password]"},
        {"Password [NAS]=>\uFF08dsky);", "Password [NAS]=>\uFF08[REDACTED:password];"},
        {"My \u043B\u043E\u0437\u0438\u043D\u043A\u0438 [\uFF2E\uFF21\uFF33]=>\uFF08dsky);",
         "My \u043B\u043E\u0437\u0438\u043D\u043A\u0438 [\uFF2E\uFF21\uFF33]=>\uFF08[REDACTED:password];"},
        {"Password [NAS] => \uFF08dsky);", "Password [NAS] => \uFF08[REDACTED:password];"},
        {"Password (wifi) := Hunter2024x", "Password (wifi) := [REDACTED:password]"},
        {"Password for the wifi := girasol", "Password for the wifi := [REDACTED:password]"},
        {"Password (wifi):=Hunter2024x thanks", "Password (wifi):=[REDACTED:password] thanks"},
        {"Pw wifi := Kx9#mP2q", "Pw wifi := [REDACTED:password]"},
        {"Password (wifi)=>see below", "Password (wifi)=>see below"},
        {"Password for the wifi=>TBD", "Password for the wifi=>TBD"},
        {"Password (wifi) := see below", "Password (wifi) := see below"},
        {"Pw wifi:=see below", "Pw wifi:=see below"},
        {"Pw wifi := lighthouse", "Pw wifi := lighthouse"},
        {"\uC554\uD638 du wifi := $WIFI_PASS;", "\uC554\uD638 du wifi := $WIFI_PASS;"},
        {"Password (wifi) => ${WIFI_PASS}", "Password (wifi) => ${WIFI_PASS}"},
        {"Password [NAS] -> \uFF08dsky);", "Password [NAS] -> \uFF08dsky);"},
        // A quote beyond ASCII opens a value the same way after every sign and joining word, in
        // every script: the quotes stay both where the value is read inside them, or go with it.
        {"Password is \u201C\u3055\u304F\u30892025\u201D", "Password is [REDACTED:password]"},
        {"Password is \u00AB\u3055\u304F\u30892025\u00BB", "Password is [REDACTED:password]"},
        {"Pw (WLAN) is \u201C\u3055\u304F\u30892025\u201D", "Pw (WLAN) is [REDACTED:password]"},
        {"The password for the alarm is: \u00AB\u3055\u304F\u30892025\u00BB, thanks", "The password for the alarm is: [REDACTED:password], thanks"},
        {"\u5408\u8A00\u8449: \u201C\u3055\u304F\u30892025\u201D", "\u5408\u8A00\u8449: \u201C[REDACTED:password]\u201D"},
        {"pw: \u201CHunter2024x\u201D", "pw: \u201C[REDACTED:password]\u201D"},
        {"pw: \u201CHunter2024x\u201D.", "pw: \u201C[REDACTED:password]\u201D."},
        {"pw: \u00ABHunter2024x\u00BB", "pw: \u00AB[REDACTED:password]\u00BB"},
        {"Passwort ist \u201ESommer2024\u201C", "Passwort ist \u201E[REDACTED:password]\u201C"},
        {"pw is \u201C\u4E3Atrue\u201D", "pw is \u201C\u4E3Atrue\u201D"},
        // After a label and blanks alone, a quote opens a value that looks made up; after an
        // English joining word a corner bracket holds any value that is no hint.
        {"Password \"Sommer2024\"", "Password \"[REDACTED:password]\""},
        {"Password 'Sommer2024'", "Password '[REDACTED:password]'"},
        {"Pw `\u043B\u0435\u0442\u043E2026`", "Pw [REDACTED:password]"},
        {"\u5408\u8A00\u8449 \u201C\u3055\u304F\u30892025\u201D", "\u5408\u8A00\u8449 \u201C[REDACTED:password]\u201D"},
        {"pw  \u00AB \u3055\u304F\u30892025 \u00BB", "pw  \u00AB [REDACTED:password] \u00BB"},
        {"the password \"Hunter2\" is weak", "the password \"[REDACTED:password]\" is weak"},
        {"Password \"reset\" link", "Password \"reset\" link"},
        {"password\t\"$DB_PASSWORD\"", "password\t\"$DB_PASSWORD\""},
        {"Password (guest) \"${PW}\"", "Password (guest) \"${PW}\""},
        {"Password \"see below\"", "Password \"see below\""},
        {"Click \"Password\" then \"OK\"", "Click \"Password\" then \"OK\""},
        {"PW is \u300Cdsky\u300D", "PW is \u300C[REDACTED:password]\u300D"},
        {"pw was \u300Edsky\u300F.", "pw was \u300E[REDACTED:password]\u300F."},
        {"Password is \u300Crequired\u300D", "Password is \u300Crequired\u300D"},
        {"Heslo je \u300Cdsky\u300D", "Heslo je \u300Cdsky\u300D"},
        // So after a qualifier that names the password; and after a dash glued to the label, as
        // after one between blanks.
        {"Password (guest) `Sommer2024`", "Password (guest) [REDACTED:password]"},
        {"Password for the wifi \"Sommer2024\"", "Password for the wifi \"[REDACTED:password]\""},
        {"parool (alt) \u300E\u043E\u0442\u043A\u0440\u043E\u043925\u300F", "parool (alt) \u300E[REDACTED:password]\u300F"},
        {"Password (new) \"see below\"", "Password (new) \"see below\""},
        {"Gesla (Gast) `dsky`", "Gesla (Gast) `dsky`"},
        {"GESLA\u2013\u2018\u3055\u304F\u30892025\u2019", "GESLA\u2013[REDACTED:password]"},
        {"PW\u2014Sommer2024", "PW\u2014[REDACTED:password]"},
        {"Passcode\u2013\"Sommer2024\".", "Passcode\u2013\"[REDACTED:password]\"."},
        {"Password\u2013Reset", "Password\u2013Reset"},
        {"Password\u2014protected", "Password\u2014protected"},
        // After an English joining word, a participle and a preposition say what was done with
        // the password, whatever follows on the line.
        {"Password is printed on page 12", "Password is printed on page 12"},
        {"Password for wifi is printed on the box \U0001F642", "Password for wifi is printed on the box \U0001F642"},
        {"Password was sent by mail on 2027-01-15", "Password was sent by mail on 2027-01-15"},
        {"Password (guest) is written in the notebook 2", "Password (guest) is written in the notebook 2"},
        {"Password was given to Tom", "Password was given to Tom"},
        {"Password is printed", "Password is [REDACTED:password]"},
        // A sign of code written with two marks is one sign, the value read after it as after one;
        // a count after a name of code whose label word a small letter and its capital open
        // stays, as after a colon (a label in mixed case alone is no such name).
        {"pw := Sommer2024", "pw := [REDACTED:password]"},
        {"pw:=Sommer2024", "pw:=[REDACTED:password]"},
        {"pw => Sommer2024", "pw => [REDACTED:password]"},
        {"pw=>Sommer2024", "pw=>[REDACTED:password]"},
        {"GESLA := Sommer2024", "GESLA := [REDACTED:password]"},
        {"pw => \"Sommer2024\"", "pw => \"[REDACTED:password]\""},
        {"pw => \u201C\u3055\u304F\u30892025\u201D", "pw => \u201C[REDACTED:password]\u201D"},
        {"Pw := \u00AB \u3055\u304F\u30892025 \u00BB", "Pw := \u00AB [REDACTED:password] \u00BB"},
        {"pw => see below", "pw => see below"},
        {"pw := true", "pw := true"},
        {"pw => 12.50", "pw => 12.50"},
        {"PW:=:12.50", "PW:=:12.50"},
        {"hasPassword := 3600", "hasPassword := 3600"},
        {"hasPassword -> 3600", "hasPassword -> 3600"},
        {"showPw => 3600", "showPw => 3600"},
        {"hasPassword -> Sommer2024", "hasPassword -> [REDACTED:password]"},
        {"pW -> 8802", "pW -> [REDACTED:password]"},
        // So for a PIN label: its count after such a name stays, a PIN label in mixed case alone
        // takes its digits; and a date after a PIN label's sign or joining word stays whole.
        {"# hidePin -> 3600", "# hidePin -> 3600"},
        {"hidePin := 3600", "hidePin := 3600"},
        {"hidePIN => 3600", "hidePIN => [REDACTED:password]"},
        {"PiNcoDE -> 739216", "PiNcoDE -> [REDACTED:password]"},
        // Words joined by a hyphen make a label, never a name of code.
        {"PIn-coDe -> `2468`", "PIn-coDe -> `[REDACTED:password]`"},
        {"PIn-coDe := 2468", "PIn-coDe := [REDACTED:password]"},
        // A count kept after such a name leaves the "pass" after it standing alone, as after
        // any sign and its count; after a word it is still a noun's last word.
        {"x\thidePin -> 86400 Pass: Tr0ub4dor&3", "x\thidePin -> 86400 Pass: [REDACTED:password]"},
        {"timeout = 30 pass: Tr0ub4dor&3", "timeout = 30 pass: [REDACTED:password]"},
        {"Ticket: Day pass: 12.50", "Ticket: Day pass: 12.50"},
        {"My PInkODEN -> \u00AB 16084973 \u00BB", "My PInkODEN -> \u00AB [REDACTED:password] \u00BB"},
        {"pw\u3000\u00AB\u3055\u304F\u30892025\u00BB", "pw\u3000\u00AB\u3055\u304F\u30892025\u00BB"},
        {"piN -> 8802", "piN -> [REDACTED:password]"},
        {"piN := 8802", "piN := [REDACTED:password]"},
        {"PiN -> \u300C5532\u300D", "PiN -> \u300C[REDACTED:password]\u300D"},
        {"PIN is 2027-01-15", "PIN is 2027-01-15"},
        {"PIN: 2027-01-15", "PIN: 2027-01-15"},
        {"PIN is 2027/01/15", "PIN is 2027/01/15"},
        {"PIN: 4711.", "PIN: [REDACTED:password]."},
        // A joining word of what the password will be or stays, in each language, before a value
        // that looks made up; what will be done with it stays.
        {"das Passwort bleibt Sommer2024", "das Passwort bleibt [REDACTED:password]"},
        {"Passwort (WLAN) bleibt Sommer2024", "Passwort (WLAN) bleibt [REDACTED:password]"},
        {"le mot de passe sera Tournesol2024", "le mot de passe sera [REDACTED:password]"},
        {"la contrase\u00F1a ser\u00E1 Girasol2024", "la contrase\u00F1a ser\u00E1 [REDACTED:password]"},
        {"la password sar\u00E0 Girasol2024", "la password sar\u00E0 [REDACTED:password]"},
        {"a senha ser\u00E1 Girassol2024", "a senha ser\u00E1 [REDACTED:password]"},
        {"het wachtwoord wordt Zonnebloem2024", "het wachtwoord wordt [REDACTED:password]"},
        {"has\u0142o b\u0119dzie Lato2026", "has\u0142o b\u0119dzie [REDACTED:password]"},
        {"heslo bude Leto2026", "heslo bude [REDACTED:password]"},
        {"l\u00F6senordet blir Sommar2024", "l\u00F6senordet blir [REDACTED:password]"},
        {"adgangskoden bliver Sommer2024", "adgangskoden bliver [REDACTED:password]"},
        {"PIN bleibt 4711", "PIN bleibt [REDACTED:password]"},
        {"le mot de passe sera envoy\u00E9 par mail", "le mot de passe sera envoy\u00E9 par mail"},
        {"das Passwort bleibt gleich", "das Passwort bleibt gleich"},
        {"heslo bude posl\u00E1no po\u0161tou", "heslo bude posl\u00E1no po\u0161tou"},
        {"l\u00F6senordet blir \u00E4ndrat imorgon", "l\u00F6senordet blir \u00E4ndrat imorgon"},
        // A joining word of two words of what the password will be or is from now on is one:
        // after an English one any value no describing word opens, after the others one that
        // looks made up; any white space between its words, a colon after it.
        {"the password will be Sommer2024", "the password will be [REDACTED:password]"},
        {"the password will be sunflower", "the password will be [REDACTED:password]"},
        {"Password is now Sommer2024", "Password is now [REDACTED:password]"},
        {"PASSWORD  WILL\tBE Hunter2024x", "PASSWORD  WILL\tBE [REDACTED:password]"},
        {"Password will\nbe Hunter2024x", "Password will\nbe [REDACTED:password]"},
        {"Password is now \"\u3055\u304F\u30892025\"", "Password is now \"[REDACTED:password]\""},
        {"das Passwort ist jetzt Sommer2024", "das Passwort ist jetzt [REDACTED:password]"},
        {"le mot de passe est maintenant Tournesol2024", "le mot de passe est maintenant [REDACTED:password]"},
        {"wachtwoord is nu Zonnebloem2024", "wachtwoord is nu [REDACTED:password]"},
        {"Passord er n\u00E5 8Fj2-kL9q", "Passord er n\u00E5 [REDACTED:password]"},
        {"l\u00F6senordet \u00E4r nu Sommar2024", "l\u00F6senordet \u00E4r nu [REDACTED:password]"},
        {"the password will be sent by mail", "the password will be sent by mail"},
        {"Password will be changed tomorrow", "Password will be changed tomorrow"},
        {"Password is now required", "Password is now required"},
        {"the password will be 12 characters long", "the password will be 12 characters long"},
        {"The new password is now in the vault", "The new password is now in the vault"},
        {"das Passwort ist jetzt ge\u00E4ndert", "das Passwort ist jetzt ge\u00E4ndert"},
        {"Passwort ist jetzt sonnenblumen", "Passwort ist jetzt sonnenblumen"},
        {"Password will-be Hunter2024x", "Password will-be Hunter2024x"},
        {"Password will bee Sommer2024", "Password will bee Sommer2024"},
        {"Password is now: Sommer2024", "Password is now: [REDACTED:password]"},
        {"Password is\u00A0now Sommer2024", "Password is\u00A0now [REDACTED:password]"},
        {"Passwort ist\x0Bjetzt Sommer2024", "Passwort ist\x0Bjetzt [REDACTED:password]"},
        {"das Passwort ist nun Sommer2024", "das Passwort ist nun [REDACTED:password]"},
        {"Mot de passe est maintenant trop court", "Mot de passe est maintenant trop court"},
        {"Password was now Sommer2024", "Password was now Sommer2024"},
        {"the password will be provided by IT", "the password will be provided by IT"},
        // The same in other languages: a first word that is a joining word of its own ("jest",
        // "bude", "sarà"), one that is none ("wird", "ahora", "va"), letters beyond Latin-1 in
        // either case; the value must look made up, and a describing word or a participle after
        // them stays.
        {"das Passwort wird jetzt Sommer2024", "das Passwort wird jetzt [REDACTED:password]"},
        {"Das Kennwort lautet jetzt Sommer2024!", "Das Kennwort lautet jetzt [REDACTED:password]"},
        {"das Passwort wird\tjetzt: Sommer2024", "das Passwort wird\tjetzt: [REDACTED:password]"},
        {"le mot de passe est d\u00E9sormais Tournesol2024", "le mot de passe est d\u00E9sormais [REDACTED:password]"},
        {"le mot de passe va \u00EAtre Tournesol2024", "le mot de passe va \u00EAtre [REDACTED:password]"},
        {"La contrase\u00F1a ahora es aB3$dE6^", "La contrase\u00F1a ahora es [REDACTED:password]"},
        {"la contrase\u00F1a es ahora \u201CGirasol2024\u201D", "la contrase\u00F1a es ahora \u201C[REDACTED:password]\u201D"},
        {"la password \u00E8 ora c0rnflakes", "la password \u00E8 ora [REDACTED:password]"},
        {"La password \u00C8 ORA Mz7$vQ1!", "La password \u00C8 ORA [REDACTED:password]"},
        {"la password sar\u00E0 ora \u00ABSommer2024\u00BB", "la password sar\u00E0 ora \u00AB[REDACTED:password]\u00BB"},
        {"A senha agora \u00E9 Bl4ckb1rd", "A senha agora \u00E9 [REDACTED:password]"},
        {"a senha ser\u00E1 agora Girassol2024", "a senha ser\u00E1 agora [REDACTED:password]"},
        {"het wachtwoord wordt nu Zonnebloem2024", "het wachtwoord wordt nu [REDACTED:password]"},
        {"Passordet blir n\u00E5 zaq1@WSX", "Passordet blir n\u00E5 [REDACTED:password]"},
        {"adgangskoden bliver nu Solsikke2024", "adgangskoden bliver nu [REDACTED:password]"},
        {"PS: has\u0142o jest teraz q9w8e7r6!", "PS: has\u0142o jest teraz [REDACTED:password]"},
        {"Has\u0142o B\u0118DZIE TERAZ S\u0142onecznik2024", "Has\u0142o B\u0118DZIE TERAZ [REDACTED:password]"},
        {"HESLO JE TE\u010E c0rnflakes", "HESLO JE TE\u010E [REDACTED:password]"},
        {"heslo bude nyn\u00ED Slune\u010Dnice2024", "heslo bude nyn\u00ED [REDACTED:password]"},
        {"the password will become 'S3cr3t!'", "the password will become '[REDACTED:password]'"},
        {"la contra\u017Fe\u00F1a es ahora Girasol2024", "la contra\u017Fe\u00F1a es ahora [REDACTED:password]"},
        {"das Passwort wird jetzt ge\u00E4ndert", "das Passwort wird jetzt ge\u00E4ndert"},
        {"le mot de passe est d\u00E9sormais obligatoire", "le mot de passe est d\u00E9sormais obligatoire"},
        {"le mot de passe va \u00EAtre chang\u00E9", "le mot de passe va \u00EAtre chang\u00E9"},
        {"la contrase\u00F1a ahora es obligatoria", "la contrase\u00F1a ahora es obligatoria"},
        {"la password \u00E8 ora di cambiarla", "la password \u00E8 ora di cambiarla"},
        {"a senha ser\u00E1 agora enviada por email", "a senha ser\u00E1 agora enviada por email"},
        {"has\u0142o jest teraz wymagane", "has\u0142o jest teraz wymagane"},
        {"heslo je te\u010F povinn\u00E9", "heslo je te\u010F povinn\u00E9"},
        {"the password will become invalid", "the password will become invalid"},
        {"the password will become clear soon", "the password will become clear soon"},
        {"Password va bene", "Password va bene"},
        {"the password will beco me Sommer2024", "the password will beco me Sommer2024"},
        {"Password is \u017Ftill Sommer2024", "Password is \u017Ftill Sommer2024"},
        // "pass" alone is a label; a glued label takes a value that could be a password.
        {"pass: hunter2", "pass: [REDACTED:password]"},
        {"user: alice pass: hunter2", "user: alice pass: [REDACTED:password]"},
        {"smtp_pass=hunter2", "smtp_pass=[REDACTED:password]"},
        {"userPassword: Hunter2024x", "userPassword: [REDACTED:password]"},
        // Words after other words and a colon only where the value looks made up.
        {"Password manager: Bitwarden", "Password manager: Bitwarden"},
        {"Password reset: done", "Password reset: done"},
        // A joining word is whole: no value starts inside the word after the label.
        {"Password Hunter2024x", "Password Hunter2024x"},
        {"Password issue2024 fixed", "Password issue2024 fixed"},
        {"Password is Hunter2024x", "Password is [REDACTED:password]"},
        // "pass" as the last word of a compound noun, and the values a label keeps: dates, truth
        // values and answers, quantities, where the password is, a number after a glued label.
        {"Boarding pass: attached", "Boarding pass: attached"},
        {"Boarding pass: LH1234", "Boarding pass: LH1234"},
        {"Day pass: 12.50", "Day pass: 12.50"},
        {"Bus pass: Zone 2", "Bus pass: Zone 2"},
        {"Season pass: 2026-2027", "Season pass: 2026-2027"},
        {"pass: 12/12 tests", "pass: 12/12 tests"},
        {"Pass: Yes", "Pass: Yes"},
        // A word that says none is given, none has changed, it is done or still to come, in any
        // language of the table, after any label, qualifier and sign; a made-up value that opens
        // with such a word is still one.
        {"Password (wifi): done", "Password (wifi): done"},
        {"Hasło (nowe): brak!", "Hasło (nowe): brak!"},
        {"passord (gjest):  ferdig.", "passord (gjest):  ferdig."},
        {"Mot de passe (ancien) : aucun", "Mot de passe (ancien) : aucun"},
        {"Kennwort für Oma: erledigt, danke", "Kennwort für Oma: erledigt, danke"},
        {"Lösenord: oförändrat", "Lösenord: oförändrat"},
        {"Heslo=>žádné;", "Heslo=>žádné;"},
        {"sifre := yok", "sifre := yok"},
        {"Parolas\u0131 (WLAN):belirtilmemi\u015F (see mail)", "Parolas\u0131 (WLAN):belirtilmemi\u015F (see mail)"},
        {"PAROLASI (WLAN):belirtilmemi\u015F (see mail)", "PAROLASI (WLAN):belirtilmemi\u015F (see mail)"},
        {"Parolan\u0131z: belirtilmemis", "Parolan\u0131z: belirtilmemis"},
        {"contraseña: pendiente", "contraseña: pendiente"},
        {"\u039A\u03C9\u03B4\u03B9\u03BA\u03CC\u03C2=> \u03B1\u03BC\u03B5\u03C4\u03AC\u03B2\u03BB\u03B7\u03C4\u03BF\u03C2;",
         "\u039A\u03C9\u03B4\u03B9\u03BA\u03CC\u03C2=> \u03B1\u03BC\u03B5\u03C4\u03AC\u03B2\u03BB\u03B7\u03C4\u03BF\u03C2;"},
        {"Hasło (nowe): Brak2024!", "Hasło (nowe): [REDACTED:password]"},
        {"Passwort (neu): fertig123", "Passwort (neu): [REDACTED:password]"},
        {"pw: ingenting2024", "pw: [REDACTED:password]"},
        // A smiley ends a hint's words as a closing sign does; a value before one is still one.
        {"Password: see below :)", "Password: see below :)"},
        {"Das Passwort (neu): kommt per SMS :)", "Das Passwort (neu): kommt per SMS :)"},
        {"Our password (new): will follow ;-)", "Our password (new): will follow ;-)"},
        {"Notre mot de passe (wifi) : voir ci-dessous :-)", "Notre mot de passe (wifi) : voir ci-dessous :-)"},
        {"Password: Hunter2024x :)", "Password: [REDACTED:password] :)"},
        {"Password (wifi): dsky :)", "Password (wifi): [REDACTED:password] :)"},
        // Joined by a hyphen and written as a noun is, "pass" is no key; written as code writes a
        // key (in small letters, or all in capitals), it is one, and so is a key word before it.
        {"Bus-Pass = north", "Bus-Pass = north"},
        {"My BUs-PAsS:off", "My BUs-PAsS:off"},
        {"Day-Pass: 12.50 EUR", "Day-Pass: 12.50 EUR"},
        {"db-pass = north", "db-pass = [REDACTED:password]"},
        {"db_pass=north", "db_pass=[REDACTED:password]"},
        {"smtp-pass: Hunter2024x", "smtp-pass: [REDACTED:password]"},
        {"SMTP-PASS: Hunter2024x", "SMTP-PASS: [REDACTED:password]"},
        {"Pwd-Pass: Hunter2024x", "Pwd-Pass: [REDACTED:password]"},
        {"x.Bus-Pass: Hunter2024x", "x.Bus-Pass: [REDACTED:password]"},
        {"Bus-Pass-Nr: Hunter2024x", "Bus-Pass-Nr: [REDACTED:password]"},
        // A value after the noun that looks made up is a password all the same.
        {"Bus-Pass: Sommer2024;", "Bus-Pass: [REDACTED:password];"},
        {"Bus-Pass: \"Hunter2024x\"", "Bus-Pass: \"[REDACTED:password]\""},
        // So in a quote written with blanks inside, as the key after the sign reads it; an
        // ordinary value so quoted stays, and so does the noun written apart.
        {"Bus-Pass: \u00AB Hunter2024x \u00BB", "Bus-Pass: \u00AB [REDACTED:password] \u00BB"},
        {"Bus-Pass:  \u00AB  Sommer2024  \u00BB", "Bus-Pass:  \u00AB  [REDACTED:password]  \u00BB"},
        {"Bus-Pass: \u201E Sommer2024 \u201C", "Bus-Pass: \u201E [REDACTED:password] \u201C"},
        {"Bus-Pass: \u00AB Zone 2 \u00BB", "Bus-Pass: \u00AB Zone 2 \u00BB"},
        {"Bus-Pass: \u00AB attached \u00BB", "Bus-Pass: \u00AB attached \u00BB"},
        {"Day-Pass: \u00AB 12.50 \u00BB", "Day-Pass: \u00AB 12.50 \u00BB"},
        {"Bus pass: \u00AB Hunter2024x \u00BB", "Bus pass: \u00AB Hunter2024x \u00BB"},
        {"Bus-Pass\uFF1A\u9EC4\u9E64\u697C2024", "Bus-Pass\uFF1A[REDACTED:password]"},
        {"Boarding-Pass: LH1234", "Boarding-Pass: [REDACTED:password]"},
        {"Password expires: 2027-01-15", "Password expires: 2027-01-15"},
        {"Passwort g\u00FCltig bis: 31.12.2026", "Passwort g\u00FCltig bis: 31.12.2026"},
        {"Passwort gueltig bis: 31.12.2026", "Passwort gueltig bis: 31.12.2026"},
        {"Passwort fuer das WLAN: siehe unten", "Passwort fuer das WLAN: siehe unten"},
        {"Passwort fuer das WLAN: steht auf dem Router", "Passwort fuer das WLAN: steht auf dem Router"},
        {"Passwort: gueltig", "Passwort: gueltig"},
        {"Passwort fuer das WLAN: geaendert", "Passwort fuer das WLAN: geaendert"},
        {"Kennwort: zurueckgesetzt", "Kennwort: zurueckgesetzt"},
        {"Passwort: beigefuegt", "Passwort: beigefuegt"},
        {"showPassword: true", "showPassword: true"},
        {"requirePassword: false", "requirePassword: false"},
        {"\"password\": null,", "\"password\": null,"},
        {"passwordMinLength: 120", "passwordMinLength: 120"},
        {"userPassword: 123456", "userPassword: 123456"},
        {"Password: attached", "Password: attached"},
        {"Password: yes", "Password: yes"},
        {"Password: minimum 8 characters", "Password: minimum 8 characters"},
        {"Password: at least 12 characters", "Password: at least 12 characters"},
        {"Contrase\u00F1a: m\u00EDnimo 8 caracteres", "Contrase\u00F1a: m\u00EDnimo 8 caracteres"},
        {"Senha: m\u00EDnimo de 8 caracteres", "Senha: m\u00EDnimo de 8 caracteres"},
        {"Contrase\u00F1a: ver abajo", "Contrase\u00F1a: ver abajo"},
        {"Mot de passe : voir ci-dessous", "Mot de passe : voir ci-dessous"},
        // A mark that no value is given, whole; a value that only opens with one is a value.
        {"Password: n/a", "Password: n/a"},
        {"PW: N/A", "PW: N/A"},
        {"Password: TBD", "Password: TBD"},
        {"PW: tbd.", "PW: tbd."},
        {"Pw: blank", "Pw: blank"},
        {"password=n/a", "password=n/a"},
        {"Passwort: k.A.", "Passwort: k.A."},
        {"Wachtwoord: n.v.t.", "Wachtwoord: n.v.t."},
        {"Contrase\u00F1a: n/d", "Contrase\u00F1a: n/d"},
        {"\u041F\u0430\u0440\u043E\u043B\u044C: \u041D/\u0414", "\u041F\u0430\u0440\u043E\u043B\u044C: \u041D/\u0414"},
        {"Password: n/a2024x!", "Password: [REDACTED:password]"},
        {"Password: TBD-Hunter24", "Password: [REDACTED:password]"},
        {"Password: n/ab", "Password: [REDACTED:password]"},
        // Dots alone, as a form leaves a value out, whatever the sign; a value that opens or ends
        // with dots is a value.
        {"Password : ...", "Password : ..."},
        {"Password: ......", "Password: ......"},
        {"Password = ...", "Password = ..."},
        {"password=...", "password=..."},
        {"pwd=\u2026.", "pwd=\u2026."},
        {"Mot de passe : ...", "Mot de passe : ..."},
        {"Passwort: ...\nPIN: 4821", "Passwort: ...\nPIN: [REDACTED:password]"},
        {"Password: ...Hunter2024x", "Password: [REDACTED:password]"},
        {"Password: Hunter...", "Password: [REDACTED:password]"},
        // A number written as a quantity is kept; digits alone are what a PIN looks like.
        {"Password: 12.50", "Password: 12.50"},
        {"pass: 0/31", "pass: 0/31"},
        {"PW: 3/5", "PW: 3/5"},
        {"Password: 100%", "Password: 100%"},
        {"Password: $12.50", "Password: $12.50"},
        {"Pw (new):\u20AC12.50", "Pw (new):\u20AC12.50"},
        {"\u5BC6\u7801 (neu) \u2013 12.50", "\u5BC6\u7801 (neu) \u2013 12.50"},
        {"\u6697\u8A3C\u756A\u53F7 (guest)\uFF1A100%", "\u6697\u8A3C\u756A\u53F7 (guest)\uFF1A100%"},
        {"Password: 482913", "Password: [REDACTED:password]"},
        {"PIN: 8802", "PIN: [REDACTED:password]"},
        {"Pw age\uFF1A1.000", "Pw age\uFF1A1.000"},
        {"Password: 12.5000", "Password: [REDACTED:password]"},
        {"Password: 12.5.3", "Password: [REDACTED:password]"},
        // After a secret key: truth values, marks that no value is given, dates and quantities;
        // words are its value, and the text after it (a hint of words stays after a password key).
        {"  use_api_key: nil", "  use_api_key: nil"},
        {"TOKEN_TTL: nil", "TOKEN_TTL: nil"},
        {"api_key: n/a", "api_key: n/a"},
        {"token = 2027-01-15", "token = 2027-01-15"},
        {"token: 12.50", "token: 12.50"},
        {"password = see below", "password = see below"},
        // Perl's empty value and a switch turned off are no value either.
        {"password: undef", "password: undef"},
        {"'password' => undef,", "'password' => undef,"},
        {"token_ttl := off", "token_ttl := off"},
        {"Password: off", "Password: off"},
        {"password: undefx", "password: [REDACTED:password]"},
        {"token: offset99", "token: [REDACTED:secret]"},
        // Words that send the reader elsewhere, to the end of the line or sentence, after any key;
        // a made-up value after such a word is a value.
        {"token: see below", "token: see below"},
        {"api_key: see vault", "api_key: see vault"},
        {"client_secret = see the wiki page.", "client_secret = see the wiki page."},
        {"token: siehe unten", "token: siehe unten"},
        {"api_key: voir ci-dessous", "api_key: voir ci-dessous"},
        {"token: zie bijlage", "token: zie bijlage"},
        {"token: seeds", "token: [REDACTED:secret]"},
        {"token: see", "token: [REDACTED:secret]"},
        // The usual abbreviations of those words, their dot with them, open such words as the
        // word does, after a key, a label and any sign; glued to the next word, alone, or with
        // more letters they are a value.
        {"api_key: \u0441\u043C. \u043D\u0438\u0436\u0435", "api_key: \u0441\u043C. \u043D\u0438\u0436\u0435"},
        {"token: cf. below", "token: cf. below"},
        {"client_secret = ks. alla.", "client_secret = ks. alla."},
        {"\u043F\u0430\u0440\u043E\u043B\u044C: \u0441\u043C. \u043D\u0438\u0436\u0435", "\u043F\u0430\u0440\u043E\u043B\u044C: \u0441\u043C. \u043D\u0438\u0436\u0435"},
        {"\u043F\u0430\u0440\u043E\u043B\u044C\uFF1A=\u0441\u043C. \u043D\u0438\u0436\u0435", "\u043F\u0430\u0440\u043E\u043B\u044C\uFF1A=\u0441\u043C. \u043D\u0438\u0436\u0435"},
        {"\u043F\u0430\u0440\u043E\u043B\u044C:=\u0421\u043C. \u043D\u0438\u0436\u0435.", "\u043F\u0430\u0440\u043E\u043B\u044C:=\u0421\u043C. \u043D\u0438\u0436\u0435."},
        {"\u041F\u0430\u0440\u043E\u043B\u044C: \u0434\u0438\u0432. \u043D\u0438\u0436\u0447\u0435", "\u041F\u0430\u0440\u043E\u043B\u044C: \u0434\u0438\u0432. \u043D\u0438\u0436\u0447\u0435"},
        {"Has\u0142o: zob. ni\u017Cej", "Has\u0142o: zob. ni\u017Cej"},
        {"haslo=>zob. nizej", "haslo=>zob. nizej"},
        {"\u015Eifre: bkz. a\u015Fa\u011F\u0131da", "\u015Eifre: bkz. a\u015Fa\u011F\u0131da"},
        {"Salasana: ks. alla", "Salasana: ks. alla"},
        {"Parool: vt. allpool", "Parool: vt. allpool"},
        {"Mot de passe : cf. ci-dessous", "Mot de passe : cf. ci-dessous"},
        {"PW:=:CF. BELOW", "PW:=:CF. BELOW"},
        {"<b>Passwort:</b> <i>cf. unten</i><br>", "<b>Passwort:</b> <i>cf. unten</i><br>"},
        {"token: cf.", "token: [REDACTED:secret]"},
        {"pw: ks.alla", "pw: [REDACTED:password]"},
        {"\u043F\u0430\u0440\u043E\u043B\u044C: \u0441\u043C.", "\u043F\u0430\u0440\u043E\u043B\u044C: [REDACTED:password]"},
        {"token: cfx. below", "token: [REDACTED:secret] below"},
        // Such words, and a hint, end at a line separator, a paragraph separator or a next-line
        // unit as at a line feed; a value before one is still a value.
        {"Password:\u2028ask IT\u2028ok?", "Password:\u2028ask IT\u2028ok?"},
        {"pass: ask IT\u0085ok?", "pass: ask IT\u0085ok?"},
        {"Password: see below\u2028next", "Password: see below\u2028next"},
        {"token: see below\u2029", "token: see below\u2029"},
        {"Passwort: siehe unten\u0085Gru\u00DF", "Passwort: siehe unten\u0085Gru\u00DF"},
        {"Password: Hunter2024x\u2028next", "Password: [REDACTED:password]\u2028next"},
        {"token: abc123def456\u2029", "token: [REDACTED:secret]\u2029"},
        // The same in scripts written without spaces, one piece that is the whole value.
        {"pwd:\u89C1\u4E0B\u6587", "pwd:\u89C1\u4E0B\u6587"},
        {"pwd\uFF1A\u89C1\u4E0B\u6587", "pwd\uFF1A\u89C1\u4E0B\u6587"},
        {"token: \u8BE6\u89C1\u4E0B\u6587", "token: \u8BE6\u89C1\u4E0B\u6587"},
        {"password: \u4E0B\u8A18\u53C2\u7167", "password: \u4E0B\u8A18\u53C2\u7167"},
        {"Password: \u5F8C\u8FF0", "Password: \u5F8C\u8FF0"},
        {"pwd: \uC544\uB798\uCC38\uC870", "pwd: \uC544\uB798\uCC38\uC870"},
        {"\u5BC6\u7801\uFF1A\u89C1\u4E0B\u6587", "\u5BC6\u7801\uFF1A\u89C1\u4E0B\u6587"},
        {"\u30D1\u30B9\u30EF\u30FC\u30C9\uFF1A\u4E0B\u8A18\u53C2\u7167", "\u30D1\u30B9\u30EF\u30FC\u30C9\uFF1A\u4E0B\u8A18\u53C2\u7167"},
        {"pwd:\u89C1\u4E0B\u6587123", "pwd:[REDACTED:password]"},
        {"pwd:\u9EC4\u9E64\u697C2024", "pwd:[REDACTED:password]"},
        {"auth_token: girasol db.password", "auth_token: [REDACTED:secret] db.password"},
        {"my_Token: lighthouse\tcheers", "my_Token: [REDACTED:secret]\tcheers"},
        {"token: sonnenblumen", "token: [REDACTED:secret]"},
        {"api_key: abc123def456", "api_key: [REDACTED:secret]"},
        // Blanks before the colon: the value after it decides alone, whether the key rule read it
        // first or the label rule reads it itself.
        {"Heslo : Leto2026", "Heslo : [REDACTED:password]"},
        {"Kennwort : Sommer-2024", "Kennwort : [REDACTED:password]"},
        {"Heslo : viz n\u00ED\u017Ee", "Heslo : viz n\u00ED\u017Ee"},
        {"Password : see below", "Password : see below"},
        {"Mot de passe : au-dessus du clavier", "Mot de passe : au-dessus du clavier"},
        // A fullwidth colon typed twice: the value after it is read as after one, hints and short
        // values kept, a made-up value hidden.
        {"\u5BC6\u78BC\uFF1A\uFF1A12", "\u5BC6\u78BC\uFF1A\uFF1A12"},
        {"PW\uFF1A\uFF1A2027-01-15", "PW\uFF1A\uFF1A2027-01-15"},
        {"pw\uFF1A\uFF1A12/12 tests", "pw\uFF1A\uFF1A12/12 tests"},
        {"PW\uFF1A\uFF1Agirasol", "PW\uFF1A\uFF1A[REDACTED:password]"},
        {"\u039A\u03C9\u03B4\u03B9\u03BA\u03CC\u03C2\uFF1A\uFF1ALeto2026", "\u039A\u03C9\u03B4\u03B9\u03BA\u03CC\u03C2\uFF1A\uFF1A[REDACTED:password]"},
        // Any sign typed twice reads as one before an ordinary value or too short a one, and
        // before words that send the reader elsewhere; other words after it are a value, and a
        // word of chat after that.
        {"PW:=:12.50", "PW:=:12.50"},
        {"PW:::12.50", "PW:::12.50"},
        {"PW::3/5", "PW::3/5"},
        {"PW==see below", "PW==see below"},
        {"PW:=:see below", "PW:=:see below"},
        {"haslo = :see below", "haslo = :see below"},
        {"heslo => :viz n\u00ED\u017Ee", "heslo => :viz n\u00ED\u017Ee"},
        {"Passwort=:siehe unten.", "Passwort=:siehe unten."},
        {"PW:=:dsky thanks", "PW:=[REDACTED:password] thanks"},
        // A sign of two marks is one sign, never its first mark and a value that opens with the
        // second; glued to it as code writes a value, words are a value and a word of chat, but
        // for words that send the reader elsewhere and a hint of two words whose second closes no
        // message; apart from it, words read as after "=".
        {"pw:=dsky thanks", "pw:=[REDACTED:password] thanks"},
        {"pw=>dsky thanks", "pw=>[REDACTED:password] thanks"},
        {"pw:=girasol btw", "pw:=[REDACTED:password] btw"},
        {"Pw=>girasol Cheers", "Pw=>[REDACTED:password] Cheers"},
        {"pw=>girasol bis morgen", "pw=>[REDACTED:password] bis morgen"},
        {"pw=>see below", "pw=>see below"},
        {"Has\u0142o:=bez zmian", "Has\u0142o:=bez zmian"},
        {"# haslo=>bez zmian,", "# haslo=>bez zmian,"},
        {"\u041F\u0430\u0440\u043E\u043B\u044C=>\u0431\u0435\u0437 \u0437\u043C\u0456\u043D;",
         "\u041F\u0430\u0440\u043E\u043B\u044C=>\u0431\u0435\u0437 \u0437\u043C\u0456\u043D;"},
        {"Password:=ask IT", "Password:=ask IT"},
        {"- passphrase=>ask IT", "- passphrase=>ask IT"},
        {"Senha:=sem altera\u00E7\u00E3o", "Senha:=sem altera\u00E7\u00E3o"},
        {"\u015Eifre=>a\u015Fa\u011F\u0131ya bak\u0131n", "\u015Eifre=>a\u015Fa\u011F\u0131ya bak\u0131n"},
        {"contrase\u00F1a:=sin cambios", "contrase\u00F1a:=sin cambios"},
        {"Has\u0142o\uFF1A=bez zmian", "Has\u0142o\uFF1A=bez zmian"},
        {"pw := dsky thanks", "pw := dsky thanks"},
        // So after a key of code as after a label: words glued to its sign of two marks are a
        // value, three words as well as a value and a word of chat, but for the same two hints
        // (sending the reader to a person is one, whatever words follow); after a colon, an
        // equals sign or blanks they stay a hint.
        {"pwd=>ask the admin", "pwd=>ask the admin"},
        {"connect(host:=db, pass:=ask the admin)", "connect(host:=db, pass:=ask the admin)"},
        {"pass:=ask IT first", "pass:=ask IT first"},
        {"Password=>ask the admin", "Password=>ask the admin"},
        {"pwd =>ask the admin, thanks", "pwd =>ask the admin, thanks"},
        {"pwd=>ask the admin\tpw=>Hunter2024x", "pwd=>ask the admin\tpw=>[REDACTED:password]"},
        {"pwd=>asked the admin", "pwd=>[REDACTED:password] the admin"},
        {"pwd=>ask123 the admin", "pwd=>[REDACTED:password] the admin"},
        {"pwd:=dsky thanks", "pwd:=[REDACTED:password] thanks"},
        {"passwd=>girasol bis morgen", "passwd=>[REDACTED:password] bis morgen"},
        {"pwd=>ask IT", "pwd=>ask IT"},
        {"pass:=see below", "pass:=see below"},
        {"pwd=> ask the admin", "pwd=> ask the admin"},
        {"pwd: ask the admin", "pwd: ask the admin"},
        {"pwd=ask the admin", "pwd=ask the admin"},
        {"haslo=>ENV['DB_PASSWORD'];", "haslo=>ENV['DB_PASSWORD'];"},
        {"Senha:=%(password)s", "Senha:=%(password)s"},
        {"mdp:=$DB_PASSWORD;", "mdp:=$DB_PASSWORD;"},
        {"Password=>TBD", "Password=>TBD"},
        {"pw=>Sommer2024 thanks", "pw=>[REDACTED:password] thanks"},
        {"\u6697\u8A3C\u756A\u53F7::5532 und PIN: 5532", "\u6697\u8A3C\u756A\u53F7:[REDACTED:password] und PIN: [REDACTED:password]"},
        {"PW\uFF1A\uFF1A12.50", "PW\uFF1A\uFF1A12.50"},
        {"PW\uFF1A\uFF1An/a", "PW\uFF1A\uFF1An/a"},
        {"password::true", "password::true"},
        {"PW:=:12", "PW:=:12"},
        {"PW:::\u2014", "PW:::\u2014"},
        {"PW:::x9!", "PW:[REDACTED:password]"},
        {"PW:=:Hunter2024x", "PW:=[REDACTED:password]"},
        {"PW\uFF1A\uFF1A12.50x", "PW\uFF1A\uFF1A[REDACTED:password]"},
    };
    std::vector<std::string> sentences;
    for (const auto& [language, sentence] : passwordSentences()) sentences.push_back(sentence);
    const CredentialRedactor& redactor = CredentialRedactor::shared();
    for (const auto& c : cases) {
        EXPECT_EQ(redacted(c.text).text, c.expected) << c.text;
        EXPECT_EQ(redactor.redactPlain(c.text).text, c.expected) << c.text;
        EXPECT_EQ(redacted(c.expected).text, c.expected) << c.text;
        // Beside ordinary sentences, which stay as they are.
        for (std::size_t k = 0; k < sentences.size(); k += 7) {
            const std::string text = sentences[k] + "\n" + c.text + "\n" + sentences[k];
            const std::string expected = sentences[k] + "\n" + c.expected + "\n" + sentences[k];
            const RedactionResult gated = redacted(text);
            EXPECT_EQ(gated.text, expected) << text;
            EXPECT_EQ(redactor.redactPlain(text), gated) << text;
            if (HasFailure()) return;
        }
    }
}

/// A text and what redacting it leaves.
struct Redacted {
    std::string text, expected;
};

/// Each text redacted as expected, alike by both roads, and left as it is by a second redaction.
void expectRedactedOnceAlikeByBothRoads(const std::vector<Redacted>& cases) {
    const CredentialRedactor& redactor = CredentialRedactor::shared();
    for (const Redacted& c : cases) {
        const RedactionResult gated = redacted(c.text);
        EXPECT_EQ(gated.text, c.expected) << c.text;
        EXPECT_EQ(redactor.redactPlain(c.text), gated) << c.text;
        EXPECT_EQ(redacted(gated.text).text, gated.text) << c.text;
    }
}

TEST(RedactionInContext, AValueInsideAQuoteWrittenWithBlanksReadsAsWithoutTheQuoteOnBothRoads) {
    // A guillemet or typographic quote with blanks inside around one word after a label or key,
    // its sign, a joining word or a qualifier: the walk reads the word as the value, as the
    // whole expression does; any other shape (two words, an empty quote, one glued to its word,
    // a line break inside) gives both roads the same answer.
    expectRedactedOnceAlikeByBothRoads({
        // Each opening mark, after a colon, a tab, an equals sign or wider blanks.
        {"Password: \u00AB Hunter2024x \u00BB", "Password: \u00AB [REDACTED:password] \u00BB"},
        {"Password:\t\u00AB Hunter2024x \u00BB", "Password:\t\u00AB [REDACTED:password] \u00BB"},
        {"Password = \u00AB Hunter2024x \u00BB", "Password = \u00AB [REDACTED:password] \u00BB"},
        {"Password :  \u00AB  Hunter2024x  \u00BB", "Password :  \u00AB  [REDACTED:password]  \u00BB"},
        {"Password: \u2039 Sommer2024 \u203A", "Password: \u2039 [REDACTED:password] \u203A"},
        {"Password: \u201C Hunter2024x \u201D", "Password: \u201C [REDACTED:password] \u201D"},
        {"Passwort: \u201E Sommer2024 \u201C", "Passwort: \u201E [REDACTED:password] \u201C"},
        {"Kennwort: \u201C Kx9#mP2q \u201D", "Kennwort: \u201C [REDACTED:password] \u201D"},
        {"PIN: \u00AB 4711 \u00BB", "PIN: \u00AB [REDACTED:password] \u00BB"},
        // A closing mark of another pair, and more of the line after it.
        {"Password: \u00AB Hunter2024x \u201D thanks", "Password: \u00AB [REDACTED:password] \u201D thanks"},
        {"Password: \u201C Hunter2024x \u00BB and more", "Password: \u201C [REDACTED:password] \u00BB and more"},
        // A label written with spaces, a word of letters, a hint or an ordinary value inside.
        {"Mot de passe : \u00AB Tournesol2024 \u00BB", "Mot de passe : \u00AB [REDACTED:password] \u00BB"},
        {"Mot de passe : \u00AB tournesol \u00BB", "Mot de passe : \u00AB [REDACTED:password] \u00BB"},
        {"Mot de passe : \u00AB voir ci-dessous \u00BB", "Mot de passe : \u00AB voir ci-dessous \u00BB"},
        {"Mot de passe : \u00AB requis \u00BB", "Mot de passe : \u00AB requis \u00BB"},
        {"Password: \u00AB see below \u00BB", "Password: \u00AB see below \u00BB"},
        {"Password: \u201C see below \u201D", "Password: \u201C see below \u201D"},
        {"Passwort: \u201E siehe unten \u201C", "Passwort: \u201E siehe unten \u201C"},
        {"Password: \u00AB required \u00BB", "Password: \u00AB required \u00BB"},
        {"Password: \u201C 12 characters \u201D", "Password: \u201C 12 characters \u201D"},
        {"Password: \u00AB n/a \u00BB", "Password: \u00AB n/a \u00BB"},
        {"Password: \u00AB true \u00BB", "Password: \u00AB true \u00BB"},
        // Empty, unclosed, glued to the word, a word too short, a line break inside, a marker.
        {"Password: \u00AB \u00BB", "Password: \u00AB \u00BB"},
        {"Password: \u201C \u201D", "Password: \u201C \u201D"},
        {"Password: \u00AB", "Password: \u00AB"},
        {"Password: \u00AB x \u00BB", "Password: \u00AB x \u00BB"},
        {"Password: \u00ABHunter2024x \u00BB", "Password: [REDACTED:password] \u00BB"},
        {"Password: \u00ABHunter2024x\u00BB", "Password: [REDACTED:password]"},
        {"Password: \u201CHunter2024x\u201D", "Password: [REDACTED:password]"},
        {"Password: \u00AB [REDACTED:password] \u00BB", "Password: \u00AB [REDACTED:password] \u00BB"},
        // Blanks beyond ASCII or a tab inside.
        {"Password: \u00AB\u00A0Hunter2024x\u00A0\u00BB", "Password: \u00AB\u00A0[REDACTED:password]\u00A0\u00BB"},
        {"Password: \u00AB\u3000Hunter2024x\u3000\u00BB", "Password: \u00AB\u3000[REDACTED:password]\u3000\u00BB"},
        {"Password: \u201C\u2009Hunter2024x\u2009\u201D", "Password: \u201C\u2009[REDACTED:password]\u2009\u201D"},
        {"Password: \u00AB\tHunter2024x \u00BB", "Password: \u00AB\t[REDACTED:password] \u00BB"},
        {"Mot de passe\u00A0: \u00AB\u202Fvoir ci-dessous\u202F\u00BB", "Mot de passe\u00A0: \u00AB\u202Fvoir ci-dessous\u202F\u00BB"},
        // A hint in the quote leaves a later label on the line, or the next line's, to be read.
        {"Password: \u00AB see below \u00BB PIN: 4711", "Password: \u00AB see below \u00BB PIN: [REDACTED:password]"},
        {"Mot de passe : \u00AB voir ci-dessous \u00BB\nPasswort: Sommer2024", "Mot de passe : \u00AB voir ci-dessous \u00BB\nPasswort: [REDACTED:password]"},
        // After a joining word, in the languages of the label table.
        {"Password is \u00AB Hunter2024x \u00BB", "Password is \u00AB [REDACTED:password] \u00BB"},
        {"Password is \u201C sunflower \u201D", "Password is \u201C [REDACTED:password] \u201D"},
        {"Password is \u201C required \u201D", "Password is \u201C required \u201D"},
        {"L\u00F6senordet \u00E4r \u00AB Sommar2025 \u00BB", "L\u00F6senordet \u00E4r \u00AB [REDACTED:password] \u00BB"},
        {"Le mot de passe est \u00AB Soleil2024 \u00BB", "Le mot de passe est \u00AB [REDACTED:password] \u00BB"},
        {"Le mot de passe est \u00AB trop court \u00BB", "Le mot de passe est \u00AB trop court \u00BB"},
        // After a qualifier, a dash, or a word with a sign of its own; two labels on a line.
        {"Password (wifi): \u00AB Hunter2024x \u00BB", "Password (wifi): \u00AB [REDACTED:password] \u00BB"},
        {"Password for wifi \u2013 \u00AB Hunter2024x \u00BB", "Password for wifi \u2013 \u00AB [REDACTED:password] \u00BB"},
        {"Password: wifi: \u00AB Hunter2024x \u00BB", "Password: wifi: \u00AB [REDACTED:password] \u00BB"},
        {"Passwort: WLAN = \u201E Sommer2024 \u201C", "Passwort: WLAN = \u201E [REDACTED:password] \u201C"},
        {"Password: \u00AB Hunter2024x \u00BB Passwort: \u201E Sommer2024 \u201C",
         "Password: \u00AB [REDACTED:password] \u00BB Passwort: \u201E [REDACTED:password] \u201C"},
    });
}

TEST(RedactionInContext, AQuoteThatOpensWithBlanksHoldsItsWordHoweverItClosesOnBothRoads) {
    // The word between the marks of a quote that opens with blanks is the value, whether the
    // closing mark follows blanks or is glued to the word, after a password's label, a secret's
    // key or "pass" after a user; the German low single quotes are read as the double ones. A
    // hint of several words stays whole, glued to its marks or not.
    expectRedactedOnceAlikeByBothRoads({
        // The closing mark glued to the word: the word and the mark are replaced.
        {"Password: \u00AB Hunter2024x\u00BB", "Password: \u00AB [REDACTED:password]"},
        {"Password: \u201C Hunter2024x\u201D", "Password: \u201C [REDACTED:password]"},
        {"Passwort: \u201E Sommer2024\u201C und tsch\u00FCss", "Passwort: \u201E [REDACTED:password] und tsch\u00FCss"},
        {"Mot de passe : \u00AB Tournesol2024\u00BB", "Mot de passe : \u00AB [REDACTED:password]"},
        {"Password is \u00AB Hunter2024x\u00BB", "Password is \u00AB [REDACTED:password]"},
        // The German low single quotes, with blanks inside or glued to a value of one word.
        {"Passwort: \u201A Sommer2024 \u2018", "Passwort: \u201A [REDACTED:password] \u2018"},
        {"Passwort ist \u201A Sommer2024 \u2018", "Passwort ist \u201A [REDACTED:password] \u2018"},
        {"Kennwort: \u201A Kx9#mP2q\u2018", "Kennwort: \u201A [REDACTED:password]"},
        {"Passwort: \u201ASommer2024\u2018", "Passwort: [REDACTED:password]"},
        // A secret's key, and "pass" after a user name.
        {"token: \u00AB abc123xyz \u00BB", "token: \u00AB [REDACTED:secret] \u00BB"},
        {"api_key = \u201C sk_live_4eC39HqLyj \u201D", "api_key = \u201C [REDACTED:secret] \u201D"},
        {"token: \u00AB abc123xyz\u00BB", "token: \u00AB [REDACTED:secret]"},
        {"user: alice pass: \u00AB Hunter2024x \u00BB", "user: alice pass: \u00AB [REDACTED:password] \u00BB"},
        {"user: alice pass: \u201E Sommer2024\u201C", "user: alice pass: \u201E [REDACTED:password]"},
        {"showPassword: \u00AB Hunter2024x \u00BB", "showPassword: \u00AB [REDACTED:password] \u00BB"},
        // Where no key is read before the sign, none is read before the quote either.
        {"_Pw\u00B2\u00B7password_ = sonnenblumen", "_Pw\u00B2\u00B7password_ = sonnenblumen"},
        {"_Pw\u00B2\u00B7password_ = \u00AB sonnenblumen \u00BB", "_Pw\u00B2\u00B7password_ = \u00AB sonnenblumen \u00BB"},
        {"Boarding pass: \u00AB LH1234 \u00BB", "Boarding pass: \u00AB LH1234 \u00BB"},
        {"Day pass: \u00AB 12.50 \u00BB", "Day pass: \u00AB 12.50 \u00BB"},
        // What no value is stays, in these quotes as without them.
        {"token: \u00AB see below \u00BB", "token: \u00AB see below \u00BB"},
        {"token: \u00AB true \u00BB", "token: \u00AB true \u00BB"},
        {"showPassword: \u00AB true \u00BB", "showPassword: \u00AB true \u00BB"},
        {"user: alice pass: \u00AB see below \u00BB", "user: alice pass: \u00AB see below \u00BB"},
        {"Passwort: \u201A siehe unten \u2018", "Passwort: \u201A siehe unten \u2018"},
        {"Passwort: \u201A \u2018", "Passwort: \u201A \u2018"},
        {"Password: \u00AB see below\u00BB", "Password: \u00AB see below\u00BB"},
        {"Password: \u00AB x\u00BB", "Password: \u00AB x\u00BB"},
        {"Password: \u00AB Hunter2024x", "Password: \u00AB Hunter2024x"},
        // A hint glued to its marks.
        {"Passwort: \u201Asiehe unten\u2018", "Passwort: \u201Asiehe unten\u2018"},
        {"Passwort: \u201Esiehe unten\u201C", "Passwort: \u201Esiehe unten\u201C"},
        {"Mot de passe : \u00ABvoir ci-dessous\u00BB", "Mot de passe : \u00ABvoir ci-dessous\u00BB"},
        {"Password: \u201Csee below\u201D.", "Password: \u201Csee below\u201D."},
        {"Password: \u201Csee below\u201D PIN: 4711", "Password: \u201Csee below\u201D PIN: [REDACTED:password]"},
    });
}

TEST(RedactionInContext, PassAfterAValueAnotherRuleReplacesIsAKeyInTheSameCall) {
    // "pass" after a word is the last word of a compound noun ("Day pass: 12.50"); once a rule
    // after the key rule replaces that word, it follows a marker and is a key, in the same call:
    // a second redaction finds nothing more.
    expectRedactedOnceAlikeByBothRoads({
        {"RO83878101708690358291 pass: hunter2", "[REDACTED:bank_account] pass: [REDACTED:password]"},
        {"IBAN DE89370400440532013000 pass: Sommer2024", "IBAN [REDACTED:bank_account] pass: [REDACTED:password]"},
        {"Card 4111 1111 1111 1111 pass: 0000", "Card [REDACTED:card_number] pass: [REDACTED:password]"},
        {"Card 4111 1111 1111 1111\tPASS=0000", "Card [REDACTED:card_number]\tPASS=[REDACTED:password]"},
        {"salalause:Day pass:250", "salalause:[REDACTED:password] pass:[REDACTED:password]"},
        {"salalause=bng pass:att", "salalause=[REDACTED:password] pass:[REDACTED:password]"},
        // A marker the text already held, as before.
        {"[REDACTED:api_key] pass: hunter2", "[REDACTED:api_key] pass: [REDACTED:password]"},
        {"user: [REDACTED:password] pass: hunter2", "user: [REDACTED:password] pass: [REDACTED:password]"},
        // Nothing replaced before it, or "pass" of another word: as the key rule reads it.
        {"Day pass: 12.50", "Day pass: 12.50"},
        {"Boarding pass: attached", "Boarding pass: attached"},
        {"RO83878101708690358291 passport: at the desk", "[REDACTED:bank_account] passport: at the desk"},
        // Nine blanks or a line apart, "pass" was a key on its own anyway.
        {"RO83878101708690358291         pass: 1250", "[REDACTED:bank_account]         pass: [REDACTED:password]"},
        // A quantity after it is none, as after any key.
        {"salalause:Day pass:2.5", "salalause:[REDACTED:password] pass:2.5"},
        {"RO83878101708690358291         pass: 12.50", "[REDACTED:bank_account]         pass: 12.50"},
        {"RO83878101708690358291\npass: Day", "[REDACTED:bank_account]\npass: [REDACTED:password]"},
    });
}

TEST(RedactionInContext, ALabelAfterLinesWhoseValuesAreMarkersIsStillRead) {
    // Lines of labels whose values the key rule replaced hold nothing more for the label rules;
    // a label after them, or between them, on a line or after blanks of its own, is read as ever.
    expectRedactedOnceAlikeByBothRoads({
        {"Password: Hunter2024x\nPassword: Hunter2024x\npw is marigold22\n",
         "Password: [REDACTED:password]\nPassword: [REDACTED:password]\npw is [REDACTED:password]\n"},
        {"Password: Hunter2024x\n\nPasswort: Sommer2024\n  PIN: 4821\nPassword: Hunter2024x",
         "Password: [REDACTED:password]\n\nPasswort: [REDACTED:password]\n  PIN: [REDACTED:password]\nPassword: [REDACTED:password]"},
        {"Password: Hunter2024x\r\nPassword: Hunter2024x\r\nMot de passe est soleil2024",
         "Password: [REDACTED:password]\r\nPassword: [REDACTED:password]\r\nMot de passe est [REDACTED:password]"},
        {"Password: Hunter2024x\n[REDACTED:api_key]\nThe password was Sommer2024!",
         "Password: [REDACTED:password]\n[REDACTED:api_key]\nThe password was [REDACTED:password]"},
        {"Password: Hunter2024x Password is Winter2025x\tPasswort: Sommer2024 PIN: 4821",
         "Password: [REDACTED:password] Password is [REDACTED:password]\tPasswort: [REDACTED:password] PIN: [REDACTED:password]"},
    });
}

TEST(RedactionInContext, PassAfterAnEmailAddressIsAKey) {
    // No compound noun opens with an address: "pass" after one names the account's password.
    expectRedactedOnceAlikeByBothRoads({
        {"email: bob@example.com pass: hunter2", "email: bob@example.com pass: [REDACTED:password]"},
        {"alice@example.com pass: Sommer2024!", "alice@example.com pass: [REDACTED:password]"},
        {"alice@example.com PASS: Sommer2024", "alice@example.com PASS: [REDACTED:password]"},
        {"alice@example.com\tpass=Sommer2024", "alice@example.com\tpass=[REDACTED:password]"},
        {"alice@example.com   Pass : Sommer2024", "alice@example.com   Pass : [REDACTED:password]"},
        {"Login alice.smith+work@mail.example.co.uk pass: marigoldsky",
         "Login alice.smith+work@mail.example.co.uk pass: [REDACTED:password]"},
        {"Konto bob_92@web-mail.de pass: 'zwei Worte'", "Konto bob_92@web-mail.de pass: '[REDACTED:password]'"},
        {"WLAN\nbob@example.com pass: hunter2\nDanke", "WLAN\nbob@example.com pass: [REDACTED:password]\nDanke"},
        // As after any key: what a label keeps stays.
        {"bob@example.com pass: 12/12 tests", "bob@example.com pass: 12/12 tests"},
        {"bob@example.com pass: yes", "bob@example.com pass: yes"},
        // No address, or none right before the blanks: the last word of a compound noun.
        {"Boarding pass: attached", "Boarding pass: attached"},
        {"Day pass: 12.50", "Day pass: 12.50"},
        {"Bus pass: Zone 2", "Bus pass: Zone 2"},
        {"7-day pass: 30", "7-day pass: 30"},
        {"bob@example pass: 12.50", "bob@example pass: 12.50"},
        {"example.com pass: 12.50", "example.com pass: 12.50"},
        {"@bob pass: 12.50", "@bob pass: 12.50"},
        {"bob@example.com2 pass: 12.50", "bob@example.com2 pass: 12.50"},
        {"bob@example.com Day pass: 12.50", "bob@example.com Day pass: 12.50"},
        {"bob@example.com\nDay pass: 12.50", "bob@example.com\nDay pass: 12.50"},
        // A user name and its sign, as before.
        {"user: bob pass: hunter2", "user: bob pass: [REDACTED:password]"},
        {"user: bob pass: x", "user: bob pass: x"},
        {"login=bob pass=hunter2", "login=bob pass=[REDACTED:password]"},
        // "pass" of another word, or with nothing assigned.
        {"Mail from bob@example.com passed the filter.", "Mail from bob@example.com passed the filter."},
        {"bob@example.com passport: at the desk", "bob@example.com passport: at the desk"},
        {"bob@example.com pass", "bob@example.com pass"},
        {"bob@example.com pass:", "bob@example.com pass:"},
        {"Write to bob@example.com pass it on.", "Write to bob@example.com pass it on."},
    });
}

TEST(RedactionInContext, PassAfterAnAccountWordAndAUserNameIsAKey) {
    // "user bob pass: …" names the account, then its password, as "user: bob pass: …" does: an
    // account word that opens the line or follows a mark, a user name, "pass". After a word of
    // prose "pass" is a compound's last word again.
    expectRedactedOnceAlikeByBothRoads({
        {"user bob pass: Hunter2024x", "user bob pass: [REDACTED:password]"},
        {"- login alice pass=Sommer2024", "- login alice pass=[REDACTED:password]"},
        {"User name bob Pass: hunter2", "User name bob Pass: [REDACTED:password]"},
        {"Benutzer alice pass: Sommer2024", "Benutzer alice pass: [REDACTED:password]"},
        {"WLAN\n  user bob@example.com\tPASS : Sommer2024", "WLAN\n  user bob@example.com\tPASS : [REDACTED:password]"},
        // What a key keeps stays.
        {"user bob pass: attached", "user bob pass: attached"},
        {"user bob pass: 12.50", "user bob pass: 12.50"},
        // A word of prose before the account word, a second word after the name, no sign.
        {"for every user bus pass: Zone 2", "for every user bus pass: Zone 2"},
        {"the user day pass: 12.50", "the user day pass: 12.50"},
        {"user bob day pass: 12 x", "user bob day pass: 12 x"},
        {"user bob pass Hunter2024x", "user bob pass Hunter2024x"},
        // After a value the first call hides, as before it: a marker stands for the word it
        // replaced, so one call gives the settled answer.
        {"Password:\n  Hunter2024x user anna Pass:maple.leaf.77.", "Password:\n  [REDACTED:password] user anna Pass:maple.leaf.77."},
        {"pw: \nSommer2024\tuser anna PASS=leto2026", "pw: \n[REDACTED:password]\tuser anna PASS=leto2026"},
    });
}

TEST(RedactionInContext, PassAfterAPasswordsValueIsTheKeyOfTheNext) {
    // A line of several "pass:" keys, however many: each "pass" follows the value of the one
    // before, and is a key in the first call, not only once the value before it is replaced.
    const auto repeated = [](const std::string& piece, int times, const std::string& joint) {
        std::string out;
        for (int k = 0; k < times; ++k) out += (k > 0 ? joint : "") + piece;
        return out;
    };
    expectRedactedOnceAlikeByBothRoads({
        {"pass: hunter2 pass: Sommer2024", "pass: [REDACTED:password] pass: [REDACTED:password]"},
        {repeated("pass: hunter2", 12, " "), repeated("pass: [REDACTED:password]", 12, " ")},
        {repeated("Pass:\u65E5es", 9, " "), repeated("Pass:[REDACTED:password]", 9, " ")},
        // The first, at the line's start, is a setting of the environment's kind.
        {repeated("PASS=abc123", 10, "\t"), "PASS=[REDACTED:env_secret]\t" + repeated("PASS=[REDACTED:password]", 9, "\t")},
        {"password: hunter2 pass: Sommer2024 pass: Winter2025", "password: [REDACTED:password] pass: [REDACTED:password] pass: [REDACTED:password]"},
        {"pwd = hunter2   pass = Sommer2024", "pwd = [REDACTED:password]   pass = [REDACTED:password]"},
        // Only right after the value: a word between makes "pass" a compound's last word again.
        {"pass: 12/12 tests pass: 3", "pass: 12/12 tests pass: 3"},
        {"Boarding pass: LH1234 Day pass: 12.50", "Boarding pass: LH1234 Day pass: 12.50"},
        {"pass: hunter2\nDay pass: 12.50", "pass: [REDACTED:password]\nDay pass: 12.50"},
    });
}

TEST(RedactionInContext, AKeyTakesAFullwidthColonAsItsSignWhereverItTakesAColon) {
    // Chinese and Japanese text puts a fullwidth colon after a key, ASCII words included. A key
    // takes it as it takes a colon, with the same value, guards and values kept: each text is
    // redacted as its twin with a colon in place of every fullwidth one.
    const std::vector<Redacted> cases = {
        // Keys of both rules, with and without blanks around the sign.
        {"pwd\uFF1AHunter2024x", "pwd\uFF1A[REDACTED:password]"},
        {"passwd\uFF1AHunter2024x", "passwd\uFF1A[REDACTED:password]"},
        {"pass\uFF1AHunter2024x", "pass\uFF1A[REDACTED:password]"},
        {"Pass\uFF1AKx9#mP2q", "Pass\uFF1A[REDACTED:password]"},
        {"passphrase\uFF1Acorrect-horse-battery", "passphrase\uFF1A[REDACTED:password]"},
        {"smtp_pass\uFF1Ahunter2", "smtp_pass\uFF1A[REDACTED:password]"},
        {"db.password\uFF1AHunter2024x", "db.password\uFF1A[REDACTED:password]"},
        {"Mot de passe\uFF1ASommer2024", "Mot de passe\uFF1A[REDACTED:password]"},
        {"token\uFF1Aabcdef1234567890abcd", "token\uFF1A[REDACTED:secret]"},
        {"api_key\uFF1Aabcdef1234567890abcd", "api_key\uFF1A[REDACTED:secret]"},
        {"API Key\uFF1Aabcdef1234567890abcdef12", "API Key\uFF1A[REDACTED:secret]"},
        {"Access Token\uFF1Aabcdef1234567890abcdef12", "Access Token\uFF1A[REDACTED:secret]"},
        {"client_secret\uFF1AZx81kLmQ0pR7", "client_secret\uFF1A[REDACTED:secret]"},
        {"secret\uFF1AZx81kLmQ0pR7", "secret\uFF1A[REDACTED:secret]"},
        {"pwd \uFF1AHunter2024x", "pwd \uFF1A[REDACTED:password]"},
        {"pwd\uFF1A Hunter2024x", "pwd\uFF1A [REDACTED:password]"},
        {"pwd \uFF1A\tHunter2024x", "pwd \uFF1A\t[REDACTED:password]"},
        {"pwd\uFF1A\nHunter2024x", "pwd\uFF1A\n[REDACTED:password]"},
        // Then an equals sign: one sign, as ":=" is, after a key or any label of the table.
        {"pwd\uFF1A=Hunter2024x", "pwd\uFF1A=[REDACTED:password]"},
        {"pwd \uFF1A= Hunter2024x", "pwd \uFF1A= [REDACTED:password]"},
        {"token\uFF1A=abcdef1234567890abcd", "token\uFF1A=[REDACTED:secret]"},
        {"Has\u0142o\uFF1A=dsky", "Has\u0142o\uFF1A=[REDACTED:password]"},
        {"\u03A3\u03A5\u039D\u0398\u0397\u039C\u0391\u03A4\u0399\u039A\u038C\uFF1A=\u2018dsky\u2019", "\u03A3\u03A5\u039D\u0398\u0397\u039C\u0391\u03A4\u0399\u039A\u038C\uFF1A=[REDACTED:password]"},
        {"\u2022 pin \uFF4F\uFF52 Hesla\uFF1A=\u300E\u043B\u0435\u0442\u043E2026_68\u300F", "\u2022 pin \uFF4F\uFF52 Hesla\uFF1A=\u300E[REDACTED:password]\u300F"},
        {"PIN\uFF1A=2468", "PIN\uFF1A=[REDACTED:password]"},
        // Quoted keys and values.
        {"pwd\uFF1A\"Hunter 2024 x\"", "pwd\uFF1A\"[REDACTED:password]\""},
        {"pwd\uFF1A'zwei Worte'", "pwd\uFF1A'[REDACTED:password]'"},
        {"\"pwd\"\uFF1A\"Hunter2024x\"", "\"pwd\"\uFF1A\"[REDACTED:password]\""},
        {"api_key\uFF1A\"abcdef1234567890abcd\"", "api_key\uFF1A\"[REDACTED:secret]\""},
        // An equals sign, as before.
        {"pwd=Hunter2024x", "pwd=[REDACTED:password]"},
        {"token = abcdef1234567890abcd", "token = [REDACTED:secret]"},
        // Several keys on a line, in text of another script, after a user name or an address.
        {"user\uFF1Aalice pass\uFF1Ahunter2 token\uFF1Aabcdef1234567890abcd api_key\uFF1Azyxwvu9876543210",
         "user\uFF1Aalice pass\uFF1A[REDACTED:password] token\uFF1A[REDACTED:secret] api_key\uFF1A[REDACTED:secret]"},
        {"pwd\uFF1AHunter2024x, token\uFF1Aabcdef1234567890abcd; secret\uFF1AZx81kLmQ0pR7",
         "pwd\uFF1A[REDACTED:password], token\uFF1A[REDACTED:secret]; secret\uFF1A[REDACTED:secret]"},
        {"pass\uFF1Ahunter2 pass\uFF1ASommer2024", "pass\uFF1A[REDACTED:password] pass\uFF1A[REDACTED:password]"},
        {"\u8D26\u53F7\uFF1Abob\u3000pwd\uFF1ANatsu2025x\u3000\u5907\u6CE8\uFF1A\u65E0",
         "\u8D26\u53F7\uFF1Abob\u3000pwd\uFF1A[REDACTED:password]\u3000\u5907\u6CE8\uFF1A\u65E0"},
        {"bob@example.com pass\uFF1Ahunter2", "bob@example.com pass\uFF1A[REDACTED:password]"},
        // What a key keeps after a colon it keeps after a fullwidth one: "pass" as the last word
        // of a compound noun, dates, truth values, quantities, hints, a number after a glued key,
        // values too short, and markers.
        {"Boarding pass\uFF1Aattached", "Boarding pass\uFF1Aattached"},
        {"Boarding pass\uFF1ALH1234", "Boarding pass\uFF1ALH1234"},
        {"Day pass\uFF1A12.50", "Day pass\uFF1A12.50"},
        {"Bus pass\uFF1AZone 2", "Bus pass\uFF1AZone 2"},
        {"pass\uFF1A12/12 tests", "pass\uFF1A12/12 tests"},
        {"Pass\uFF1AYes", "Pass\uFF1AYes"},
        {"Password expires\uFF1A2027-01-15", "Password expires\uFF1A2027-01-15"},
        {"Passwort g\u00FCltig bis\uFF1A31.12.2026", "Passwort g\u00FCltig bis\uFF1A31.12.2026"},
        {"showPassword\uFF1Atrue", "showPassword\uFF1Atrue"},
        {"requirePassword\uFF1Afalse", "requirePassword\uFF1Afalse"},
        {"\"password\"\uFF1Anull,", "\"password\"\uFF1Anull,"},
        {"userPassword\uFF1A123456", "userPassword\uFF1A123456"},
        {"Password manager\uFF1ABitwarden", "Password manager\uFF1ABitwarden"},
        {"Password\uFF1Aminimum 8 characters", "Password\uFF1Aminimum 8 characters"},
        {"Contrase\u00F1a\uFF1Am\u00EDnimo 8 caracteres", "Contrase\u00F1a\uFF1Am\u00EDnimo 8 caracteres"},
        {"Senha\uFF1Am\u00EDnimo de 8 caracteres", "Senha\uFF1Am\u00EDnimo de 8 caracteres"},
        {"Mot de passe\uFF1Avoir ci-dessous", "Mot de passe\uFF1Avoir ci-dessous"},
        {"Has\u0142o\uFF1A=:see below", "Has\u0142o\uFF1A=:see below"},
        {"Heslo\uFF1A=\u017E\u00E1dn\u00E9", "Heslo\uFF1A=\u017E\u00E1dn\u00E9"},
        {"hidePin\uFF1A= 3600", "hidePin\uFF1A= 3600"},
        {"pwd\uFF1A=$DB_PASSWORD", "pwd\uFF1A=$DB_PASSWORD"},
        {"pwd\uFF1Ax", "pwd\uFF1Ax"},
        {"token\uFF1Aab", "token\uFF1Aab"},
        {"pwd\uFF1A[REDACTED:password]", "pwd\uFF1A[REDACTED:password]"},
        {"token\uFF1AREDACTED", "token\uFF1AREDACTED"},
    };
    const auto withColons = [](std::string text) {
        for (std::size_t at = text.find("\uFF1A"); at != std::string::npos; at = text.find("\uFF1A", at)) text.replace(at, 3, ":");
        return text;
    };
    for (const Redacted& c : cases) {
        expectRedactedOnceAlikeByBothRoads({c, {withColons(c.text), withColons(c.expected)}});
        if (HasFailure()) return;
    }
}

TEST(RedactionInContext, AnAPIKeyWordOfAnotherLanguageIsAKeyWhoseValueIsReadAsAfterAPIKey) {
    // Other languages write "API key" with their own word for "key", after "API" and a hyphen, or
    // before "API" with or without a joining word. Each is a key of the secret rule: its value is
    // read as after "API key" in the same place, the same values kept.
    const std::vector<std::string> words = {
        "Cl\u00E9 API",    "cl\u00E9 d'API", "Cle API",        "Chiave API",   "chiave dell'API", "chiave dell\u2019API",
        "chave de API",   "Chave da API",   "klucz API",      "Cheie API",    "kl\u00ED\u010D API",    "k\u013E\u00FA\u010D API",
        "\u043A\u043B\u044E\u0447 API", "kunci API", "\u03BA\u03BB\u03B5\u03B9\u03B4\u03AF API", "API-sleutel", "API-nyckel", "API-avain",
        "API-kulcs",      "API-Schluessel", "api_sleutel",    "CL\u00C9 API",
        "API-Schl\u00FCssel", "API Schl\u00FCssel", "API-SCHL\u00DCSSEL", "API-n\u00F8gle", "API-n\u00F8kkel",
        "API sleutel",    "api sleutel",    "API Schluessel", "API-n\u00F8glen", "API-n\u00F8kkelen", "API-nyckeln",
    };
    const std::vector<Redacted> values = {
        {"x7Gq2LpW9", "[REDACTED:secret]"},
        {"\u00F1and\u00FA77", "[REDACTED:secret]"},
        {"\"x7 Gq2\"", "\"[REDACTED:secret]\""},
        // Kept: a truth value, a date, a reference, a pointer elsewhere, a marker.
        {"true", "true"},
        {"2027-01-15", "2027-01-15"},
        {"${API_KEY}", "${API_KEY}"},
        {"see below", "see below"},
        {"[REDACTED:secret]", "[REDACTED:secret]"},
        // Kept: a word that says none is given, none has changed or it is still to come, in
        // the word's language or another; a word no such list holds is a value.
        {"ingen", "ingen"},
        {"keiner", "keiner"},
        {"geen", "geen"},
        {"folgt per Mail", "folgt per Mail"},
        {"required", "required"},
        {"lighthouse", "[REDACTED:secret]"},
    };
    struct Frame {
        std::string before, sign, after;
    };
    // A table's first cell too, the value in the next.
    const std::vector<Frame> frames = {{"", ": ", ""}, {"", " : ", "\n"}, {"  ", " = ", ";"}, {"Nouvelle ", ": ", "\nHost: db1"}, {"", "\t", ""},
                                       {"  ", "\t", "\tadmin"}};
    for (const std::string& word : words) {
        for (const Redacted& v : values) {
            for (const auto& [before, sign, after] : frames) {
                expectRedactedOnceAlikeByBothRoads({{before + word + sign + v.text + after, before + word + sign + v.expected + after},
                                                    {before + "API key" + sign + v.text + after, before + "API key" + sign + v.expected + after}});
                if (HasFailure()) return;
            }
        }
    }
    expectRedactedOnceAlikeByBothRoads({
        // "API" alone, or after a word that is no word for "key", or inside a longer word, is no key.
        {"the API: x7Gq2LpW9", "the API: x7Gq2LpW9"},
        {"REST API: https://api.example.org", "REST API: https://api.example.org"},
        {"xchiave API: x7Gq2LpW9", "xchiave API: x7Gq2LpW9"},
        {"Chiave API:", "Chiave API:"},
        {"API-Schl\u00FCsselbund: x7Gq2LpW9", "API-Schl\u00FCsselbund: x7Gq2LpW9"},
        {"XAPI-Schl\u00FCssel: x7Gq2LpW9", "XAPI-Schl\u00FCssel: x7Gq2LpW9"},
        {"Der API-Schl\u00FCssel ist geheim.", "Der API-Schl\u00FCssel ist geheim."},
        {"the API\tx7Gq2LpW9", "the API\tx7Gq2LpW9"},
        // Spanish writes "clave" for a password too: after a sign the password's label reads it
        // first; a table's cell is the API key's.
        {"Clave API\tx7Gq2LpW9", "Clave API\t[REDACTED:secret]"},
        {"clave de API\t\u00F1and\u00FA77", "clave de API\t[REDACTED:secret]"},
        {"Clave API\t${API_KEY}", "Clave API\t${API_KEY}"},
        {"Clave API\tExpires", "Clave API\tExpires"},
        // Swedish, Finnish and Hungarian join the word to "API": spaced, it is none.
        {"API nyckel = x7Gq2LpW9", "API nyckel = x7Gq2LpW9"},
        {"API avain: x7Gq2LpW9", "API avain: x7Gq2LpW9"},
        {"access sleutel: x7Gq2LpW9", "access sleutel: x7Gq2LpW9"},
        {"de API sleutel is geheim", "de API sleutel is geheim"},
        // The plural is no key's name; a word of the definite form's sentence is none either.
        {"API-n\u00F8glerne: x7Gq2LpW9", "API-n\u00F8glerne: x7Gq2LpW9"},
        {"API-n\u00F8glen er hemmelig", "API-n\u00F8glen er hemmelig"},
        {"API-nycklarna: x7Gq2LpW9", "API-nycklarna: x7Gq2LpW9"},
        {"Chiave API:\tx7Gq2LpW9 klucz API: Sommer2024!", "Chiave API:\t[REDACTED:secret] klucz API: [REDACTED:secret]"},
    });
}

TEST(RedactionInContext, AKeyTakesTheArrowAndColonEqualsOfCodeAsAnEqualsSign) {
    // PHP, Perl and Ruby hashes write a key and its value with "=>", Go declares with ":=". A key
    // takes either as it takes an equals sign, with the same value, guards and values kept: each
    // text is redacted as its twin with "=" in place of every "=>" and ":=".
    const std::vector<Redacted> cases = {
        // Hashes and declarations of both rules' keys, quoted, bare, with and without blanks.
        {"'password' => 'Hunter2024x',", "'password' => '[REDACTED:password]',"},
        {"\"password\" => \"Hunter2024x\"", "\"password\" => \"[REDACTED:password]\""},
        {"my %c = (password => 'Hunter2024x');", "my %c = (password => '[REDACTED:password]');"},
        {":password => \"Hunter2024x\"", ":password => \"[REDACTED:password]\""},
        {"{ :db_password => 'Hunter2024x' }", "{ :db_password => '[REDACTED:password]' }"},
        {"password := \"Hunter2024x\"", "password := \"[REDACTED:password]\""},
        {"db_pass := Hunter2024x", "db_pass := [REDACTED:password]"},
        {"password=>Hunter2024x", "password=>[REDACTED:password]"},
        {"pwd:=Hunter2024x", "pwd:=[REDACTED:password]"},
        {"'password' =>\n    'Hunter2024x',", "'password' =>\n    '[REDACTED:password]',"},
        {"'token' => 'abc123def456ghi'", "'token' => '[REDACTED:secret]'"},
        {"'api_key' => 'abcdef1234567890abcd',", "'api_key' => '[REDACTED:secret]',"},
        {":access_token => \"abcdef1234567890abcd\"", ":access_token => \"[REDACTED:secret]\""},
        {"clientSecret := \"Zx81kLmQ0pR7\"", "clientSecret := \"[REDACTED:secret]\""},
        {"client_secret := \"Zx81kLmQ0pR7\"", "client_secret := \"[REDACTED:secret]\""},
        {"token := abc123def456ghi", "token := [REDACTED:secret]"},
        // An environment name at a line's start, as a Perl hash writes one.
        {"API_KEY => \"abc123def456ghi\",", "API_KEY => \"[REDACTED:env_secret]\","},
        {"  DB_PASSWORD => 'Hunter2024x',", "  DB_PASSWORD => '[REDACTED:env_secret]',"},
        {"['user' => 'alice', 'password' => 'Hunter2024x', 'host' => 'db']",
         "['user' => 'alice', 'password' => '[REDACTED:password]', 'host' => 'db']"},
        // References read as after an equals sign: no value.
        {"'password' => env('DB_PASSWORD'),", "'password' => env('DB_PASSWORD'),"},
        {"password := ${DB_PASSWORD}", "password := ${DB_PASSWORD}"},
        // Values kept: empty, too short, truth values, hints, markers.
        {"'password' => '',", "'password' => '',"},
        {"'password' => 'ab',", "'password' => 'ab',"},
        {"'password' => null,", "'password' => null,"},
        {"password := true", "password := true"},
        {"password => required", "password => required"},
        {"password => see below", "password => see below"},
        {"password := minimum 8 characters", "password := minimum 8 characters"},
        {"'password' => [REDACTED:password],", "'password' => [REDACTED:password],"},
        {"token => REDACTED", "token => REDACTED"},
        // An arrow or colon-equals after no key.
        {"a => b", "a => b"},
        {"x := y + 1", "x := y + 1"},
        {"if (pass => 3)", "if (pass => 3)"},
        {"$map = ['user' => 'alice'];", "$map = ['user' => 'alice'];"},
    };
    const auto withEquals = [](std::string text) {
        for (const std::string sign : {"=>", ":="})
            for (std::size_t at = text.find(sign); at != std::string::npos; at = text.find(sign, at)) text.replace(at, 2, "=");
        return text;
    };
    for (const Redacted& c : cases) {
        expectRedactedOnceAlikeByBothRoads({c, {withEquals(c.text), withEquals(c.expected)}});
        if (HasFailure()) return;
    }
    // A makefile's upper-case name before ":=" is read by the key rules, which take a label glued
    // after its value with that label's own value.
    expectRedactedOnceAlikeByBothRoads({
        {"DB_PASSWORD := Hunter2024x", "DB_PASSWORD := [REDACTED:password]"},
        {"export AUTH_TOKEN := abc123def456ghi", "export AUTH_TOKEN := [REDACTED:secret]"},
        {"PASSWORD:=x7Gq2LpW;passcode = Sommer2024", "PASSWORD:=[REDACTED:password];passcode = [REDACTED:password]"},
    });
}

TEST(RedactionInContext, AReferenceToWhereTheValueIsKeptIsNoValueAndALiteralBesideItIs) {
    // Code and settings files name a variable, a lookup or a call where the value would stand: no
    // value is given there, after any sign and any key or label. A literal default or argument
    // inside it is a value, and only it is hidden; the call's name is never taken with its text
    // left beside it. "[R]" stands for the marker of the key's rule.
    struct Row {
        std::string value, expected;
    };
    // A path of `count` names after its root, "a" and then `last`.
    const auto path = [](std::string root, std::size_t count, std::string_view last) {
        for (std::size_t k = 1; k < count; ++k) root += ".a";
        return root + "." + std::string(last);
    };
    const std::vector<Row> rows = {
        // Template variables, in the value's quotes, in a raw string's backticks or not.
        {"${DB_PASSWORD}", "${DB_PASSWORD}"},
        {"`$DB_PASSWORD`", "`$DB_PASSWORD`"},
        {"`${DB_PASSWORD}`", "`${DB_PASSWORD}`"},
        {"${db.password}", "${db.password}"},
        {"${DB_PASSWORD:-}", "${DB_PASSWORD:-}"},
        {"${DB_PASSWORD:?}", "${DB_PASSWORD:?}"},
        {"${SSHPASS:?missing}", "${SSHPASS:?missing}"},
        {"${DB_PASSWORD:?unset}", "${DB_PASSWORD:?unset}"},
        {"\"${DB_PASSWORD}\"", "\"${DB_PASSWORD}\""},
        // A command's output, read whole however many words the command has.
        {"$(cat ~/.pw)", "$(cat ~/.pw)"},
        {"\"$(pass show db/root)\"", "\"$(pass show db/root)\""},
        {"$(cat /run/secrets/db_password)", "$(cat /run/secrets/db_password)"},
        {"'%(db_password)s'", "'%(db_password)s'"},
        {"%(password)s", "%(password)s"},
        {"{{ vault_db_password }}", "{{ vault_db_password }}"},
        {"${{ secrets.DB_PASSWORD }}", "${{ secrets.DB_PASSWORD }}"},
        {"%DB_PASSWORD%", "%DB_PASSWORD%"},
        {"%env(DB_PASSWORD)%", "%env(DB_PASSWORD)%"},
        // Variables with a sigil whose name says what they hold.
        {"$DB_PASSWORD", "$DB_PASSWORD"},
        {"$db_password;", "$db_password;"},
        {"$_ENV['DB_PASSWORD']", "$_ENV['DB_PASSWORD']"},
        {"$cfg->{password}", "$cfg->{password}"},
        {"$request->input('password'),", "$request->input('password'),"},
        // Lookups of the environment or settings, calls, subscripts and paths.
        {"env('DB_PASSWORD'),", "env('DB_PASSWORD'),"},
        {"env('DB_PASSWORD', ''),", "env('DB_PASSWORD', ''),"},
        {"os.getenv(\"DB_PASSWORD\")", "os.getenv(\"DB_PASSWORD\")"},
        {"os.Getenv(\"DB_PASSWORD\")", "os.Getenv(\"DB_PASSWORD\")"},
        {"os.environ[\"DB_PASSWORD\"]", "os.environ[\"DB_PASSWORD\"]"},
        {"os.environ.get(\"DB_PASSWORD\")", "os.environ.get(\"DB_PASSWORD\")"},
        {"ENV['DB_PASSWORD']", "ENV['DB_PASSWORD']"},
        {"ENV.fetch('DB_PASSWORD')", "ENV.fetch('DB_PASSWORD')"},
        {"process.env.DB_PASSWORD,", "process.env.DB_PASSWORD,"},
        {"config('database.password'),", "config('database.password'),"},
        {"Configuration[\"Db:Password\"];", "Configuration[\"Db:Password\"];"},
        {"params[:password]", "params[:password]"},
        {"get_password()", "get_password()"},
        {"getpass.getpass()", "getpass.getpass()"},
        {"Hash::make($request->password),", "Hash::make($request->password),"},
        // A call that falls back from lookups to a name or an empty literal.
        {"cmp.Or(os.Getenv(\"DB_PASS\"), \"\")", "cmp.Or(os.Getenv(\"DB_PASS\"), \"\")"},
        {"cmp.Or(os.Getenv(\"DB_PASS\"), defaultPass)", "cmp.Or(os.Getenv(\"DB_PASS\"), defaultPass)"},
        {"cmp.Or(os.Getenv(\"API_TOKEN\"), os.Getenv(\"TOKEN\"))", "cmp.Or(os.Getenv(\"API_TOKEN\"), os.Getenv(\"TOKEN\"))"},
        // An empty default and a prompt are no literal.
        {"env('API_KEY', null);", "env('API_KEY', null);"},
        {"ENV.fetch('SSHPASS', nil),", "ENV.fetch('SSHPASS', nil),"},
        {"os.getenv(\"DB_PASSWORD\", None)", "os.getenv(\"DB_PASSWORD\", None)"},
        {"getpass.getpass(\"Password: \")", "getpass.getpass(\"Password: \")"},
        {"getpass.getpass(prompt='Enter your passphrase:')", "getpass.getpass(prompt='Enter your passphrase:')"},
        {"process.env.API_KEY || '';", "process.env.API_KEY || '';"},
        {"process.env.X || \"\"", "process.env.X || \"\""},
        {"process.env.DB_PASSWORD ?? null", "process.env.DB_PASSWORD ?? null"},
        {"getenv('DB_PASSWORD') ?: ''", "getenv('DB_PASSWORD') ?: ''"},
        {"ENV.fetch(\"DB_PASSWORD\") { nil }", "ENV.fetch(\"DB_PASSWORD\") { nil }"},
        {"config.password", "config.password"},
        {"settings.DB_PASSWORD", "settings.DB_PASSWORD"},
        {"cfg.Password", "cfg.Password"},
        {"Rails.application.credentials.db_password", "Rails.application.credentials.db_password"},
        // Sixteen names after the first at most.
        {path("config", 16, "password,"), path("config", 16, "password,")},
        {path("config", 17, "password,"), "[R],"},
        // A literal inside a reference or a call is a value: only it is hidden.
        {"${PGPASS:-Hunter2024x}", "[R]"},
        {"env('DB_PASSWORD', 'Hunter2024x'),", "env('DB_PASSWORD', '[R]'),"},
        {"os.getenv(\"DB_PASSWORD\", \"Hunter2024x\")", "os.getenv(\"DB_PASSWORD\", \"[R]\")"},
        {"bcrypt('Hunter2024x')", "bcrypt('[R]')"},
        {"Hash::make('Sommer2024'),", "Hash::make('[R]'),"},
        {"os.environ.get(\"X\", \"\u00F1and\u00FA77\")", "os.environ.get(\"X\", \"[R]\")"},
        {"env('API_KEY', 'null')", "env('API_KEY', '[R]')"},
        {"bcrypt('Sommer2024:')", "bcrypt('[R]')"},
        {"getEnv(\"API_TOKEN\", \"\u043B\u0435\u0442\u043E2026\")", "getEnv(\"API_TOKEN\", \"[R]\")"},
        {"cmp.Or(os.Getenv(\"DB_PASS\"), \"\u043B\u0435\u0442\u043E2026\")", "cmp.Or(os.Getenv(\"DB_PASS\"), \"[R]\")"},
        {"cmp.Or(os.Getenv(\"API_TOKEN\"), os.Getenv(\"TOKEN\"), 'dsky.97'),", "cmp.Or(os.Getenv(\"API_TOKEN\"), os.Getenv(\"TOKEN\"), '[R]'),"},
        {"cmp.Or(env('X'), \"Hunter2024x\")", "cmp.Or(env('X'), \"[R]\")"},
        // A literal ends at its closing quote whatever blank, mark or control stands before the
        // call's close; a word glued to the quote would run it on.
        {"os.environ.get(\"X\", \"Zugspitze2962\"\u0308)", "os.environ.get(\"X\", \"[R]\"\u0308)"},
        {"os.environ.get(\"X\", \"maple.leaf.77\"\u200B),", "os.environ.get(\"X\", \"[R]\"\u200B),"},
        {"env('DB_PASSWORD', 'Hunter2024x'\u00A0)", "env('DB_PASSWORD', '[R]'\u00A0)"},
        {"bcrypt(\"Hunter2024x\".encode())", "bcrypt(\"[R]\".encode())"},
        // A literal a reference falls back to is a value; the reference stays.
        {"ENV['API_KEY'] || 'c0rnflakes'", "ENV['API_KEY'] || '[R]'"},
        {"process.env.DB_PASSWORD || 'dsky'", "process.env.DB_PASSWORD || '[R]'"},
        {"process.env.X || 'dsky'", "process.env.X || '[R]'"},
        {"process.env.DB_PASSWORD??\"Hunter2024x\"", "process.env.DB_PASSWORD??\"[R]\""},
        {"os.getenv(\"DB_PASSWORD\") or \"Sommer2024\"", "os.getenv(\"DB_PASSWORD\") or \"[R]\""},
        {"{{ pwd | default('dsky') }}", "{{ pwd | default('[R]') }}"},
        {"{{ db_password|default(\"Hunter2024x\") }}", "{{ db_password|default(\"[R]\") }}"},
        {"getenv('REDIS_PASSWORD') ?: 'Mz7$vQ1!'", "getenv('REDIS_PASSWORD') ?: '[R]'"},
        {"ENV.fetch(\"DB_PASSWORD\") { \"Tango-Mike-88\" }", "ENV.fetch(\"DB_PASSWORD\") { \"[R]\" }"},
        {path("process.env", 15, "X || 'dsky'"), path("process.env", 15, "X || '[R]'")},
        {path("process.env", 16, "X || 'dsky'"), "[R] || 'dsky'"},
        // Made-up values that look a little like a reference stay values.
        {"Sunflower.Garden", "[R]"},
        {"`Sommer$2024`", "[R]"},
        {"`$Hunter2024`", "[R]"},
        {"My.Secret", "[R]"},
        {"maple.leaf.77", "[R]"},
        {"$ecret99", "[R]"},
        {"$Money2024", "[R]"},
        {"Hunter(2024)", "[R]"},
        {"x7Gq2LpW(seeapp)", "[R]"},
        {"x7Gq2LpW(null)", "[R]"},
        {"Hunter2024x or 'dsky'", "[R] or 'dsky'"},
        {"Sunflower.Garden || 'x7'", "[R] || 'x7'"},
        {"${SSHPASS:dsky}", "[R]"},
        {"\"Hunter2024x\"", "\"[R]\""},
        {"Hunter2024x.", "[R]"},
    };
    struct Key {
        std::string before, marker;
    };
    const std::vector<Key> keys = {
        {"password = ", "[REDACTED:password]"},   {"password: ", "[REDACTED:password]"},   {"'password' => ", "[REDACTED:password]"},
        {"password := ", "[REDACTED:password]"},  {"api_token = ", "[REDACTED:secret]"},   {"'api_key' => ", "[REDACTED:secret]"},
        {"Passwort: ", "[REDACTED:password]"},    {"Mot de passe = ", "[REDACTED:password]"},
    };
    for (const Key& key : keys) {
        for (const Row& row : rows) {
            std::string expected = row.expected;
            for (std::size_t at = expected.find("[R]"); at != std::string::npos; at = expected.find("[R]", at + key.marker.size()))
                expected.replace(at, 3, key.marker);
            expectRedactedOnceAlikeByBothRoads({{key.before + row.value, key.before + expected}});
            if (HasFailure()) return;
        }
    }
    // A path of names followed by more words is no reference: it may be a value glued to the
    // next label.
    expectRedactedOnceAlikeByBothRoads({
        {"password: sonnenblumen.password is Sommer2024", "password: [REDACTED:password]password is [REDACTED:password]"},
        {"password: config.password is Sommer2024", "password: [REDACTED:password]password is [REDACTED:password]"},
    });
    // After another language's label and any sign, the same.
    expectRedactedOnceAlikeByBothRoads({
        {"haslo := `$DB_PASSWORD`", "haslo := `$DB_PASSWORD`"},
        {"haslo = `$DB_PASSWORD`", "haslo = `$DB_PASSWORD`"},
        {"\tparola => `${PASSWORD}`,", "\tparola => `${PASSWORD}`,"},
        {"heslo: `$DB_PASSWORD`", "heslo: `$DB_PASSWORD`"},
        {"haslo := `Sommer2024`", "haslo := [REDACTED:password]"},
    });
    // An environment name at a line's start, the same.
    expectRedactedOnceAlikeByBothRoads({
        {"export DB_PASSWORD=${PGPASSWORD}", "export DB_PASSWORD=${PGPASSWORD}"},
        {"DB_PASSWORD=\"${DB_PASS}\"", "DB_PASSWORD=\"${DB_PASS}\""},
        {"API_TOKEN=$API_TOKEN_FILE", "API_TOKEN=$API_TOKEN_FILE"},
        {"DB_PASSWORD=$ecret99", "DB_PASSWORD=[REDACTED:env_secret]"},
        {"DB_PASSWORD=${DB_PASSWORD:-Hunter2024x}", "DB_PASSWORD=[REDACTED:env_secret]"},
        {"API_KEY = os.environ.get(\"X\", \"\u00F1and\u00FA77\")", "API_KEY = os.environ.get(\"X\", \"[REDACTED:env_secret]\")"},
        {"API_KEY = os.environ.get(\"API_KEY\", None)", "API_KEY = os.environ.get(\"API_KEY\", None)"},
        {"DB_PASSWORD = ENV['DB_PASSWORD'] || 'c0rnflakes'", "DB_PASSWORD = ENV['DB_PASSWORD'] || '[REDACTED:env_secret]'"},
        // A call's literal ends its argument: a line repeated inside its own default keeps its inner key.
        {"SECRET = os.environ.get(\"X\", \"SECRET = os.environ.get(\"X\", \"Bl4ckb1rd\")\")\")",
         "SECRET = [REDACTED:env_secret]\"X\", \"SECRET = os.environ.get(\"X\", \"[REDACTED:secret]\")\")\")"},
        {"API_KEY = os.environ.get(\"X\", \"Zugspitze2962\"\u0308)", "API_KEY = os.environ.get(\"X\", \"[REDACTED:env_secret]\"\u0308)"},
    });
}

TEST(RedactionInContext, AnElementThatAKeyNamesHoldsTheValueTheKeyWouldTakeAfterAnEqualsSign) {
    // Settings files in XML write a secret as an element's text. Its name is a key, and the text
    // up to the next "<" its value, read as after "name = ": the closing tag stays. Others name
    // the key in a "key" or "name" attribute ("<add key=\"Password\" value=\"…\"/>").
    struct Element {
        std::string name, text, expected;
    };
    const std::vector<Element> elements = {
        {"password", "Hunter2024x", "[REDACTED:password]"},
        {"Password", "Hunter2024x", "[REDACTED:password]"},
        {"db.password", "Hunter2024x", "[REDACTED:password]"},
        {"smtp_pass", "hunter2", "[REDACTED:password]"},
        {"passphrase", "correct-horse-battery", "[REDACTED:password]"},
        {"password", "${DB_PASSWORD}", "${DB_PASSWORD}"},
        {"pass", "${DB_PASS:?}", "${DB_PASS:?}"},
        {"password", "${DB_PASSWORD:-Hunter2024x}", "[REDACTED:password]"},
        {"password", "${DB_PASSWORD:-}", "${DB_PASSWORD:-}"},
        {"pwd", "${DB_PASSWORD:-}", "${DB_PASSWORD:-}"},
        {"token", "${API_TOKEN:=}", "${API_TOKEN:=}"},
        {"pass", "${env:DB_PASSWORD}", "${env:DB_PASSWORD}"},
        {"password", "${env:Hunter2024x}", "[REDACTED:password]"},
        {"password", "\"Hunter 2024x\"", "\"[REDACTED:password]\""},
        {"api-key", "abc123def456ghi", "[REDACTED:secret]"},
        {"secret", "abc123def456ghi", "[REDACTED:secret]"},
        {"client_secret", "Zx81kLmQ0pR7", "[REDACTED:secret]"},
        {"token", "abc123def456ghi", "[REDACTED:secret]"},
        // Values kept as after an equals sign.
        {"password", "", ""},
        {"password", "ab", "ab"},
        {"password", "12", "12"},
        {"password", "required", "required"},
        {"password", "true", "true"},
        {"password", "null", "null"},
        {"password", "see below", "see below"},
        {"password", "8-64 characters", "8-64 characters"},
        {"password", "[REDACTED:password]", "[REDACTED:password]"},
        {"passwordHint", "my dog", "my dog"},
        {"passwordLength", "12", "12"},
    };
    for (const Element& e : elements) {
        expectRedactedOnceAlikeByBothRoads({{"<" + e.name + ">" + e.text + "</" + e.name + ">", "<" + e.name + ">" + e.expected + "</" + e.name + ">"},
                                            {e.name + " = " + e.text, e.name + " = " + e.expected}});
        // The same text as a section of character data, all the element holds.
        expectRedactedOnceAlikeByBothRoads({{"<" + e.name + "><![CDATA[" + e.text + "]]></" + e.name + ">",
                                             "<" + e.name + "><![CDATA[" + e.expected + "]]></" + e.name + ">"}});
        if (HasFailure()) return;
    }
    expectRedactedOnceAlikeByBothRoads({
        // After Devanagari whose U+093C holds the byte of a "<".
        {"\u0921\u093C\u0928\u093E <password>Hunter2024x</password>", "\u0921\u093C\u0928\u093E <password>[REDACTED:password]</password>"},
        // Elements beside others, on one line and on several.
        {"<user>bob</user><password>Hunter2024x</password><host>db</host>", "<user>bob</user><password>[REDACTED:password]</password><host>db</host>"},
        {"<password>Hunter2024x</password> <password>Sommer2024!</password>",
         "<password>[REDACTED:password]</password> <password>[REDACTED:password]</password>"},
        {"<server>\n  <id>db</id>\n  <password>Hunter2024x</password>\n</server>",
         "<server>\n  <id>db</id>\n  <password>[REDACTED:password]</password>\n</server>"},
        // An element with no text, a closing tag, and words that name a password in markup.
        {"<password/>", "<password/>"},
        {"<password></password>", "<password></password>"},
        {"</password>Hunter2024x", "</password>Hunter2024x"},
        {"<p>Password</p>", "<p>Password</p>"},
        {"<label>Password</label>", "<label>Password</label>"},
        {"<label for=\"password\">Password</label>", "<label for=\"password\">Password</label>"},
        // A "key" or "name" attribute that is a key: the tag's "value" attribute, or the
        // element's text, is its value.
        {"<add key=\"Password\" value=\"Hunter2024x\"/>", "<add key=\"Password\" value=\"[REDACTED:password]\"/>"},
        {"<add key='db.password' value='Hunter2024x' />", "<add key='db.password' value='[REDACTED:password]' />"},
        {"<add key=\"Password' value=\"Hunter2024x\"/>", "<add key=\"Password' value=\"[REDACTED:password]\"/>"},
        {"<add key=\"ApiKey\" value=\"abc123def456ghi\"/>", "<add key=\"ApiKey\" value=\"[REDACTED:secret]\"/>"},
        {"<property name=\"password\" value=\"Hunter2024x\"/>", "<property name=\"password\" value=\"[REDACTED:password]\"/>"},
        {"<property name=\"password\">Hunter2024x</property>", "<property name=\"password\">[REDACTED:password]</property>"},
        {"<property name=\"password\">${DB_PASSWORD}</property>", "<property name=\"password\">${DB_PASSWORD}</property>"},
        {"<entry key=\"pwd\">Hunter2024x</entry>", "<entry key=\"pwd\">[REDACTED:password]</entry>"},
        {"<property name=\"password\"><![CDATA[Hunter2024x]]></property>", "<property name=\"password\"><![CDATA[[REDACTED:password]]]></property>"},
        {"<password><![CDATA[ab]c!d9]]></password>", "<password><![CDATA[[REDACTED:password]]]></password>"},
        {"<input type=\"password\" name=\"password\" value=\"Hunter2024x\">", "<input type=\"password\" name=\"password\" value=\"[REDACTED:password]\">"},
        {"<add key=\"Password\" value=\"\"/>", "<add key=\"Password\" value=\"\"/>"},
        {"<property name=\"password\"></property>", "<property name=\"password\"></property>"},
        {"<field name=\"password\">see below</field>", "<field name=\"password\">see below</field>"},
        {"<add key=\"PasswordLength\" value=\"12\"/>", "<add key=\"PasswordLength\" value=\"12\"/>"},
        {"<input name=\"password\" type=\"password\">", "<input name=\"password\" type=\"password\">"},
        // A key in angle brackets with no closing tag after it on its line is a placeholder.
        {"connect(user=\"app\", authToken=\"<your-password>\") L\u00D6SEN:\"Mz7$vQ1!\"",
         "connect(user=\"app\", authToken=\"[REDACTED:secret]\") L\u00D6SEN:\"[REDACTED:password]\""},
        {"Enter <password> here", "Enter <password> here"},
        // A placeholder in angle brackets before blanks is none.
        {"Temporary password: <password> (change it after first login)", "Temporary password: [REDACTED:password] (change it after first login)"},
        {"token: <TOKEN> expires in 1h", "token: [REDACTED:secret] expires in 1h"},
    });
}

TEST(RedactionInContext, AKeyThatIndexesAMapOrThatASetterNamesTakesTheValueAnEqualsSignWouldGiveIt) {
    // Code sets a secret in a map or array by its quoted key ("$config['password'] = …", Ruby's
    // ENV['…'], Python's os.environ["…"]), or hands a setter the key's name and its value
    // ("define('DB_PASSWORD', '…')" of PHP, Go's os.Setenv, Java's System.setProperty). Each is
    // redacted as its twin "cfg.KEY = VALUE" is.
    struct Assigned {
        std::string key, value, expected;
    };
    const std::vector<Assigned> quoted = {
        {"password", "'Hunter2024x'", "'[REDACTED:password]'"},
        {"DB_PASSWORD", "\"Hunter 2024x\"", "\"[REDACTED:password]\""},
        {"db.password", "'Hunter2024x'", "'[REDACTED:password]'"},
        {"smtp_pass", "\"hunter2\"", "\"[REDACTED:password]\""},
        {"Passwort", "'Sommer2024'", "'[REDACTED:password]'"},
        {"token", "'abc123def456ghi'", "'[REDACTED:secret]'"},
        {"API_KEY", "\"abcdef1234567890abcd\"", "\"[REDACTED:secret]\""},
        {"client_secret", "'Zx81kLmQ0pR7'", "'[REDACTED:secret]'"},
        {"password", "'Pw: Hunter2024x'", "'[REDACTED:password]'"},
        // Values kept: empty, too short, a marker, a reference to where the value is kept.
        {"password", "\"${DB_PASSWORD}\"", "\"${DB_PASSWORD}\""},
        {"token", "'${env:DB_PASSWORD}'", "'${env:DB_PASSWORD}'"},
        {"SENHA", "\"${env:DB_PASSWORD}\"", "\"${env:DB_PASSWORD}\""},
        {"password", "''", "''"},
        {"DB_PASSWORD", "\"\"", "\"\""},
        {"token", "'ab'", "'ab'"},
        {"password", "'[REDACTED:password]'", "'[REDACTED:password]'"},
        // No key: a key word glued to another word.
        {"passwordLength", "'12'", "'12'"},
    };
    struct Frame {
        std::string before, sign, after;
    };
    const std::vector<Frame> frames = {
        {"$config['", "'] = ", ";"},  {"ENV[\"", "\"]=", ""},        {"settings['db']['", "'] = ", ""},
        {"define('", "', ", ");"},    {"os.Setenv(\"", "\", ", ")"}, {"System.setProperty(\"", "\", ", ");"},
        // After Devanagari, whose U+0928 holds the byte of a "(".
        {"\u0928\u093E\u092E define('", "', ", ");"},
    };
    for (const Assigned& a : quoted) {
        for (const auto& [before, sign, after] : frames) {
            expectRedactedOnceAlikeByBothRoads({{before + a.key + sign + a.value + after, before + a.key + sign + a.expected + after},
                                                {"cfg." + a.key + " = " + a.value, "cfg." + a.key + " = " + a.expected}});
            if (HasFailure()) return;
        }
    }
    // A bare value after an indexed key is read as after an equals sign: truth values, null,
    // references and a pointer to the value are kept, as after any key.
    const std::vector<Assigned> bare = {
        {"password", "Hunter2024x", "[REDACTED:password]"},
        {"password", "null", "null"},
        {"token", "true", "true"},
        {"password", "None", "None"},
        {"password", "getenv('DB_PASSWORD')", "getenv('DB_PASSWORD')"},
        {"token", "see below", "see below"},
        {"password", "env('API_KEY', null)", "env('API_KEY', null)"},
        {"API_KEY", "ENV['API_KEY'] || 'c0rnflakes'", "ENV['API_KEY'] || '[REDACTED:secret]'"},
    };
    for (const Assigned& a : bare) {
        for (const auto& [before, sign, after] : {frames[0], frames[1]}) {
            expectRedactedOnceAlikeByBothRoads({{before + a.key + sign + a.value + after, before + a.key + sign + a.expected + after},
                                                {"cfg." + a.key + " = " + a.value, "cfg." + a.key + " = " + a.expected}});
            if (HasFailure()) return;
        }
    }
    expectRedactedOnceAlikeByBothRoads({
        // Several on a line, and blanks inside the setter's brackets.
        {"define('DB_USER', 'root'); define('DB_PASSWORD', 'Hunter2024x'); define('DB_HOST', 'localhost');",
         "define('DB_USER', 'root'); define('DB_PASSWORD', '[REDACTED:password]'); define('DB_HOST', 'localhost');"},
        {"define( 'DB_PASSWORD', 'Hunter2024x' );", "define( 'DB_PASSWORD', '[REDACTED:password]' );"},
        {"setenv(\"API_TOKEN\", \"abc123def456ghi\", 1);", "setenv(\"API_TOKEN\", \"[REDACTED:secret]\", 1);"},
        {"std::env::set_var(\"DB_PASSWORD\", \"Hunter2024x\");", "std::env::set_var(\"DB_PASSWORD\", \"[REDACTED:password]\");"},
        {"os.environ[\"DB_PASSWORD\"] = \"Hunter2024x\"", "os.environ[\"DB_PASSWORD\"] = \"[REDACTED:password]\""},
        {"$cfg['password']='Hunter2024x';", "$cfg['password']='[REDACTED:password]';"},
        // A setter's second argument that is no quoted text is code.
        {"os.Setenv(\"DB_PASSWORD\", pw)", "os.Setenv(\"DB_PASSWORD\", pw)"},
        {"define('DB_PASSWORD', getenv('DB_PASSWORD'));", "define('DB_PASSWORD', getenv('DB_PASSWORD'));"},
        // Calls of other names, lists of names, and a key read or compared.
        {"t('password', 'Your password')", "t('password', 'Your password')"},
        {"$form->add('password', 'password');", "$form->add('password', 'password');"},
        {"undefine('DB_PASSWORD', 'Hunter2024x')", "undefine('DB_PASSWORD', 'Hunter2024x')"},
        {"fields = [\"username\", \"password\", \"email\"]", "fields = [\"username\", \"password\", \"email\"]"},
        {"if ($_POST['password'] == $row['password']) {", "if ($_POST['password'] == $row['password']) {"},
        {"echo $row['password'];", "echo $row['password'];"},
        {"$x = $config['password'];", "$x = $config['password'];"},
    });
}

TEST(RedactionInContext, ACommandsPasswordOptionTakesTheValueItsLongPasswordOptionWouldTake) {
    // The tools people type a password into: the database client's "-p" with the password glued
    // to it, sshpass's "-p" glued or after blanks, the store client's "-a" after blanks, the
    // password file tool's last argument in batch mode, the certificate tool's "pass:". Each
    // value is read as after "--password=" in the same place.
    const std::vector<Redacted> values = {
        {"S0mmer2024!", "[REDACTED:password]"},
        {"06f8bd71077f12cd", "[REDACTED:password]"},
        {"\u00F1and\u00FA77", "[REDACTED:password]"},
        {"\"S0mmer 2024\"", "\"[REDACTED:password]\""},
        // A value that holds a key word: the option is no long option's name.
        {"mot2passe", "[REDACTED:password]"},
        // Kept: a reference to where the password is kept, a truth value.
        {"$MYSQL_PWD", "$MYSQL_PWD"},
        {"\"$PW\"", "\"$PW\""},
        {"true", "true"},
    };
    struct Command {
        std::string before, option, after;
    };
    const std::vector<Command> commands = {
        {"mysql -u root ", "-p", " shop"},
        {"$ mysqldump -h db.local -u app ", "-p", " shop > shop.sql"},
        {"cd /tmp; mysql -uroot ", "-p", ""},
        {"mariadb --host=db -u app ", "-p", " -e 'select 1'"},
        {"sshpass ", "-p", " ssh bob@host"},
        {"sshpass ", "-p ", " ssh bob@host"},
        {"redis-cli ", "-a ", " ping"},
        {"redis-cli -h db.local -p 6379 ", "-a\t", " --scan"},
        // The password file tool in batch mode, after the file and the user or the user alone.
        {"htpasswd -b -c /etc/nginx/.htpasswd anna ", "", ""},
        {"sudo htpasswd -nb bob ", "", " > line.txt"},
        // The document database shell and its tools, "-p" and blanks before the password.
        {"mongo -u admin ", "-p ", " --authenticationDatabase admin"},
        {"mongodump --port 27017 -u app ", "-p\t", " --db shop"},
        {"mongosh -u app ", "-p", " --host db.internal"},
        // The certificate tool's password given in its argument.
        {"openssl rsa -in key.pem -passin ", "pass:", " -out plain.pem"},
        {"openssl pkcs12 -export -in cert.pem -passout ", "pass:", ""},
        {"openssl enc -aes-256-cbc -pass ", "pass:", " -in notes.txt"},
        {"openssl enc -aes-256-cbc ", "-k ", " -in notes.txt -out notes.enc"},
        {"$ openssl enc -d -in notes.enc ", "-k\t", ""},
        // What "echo" writes into the password tool's "--stdin" through a pipe.
        {"echo ", "", " | passwd --stdin bob"},
        {"$ echo -n ", "", " | sudo passwd --stdin bob"},
    };
    for (const Redacted& v : values) {
        for (const auto& [before, option, after] : commands) {
            expectRedactedOnceAlikeByBothRoads({{before + option + v.text + after, before + option + v.expected + after},
                                                {before + "--password=" + v.text + after, before + "--password=" + v.expected + after}});
            if (HasFailure()) return;
        }
    }
    expectRedactedOnceAlikeByBothRoads({
        // "-p" before a blank asks for the password; other tools' "-p" and "-a" take no password.
        {"mysql -u root -p shop", "mysql -u root -p shop"},
        {"mysql -u root -p", "mysql -u root -p"},
        {"mysql -u root -p -h db", "mysql -u root -p -h db"},
        {"use mysql -p for the prompt", "use mysql -p for the prompt"},
        {"sshpass -e ssh bob@host", "sshpass -e ssh bob@host"},
        {"redis-cli -a", "redis-cli -a"},
        {"ssh -p 2222 bob@host", "ssh -p 2222 bob@host"},
        {"docker run -p 8080:80 nginx", "docker run -p 8080:80 nginx"},
        {"grep -p pattern file", "grep -p pattern file"},
        // Without batch mode the password file tool asks; the certificate tool's other sources
        // name where the password is.
        {"htpasswd -c /etc/nginx/.htpasswd anna", "htpasswd -c /etc/nginx/.htpasswd anna"},
        {"htpasswd -b /etc/nginx/.htpasswd anna", "htpasswd -b /etc/nginx/.htpasswd anna"},
        {"git checkout -b feature", "git checkout -b feature"},
        {"mongo -u admin -p --authenticationDatabase admin", "mongo -u admin -p --authenticationDatabase admin"},
        {"mongo -u admin -p", "mongo -u admin -p"},
        {"# mongosh -u admin -p 2>/dev/null", "# mongosh -u admin -p 2>/dev/null"},
        {"mongosh -u admin -p | tee log.txt", "mongosh -u admin -p | tee log.txt"},
        {"Mongolia -p Sommer2024", "Mongolia -p Sommer2024"},
        {"mongoose -p 3000", "mongoose -p 3000"},
        // "echo" into no password tool, into one that reads the terminal, or a variable's value.
        {"echo done | tee log", "echo done | tee log"},
        {"echo Hunter2024x", "echo Hunter2024x"},
        {"echo Hunter2024x | passwd bob", "echo Hunter2024x | passwd bob"},
        {"echo \"$PASS\" | passwd --stdin bob", "echo \"$PASS\" | passwd --stdin bob"},
        {"echo ${NEW_PW} | passwd --stdin bob", "echo ${NEW_PW} | passwd --stdin bob"},
        // The file share client's user, then "%" and the password; a user alone asks for it.
        {"smbclient //nas/share -U anna%Sommer2024", "smbclient //nas/share -U anna%[REDACTED:password]"},
        {"smbclient -U anna%x7Gq2LpW! //nas/share", "smbclient -U anna%[REDACTED:password] //nas/share"},
        {"smbclient //nas/share --user=anna%Sommer2024", "smbclient //nas/share --user=anna%[REDACTED:password]"},
        {"smbclient -U anna //nas/share", "smbclient -U anna //nas/share"},
        {"smbclient //nas/share -U anna%", "smbclient //nas/share -U anna%"},
        {"smbclient //nas/share -U anna%\"$SMB_PW\"", "smbclient //nas/share -U anna%\"$SMB_PW\""},
        // Or the argument after the share, the user after it; without a user, or an option or a
        // reference there, it asks.
        {"smbclient //nas/backup Bl4ckb1rd -U anna -c 'ls'", "smbclient //nas/backup [REDACTED:password] -U anna -c 'ls'"},
        {"sudo smbclient //nas/backup lighthouse --user=anna", "sudo smbclient //nas/backup [REDACTED:password] --user=anna"},
        {"smbclient //nas/share 'Sommer 2024' -U anna", "smbclient //nas/share '[REDACTED:password]' -U anna"},
        {"smbclient //nas/share lighthouse", "smbclient //nas/share lighthouse"},
        {"smbclient //nas/share -N -U anna", "smbclient //nas/share -N -U anna"},
        {"smbclient //nas/share $SMB_PW -U anna", "smbclient //nas/share $SMB_PW -U anna"},
        {"smbclient //nas/share < cmds.txt -U anna", "smbclient //nas/share < cmds.txt -U anna"},
        {"smbclient -L //nas -U anna", "smbclient -L //nas -U anna"},
        {"openssl rsa -in key.pem -passin env:KEY_PASS -out plain.pem", "openssl rsa -in key.pem -passin env:KEY_PASS -out plain.pem"},
        {"openssl pkcs12 -export -passout file:pass.txt -out cert.p12", "openssl pkcs12 -export -passout file:pass.txt -out cert.p12"},
        {"openssl req -new -key key.pem -passin stdin", "openssl req -new -key key.pem -passin stdin"},
        {"openssl enc -aes-256-cbc -pass env:ENC_PASS -in notes.txt", "openssl enc -aes-256-cbc -pass env:ENC_PASS -in notes.txt"},
        {"openssl enc -aes-256-cbc -pass file:/root/pw.txt -in notes.txt", "openssl enc -aes-256-cbc -pass file:/root/pw.txt -in notes.txt"},
        {"openssl enc -d -pass fd:3 -in notes.enc", "openssl enc -d -pass fd:3 -in notes.enc"},
        {"openssl enc -pass stdin -in notes.txt", "openssl enc -pass stdin -in notes.txt"},
        {"openssl enc -pass Sommer2024 -in notes.txt", "openssl enc -pass [REDACTED:password] -in notes.txt"},
        {"openssl enc -aes-256-cbc -k -in notes.txt", "openssl enc -aes-256-cbc -k -in notes.txt"},
        {"openssl enc -aes-256-cbc -k", "openssl enc -aes-256-cbc -k"},
        {"openssl enc -k 2>/dev/null", "openssl enc -k 2>/dev/null"},
        {"openssl enc -aes-256-cbc -kfile /root/key.txt -in notes.txt", "openssl enc -aes-256-cbc -kfile /root/key.txt -in notes.txt"},
        {"tar -k -xf backup.tar Sommer2024", "tar -k -xf backup.tar Sommer2024"},
        {"Boarding pass: LH1234", "Boarding pass: LH1234"},
        {"tar -pxf backup.tar", "tar -pxf backup.tar"},
        {"ls -a /tmp", "ls -a /tmp"},
        // A number is read as after "--password=": kept before more of the line.
        {"mysql -u root -p3600 shop", "mysql -u root -p3600 shop"},
        // The variables those commands read a password from, as they spell them.
        {"ENV['SSHPASS'] = 'S3cr3t!'", "ENV['SSHPASS'] = '[REDACTED:password]'"},
        {"SSHPASS: \"dsky\"", "SSHPASS: \"[REDACTED:password]\""},
        {"SSHPASS_FILE: \"dsky\"", "SSHPASS_FILE: \"[REDACTED:password]\""},
        {"os.Setenv(\"PGPASSWORD\", \"dsky\")", "os.Setenv(\"PGPASSWORD\", \"[REDACTED:password]\")"},
        {"define('SSHPASS', 'dsky');", "define('SSHPASS', '[REDACTED:password]');"},
        {"$ PGPASSWORD=Sommer2024 psql -h db", "$ PGPASSWORD=[REDACTED:password] psql -h db"},
        {"docker run -e SSHPASS=Sommer2024 img", "docker run -e SSHPASS=[REDACTED:password] img"},
        {"ENV['SSHPASS'] = ENV.fetch('X', nil)", "ENV['SSHPASS'] = ENV.fetch('X', nil)"},
        // The last word of a dotted run, after a word.
        {"process.env.SSHPASS = 'Sommer2024';", "process.env.SSHPASS = '[REDACTED:password]';"},
        {"process.env.PGPASSWORD = process.env.PGPASSWORD || 'maple.leaf.77';",
         "process.env.PGPASSWORD = process.env.PGPASSWORD || '[REDACTED:password]';"},
        {"config.PGPASSWORD: x7Gq2LpW9", "config.PGPASSWORD: [REDACTED:password]"},
        {"process.env.SSHPASS.value = 'Sommer2024'", "process.env.SSHPASS.value = 'Sommer2024'"},
        {"x.SSHPASSX = 'Sommer2024'", "x.SSHPASSX = 'Sommer2024'"},
        {"a_.SSHPASS = 'Sommer2024'", "a_.SSHPASS = 'Sommer2024'"},
        {"a..SSHPASS = 'Sommer2024'", "a..SSHPASS = 'Sommer2024'"},
        // The message shown where the variable is not set is none of its value; a default is.
        {"secret_key: ${SSHPASS:?missing}", "secret_key: ${SSHPASS:?missing}"},
        {"  SSHPASS: ${SSHPASS:?missing}", "  SSHPASS: ${SSHPASS:?missing}"},
        {"      - PGPASSWORD=${PGPASSWORD:?missing}", "      - PGPASSWORD=${PGPASSWORD:?missing}"},
        {"DB_PASSWORD: ${DB_PASSWORD:?must be set}", "DB_PASSWORD: ${DB_PASSWORD:?must be set}"},
        {"  - PGPASSWORD=${PGPASSWORD:?set it in .env first} # db", "  - PGPASSWORD=${PGPASSWORD:?set it in .env first} # db"},
        {"x ${DB_PASSWORD:?must be set}", "x ${DB_PASSWORD:?must be set}"},
        {"api_token = ${SSHPASS:dsky}", "api_token = [REDACTED:secret]"},
        // A command's output is where the password comes from, never cut.
        {"# SSHPASS=$(cat ~/.pw) sshpass -e ssh anna@nas", "# SSHPASS=$(cat ~/.pw) sshpass -e ssh anna@nas"},
        {"      SSHPASS: $(cat /run/secrets/db) ", "      SSHPASS: $(cat /run/secrets/db) "},
        {"SSHPASS=Sommer2024 sshpass -e ssh anna@nas", "SSHPASS=[REDACTED:env_secret] sshpass -e ssh anna@nas"},
        {"bash: sshpass: command not found", "bash: sshpass: command not found"},
        {"ENV['SSHPASSX'] = 'dsky'", "ENV['SSHPASSX'] = 'dsky'"},
        {"ENV['XSSHPASS'] = 'dsky'", "ENV['XSSHPASS'] = 'dsky'"},
        // Two commands on a line, each with its own password.
        {"mysql -uroot -pS0mmer2024! shop && redis-cli -a Winter2025 ping",
         "mysql -uroot -p[REDACTED:password] shop && redis-cli -a [REDACTED:password] ping"},
    });
}

TEST(RedactionInContext, ContainerLoginsAndWindowsSharesHideTheirPasswordAndKeepEveryOtherOption) {
    // The container tools' registry login takes the password in "-p", glued or after blanks, or in
    // "--password"; the Windows share client takes it as the argument after the share, before or
    // after the user option, or with none as the command's last argument but for options, and its
    // account command after the user's name. Each value is read as after "--password=" on the same line, a word of
    // letters alone too: the option takes one argument, and what follows is the command line's.
    const std::vector<Redacted> values = {
        {"Hunter2024x", "[REDACTED:password]"},
        {"sunflower", "[REDACTED:password]"},
        {"'Sommer 2024'", "'[REDACTED:password]'"},
        // Kept: a reference to where the password is kept, a truth value.
        {"$REGISTRY_PW", "$REGISTRY_PW"},
        {"true", "true"},
    };
    struct Command {
        std::string before, after;
    };
    const std::vector<Command> commands = {
        {"docker login -u bob -p ", " registry.example.com"},
        {"podman login -u bob -p ", " quay.io"},
        {"buildah login -u bob -p ", " quay.io"},
        {"sudo docker --config /tmp/cfg login registry.example.com -u bob -p", ""},
        {"docker login -u bob --password ", " registry.example.com"},
        {"docker login -u bob --password=", " registry.example.com"},
        {"net use Z: \\\\server\\share /user:bob ", ""},
        {"net use Z: \\\\srv\\s ", " /user:bob"},
        {"NET USE \\\\srv\\backup\\2026 /PERSISTENT:NO /USER:CORP\\bob ", ""},
        {"net use Z: \\\\server\\share ", ""},
        {"NET USE \\\\srv\\s ", " /PERSISTENT:NO"},
        {"net use \\\\nas\\backup ", " && dir \\\\nas\\backup"},
        // The account command takes it after the user's name, on a line of its own or before
        // an option.
        {"net user administrator ", ""},
        {"net user bob ", " /add"},
        {"NET USER \"Anna K\" ", " /ADD /DOMAIN"},
        {"C:\\Users\\bob> net user bob ", ""},
        {"net user bob ", " && net localgroup administrators bob /add"},
        {"Then type net user bob ", " /add"},
        {"REM net user bob ", ""},
        {"@net user bob ", ""},
    };
    for (const Redacted& v : values) {
        for (const auto& [before, after] : commands) {
            // A word of letters alone after a long option and a blank may be a word of the text.
            if (v.text == "sunflower" && before.ends_with("--password ")) continue;
            expectRedactedOnceAlikeByBothRoads({{before + v.text + after, before + v.expected + after}});
            if (HasFailure()) return;
        }
    }
    expectRedactedOnceAlikeByBothRoads({
        // "--password" with nothing glued to its sign gives an empty argument, and the next word
        // is another (but for one that looks made up); an option that names the password's file
        // or its source, or "-p" that asks for it, gives none.
        {"docker login -u bob --password= serve", "docker login -u bob --password= serve"},
        {"app --password=  serve --verbose", "app --password=  serve --verbose"},
        {"app --password= Hunter2024x", "app --password= [REDACTED:password]"},
        {"docker login --password-file=/run/secrets/db", "docker login --password-file=/run/secrets/db"},
        {"app --db_password_file=/run/secrets/db", "app --db_password_file=/run/secrets/db"},
        {"echo $PW | docker login -u bob --password-stdin ghcr.io", "echo $PW | docker login -u bob --password-stdin ghcr.io"},
        {"docker login -u bob -p", "docker login -u bob -p"},
        {"docker login -u bob -p --password-stdin", "docker login -u bob -p --password-stdin"},
        // Two blanks after "-p" leave an empty argument before the next (but for one that looks
        // made up); a usage line's word for the value, and a redirection, are none.
        {"docker login -u anna -p  registry.example.org", "docker login -u anna -p  registry.example.org"},
        {"docker login -u anna -p  Hunter2024x registry.example.org", "docker login -u anna -p  [REDACTED:password] registry.example.org"},
        {"usage: sshpass -p password ssh host", "usage: sshpass -p password ssh host"},
        {"--password=PASSWORD   Password to use when connecting", "--password=PASSWORD   Password to use when connecting"},
        {"mysql -u root -pxxx db", "mysql -u root -pxxx db"},
        {"net use Z: \\\\nas\\share /user:anna 2>&1", "net use Z: \\\\nas\\share /user:anna 2>&1"},
        // "-p" of their other commands, and of other tools, is no password.
        {"docker run -p 8080:80 nginx", "docker run -p 8080:80 nginx"},
        {"podman run -d -p 8080:80 nginx", "podman run -d -p 8080:80 nginx"},
        {"docker compose -p shop up -d", "docker compose -p shop up -d"},
        {"ssh -p 2222 bob@host", "ssh -p 2222 bob@host"},
        {"git log -p", "git log -p"},
        {"mkdir -p /var/log/app", "mkdir -p /var/log/app"},
        {"grep -p pattern file", "grep -p pattern file"},
        {"Use docker login to sign in.", "Use docker login to sign in."},
        // With "*" or an option after the share, or nothing, the share client asks; a share
        // followed by more words is a sentence's.
        {"net use Z: \\\\srv\\share * /user:bob", "net use Z: \\\\srv\\share * /user:bob"},
        {"net use Z: \\\\srv\\share *", "net use Z: \\\\srv\\share *"},
        {"net use Z: \\\\srv\\share", "net use Z: \\\\srv\\share"},
        {"net use Z: \\\\srv\\share /persistent:yes", "net use Z: \\\\srv\\share /persistent:yes"},
        {"Run net use Z: \\\\srv\\share to map the drive.", "Run net use Z: \\\\srv\\share to map the drive."},
        {"net use Z: \\\\srv\\share /user:bob", "net use Z: \\\\srv\\share /user:bob"},
        {"net use Z: /delete", "net use Z: /delete"},
        {"The net use of the funds was positive.", "The net use of the funds was positive."},
        // The account command with "*" asks for the password; with an option or nothing after the
        // user's name it shows or changes the account; inside a sentence "net user" counts users.
        {"net user bob * /add", "net user bob * /add"},
        {"net user bob /delete", "net user bob /delete"},
        {"net user bob /active:no", "net user bob /active:no"},
        {"net user", "net user"},
        {"net user bob", "net user bob"},
        {"net user bob /domain", "net user bob /domain"},
        {"Run net user bob to see the account.", "Run net user bob to see the account."},
        {"The net user count fell.", "The net user count fell."},
        {"We saw net user gains slowed", "We saw net user gains slowed"},
        {"FIRM net user anna dsky", "FIRM net user anna dsky"},
        // A line of a report may open with the figure in lower case; an option after the word
        // still makes it the command.
        {"net user growth slowed", "net user growth slowed"},
        {"net user adds fell.\nnet user churn rose", "net user adds fell.\nnet user churn rose"},
        {"  net user count dropped", "  net user count dropped"},
        {"net user growth S3cr3tPass /add", "net user growth [REDACTED:password] /add"},
        {"net user growthy slowed", "net user growthy [REDACTED:password]"},
        // A glued value, and two commands on one line.
        {"docker login -u bob -pS0mmer2024 ghcr.io", "docker login -u bob -p[REDACTED:password] ghcr.io"},
        {"docker login -u a -p Sommer2024 r.io && podman login -u b -p Winter2025 q.io",
         "docker login -u a -p [REDACTED:password] r.io && podman login -u b -p [REDACTED:password] q.io"},
    });
}

TEST(RedactionInContext, ASecretsLongOptionWithNothingGluedToItsSignOrThatNamesItsFileGivesNoValue) {
    // As a password's option: blanks after the sign end an empty argument and the next word is
    // another (but for one that looks made up), and an option that names the file holding the
    // secret gives its path, not the secret. A key that is no long option keeps its reading.
    expectRedactedOnceAlikeByBothRoads({
        {"run --token= serve", "run --token= serve"},
        {"app --token=  serve --verbose", "app --token=  serve --verbose"},
        {"app --secret= serve now", "app --secret= serve now"},
        {"app --token= --port 80", "app --token= --port 80"},
        {"app --token= $TOKEN", "app --token= $TOKEN"},
        {"app --token-file=/run/secrets/t", "app --token-file=/run/secrets/t"},
        {"app --api-key-file=/run/k", "app --api-key-file=/run/k"},
        {"app --token= abc123xyz", "app --token= [REDACTED:secret]"},
        {"app --client-secret= Zx9!qq7wLp", "app --client-secret= [REDACTED:secret]"},
        {"app --auth-token= tok_9f8e7d6c5b4a", "app --auth-token= [REDACTED:secret]"},
        {"app --token=abc123xyz", "app --token=[REDACTED:secret]"},
        {"app --token=serve", "app --token=[REDACTED:secret]"},
        {"app --api-key=sk9aF3kQ2mX7pLq", "app --api-key=[REDACTED:secret]"},
        {"token= serve", "token= [REDACTED:secret]"},
        {"api_token = serve", "api_token = [REDACTED:secret]"},
    });
}

TEST(RedactionInContext, AKeyThatNamesItsFileOrAnEmptyAssignmentBeforeACommandGivesNoValue) {
    // A key whose last word is "file" holds a path to where the secret is kept, in the
    // environment, a container's option or a settings file; any other value after it stays the
    // key's. An upper-case name glued to its equals sign and then blanks is set empty for the
    // command after it, a word of lower-case letters with arguments; a word with a digit or a
    // capital, a path, or a word alone on its line may be the value a careless hand wrote.
    expectRedactedOnceAlikeByBothRoads({
        {"docker run -e POSTGRES_PASSWORD_FILE=/run/secrets/db postgres", "docker run -e POSTGRES_PASSWORD_FILE=/run/secrets/db postgres"},
        {"POSTGRES_PASSWORD_FILE=/run/secrets/db", "POSTGRES_PASSWORD_FILE=/run/secrets/db"},
        {"export MYSQL_PWD_FILE=/run/secrets/db", "export MYSQL_PWD_FILE=/run/secrets/db"},
        {"  DB_PASSWORD_FILE: /etc/app/db.pass", "  DB_PASSWORD_FILE: /etc/app/db.pass"},
        {"db_password_file = ~/.pgpass", "db_password_file = ~/.pgpass"},
        {"\"password_file\": \"./pw.txt\",", "\"password_file\": \"./pw.txt\","},
        {"SECRET_KEY_FILE=/run/secrets/k", "SECRET_KEY_FILE=/run/secrets/k"},
        {"api-token-file: ../tokens/api", "api-token-file: ../tokens/api"},
        {"docker run -e POSTGRES_PASSWORD=Hunter2024x postgres", "docker run -e POSTGRES_PASSWORD=[REDACTED:password] postgres"},
        {"docker run -e POSTGRES_PASSWORD_FILE=Hunter2024x postgres", "docker run -e POSTGRES_PASSWORD_FILE=[REDACTED:password] postgres"},
        {"POSTGRES_PASSWORD_FILE=Hunter2024x", "POSTGRES_PASSWORD_FILE=[REDACTED:env_secret]"},
        {"SSHPASS_FILE: dsky", "SSHPASS_FILE: [REDACTED:password]"},
        {"db_password: /etc/secret", "db_password: [REDACTED:password]"},
        {"PASSWORD_PROFILE=/x9/y", "PASSWORD_PROFILE=[REDACTED:env_secret]"},
        {"PGPASSWORD= psql -h db", "PGPASSWORD= psql -h db"},
        {"    PGPASSWORD= psql -h db.internal -U app", "    PGPASSWORD= psql -h db.internal -U app"},
        {"$ MYSQL_PWD= mysql -u root shop", "$ MYSQL_PWD= mysql -u root shop"},
        {"env PGPASSWORD= pg_dump shop > shop.sql", "env PGPASSWORD= pg_dump shop > shop.sql"},
        {"export REDISCLI_AUTH=  redis-cli ping", "export REDISCLI_AUTH=  redis-cli ping"},
        {"API_TOKEN= node server.js", "API_TOKEN= node server.js"},
        {"PGPASSWORD=Hunter2024x psql -h db", "PGPASSWORD=[REDACTED:env_secret] psql -h db"},
        {"PGPASSWORD='Hunter2024x' psql", "PGPASSWORD='[REDACTED:env_secret]' psql"},
        {"sudo PGPASSWORD=Hunter2024x psql -h db", "sudo PGPASSWORD=[REDACTED:password] psql -h db"},
        {"PGPASSWORD= Hunter2024x psql -h db", "PGPASSWORD= [REDACTED:env_secret] psql -h db"},
        {"PGPASSWORD= hunter2 psql -h db", "PGPASSWORD= [REDACTED:env_secret] psql -h db"},
        {"PGPASSWORD= psql", "PGPASSWORD= [REDACTED:env_secret]"},
        {"DB_PASSWORD= sunflower # old", "DB_PASSWORD= [REDACTED:env_secret] # old"},
        {"DB_PASSWORD= ./run.sh --fast", "DB_PASSWORD= [REDACTED:env_secret] --fast"},
        {"PGPASSWORD =  psql -h db", "PGPASSWORD =  [REDACTED:env_secret] -h db"},
        {"password= psql -h db", "password= [REDACTED:password] -h db"},
    });
}

TEST(RedactionInContext, ACommandLineInATextTooFullOfPiecesToFollowIsReadAsAlone) {
    // The walk takes the commands' places only where the gate's scan found them: in a text dense
    // with password words, where its pieces are not followed, the scan of the whole expressions
    // tells them.
    std::string dense;
    for (int k = 0; k < 80; ++k) dense += "Password: see below\n";
    for (const std::string& line : {std::string("docker login -u bob -p sunflower ghcr.io"), std::string("net use Z: \\\\srv\\s Sommer2024 /user:bob")}) {
        const std::string expected = line.starts_with("docker") ? "docker login -u bob -p [REDACTED:password] ghcr.io"
                                                                : "net use Z: \\\\srv\\s [REDACTED:password] /user:bob";
        expectRedactedOnceAlikeByBothRoads({{dense + line, dense + expected}, {line + "\n" + dense, expected + "\n" + dense}});
    }
}

TEST(RedactionInContext, ADatabaseStatementThatSetsAPasswordHidesItsString) {
    // A statement that creates or changes a user gives the password as a string in single quotes
    // after "IDENTIFIED BY", after "WITH", "LOGIN" or "ENCRYPTED" and "PASSWORD", or after "SET
    // PASSWORD FOR", the account and an equals sign: the string is read as a password key's
    // quoted value.
    const std::vector<Redacted> values = {
        {"'Sommer2024'", "'[REDACTED:password]'"},
        {"'\u00F1and\u00FA77'", "'[REDACTED:password]'"},
        {"'S0mmer!2024 x'", "'[REDACTED:password]'"},
        // Kept: empty, too short, a template's variable, a bound parameter.
        {"''", "''"},
        {"'ab'", "'ab'"},
        {"'${DB_PASSWORD}'", "'${DB_PASSWORD}'"},
        {"?", "?"},
    };
    const std::vector<std::pair<std::string, std::string>> statements = {
        {"CREATE USER bob IDENTIFIED BY ", ";"},
        {"CREATE USER 'app'@'%' IDENTIFIED BY ", ";"},
        {"ALTER USER 'bob'@'%' IDENTIFIED WITH mysql_native_password BY ", ";"},
        {"GRANT ALL ON shop.* TO 'app'@'localhost' IDENTIFIED  BY\t", ""},
        {"ALTER USER bob WITH PASSWORD ", ";"},
        {"CREATE ROLE app LOGIN PASSWORD ", " VALID UNTIL '2027-01-01';"},
        {"create user app with encrypted password ", ";"},
        {"SET PASSWORD FOR 'bob'@'%' = ", ";"},
        {"mysql> set password for 'app'@'localhost'=", ";"},
        {"SET PASSWORD FOR bob@localhost = ", ";"},
        {"SET PASSWORD FOR `app`@`%` = ", ";"},
        // The older call that hashes the string.
        {"SET PASSWORD FOR 'anna'@'localhost' = PASSWORD(", ");"},
        {"set password for app@'%'=password(", ")"},
        // A character beyond ASCII that case folding makes an ASCII letter (the long s, the
        // Kelvin sign) reads as that letter in the statement's words and in a bare name.
        {"set password for bob@localhost=", ";"},
        {"set password for \u212Abob@localhost=", ";"},
        {"set password for bob@\u212Ahost=", ";"},
        {"set password for bo\u212A@localhost=", ";"},
        {"\u017Fet password for bob@localhost=", ";"},
        {"set pa\u017F\u017Fword for bob@localhost=", ";"},
        {"SET PASSWORD FOR 'bob'@'%' = pa\u017F\u017Fword(", ");"},
        {"set password for bob@localhost=pa\u00DFword(", ");"},
    };
    for (const Redacted& v : values) {
        for (const auto& [before, after] : statements) {
            expectRedactedOnceAlikeByBothRoads({{before + v.text + after, before + v.expected + after}});
            if (HasFailure()) return;
        }
    }
    expectRedactedOnceAlikeByBothRoads({
        // Prose, or words that only look like a statement's.
        {"He was identified by 'Tom' later", "He was identified by 'Tom' later"},
        {"I don't know what the password 'hint' meant", "I don't know what the password 'hint' meant"},
        {"x_IDENTIFIED BY 'Sommer2024'", "x_IDENTIFIED BY 'Sommer2024'"},
        {"ALTER ROLE app WITH PASSWORD NULL;", "ALTER ROLE app WITH PASSWORD NULL;"},
        {"xSET PASSWORD FOR 'bob'@'%' = 'Sommer2024';", "xSET PASSWORD FOR 'bob'@'%' = 'Sommer2024';"},
        {"SET PASSWORD FOR 'bob'@'%' = :pw;", "SET PASSWORD FOR 'bob'@'%' = :pw;"},
        {"SET PASSWORD FOR 'app'@'%' = PASSWORD(@pw);", "SET PASSWORD FOR 'app'@'%' = PASSWORD(@pw);"},
        {"x\u017Fet password for bob@localhost='Sommer2024';", "x\u017Fet password for bob@localhost='Sommer2024';"},
        {"\u017Fet password for bob@localhost = :pw;", "\u017Fet password for bob@localhost = :pw;"},
        {"SELECT PASSWORD('Sommer2024');", "SELECT PASSWORD('Sommer2024');"},
        // A parameter bound after the statement's key takes no other sign.
        {"CREATE USER app IDENTIFIED BY :password;", "CREATE USER app IDENTIFIED BY :password;"},
        {"ALTER USER 'root'@'localhost' IDENTIFIED BY :password;", "ALTER USER 'root'@'localhost' IDENTIFIED BY :password;"},
    });
}

TEST(RedactionInContext, AKeyInALinesFirstCellOrALongOptionsNameTakesTheValueAnEqualsSignWouldGiveIt) {
    // A table or a settings view copied as text gives a key in a line's first cell and its value
    // in the next, after a tab ("API_KEY\tx7Gq2LpW"); a command line gives a long option whose
    // name ends with a key word, after one hyphen or two, then its value after a blank
    // ("--password Hunter2024x", "-Password Hunter2024x"). Each is
    // redacted as its twin "KEY = VALUE" with the same text after it is; "{}" stands for the
    // key's marker.
    struct Value {
        std::string text, expected;
    };
    const std::vector<Value> values = {
        {"Hunter2024x", "{}"},
        {"\u00F1and\u00FA77", "{}"},
        {"\"Hunter 2024x\"", "\"{}\""},
        {"'abc123def456ghi'", "'{}'"},
        {"K1w1Fru1t", "{}"},
        // Kept: truth values, null, a reference to where the value is kept, a pointer to it, a
        // marker, empty quotes.
        {"true", "true"},
        {"null", "null"},
        {"None", "None"},
        {"\"$DB_PASSWORD\"", "\"$DB_PASSWORD\""},
        {"${API_TOKEN}", "${API_TOKEN}"},
        {"see below", "see below"},
        {"[REDACTED:password]", "[REDACTED:password]"},
        {"''", "''"},
        // Kept: a word that describes the value or says none has changed, in a table's cell as
        // after a sign.
        {"required", "required"},
        {"unchanged", "unchanged"},
    };
    struct Key {
        std::string name, marker;
    };
    const std::vector<Key> keys = {{"password", "[REDACTED:password]"}, {"pwd", "[REDACTED:password]"},   {"db-password", "[REDACTED:password]"},
                                   {"api-key", "[REDACTED:secret]"},    {"token", "[REDACTED:secret]"},   {"client-secret", "[REDACTED:secret]"}};
    struct Frame {
        std::string before, sign, after;
    };
    const std::vector<Frame> frames = {{"", "\t", ""}, {"  ", "\t\t", "\tadmin"}, {"Name\tValue\n", "\t", "\nDEBUG\ttrue"},
                                       {"--", " ", ""}, {"deploy --user bob --", " ", ""}, {"$ tool --", "\t", " db"},
                                       {"Connect-Db -", " ", ""},
                                       // Devanagari before the key: most of its units hold a byte of a tab
                                       // (U+0909) or of a hyphen (U+092D), which are no tab nor hyphen.
                                       {"\u092D\u093E\u0908 \u0909\u092A\u092F\u094B\u0917\n", "\t", ""},
                                       {"\u0909\u092A\u092F\u094B\u0917 \u092D\u093E\u0908 --", " ", ""}};
    for (const Key& k : keys) {
        for (const Value& v : values) {
            std::string expected = v.expected;
            if (const std::size_t at = expected.find("{}"); at != std::string::npos) expected.replace(at, 2, k.marker);
            for (const auto& [before, sign, after] : frames) {
                expectRedactedOnceAlikeByBothRoads({{before + k.name + sign + v.text + after, before + k.name + sign + expected + after},
                                                    {k.name + " = " + v.text + after, k.name + " = " + expected + after}});
                if (HasFailure()) return;
            }
        }
    }
    expectRedactedOnceAlikeByBothRoads({
        // Keys of a table's first cell in capitals, with dots, in any case.
        {"API_KEY\tx7Gq2LpW", "API_KEY\t[REDACTED:secret]"},
        {"db.password\tHunter2024x", "db.password\t[REDACTED:password]"},
        {"Password\tHunter2024x", "Password\t[REDACTED:password]"},
        {"--PASSWORD Hunter2024x", "--PASSWORD [REDACTED:password]"},
        {"--pass Hunter2024x", "--pass [REDACTED:password]"},
        {"$cred = Get-Credential -Password Hunter2024x", "$cred = Get-Credential -Password [REDACTED:password]"},
        {"mysql --user=root --password Hunter2024x db", "mysql --user=root --password [REDACTED:password] db"},
        {"tool --password Hunter2024x --verbose", "tool --password [REDACTED:password] --verbose"},
        // The name a help text gives an option's value is none.
        {"--password PASSWORD", "--password PASSWORD"},
        {"  -p, --password PASS   the password to use", "  -p, --password PASS   the password to use"},
        {"--api-key API_KEY --verbose", "--api-key API_KEY --verbose"},
        {"--token <api-token>", "--token <api-token>"},
        {"--password HUNTER2024", "--password [REDACTED:password]"},
        {"--password SOMMERWIND", "--password [REDACTED:password]"},
        {"--password <Sommer2024>", "--password [REDACTED:password]"},
        {"\u00AB--password Hunter2024x", "\u00AB--password [REDACTED:password]"},
        {"API_KEY\tdGVzdEtleQ==", "API_KEY\t[REDACTED:secret]"},
        // A key word written with spaces is the whole cell as its run is.
        {"access key\t\u00F1and\u00FA77", "access key\t[REDACTED:secret]"},
        {"Access Key\tdsky", "Access Key\t[REDACTED:secret]"},
        {"client secret\tx7Gq2LpW9", "client secret\t[REDACTED:secret]"},
        {"  session id\tabc123def", "  session id\t[REDACTED:secret]"},
        {"mot de passe\tSoleil2024", "mot de passe\t[REDACTED:password]"},
        {"Name\tValue\naccess key\tx7Gq2LpW\nregion\teu-west-1", "Name\tValue\naccess key\t[REDACTED:secret]\nregion\teu-west-1"},
        {"access key\tExpires", "access key\tExpires"},
        {"access key\ttrue", "access key\ttrue"},
        {"x key\tx7Gq2LpW", "x key\tx7Gq2LpW"},
        {"access key key\tx7Gq2LpW", "access key key\tx7Gq2LpW"},
        // A table's header: the cell after a key's name is a word of letters that opens with a
        // capital, no value; a word of small letters is one.
        {"Token\tExpires\tScopes", "Token\tExpires\tScopes"},
        {"Secret\tValue", "Secret\tValue"},
        {"API_KEY\tGitHub\t2026-01-05", "API_KEY\tGitHub\t2026-01-05"},
        {"Password\tLast changed", "Password\tLast changed"},
        {"pwd\tsonnenblumen", "pwd\t[REDACTED:password]"},
        // "pw" is a key as a cell, all of it or its last word.
        {"pw\tx7Gq2LpW9", "pw\t[REDACTED:password]"},
        {"PW\tHunter2024x", "PW\t[REDACTED:password]"},
        {"router_pw\tHunter2024x", "router_pw\t[REDACTED:password]"},
        {"wifiPw\tHunter2024x", "wifiPw\t[REDACTED:password]"},
        {"site\tkind\tdata\nrouter\tpw\tdk.drimatWEiEL04CzL8\ndb01\thost\tdb.internal",
         "site\tkind\tdata\nrouter\tpw\t[REDACTED:password]\ndb01\thost\tdb.internal"},
        {"user\tpw\tcomment", "user\tpw\tcomment"},
        {"pw\tTBD", "pw\tTBD"},
        {"pw\tExpires", "pw\tExpires"},
        {"dbpw\tHunter2024x", "dbpw\tHunter2024x"},
        {"router\tpw\tX7#kq2!m\tnotes", "router\tpw\t[REDACTED:password]\tnotes"},
        {"pw\t\"X7#kq2!m\"", "pw\t\"[REDACTED:password]\""},
        // Beside it "pw" is a label's word: a cell of letters may open its qualifier, a sign or a
        // typographic quote in the next cell are the label's, and words are no value.
        {"pw\tpour\tle\twifi=mot2passe", "pw\tpour\tle\twifi=[REDACTED:password]"},
        {"My  pw\t:\tFu\u00DFball2022\u3002", "My  pw\t:\t[REDACTED:password]\u3002"},
        {"pw\t:\tFu\u00DFball2022\u3002", "pw\t:\t[REDACTED:password]\u3002"},
        {"\tgeslo/pw\t=>\t\u201ESommer2024\u201C", "\tgeslo/pw\t=>\t\u201E[REDACTED:password]\u201C"},
        {"pw\t\u300CKaffee&Kuchen1\u300D.", "pw\t\u300C[REDACTED:password]\u300D."},
        {"pw\tle\twifi", "pw\tle\twifi"},
        {"router\tpw\tnot set\tnotes", "router\tpw\tnot set\tnotes"},
        {"site\tpw\nrouter\tX7#kq2!m", "site\tpw\nrouter\tX7#kq2!m"},
        {"pw\tsee below", "pw\tsee below"},
        {"pw\t12/12 tests", "pw\t12/12 tests"},
        {"pw\t2027-01-15", "pw\t2027-01-15"},
        // A word with a sign, or brackets, after the tab or an option's name qualify the label, and
        // the value after the sign is hidden.
        {"passcode\tnueva= \u00ABSommer2024\u00BB", "passcode\tnueva= \u00AB[REDACTED:password]\u00BB"},
        {"Passphrase\t(1) = passw0rd!", "Passphrase\t(1) = [REDACTED:password]"},
        {"passphrase\t(WPA2)\uFF1A\"Zugspitze2962\"", "passphrase\t(WPA2)\uFF1A\"[REDACTED:password]\""},
        {"Senha\t(home\twifi)\t=\tlighthouse", "Senha\t(home\twifi)\t=\t[REDACTED:password]"},
        {"PASSWORD -PASSWORD (WLAN) : Sommer2024", "PASSWORD -PASSWORD (WLAN) : [REDACTED:password]"},
        // A key in a later cell names its column in a row of data, beside a value that looks
        // made up; in a header row the next column's name follows it.
        {"x\tpassword\tHunter2024x", "x\tpassword\t[REDACTED:password]"},
        {"\tpassword\tHunter2024x", "\tpassword\t[REDACTED:password]"},
        {"prod\tpostgres\tDB_PASSWORD\tx7Gq2LpW9\tchanged 2026-11-02", "prod\tpostgres\tDB_PASSWORD\t[REDACTED:password]\tchanged 2026-11-02"},
        {"anna\tAPI key\tx7Gq2LpW9\t# rotate", "anna\tAPI key\t[REDACTED:secret]\t# rotate"},
        {"db01\tmot de passe\tSoleil2024", "db01\tmot de passe\t[REDACTED:password]"},
        {"db01\tpassword\tSommer2024!\nuser\tpassword\tcomment", "db01\tpassword\t[REDACTED:password]\nuser\tpassword\tcomment"},
        {"username\tpassword\temail", "username\tpassword\temail"},
        {"Name\tPassword\tExpires", "Name\tPassword\tExpires"},
        {"anna\tpassword\tTBD", "anna\tpassword\tTBD"},
        {"anna\tpassword\t2027-01-15", "anna\tpassword\t2027-01-15"},
        {"anna\ttoken\tsee below", "anna\ttoken\tsee below"},
        {"anna\tpassword\tn/a", "anna\tpassword\tn/a"},
        {"x\tsecret\t(1) = abc", "x\tsecret\t(1) = abc"},
        // Words that send the reader elsewhere end at the tab that ends their cell.
        {"access key\tsee below\t# rotate", "access key\tsee below\t# rotate"},
        {"API key\tsee below \tchanged 2026-11-02", "API key\tsee below \tchanged 2026-11-02"},
        {"token: see below\t# rotate", "token: see below\t# rotate"},
        {"Password: see below\t# rotate", "Password: see below\t# rotate"},
        {"mot de passe\tsee below\t# rotate", "mot de passe\tsee below\t# rotate"},
        {"Password\tvoir ci-dessous\tchanged 2026-11-02", "Password\tvoir ci-dessous\tchanged 2026-11-02"},
        {"passphrase: see below\tPassword = optional.", "passphrase: see below\tPassword = optional."},
        {"passphrase::see below\tPassword = optional.", "passphrase::see below\tPassword = optional."},
        {"pw::see below\tfoo = x", "pw::see below\tfoo = x"},
        {"pw: see the sheet below\tchanged 2026-11-02", "pw: see the sheet below\tchanged 2026-11-02"},
        // Cells of keys after a key, the last one's value made up: the key beside it takes it,
        // and a second redaction reads the row as the first did, the marker standing there.
        {"dbPassword\tdbPassword\tdk.6VwenMdb0X295HqAbQ3r6ha4", "dbPassword\tdbPassword\t[REDACTED:password]"},
        {"password\tapiKey\tdk.6Vwen", "password\tapiKey\t[REDACTED:secret]"},
        {"db_password\tpwd\tdk.6Vwen", "db_password\tpwd\t[REDACTED:password]"},
        {"pwd\tmot de passe\tPassword\tdbPassword\tdk.6Vwen", "pwd\tmot de passe\tPassword\tdbPassword\t[REDACTED:password]"},
        {"Password\tanna\tpassword\tdk.6Vwen", "Password\tanna\tpassword\t[REDACTED:password]"},
        {"apiKey\tdb_password\tdk.6Vwen", "apiKey\tdb_password\t[REDACTED:password]"},
        {"db_password\tdbPassword\t[REDACTED:password]", "db_password\tdbPassword\t[REDACTED:password]"},
        // In an element's text they end at its closing tag, as before.
        {"<b>Token:</b> <i>see below</i>", "<b>Token:</b> <i>see below</i>"},
        {"<th>API key:</th> <td>see below</td>", "<th>API key:</th> <td>see below</td>"},
        {"<dt>API-Schl\u00FCssel:</dt><dd>siehe unten</dd>", "<dt>API-Schl\u00FCssel:</dt><dd>siehe unten</dd>"},
        // A key that is no cell: words before it.
        {"db01 password\tHunter2024x", "db01 password\tHunter2024x"},
        {"the password\tHunter2024x", "the password\tHunter2024x"},
        // A test's result, and a key word inside another word.
        {"pass\t12/12", "pass\t12/12"},
        {"passwordLength\t12", "passwordLength\t12"},
        // An option that names where the value is, one with no value, one whose name does not
        // end with a key word, a key word glued to a word, and options of one letter.
        {"--password-file /etc/pw", "--password-file /etc/pw"},
        {"--password-stdin < pw.txt", "--password-stdin < pw.txt"},
        {"--no-password", "--no-password"},
        {"--password", "--password"},
        {"--password --verbose", "--password --verbose"},
        {"--password\nHunter2024x", "--password\nHunter2024x"},
        {"--token-ttl 3600", "--token-ttl 3600"},
        {"a--password Hunter2024x", "a--password Hunter2024x"},
        // After a dot the hyphens are a dotted name's next word, no option, alike on both roads
        // beside a sign earlier on the line.
        {"a: api.--password Hunter2024x", "a: api.--password Hunter2024x"},
        {"a: x.--token abc123xyz", "a: x.--token abc123xyz"},
        {"https://api.--password\texample.com", "https://api.--password\texample.com"},
        {"re-password Hunter2024x", "re-password Hunter2024x"},
        {"- password Hunter2024x", "- password Hunter2024x"},
        {"--bypass Hunter2024x", "--bypass Hunter2024x"},
        {"ssh -p 2222 host", "ssh -p 2222 host"},
        {"docker run -p 8080:80 nginx", "docker run -p 8080:80 nginx"},
        {"mysql -u root -p db", "mysql -u root -p db"},
    });
    // A long row of the same key before the value: the last cell's key takes it, once.
    for (const std::size_t cells : {2, 5, 20}) {
        std::string row;
        for (std::size_t k = 0; k < cells; ++k) row += "dbPassword\t";
        expectRedactedOnceAlikeByBothRoads({{row + "dk.6VwenMdb0X295HqAbQ3r6ha4", row + "[REDACTED:password]"}});
    }
}

TEST(RedactionInContext, AKeyThatIsARowsFirstCellBetweenPipesTakesTheNextCellAsItsValue) {
    // A table in Markdown or plain text written with pipes: the key alone in the row's first
    // cell, its value in the next, read up to that cell's pipe. Headers, notes, empty cells and
    // pipes that are no table's stay.
    expectRedactedOnceAlikeByBothRoads({
        {"| Password | Hunter2024x |", "| Password | [REDACTED:password] |"},
        {"|Password|Hunter2024x|", "|Password|[REDACTED:password]|"},
        {"| Passwort | Sommer2024 |", "| Passwort | [REDACTED:password] |"},
        {"| Mot de passe | Soleil2024 |", "| Mot de passe | [REDACTED:password] |"},
        {"| db_password | Hunter2024x |", "| db_password | [REDACTED:password] |"},
        {"| dbPassword | Hunter2024x |", "| dbPassword | [REDACTED:password] |"},
        {"| Password | sunflower |", "| Password | [REDACTED:password] |"},
        {"| Password | \"Hunter 2024x\" |", "| Password | \"[REDACTED:password]\" |"},
        {"| Password | Hunter2024x", "| Password | [REDACTED:password]"},
        {"|\tPassword\t|\tHunter2024x\t|", "|\tPassword\t|\t[REDACTED:password]\t|"},
        {"| Password\t| Hunter2024x |", "| Password\t| [REDACTED:password] |"},
        {"  | Password | Hunter2024x | rotated 2026 |", "  | Password | [REDACTED:password] | rotated 2026 |"},
        {"| Field | Value |\n|---|---|\n| User | alice |\n| Password | Hunter2024x |",
         "| Field | Value |\n|---|---|\n| User | alice |\n| Password | [REDACTED:password] |"},
        {"| Password | Hunter2024x |\r\n| User | bob |", "| Password | [REDACTED:password] |\r\n| User | bob |"},
        {"| Password | [REDACTED:password] |", "| Password | [REDACTED:password] |"},
        // A header row, by its line of dashes or by a capitalised word in the value's cell.
        {"| Password | Expires |", "| Password | Expires |"},
        {"|Password|Expires|", "|Password|Expires|"},
        {"| Name | Password |", "| Name | Password |"},
        {"| password | username |\n|---|---|", "| password | username |\n|---|---|"},
        {"| Password | Hunter2024x |\n| :--- | ---: |", "| Password | Hunter2024x |\n| :--- | ---: |"},
        // Notes, hints, empty cells and ordinary values, as after a colon.
        {"| Password | see below |", "| Password | see below |"},
        {"| Password | required |", "| Password | required |"},
        {"| Password | (unchanged) |", "| Password | (unchanged) |"},
        {"| Password |  |", "| Password |  |"},
        {"| Password || x |", "| Password || x |"},
        {"|---|---|", "|---|---|"},
        {"| Passwort | siehe unten |", "| Passwort | siehe unten |"},
        // Pipes that open no row: shell pipelines, menus and breadcrumbs.
        {"echo Hunter2024x | passwd --stdin bob", "echo [REDACTED:password] | passwd --stdin bob"},
        {"cat password | grep x", "cat password | grep x"},
        {"ps aux | grep password", "ps aux | grep password"},
        {"echo $password | base64", "echo $password | base64"},
        {"Password | Login | Help", "Password | Login | Help"},
        {"Settings | Password | Security", "Settings | Password | Security"},
        {"| grep password | wc -l", "| grep password | wc -l"},
    });
}

TEST(RedactionInContext, ALabelWordThatIsAPasswordCellsValueIsTheKeyOfTheNextCell) {
    // A password's key in a cell and a label word of the tables alone in the next: the label
    // word is no value, and the cell after it is that label's value, read as after the first
    // cell. A key in a later cell takes the next cell whatever the cells before it hold.
    const std::string marker = "[REDACTED:password]";
    expectRedactedOnceAlikeByBothRoads({
        {"| passcode|passphrase | Hunter2024x |", "| passcode|passphrase | " + marker + " |"},
        {"| passcode | passphrase | Hunter2024x |", "| passcode | passphrase | " + marker + " |"},
        {"|passcode|passphrase|Hunter2024x|", "|passcode|passphrase|" + marker + "|"},
        {"| Password|Passphrase | Hunter2024x |", "| Password|Passphrase | " + marker + " |"},
        {"| pwd | Passwort | Sommer2024 |", "| pwd | Passwort | " + marker + " |"},
        {"| mot de passe | passphrase | Soleil2024 |", "| mot de passe | passphrase | " + marker + " |"},
        {"| passcode|passphrase | \u00E8 \u300EaB3$dE6^\u300F", "| passcode|passphrase | \u00E8 " + marker},
        {"| passcode | passphrase | see below |", "| passcode | passphrase | see below |"},
        {"| passcode | passphrase | Expires |", "| passcode | passphrase | Expires |"},
        // A label word alone in the value's cell, of any language of the tables, or a key word.
        {"| password | passphrase |", "| password | passphrase |"},
        {"| passcode|passphrase", "| passcode|passphrase"},
        {"| Password | pwd |", "| Password | pwd |"},
        {"| pwd | Contrase\u00F1a |", "| pwd | Contrase\u00F1a |"},
        {"| password | token | abc123xyz |", "| password | token | abc123xyz |"},
        {"| password | passphrase |\n| x | y |", "| password | passphrase |\n| x | y |"},
        // A first cell that is no password's key, or one that holds a letter beyond ASCII, which
        // case folding may make a key word of ("pa\u017F\u017Fword"): the key in the second cell
        // is read alike by both roads. A word of letters after it is judged as after "pwd:".
        {"| token | password | Hunter2024x |", "| token | password | " + marker + " |"},
        {"| contrase\u00F1a | passphrase | Hunter2024x |", "| contrase\u00F1a | passphrase | " + marker + " |"},
        {"| pa\u017F\u017Fword | passphrase | Hunter2024x |", "| pa\u017F\u017Fword | passphrase | " + marker + " |"},
        {"| \u212Aennwort | passphrase | Hunter2024x |", "| \u212Aennwort | passphrase | " + marker + " |"},
        {"| user | pwd | notes |", "| user | pwd | " + marker + " |"},
        {"| 3 | Password | Must be 12 chars |", "| 3 | Password | Must be 12 chars |"},
    });
}

TEST(RedactionInContext, AKeyInALaterCellOfARowThatOpensWithAPipeTakesTheNextCellAsItsValue) {
    // The key may stand after a few cells of its row (a host, a user name): the row must still
    // open with a pipe, so that pipes of a shell line or a menu stay as they are.
    expectRedactedOnceAlikeByBothRoads({
        {"| db01 | Password | Hunter2024x |", "| db01 | Password | [REDACTED:password] |"},
        {"| alice | pwd | Sommer2024 |", "| alice | pwd | [REDACTED:password] |"},
        {"|db01|alice|Passwort|Sommer2024|", "|db01|alice|Passwort|[REDACTED:password]|"},
        {"  | db01 | alice | db_password | Hunter2024x | rotated |", "  | db01 | alice | db_password | [REDACTED:password] | rotated |"},
        {"| db01 | Password | Hunter2024x", "| db01 | Password | [REDACTED:password]"},
        {"| Password | X9kq2Lmz | Password | Y7hh3Pqa |", "| Password | [REDACTED:password] | Password | [REDACTED:password] |"},
        {"| a | b | c | d | e | f | g | Password | Hunter2024x |", "| a | b | c | d | e | f | g | Password | [REDACTED:password] |"},
        {"| Host | Value |\n|---|---|\n| db01 | Password | Hunter2024x |\r\n| db02 | User | bob |",
         "| Host | Value |\n|---|---|\n| db01 | Password | [REDACTED:password] |\r\n| db02 | User | bob |"},
        // A header row, a note, an empty cell, a hint or an ordinary value, as in the first cell.
        {"| Host | Password | Notes |\n|---|---|---|", "| Host | Password | Notes |\n|---|---|---|"},
        {"| Host | Password | notes |\n| --- | --- | --- |", "| Host | Password | notes |\n| --- | --- | --- |"},
        {"| Settings | Password | Security |", "| Settings | Password | Security |"},
        {"| db01 | Password | (unchanged) |", "| db01 | Password | (unchanged) |"},
        {"| db01 | Password |  |", "| db01 | Password |  |"},
        {"| db01 | Password | see below |", "| db01 | Password | see below |"},
        {"| db01 | Password | 2027-01-15 |", "| db01 | Password | 2027-01-15 |"},
        // More cells before the key than a row of a table holds, and long cells, are no such row.
        {"| a | b | c | d | e | f | g | h | Password | Hunter2024x |", "| a | b | c | d | e | f | g | h | Password | Hunter2024x |"},
        {"| " + std::string(70, 'a') + " | Password | Hunter2024x |", "| " + std::string(70, 'a') + " | Password | Hunter2024x |"},
        // Pipes of a line that opens otherwise.
        {"cat x | pwd | md5sum", "cat x | pwd | md5sum"},
        {"ps aux | grep password | Hunter2024x", "ps aux | grep password | Hunter2024x"},
        {"Settings | Password | Security", "Settings | Password | Security"},
        {"db01 | Password | Hunter2024x |", "db01 | Password | Hunter2024x |"},
        {"| db01\ncat x | pwd | md5sum", "| db01\ncat x | pwd | md5sum"},
    });
}

TEST(RedactionInContext, ATableByColumnsHidesEachRowsCellUnderAPasswordKeyInItsHeader) {
    // A header row, its line of dashes, then rows: the cell in the key's column of each row is
    // the value, up to the table's end at a line that does not open with a pipe.
    const std::string header = "| Host | User | Password |\n|---|---|---|\n";
    expectRedactedOnceAlikeByBothRoads({
        {header + "| db01 | alice | Hunter2024x |\n| db02 | bob | Sommer2024! |",
         header + "| db01 | alice | [REDACTED:password] |\n| db02 | bob | [REDACTED:password] |"},
        {"| password | username |\n|---|---|\n| Hunter2024x | bob |", "| password | username |\n|---|---|\n| [REDACTED:password] | bob |"},
        {"| Host | Passwort | Mot de passe |\n| :--- | :---: | ---: |\n| a | Sommer2024 | Soleil2024 |",
         "| Host | Passwort | Mot de passe |\n| :--- | :---: | ---: |\n| a | [REDACTED:password] | [REDACTED:password] |"},
        {"|Host|db_password|\n|---|---|\n|db01|\"Hunter2024x\"|", "|Host|db_password|\n|---|---|\n|db01|\"[REDACTED:password]\"|"},
        {"| Host | Password |\r\n|---|---|\r\n| db01 | Hunter2024x |\r\n| db02 | Sommer2024 |",
         "| Host | Password |\r\n|---|---|\r\n| db01 | [REDACTED:password] |\r\n| db02 | [REDACTED:password] |"},
        {"Servers:\n  | Host | Password\n  |---|---\n  | db01 | Hunter2024x", "Servers:\n  | Host | Password\n  |---|---\n  | db01 | [REDACTED:password]"},
        {header + "| db01 | alice | [REDACTED:password] |", header + "| db01 | alice | [REDACTED:password] |"},
        // Kept as after a colon: hints, a date, a truth value; and empty cells, notes, a row too short.
        {header + "| db01 | alice | see below |\n| db02 | bob | (unchanged) |\n| db03 | carol |  |\n| db04 | dan | required |\n"
                  "| db05 | eve | 2027-01-15 |\n| db06 | fay | true |\n| db07 |",
         header + "| db01 | alice | see below |\n| db02 | bob | (unchanged) |\n| db03 | carol |  |\n| db04 | dan | required |\n"
                  "| db05 | eve | 2027-01-15 |\n| db06 | fay | true |\n| db07 |"},
        // The table ends at a line that does not open with a pipe.
        {"| Host | Password |\n|---|---|\n| db01 | Hunter2024x |\nnext Sommer2024 |\n| db02 | Sommer2024 |",
         "| Host | Password |\n|---|---|\n| db01 | [REDACTED:password] |\nnext Sommer2024 |\n| db02 | Sommer2024 |"},
        {"| Host | Password |\n|---|---|\n| db01 | Hunter2024x |\n\n| db02 | Sommer2024 |",
         "| Host | Password |\n|---|---|\n| db01 | [REDACTED:password] |\n\n| db02 | Sommer2024 |"},
        // No column of a password: another header, a key with more words after it, no line of
        // dashes, a header that does not open with a pipe.
        {"| Host | Notes |\n|---|---|\n| db01 | Hunter2024x |", "| Host | Notes |\n|---|---|\n| db01 | Hunter2024x |"},
        {"| Host | Password expires |\n|---|---|\n| db01 | 2027-01-15 |", "| Host | Password expires |\n|---|---|\n| db01 | 2027-01-15 |"},
        {"| Host | Password |\n| db01 | Hunter2024x |", "| Host | Password |\n| db01 | Hunter2024x |"},
        {"Host | Password\n---|---\ndb01 | Hunter2024x", "Host | Password\n---|---\ndb01 | Hunter2024x"},
        {"| Host | Password |\n|---|---|", "| Host | Password |\n|---|---|"},
    });
    // Each row's value is judged as the same value after the key and a colon.
    for (const std::string value : {"Hunter2024x", "sunflower", "Sommer 2024!", "n/a", "null", "12 characters", "minimum 8 characters", "ask Bob", "—"}) {
        const std::string colon = redacted("Password: " + value).text;
        ASSERT_EQ(colon.rfind("Password: ", 0), 0u) << value;
        expectRedactedOnceAlikeByBothRoads({{header + "| db01 | alice | " + value + " |", header + "| db01 | alice | " + colon.substr(10) + " |"}});
    }
}

TEST(RedactionInContext, AValueInARowsCellIsJudgedAsTheSameValueAfterAColon) {
    // The next cell's value is kept where the colon keeps it, and hidden where the colon hides
    // it, the value's text around it intact; what only a table's header holds (a capitalised
    // word, a note in brackets) is the header's.
    const std::vector<std::string> values = {
        "Hunter2024x", "Kx9#mP2q", "hunter2 x", "<hidden>", "1234",
        "2027-01-15", "31.12.2026", "true", "false", "null", "None", "n/a", "N/A", "-", "yes",
        "12 characters", "minimum 8 characters", "8-64 characters", "90 days", "not set", "same as above",
        "see below", "ask Bob", "Yes, see vault", "x", "ab", "\u2014", "[REDACTED:password]",
    };
    for (const std::string& value : values) {
        const std::string colon = redacted("Password: " + value).text;
        ASSERT_EQ(colon.rfind("Password: ", 0), 0u) << value;
        for (const std::string row : {"| Password | ", "| db01 | alice | Password | "})
            expectRedactedOnceAlikeByBothRoads({{row + value + " |", row + colon.substr(10) + " |"}});
    }
}

TEST(RedactionInContext, AValueInThreeQuotesIsReadAsInOne) {
    // Settings in TOML and Python code may quote a value with three quotes of either kind
    // ("pwd = \"\"\"Hunter2024x\"\"\""): it is read as the same value in one quote is; "{}" stands
    // for the key's marker.
    const std::vector<std::pair<std::string, std::string>> values = {
        {"Hunter2024x", "{}"}, {"Hunter 2024x", "{}"}, {"see below", "{}"}, {"ab", "ab"}, {"", ""}, {"[REDACTED:password]", "[REDACTED:password]"},
    };
    for (const std::string key : {"pwd", "db.password", "token"}) {
        for (auto [value, expected] : values) {
            if (expected == "{}") expected = key == "token" ? "[REDACTED:secret]" : "[REDACTED:password]";
            for (const std::string quote : {"\"", "'"}) {
                const std::string three = quote + quote + quote;
                expectRedactedOnceAlikeByBothRoads({{key + " = " + three + value + three, key + " = " + three + expected + three},
                                                    {key + " = " + quote + value + quote, key + " = " + quote + expected + quote}});
                if (HasFailure()) return;
            }
        }
    }
    expectRedactedOnceAlikeByBothRoads({
        {"password = \"\"\"Hunter2024x\"\"\"  # app", "password = \"\"\"[REDACTED:password]\"\"\"  # app"},
        {"x = \"\"\"Hunter2024x\"\"\"", "x = \"\"\"Hunter2024x\"\"\""},
        {"password = \"\"\"", "password = \"\"\""},
    });
}

TEST(RedactionInContext, PassThatCodeDeclaresTakesTheValueAnyKeyWouldGiveIt) {
    // Code declares a password as "PASS" or "pass" ("const PASS = '…';", "let pass = …"): it is a
    // key, and its value is read as that of "password" in the same place is.
    struct Value {
        std::string text, expected;
    };
    const std::vector<Value> values = {
        {"'Hunter2024x'", "'[REDACTED:password]'"},
        {"\"\u00F1and\u00FA77\"", "\"[REDACTED:password]\""},
        // Kept: empty, null, a truth value, a reference to where the value is kept.
        {"''", "''"},
        {"null", "null"},
        {"true", "true"},
        {"process.env.DB_PASS", "process.env.DB_PASS"},
        {"\"${DB_PASS}\"", "\"${DB_PASS}\""},
    };
    struct Frame {
        std::string before, key, sign, after;
    };
    const std::vector<Frame> frames = {
        {"const ", "PASS", " = ", ";"}, {"let ", "pass", " = ", ";"},  {"var ", "PASS", " = ", ""},    {"static readonly ", "PASS", " = ", ";"},
        {"export const ", "PASS", ": string = ", ";"},
    };
    for (const Value& v : values) {
        for (const auto& [before, key, sign, after] : frames) {
            expectRedactedOnceAlikeByBothRoads({{before + key + sign + v.text + after, before + key + sign + v.expected + after},
                                                {before + "password" + sign + v.text + after, before + "password" + sign + v.expected + after}});
            if (HasFailure()) return;
        }
    }
    expectRedactedOnceAlikeByBothRoads({
        {"const PASS=\"Hunter2024x\";", "const PASS=\"[REDACTED:password]\";"},
        // "pass" after a word that declares nothing, or after one written otherwise.
        {"Final pass: 12/12", "Final pass: 12/12"},
        {"Boarding pass: attached", "Boarding pass: attached"},
        {"x.const pass = \"Hunter2024x\"", "x.const pass = \"Hunter2024x\""},
        {"myconst pass = \"Hunter2024x\"", "myconst pass = \"Hunter2024x\""},
        {"Const pass: 12.50", "Const pass: 12.50"},
        {"const pass = form.pass.value;", "const pass = form.pass.value;"},
        // A line of code quoted inside its own quotes: the quote after the inner key's sign opens
        // that key's value, and closes no value of the outer key.
        {"const PASS = 'const PASS = 'Hunter2024x';';", "const PASS = 'const PASS = '[REDACTED:password]';';"},
        {"const pass = 'const pass = 'const pass = '\u9EC4\u9E64\u697C2024';';';",
         "const pass = 'const pass = 'const pass = '[REDACTED:password]';';';"},
        {"token: \"token: \"x7Gq2LpW\";\"", "token: \"token: \"[REDACTED:secret]\";\""},
        {"password = \"password = \"Hunter2024x\"\"", "password = \"password = \"[REDACTED:password]\"\""},
        // Such a quote with nothing of a value glued after it closes the value.
        {"pwd = 'a = '", "pwd = '[REDACTED:password]'"},
        {"pwd = 'a = ';", "pwd = '[REDACTED:password]';"},
        {"token: \"abc: \")", "token: \"[REDACTED:secret]\")"},
        {"password = \"x = y\"", "password = \"[REDACTED:password]\""},
    });
}

TEST(RedactionInContext, AKeyWordGluedAfterWordsOfCamelCaseIsAKeyAsAfterASeparator) {
    // Code names a password or an API key in camel case ("dbPass", "smtpPass", "XApiKey"): the key
    // word opens with a capital after the words before it, and its value is read as that of the
    // same name with a separator before the key word ("db_Pass", "X_ApiKey").
    struct Key {
        std::string camel, separated;
    };
    const std::vector<Key> keys = {{"dbPass", "db_Pass"},     {"DbPass", "Db_Pass"},         {"smtpPass", "smtp_Pass"},
                                   {"userPwd", "user_Pwd"},   {"wifi2Pass", "wifi2_Pass"},   {"myDbPassword", "myDb_Password"},
                                   {"XApiKey", "X_ApiKey"},   {"xApiKey", "x_ApiKey"},       {"githubToken", "github_Token"},
                                   {"dbPASS", "db_PASS"},     {"mailPass_2", "mail_Pass_2"}, {"smtpAuthToken", "smtp_AuthToken"}};
    const std::vector<std::string> values = {"'Hunter2024x'", "\"\u00F1and\u00FA77\"", "q9w8e7r6", "''", "null", "true", "process.env.X_API_KEY",
                                             "os.Getenv(\"DB_PASS\")", "\"${DB_PASS}\"", "see below"};
    struct Frame {
        std::string before, sign, after;
    };
    const std::vector<Frame> frames = {{"", " := ", ""},   {"const ", " = ", ";"}, {"  \"", "\": ", ","}, {"", ": ", ""},
                                       {"'", "' => ", ","}, {"", "=", ""},          {"\t", ": ", ","}};
    for (const Key& key : keys) {
        for (const std::string& value : values) {
            for (const auto& [before, sign, after] : frames) {
                const std::string separated = before + key.separated + sign + value + after;
                const RedactionResult twin = redacted(separated);
                std::string expected = twin.text;
                expected.replace(before.size(), key.separated.size(), key.camel);
                expectRedactedOnceAlikeByBothRoads({{before + key.camel + sign + value + after, expected}});
                if (HasFailure()) return;
            }
        }
    }
    expectRedactedOnceAlikeByBothRoads({
        {"dbPass := \"dsky\"", "dbPass := \"[REDACTED:password]\""},
        {"const XApiKey = '\u00F1and\u00FA77';", "const XApiKey = '[REDACTED:secret]';"},
        {"<add key=\"dbPass\" value=\"Sommer2024\"/>", "<add key=\"dbPass\" value=\"[REDACTED:password]\"/>"},
        // A key word written with spaces after such words.
        {"55MOT DE PASSE = Hunter2024x", "55MOT DE PASSE = [REDACTED:password]"},
        {"xMot de passe: Hunter2024x", "xMot de passe: [REDACTED:password]"},
        {"myApi key = x7Gq2LpW9abc", "myApi key = [REDACTED:secret]"},
        // A count after such a name is a setting's, after any sign of code.
        {"dbPass := 3600", "dbPass := 3600"},
        {"hasPassword => 3600", "hasPassword => 3600"},
        {"XApiKey = 3600", "XApiKey = 3600"},
        {"\"showPassword\": 3600", "\"showPassword\": 3600"},
        {"\"dbPass\" => 3600,", "\"dbPass\" => 3600,"},
        {"$config['adminPass'] = 86400;", "$config['adminPass'] = 86400;"},
        {"\"db_pass\": 3600", "\"db_pass\": [REDACTED:password]"},
        // Anything else after a name that shows or uses the secret is read as after the secret's
        // own name: it could be one.
        {"\"showPassword\":\"env\"", "\"showPassword\":\"[REDACTED:password]\""},
        // Names that hold a key word and are no key: the word goes on, or opens with no capital
        // after the words before it.
        {"dbPassLength := 12", "dbPassLength := 12"},
        {"dbPassive = \"Hunter2024x\"", "dbPassive = \"Hunter2024x\""},
        {"isPassed: \"Hunter2024x\"", "isPassed: \"Hunter2024x\""},
        {"passCount = \"Hunter2024x\"", "passCount = \"Hunter2024x\""},
        {"bypass: \"Hunter2024x\"", "bypass: \"Hunter2024x\""},
        {"compass = \"Hunter2024x\"", "compass = \"Hunter2024x\""},
        {"const overpass = \"A7x9#Q\";", "const overpass = \"A7x9#Q\";"},
        {"surpass := \"Hunter2024x\"", "surpass := \"Hunter2024x\""},
        {"XApiKeyHeader: \"X-Api-Key\"", "XApiKeyHeader: \"X-Api-Key\""},
        {"apiKeyName = \"Hunter2024x\"", "apiKeyName = \"Hunter2024x\""},
        {"maxTokens: \"Hunter2024x\"", "maxTokens: \"Hunter2024x\""},
        {"resetPasswordUrl = \"Hunter2024x\"", "resetPasswordUrl = \"Hunter2024x\""},
        // Words that "pass" ends, in any mix of cases, and "pass" itself in a mix of cases after
        // its capital, are words of the text: no name of code writes them so.
        {"Your uNDErPAsS:on.", "Your uNDErPAsS:on."},
        {"DayPaSS: A7!", "DayPaSS: A7!"},
        {"bUsPASs:open COmpaSs:12", "bUsPASs:open COmpaSs:12"},
        {"- SkiPASS = Zone 1-3", "- SkiPASS = Zone 1-3"},
        {"Votre BYPass: seat 14A", "Votre BYPass: seat 14A"},
        {"ovErPAss=closed", "ovErPAss=closed"},
        {"FirStPaSS:Zone 2", "FirStPaSS:Zone 2"},
        // Names whose words are in capitals, or whose key word is, are names of code.
        {"DBPass: \u043B\u0435\u0442\u043E2026", "DBPass: [REDACTED:password]"},
        {"DbPASS=dsky", "DbPASS=[REDACTED:password]"},
        {"myDbPASS = \"x7Gq2LpW\"", "myDbPASS = \"[REDACTED:password]\""},
        {"dbPaSSWORD=hunter22", "dbPaSSWORD=[REDACTED:password]"},
        {"UNdeRPaSS = 1&DBPass : 1e30e2976787a7e260bb8f1cd2aaaff8", "UNdeRPaSS = 1&DBPass : [REDACTED:password]"},
    });
}

TEST(RedactionInContext, ALabelOfTheTableGluedByAnUnderscoreToANameWithItsSignIsReadAsAKey) {
    // A name of code may end with a label of another language after an underscore, as
    // "db_password" ends with the key word: with its sign right after it the value is read as
    // after the label alone, and so is a hint or a value that is none.
    const std::vector<std::string> names = {"x_Parola", "db_haslo", "APP_HESLO", "cfg2_salasana", "my_Sifre"};
    const std::vector<Redacted> signed_ = {
        {":'Hunter2024x'", ":'[REDACTED:password]'"},
        {": Hunter2024x", ": [REDACTED:password]"},
        {"=\"Sommer2024\";", "=\"[REDACTED:password]\";"},
        {": see below", ": see below"},
        {": true", ": true"},
        {": ${DB_PASS}", ": ${DB_PASS}"},
    };
    for (const std::string& name : names) {
        for (const Redacted& v : signed_) {
            expectRedactedOnceAlikeByBothRoads({{name + v.text, name + v.expected}});
            if (HasFailure()) return;
        }
    }
    std::string dense;
    for (int k = 0; k < 80; ++k) dense += "Password: see below\n";
    expectRedactedOnceAlikeByBothRoads({
        // In a text dense with labels, and beside the label that opens a word.
        {dense + "x_Parola:'Hunter2024x'", dense + "x_Parola:'[REDACTED:password]'"},
        {"x_Parola:Hunter2024x Parola: Sommer2024", "x_Parola:[REDACTED:password] Parola: [REDACTED:password]"},
        // No name's word before the underscore, a longer word, blanks before the sign, or the
        // name alone: no label.
        {"_Parola:'Hunter2024x'", "_Parola:'Hunter2024x'"},
        {"x__Parola:'Hunter2024x'", "x__Parola:'Hunter2024x'"},
        {"x_ParolaX:'Hunter2024x'", "x_ParolaX:'Hunter2024x'"},
        {"x_parola", "x_parola"},
        {"snake_case_heslo: is a name", "snake_case_heslo: is a name"},
    });
}

TEST(RedactionInContext, ANameOfCodeToldInASentenceLosesAValueThatLooksMadeUp) {
    // "The password is …" said of a name of code that ends with a password's or a secret's word:
    // the value is hidden where it looks made up, and the sentence stays where it talks about
    // the key.
    expectRedactedOnceAlikeByBothRoads({
        {"the API_KEY is sk_live_9aF3kQ2mX7pL", "the API_KEY is [REDACTED:password]"},
        {"The DB_PASSWORD is Hunter2024x", "The DB_PASSWORD is [REDACTED:password]"},
        {"our SECRET_KEY is 8fj3Kq9Lm2", "our SECRET_KEY is [REDACTED:password]"},
        {"the pwd is Hunter2024x", "the pwd is [REDACTED:password]"},
        {"the apiKey is 9aF3kQ2mX7pL", "the apiKey is [REDACTED:password]"},
        {"the dbPassword is Hunter2024x", "the dbPassword is [REDACTED:password]"},
        {"the db_password was Hunter2024x!", "the db_password was [REDACTED:password]"},
        {"STRIPE_API_KEY  is\t'9aF3kQ2mX7pL'", "STRIPE_API_KEY  is\t'[REDACTED:password]'"},
        {"myApiKey IS 9aF3kQ2mX7pL", "myApiKey IS [REDACTED:password]"},
        {"the api-key is 9aF3kQ2mX7pL", "the api-key is [REDACTED:password]"},
        {"the AWS_SECRET_ACCESS_KEY is Hunter2024x", "the AWS_SECRET_ACCESS_KEY is [REDACTED:password]"},
        {"the client_secret is x9Fq2LmP0z and the csrf_token was a8f3k2l9",
         "the client_secret is [REDACTED:password] and the csrf_token was [REDACTED:password]"},
        {"(the passwd is S3cr3t_pw)", "(the passwd is [REDACTED:password])"},
        // The pairs written as two words of a sentence, in any case.
        {"The API key is sk9aF3kQ2mX7pLq", "The API key is [REDACTED:password]"},
        {"the api key is sk9aF3kQ2mX7pLq", "the api key is [REDACTED:password]"},
        {"Your access token is ghp9aF3kQ2mX7pLq0x", "Your access token is [REDACTED:password]"},
        {"the secret key was wJalrXUtnFEMI7K7MDENG", "the secret key was [REDACTED:password]"},
        {"our Client Secret is 8f3kQ2mX7pLq9aF3.", "our Client Secret is [REDACTED:password]"},
        {"my API key is sk9aF3kQ2mX7pLq and the token is fine", "my API key is [REDACTED:password] and the token is fine"},
        // Read on as after any label and its joining word: a word of two, a quote.
        {"the API_KEY is now x7Gq2LpW", "the API_KEY is now [REDACTED:password]"},
        {"the api_key is \u00ABx7Gq2LpW\u00BB", "the api_key is \u00AB[REDACTED:password]\u00BB"},
        // Talk about the key: a word, a hint, a reference, a path, or a value on another line.
        {"the API_KEY is out!", "the API_KEY is out!"},
        {"the API_KEY is set", "the API_KEY is set"},
        {"the API_KEY is in the vault", "the API_KEY is in the vault"},
        {"the DB_PASSWORD is required", "the DB_PASSWORD is required"},
        {"the API_KEY is missing", "the API_KEY is missing"},
        {"the pwd is wrong", "the pwd is wrong"},
        {"the apiKey is undefined", "the apiKey is undefined"},
        {"the DB_PASSWORD is 12 characters long", "the DB_PASSWORD is 12 characters long"},
        {"the API_KEY is $STRIPE_KEY", "the API_KEY is $STRIPE_KEY"},
        {"the API_KEY is process.env.STRIPE_KEY", "the API_KEY is process.env.STRIPE_KEY"},
        {"the pwd is /home/alice", "the pwd is /home/alice"},
        {"the pwd was ~/src/app", "the pwd was ~/src/app"},
        {"the API_KEY is\nHunter2024x", "the API_KEY is\nHunter2024x"},
        {"the API_KEY\nis Hunter2024x", "the API_KEY\nis Hunter2024x"},
        {"The API key is in the vault", "The API key is in the vault"},
        {"the access token is valid for 24 hours", "the access token is valid for 24 hours"},
        {"the API key is required", "the API key is required"},
        {"your access token is ready", "your access token is ready"},
        {"the secret key is stored in ~/.ssh", "the secret key is stored in ~/.ssh"},
        {"the API key is 12 characters long", "the API key is 12 characters long"},
        {"the API key is $STRIPE_KEY", "the API key is $STRIPE_KEY"},
        {"Our API key rotation policy is described in the wiki.", "Our API key rotation policy is described in the wiki."},
        {"the API\nkey is sk9aF3kQ2mX7pLq", "the API\nkey is sk9aF3kQ2mX7pLq"},
        // Names that end with another word, or whose word names no secret alone.
        {"the sort_key is created_at", "the sort_key is created_at"},
        {"password_reset is Hunter2024x", "password_reset is Hunter2024x"},
        {"the API_KEYS is Hunter2024x", "the API_KEYS is Hunter2024x"},
        {"the secret is x9Fq2LmP0z", "the secret is x9Fq2LmP0z"},
        {"the token is x9Fq2LmP0z", "the token is x9Fq2LmP0z"},
        // A number alone after a name in camel case is a setting's count, as after its sign
        // ("maxToken: 4096"); after other names, or with more than a number, it is a value.
        {"the maxToken is 4096", "the maxToken is 4096"},
        {"the maxToken was 4096.", "the maxToken was 4096."},
        {"the userPwd is 1234", "the userPwd is 1234"},
        {"the access token is 3600", "the access token is 3600"},
        {"the API_KEY is 4096", "the API_KEY is [REDACTED:password]"},
        {"the max_token is 4096", "the max_token is [REDACTED:password]"},
        {"the maxToken is 4096abc", "the maxToken is [REDACTED:password]"},
        {"the maxToken is 12345678901", "the maxToken is [REDACTED:password]"},
        // The name is read as written: a Kelvin sign is no "K" of "KEY".
        {"the API_\u212AEY is Hunter2024x", "the API_\u212AEY is Hunter2024x"},
    });
    // The same in a text too full of labels for the scan to follow them, and in one where a long
    // s makes every rule read the whole text.
    std::string dense, expected;
    for (int k = 0; k < 400; ++k) {
        dense += "Your password is too short. ";
        if (k % 97 == 3) dense += "the API_KEY is 9aF3kQ2mX7pL, the apiKey is set. ";
        if (k % 89 == 5) dense += "the access token is 9aF3kQ2mX7pL, the API key is in the vault. ";
    }
    expected = dense;
    for (std::size_t at = 0; (at = expected.find("9aF3kQ2mX7pL", at)) != std::string::npos;) expected.replace(at, 12, "[REDACTED:password]");
    expectRedactedOnceAlikeByBothRoads({{dense, expected}, {"\u017F " + dense, "\u017F " + expected}});
    // A dense text whose only names are a password's word glued by an underscore, in either case,
    // or glued in camel case: no other name there tells the walk to look for them.
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"The DB_PASSWORD is ", "Hunter2024x"}, {"the db_passphrase was ", "Tr0ub4dor3x"}, {"the smtp_PassCode is ", "9aF3kQ2mX7pL"}, {"the dbPassword is ", "Hunter2024x"}}) {
        std::string named, hidden;
        for (int k = 0; k < 400; ++k) {
            named += "Your password is too short. ";
            hidden += "Your password is too short. ";
            if (k == 200) {
                named += name + value + ", and it works. ";
                hidden += name + "[REDACTED:password], and it works. ";
            }
        }
        expectRedactedOnceAlikeByBothRoads({{named, hidden}});
    }
}

TEST(RedactionInContext, AKeyOfCamelCaseGluedToTheEndOfAnEarlierValueHidesThatValueWithItsOwn) {
    // A run of labels and values with nothing between them ("hasło=dskyPWD=…") glues the next key
    // to the value before it, the value's last letters read as the key's words of camel case: the
    // key takes its own value, and the value before is hidden up to the key word, so neither
    // stays in the clear whichever reading the writer meant.
    const std::vector<std::string> labels = {"pw:", "Pw : ", "mdp=", "has\u0142o=", "Passwort:=", "PW=>", "\u767B\u5F55\u5BC6\u7801:", "token: ", "api_key=",
                                             "\u043F\u0430\u0440\u043E\u043B\u044C:"};
    // Values whose end reads as words of camel case: a word, letters after a mark a value holds,
    // after a letter beyond ASCII, digits.
    const std::vector<std::string> values = {"Sommer2024", "girasol", "\u0141\u00F3d\u017A#abc", "P@ss!word", "\u00F1and\u00FAabc", "x9$yz", "\u9EC4\u9E64\u697C2024",
                                             "8Fj2-kL9q"};
    const std::vector<std::string> names = {"Password", "dbPass", "adminPassword", "ApiKey", "authToken", "PWD", "SENHA", "clientSecret"};
    struct Tail {
        std::string sign, secret, close;
    };
    const std::vector<Tail> tails = {{":`", "lighthouse", "`"}, {"=", "S3cr3t!", ""},         {"=>\u300C", "dsky", "\u300D"},
                                     {":=", "Qwerty!234", ""},  {" = ", "Hunter2024x", ""}, {": ", "Tr0ub4dor&3", ""}};
    const CredentialRedactor& redactor = CredentialRedactor::shared();
    for (const std::string& label : labels) {
        for (const std::string& value : values) {
            for (const std::string& name : names) {
                for (const auto& [sign, secret, close] : tails) {
                    const std::string text = label + value + name + sign + secret + close;
                    const RedactionResult gated = redacted(text);
                    EXPECT_EQ(gated.text.find(value), std::string::npos) << text << " -> " << gated.text;
                    EXPECT_EQ(gated.text.find(secret), std::string::npos) << text << " -> " << gated.text;
                    EXPECT_EQ(gated.text.rfind(label, 0), 0u) << text << " -> " << gated.text;
                    EXPECT_EQ(redactor.redactPlain(text), gated) << text;
                    EXPECT_EQ(redacted(gated.text).text, gated.text) << text;
                    if (HasFailure()) return;
                }
            }
        }
    }
    expectRedactedOnceAlikeByBothRoads({
        {"has\u0142o=dskyPWD=\u043B\u0435\u0442\u043E2026", "has\u0142o=[REDACTED:password]PWD=[REDACTED:password]"},
        {"mdp=\u00F1and\u00FA77SENHA=c0rnflakes", "mdp=[REDACTED:password]SENHA=[REDACTED:password]"},
        {"host=nas PASS=dskyTOKEN=abc123XYZ", "host=nas PASS=[REDACTED:secret]TOKEN=[REDACTED:secret]"},
        {"Pw : girasolPassphrase=S3cr3t!", "Pw : [REDACTED:password]Passphrase=[REDACTED:password]"},
        // A PIN's digits glued to the key.
        {"pin=>8802Kennwort\uFF1A\"\u9EC4\u9E64\u697C2024\"", "pin=>[REDACTED:password]Kennwort\uFF1A\"[REDACTED:password]\""},
        // Equals signs that pad a value end it; the key after them is glued to it.
        {"token=HAbZre7+XCiu4xOBYL2kuCx7Pj+Z==smtpPassword=c0rnflakes", "token=[REDACTED:password]Password=[REDACTED:password]"},
        // A chain of three: each key's value hidden with the one before it.
        {"user=anna;has\u0142o=\u00C4rger2023!dbPass=Hunter2024xPASSWORD:aB3$dE6^", "user=anna;has\u0142o=[REDACTED:password]Pass=[REDACTED:password]"},
        {"# token=Bl4ckb1rdadminPassword=Qwerty!234Passwort=8Fj2-kL9q", "# token=[REDACTED:password]Password=[REDACTED:password]"},
        {"pw: maple.leaf.77)Pin=8802PASSCODE=P@ssw0rd99", "pw: [REDACTED:password]=[REDACTED:password]PASSCODE=[REDACTED:password]"},
        // Digits or a capital before the key word end the value as a small letter does.
        {"Passwort:=Sommer2024Password = Hunter2024x", "Passwort:=[REDACTED:password]Password = [REDACTED:password]"},
        {"# Passwort=\u00F1and\u00FA77XApiKey = GzD2PZonQwK7jqIwSP4ltBmE", "# Passwort=[REDACTED:password]ApiKey = [REDACTED:secret]"},
        // A label glued to the bare value of a label before it is read with that run, which the
        // label before takes whole: the key hides nothing before it.
        {"pw:`\u0141\u00F3d\u017A#44`\u00B7Pin-code:8802]passcode:\"Sommer2024\"", "pw:[REDACTED:password]\"[REDACTED:password]\""},
        {"Lozinku:`Jupiter#9`lozinka:=sonnenblumen)senha\uFF1A\"Tango-Mike-88\"", "Lozinku:[REDACTED:password]senha\uFF1A\"[REDACTED:password]\""},
        // A value another rule hid already was read with its own label: the key after its marker
        // takes its own value alone.
        {"PASS=\u0141\u00F3d\u017A#44SENHA=S3cr3t!", "PASS=[REDACTED:env_secret]#44SENHA=[REDACTED:password]"},
        // Names of code that follow no value stay whole.
        {"x = dbPass = \"Sommer2024\"", "x = dbPass = \"[REDACTED:password]\""},
        {":adminPass => 'Sommer2024'", ":adminPass => '[REDACTED:password]'"},
        {"{ :apiToken => \"dsky\" }", "{ :apiToken => \"[REDACTED:secret]\" }"},
        {"$this->dbPass = \"Sommer2024\";", "$this->dbPass = \"[REDACTED:password]\";"},
        {"{user: \"app\",dbPass: \"Sommer2024\"}", "{user: \"app\",dbPass: \"[REDACTED:password]\"}"},
        {"{\"user\":\"anna\",\"dbPass\":\"Sommer2024\"}", "{\"user\":\"anna\",\"dbPass\":\"[REDACTED:password]\"}"},
        {"host=db user=app dbPass=Sommer2024", "host=db user=app dbPass=[REDACTED:password]"},
        {"https://example.org/cb?\u00E1ccessToken=abcdef123", "https://example.org/cb?\u00E1ccessToken=[REDACTED:secret]"},
        // Marks alone before a key open it; a user name before a label read with its own value
        // is no secret.
        {"my %c = (password => 'Hunter2024x');", "my %c = (password => '[REDACTED:password]');"},
        {"Password\uFF1A$PASSWORD: Sommer2024", "Password\uFF1A$PASSWORD: [REDACTED:password]"},
        {"User: alicePassword: Hunter2024x", "User: alicePassword: [REDACTED:password]"},
    });
}

TEST(RedactionInContext, ValuesOfLabelsRunTogetherBeforeAGluedKeyStayHidden) {
    // A form run together: a labelled value, in quotes or bare, then a label of any script and
    // its value in quotes, then a key or an address parameter glued to that value. The key rules
    // read first and hide the middle value with their own; the value before it stays hidden too,
    // on both roads.
    const std::vector<std::string> labels = {"Contrasenya = ", "has\u0142a:=", "Passwort: ", "\u043F\u0430\u0440\u043E\u043B\u044C: ",
                                             "\u30D1\u30B9\u30EF\u30FC\u30C9\uFF1A", "mdp: "};
    const std::vector<std::string> values = {"x7Gq2LpW!48", "mot2passe", "\u9EC4\u9E64\u697C2024"};
    const std::vector<std::pair<std::string, std::string>> quotes = {{"`", "`"}, {"\u300C", "\u300D"}, {"\u00AB", "\u00BB"}, {"\u300E", "\u300F"}, {"", ""}};
    const std::vector<std::string> units = {"", "\u3002", "\uFF0C", "\u00B7"};
    // The middle label with its sign, and whether it is a PIN label (its value is digits).
    const std::vector<std::pair<std::string, bool>> middles = {
        {"\u039A\u03A9\u0394\u0399\u039A\u038C\u03A3:", false}, {"\u03BA\u03C9\u03B4\u03B9\u03BA\u03CC\u03C2\uFF1A", false},
        {"\u043F\u0430\u0440\u043E\u043B\u044C\uFF1A", false},   {"pin:", true},
        {"PIN\u7801\uFF1A", true},                                       {"\uBE44\uBC00\uBC88\uD638=", false},
        {"has\u0142o=>", false},                                          {"Contrase\u00F1a:", false},
        {"Kennwort:", false}};
    const std::vector<std::pair<std::string, std::string>> middleQuotes = {{"`", "`"}, {"\u300C", "\u300D"}, {"\u00AB", "\u00BB"}};
    const std::vector<std::string> tails = {"\u3002Passphrase:'Sommer2024'", "&token=Sommer2024", "/apiKey=Sommer2024", "\u00B7PWD=Sommer2024"};
    const CredentialRedactor& redactor = CredentialRedactor::shared();
    std::size_t i = 0;
    for (const auto& [open, close] : quotes) {
        for (const std::string& unit : units) {
            for (const auto& [middle, pin] : middles) {
                for (const std::string& tail : tails) {
                    const std::string& label = labels[i % labels.size()];
                    const std::string& value = values[i / 6 % values.size()];
                    const auto& [middleOpen, middleClose] = middleQuotes[i / 2 % middleQuotes.size()];
                    const std::string middleValue = pin ? "90417" : "Kx9#mP2q";
                    ++i;
                    // A bare value glued to a label of letters of its own script is one word.
                    if (open.empty() && unit.empty()) continue;
                    const std::string text = label + open + value + close + unit + middle + middleOpen + middleValue + middleClose + tail;
                    const RedactionResult gated = redacted(text);
                    for (const std::string& secret : {value, middleValue, std::string("Sommer2024")})
                        EXPECT_EQ(gated.text.find(secret), std::string::npos) << text << " -> " << gated.text;
                    EXPECT_EQ(redactor.redactPlain(text), gated) << text;
                    EXPECT_EQ(redacted(gated.text).text, gated.text) << text;
                    if (HasFailure()) return;
                }
            }
        }
    }
}

TEST(RedactionInContext, AValueInQuotesGluedByOneUnitToTheNextLabelIsHiddenWithThatLabelsValue) {
    // A form or a log run together writes a label's value in quotes and the next label after its
    // closing quote, perhaps with one unit between ("Parolă = `aB3$dE6^`&PAROLA=>…"): whichever
    // rule reads the next label first, neither value stays in the clear, and both roads agree.
    const std::vector<std::string> labels = {"Parol\u0103 = ", "\u30D1\u30B9\u30EF\u30FC\u30C9 : ", "Password: ", "mdp: ", "Contrase\u00F1a: ", "pw="};
    const std::vector<std::string> values = {"aB3$dE6^", "Niebla_07", "Hunter2024x", "\u9EC4\u9E64\u697C2024", "\u00F1and\u00FA77"};
    const std::vector<std::pair<std::string, std::string>> quotes = {
        {"`", "`"},           {"\u300C", "\u300D"}, {"\u300E", "\u300F"}, {"\u201C", "\u201D"}, {"\u00AB", "\u00BB"},
        {"\u2039", "\u203A"}, {"\u2018", "\u2019"}, {"\u201E", "\u201C"}, {"\"", "\""},           {"'", "'"}};
    const std::vector<std::string> units = {"&", "\u00B0", "\u00B2", "/", "_", ""};
    // Keys (the key rules read them, and "&…=" the address-parameter rule) and label words,
    // which a unit of a name ("_") glues to the name before them: "_PAROLA:" stays alone too.
    const std::vector<std::pair<std::string, bool>> nextLabels = {{"passcode", true}, {"PWD", true},     {"Kennwort", true},
                                                                  {"contrase\u00F1a", true}, {"apiKey", true}, {"password", true},
                                                                  {"PAROLA", false},  {"Palavra-passe", false}};
    const std::vector<std::string> signs = {"=", ":", "=>", ":=", "\uFF1A"};
    const std::vector<std::pair<std::string, std::string>> nextValues = {
        {"Sommer2024", "Sommer2024"}, {"\u300C\u043B\u0435\u0442\u043E2026\u300D", "\u043B\u0435\u0442\u043E2026"}, {"`Tr0ub4dor&3`", "Tr0ub4dor&3"}, {"Qwerty!234", "Qwerty!234"}};
    const CredentialRedactor& redactor = CredentialRedactor::shared();
    std::size_t i = 0;
    for (const auto& [open, close] : quotes) {
        for (const std::string& unit : units) {
            for (const auto& [next, key] : nextLabels) {
                for (const std::string& sign : signs) {
                    const std::string& label = labels[i % labels.size()];
                    const std::string& value = values[i / 6 % values.size()];
                    const auto& [written, secret] = nextValues[i / 5 % nextValues.size()];
                    ++i;
                    if (unit == "_" && !key) continue;
                    const std::string text = label + open + value + close + unit + next + sign + written;
                    const RedactionResult gated = redacted(text);
                    EXPECT_EQ(gated.text.find(value), std::string::npos) << text << " -> " << gated.text;
                    EXPECT_EQ(gated.text.find(secret), std::string::npos) << text << " -> " << gated.text;
                    EXPECT_EQ(redactor.redactPlain(text), gated) << text;
                    EXPECT_EQ(redacted(gated.text).text, gated.text) << text;
                    if (HasFailure()) return;
                }
            }
        }
    }
    expectRedactedOnceAlikeByBothRoads({
        {"Parol\u0103 = `aB3$dE6^`&PAROLA=>\u300C\u9EC4\u9E64\u697C2024\u300D\u00BBpasscode:=\"\u00F1and\u00FA77\"",
         "Parol\u0103 = [REDACTED:password]PAROLA=>[REDACTED:password]passcode:=\"[REDACTED:password]\""},
        {"\u30D1\u30B9\u30EF\u30FC\u30C9 : `Niebla_07`_Palavra-passe=>\u300C\u9EC4\u9E64\u697C2024\u300D\u00BBpasscode:=\"\u00F1and\u00FA77\"",
         "\u30D1\u30B9\u30EF\u30FC\u30C9 : [REDACTED:password]Palavra-passe=>[REDACTED:password]passcode:=\"[REDACTED:password]\""},
        // A key starts at its run's first word, on either road: after "16084973-" the run's key
        // is "16084973-il-password", the PIN's digits stay the PIN's and the "-" stays.
        {"Il-pin=90417\u3002il-password : \u201CQwerty!234\u201D&pin=>16084973-il-password\uFF1AQwerty!234",
         "Il-pin=[REDACTED:password]\u3002il-password : [REDACTED:password]pin=>[REDACTED:password]-il-password\uFF1A[REDACTED:password]"},
        // A key with "ñ" glued to a bare value hides that value with its own.
        {"Parol\u0103 = Hunter2024x\u00BBcontrase\u00F1a=>16084973", "Parol\u0103 = [REDACTED:password]contrase\u00F1a=>[REDACTED:password]"},
        {"Password: \u00ABQwerty!234\u00BB&PWD=16084973", "Password: [REDACTED:url_secret]&PWD=[REDACTED:url_secret]"},
        // A key or an address parameter glued to a value in quotes after a label glued in turn to
        // earlier values, in quotes or bare, hides all of them; the labels between stay.
        {"Contrasenya = `x7Gq2LpW!48`\u039A\u03A9\u0394\u0399\u039A\u038C\u03A3:`Kx9#mP2q`\u3002Passphrase:'Sommer2024'",
         "Contrasenya = [REDACTED:password]\u039A\u03A9\u0394\u0399\u039A\u038C\u03A3:[REDACTED:password]Passphrase:'[REDACTED:password]'"},
        {"has\u0142a:=\u300Cmot2passe\u300D\u3002pin:`90417`\u3002Passphrase:'Sommer2024'",
         "has\u0142a:=[REDACTED:password]pin:[REDACTED:password]Passphrase:'[REDACTED:password]'"},
        {"has\u0142a:=Hunter2024x\uFF0Cpin\uFF1A`90417`\u3002Passphrase:'Sommer2024'",
         "has\u0142a:=[REDACTED:password]pin\uFF1A[REDACTED:password]Passphrase:'[REDACTED:password]'"},
        {"has\u0142a:=\u300CHunter2024x\u300D\uFF0C\u039A\u03A9\u0394\u0399\u039A\u038C\u03A3\uFF1A\u300CKx9#mP2q\u300D\uFF0C\u043F\u0430\u0440\u043E\u043B\u044C\uFF1A\u300CZx!9qq7w\u300D&token=Sommer2024",
         "has\u0142a:=[REDACTED:url_secret]\u039A\u03A9\u0394\u0399\u039A\u038C\u03A3\uFF1A[REDACTED:url_secret]\u043F\u0430\u0440\u043E\u043B\u044C\uFF1A[REDACTED:url_secret]&token=[REDACTED:url_secret]"},
        // The middle label's value after a blank ends the first label's run before it.
        {"has\u0142a:=`mot2passe`\u00B0has\u0142o: \u300CKx9#mP2q\u300D\u3002Passphrase:'Sommer2024'",
         "has\u0142a:=[REDACTED:password]has\u0142o: [REDACTED:password]Passphrase:'[REDACTED:password]'"},
        {"has\u0142a:=`\u9EC4\u9E64\u697C2024`\u00B7\u039A\u03A9\u0394\u0399\u039A\u038C\u03A3: Kx9#mP2q\u3002Passphrase:'Sommer2024'",
         "has\u0142a:=[REDACTED:password]\u039A\u03A9\u0394\u0399\u039A\u038C\u03A3: [REDACTED:password]Passphrase:'[REDACTED:password]'"},
        // Only labels of passwords and secrets: a value in quotes after another name stays.
        {"Run `make`/\u039A\u03A9\u0394\u0399\u039A\u038C\u03A3\uFF1A`Kx9#mP2q`\u3002Passphrase:'Sommer2024'",
         "Run `make`/\u039A\u03A9\u0394\u0399\u039A\u038C\u03A3\uFF1A[REDACTED:password]Passphrase:'[REDACTED:password]'"},
        {"Name: \u300CMaria\u300D\u3002pin:`90417`\u3002Passphrase:'Sommer2024'", "Name: \u300CMaria\u300D\u3002pin:[REDACTED:password]Passphrase:'[REDACTED:password]'"},
        // A label glued to its sign after a bare value, its own value in straight quotes: the bare
        // run ends at the quote, and each label keeps its own value hidden.
        {"Password: Qwerty!234%PWD='Zx!9qq7w'", "Password: [REDACTED:password]PWD='[REDACTED:password]'"},
        {"Password: Qwerty!234&Passwort=\"Zx!9qq7w\"", "Password: [REDACTED:password]Passwort=\"[REDACTED:password]\""},
        {"Password: Qwerty!234/apiKey='Zx!9qq7w'", "Password: [REDACTED:password]apiKey='[REDACTED:secret]'"},
        {"Password: Qwerty!234%\u039A\u03A9\u0394\u0399\u039A\u038C\u03A3='Zx!9qq7w'",
         "Password: [REDACTED:password]\u039A\u03A9\u0394\u0399\u039A\u038C\u03A3='[REDACTED:password]'"},
        {"Password: Qwerty!234%PWD=Zx!9qq7w", "Password: [REDACTED:password]"},
        // Quotes on two lines hold no value, whichever line end parts them: the label's value
        // ends with its line.
        {"Password: `Hunter2024x\u2028`&PWD=Sommer2024", "Password: [REDACTED:password]\u2028`&PWD=[REDACTED:url_secret]"},
        {"pw: `ab\u0085cd`/Passwort:=Sommer2024", "pw: [REDACTED:password]\u0085cd`/Passwort:=[REDACTED:password]"},
        {"pw: `ab\ncd`/Passwort:=Sommer2024", "pw: [REDACTED:password]\ncd`/Passwort:=[REDACTED:password]"},
        // A quoted value then more that is no label, or a label after blanks, stays as it was.
        {"Password: \"x\" & more", "Password: \"x\" & more"},
        {"Password: \"Hunter2024x\" & more", "Password: \"[REDACTED:password]\" & more"},
        {"Password: `Hunter2024x` & more", "Password: [REDACTED:password] & more"},
        {"Password: `Hunter2024x`&more", "Password: [REDACTED:password]"},
        {"Passwort: \u201ESommer2024\u201C/Anhang", "Passwort: [REDACTED:password]"},
        {"Password: \u300CHunter2024x\u300D passcode: Sommer2024", "Password: [REDACTED:password] passcode: [REDACTED:password]"},
        // Quotes after a sign that ends no password label are none of a secret's.
        {"Run `make`/password: see below", "Run `make`/password: see below"},
        {"Note: `ls`&password=abcdef", "Note: `ls`&password=[REDACTED:url_secret]"},
        {"x=\u201Cq\u201D&token=abcdef12", "x=\u201Cq\u201D&token=[REDACTED:url_secret]"},
        {"x=`mktemp`/dbPass=Sommer2024", "x=`mktemp`/dbPass=[REDACTED:password]"},
        {"tmp=`mktemp`;PASSWORD=Sommer2024", "tmp=`mktemp`;PASSWORD=[REDACTED:url_secret]"},
    });
}

TEST(RedactionInContext, ACallAfterAQualifierAndItsSignIsNoValueAndTheTextInItsQuotesIs) {
    // As after the label's own sign: the call's name is passed over and its string read as the
    // value, so an empty string leaves nothing to hide and the name never stands for the value.
    expectRedactedOnceAlikeByBothRoads({
        {"SET PASSWORD FOR app = PASSWORD('');", "SET PASSWORD FOR app = PASSWORD('');"},
        {"SET PASSWORD FOR app = PASSWORD(\"\");", "SET PASSWORD FOR app = PASSWORD(\"\");"},
        {"Password for app: PASSWORD('')", "Password for app: PASSWORD('')"},
        {"Password for wifi: bcrypt('')", "Password for wifi: bcrypt('')"},
        {"SET PASSWORD FOR app = PASSWORD('Sommer2024');", "SET PASSWORD FOR app = PASSWORD('[REDACTED:password]');"},
        {"SET PASSWORD FOR app = PASSWORD('\u00F1and\u00FA77');", "SET PASSWORD FOR app = PASSWORD('[REDACTED:password]');"},
        {"Password for app = PASSWORD('Hunter2024x')", "Password for app = PASSWORD('[REDACTED:password]')"},
        {"Password for wifi: bcrypt('Hunter2024x')", "Password for wifi: bcrypt('[REDACTED:password]')"},
        {"New password = hash(\"Hunter2024x\")", "New password = hash(\"[REDACTED:password]\")"},
        {"Password for the db = env('DB_PASSWORD', 'Hunter2024x')", "Password for the db = env('DB_PASSWORD', '[REDACTED:password]')"},
        {"SET PASSWORD FOR app = 'Hunter2024x';", "SET PASSWORD FOR app = '[REDACTED:password]';"},
        {"ALTER USER app IDENTIFIED BY 'Hunter2024x';", "ALTER USER app IDENTIFIED BY '[REDACTED:password]';"},
        {"SET PASSWORD FOR app = '';", "SET PASSWORD FOR app = '';"},
        // No string in quotes opens the call: the value is read as it stands.
        {"Password for wifi: fn(x)", "Password for wifi: [REDACTED:password]"},
    });
}

TEST(RedactionInContext, ALineBreakOfMarkupWithNothingAfterItButTheNextLabelIsNoValue) {
    // A form mailed as markup leaves an empty field's label before its line break: the break is
    // no value where the text ends after it or the next field's label follows. Before anything
    // else the break still opens the value.
    expectRedactedOnceAlikeByBothRoads({
        {"User: anna<br>Pw: <br>", "User: anna<br>Pw: <br>"},
        {"User: anna<br>Password: <br>Email: anna@example.org", "User: anna<br>Password: <br>Email: anna@example.org"},
        {"Password:<br>", "Password:<br>"},
        {"Passwort: <br/>\n", "Passwort: <br/>\n"},
        {"Pw: <BR /><br>", "Pw: <BR /><br>"},
        {"User: anna<br>Slapta\u017Eodis: <br>", "User: anna<br>Slapta\u017Eodis: <br>"},
        {"password: <br>", "password: <br>"},
        {"pwd=<br>", "pwd=<br>"},
        {"Passwort: <br>Benutzer: anna", "Passwort: <br>Benutzer: anna"},
        {"Name: Anna<br>Passwort: <br>E-Mail: anna@example.org", "Name: Anna<br>Passwort: <br>E-Mail: anna@example.org"},
        {"User: anna<br>Pw: Hunter2024x<br>", "User: anna<br>Pw: [REDACTED:password]<br>"},
        {"Password: <br>Hunter2024x", "Password: [REDACTED:password]"},
        {"Password: <br> Hunter2024x", "Password: <br> [REDACTED:password]"},
        {"Password: <b>", "Password: [REDACTED:password]"},
    });
}

TEST(RedactionInContext, MarkupThatClosesALabelsElementIsNoValueAndTheValueAfterItIsRead) {
    // A page or a mail writes the label in bold or in a table's cell and the value after its
    // closing tag ("<b>Password:</b> Hunter2024x"): the tag, and an opening one after it, are
    // markup, and the value after them is read as after the label alone ("Password: Hunter2024x").
    // Markup that ends the value's element or its line after it is never the value's, and a mark,
    // a hint or an ordinary value before it stays as at the line's end.
    struct Labelled {
        std::string label, value, expected;
    };
    const std::vector<Labelled> labelled = {
        {"Password:", "Hunter2024x", "[REDACTED:password]"},
        {"Passwort:", "Sommer2024!", "[REDACTED:password]"},
        {"Mot de passe :", "Soleil2024", "[REDACTED:password]"},
        {"Contrase\u00F1a:", "girasol77", "[REDACTED:password]"},
        {"L\u00F6senord:", "Hunter2024x", "[REDACTED:password]"},
        {"Heslo:", "Leto2024!", "[REDACTED:password]"},
        {"WLAN-Passwort:", "Sommer2024", "[REDACTED:password]"},
        {"Token:", "abc123def456ghi", "[REDACTED:secret]"},
        // Labels of several words, which the label rule also reads as a word and a qualifier.
        {"Parola chiave:", "Sommer2024", "[REDACTED:password]"},
        {"Clave de acceso:", "Hunter2024x", "[REDACTED:password]"},
        {"паролата ми:", "S3cr3t!", "[REDACTED:password]"},
        {"Parola chiave:", "see below", "see below"},
        // Hints and ordinary values stay, as after the label alone.
        {"Password:", "see below", "see below"},
        {"Password:", "n/a", "n/a"},
        {"Passwort:", "12.50", "12.50"},
        {"L\u00F6senord:", "minimum 8 characters", "minimum 8 characters"},
        {"Password:", "[REDACTED:password]", "[REDACTED:password]"},
        {"Password:", "lighthouse", "[REDACTED:password]"},
        {"Password:", "Jupiter#9#25", "[REDACTED:password]"},
        {"Token:", "x7Gq2LpW9abc", "[REDACTED:secret]"},
        {"pw:", "required", "required"},
        {"Password:", "hidden", "hidden"},
        {"Passwort:", "siehe unten", "siehe unten"},
        {"pw:", "true", "true"},
    };
    struct Frame {
        std::string before, between, after;
    };
    const std::vector<Frame> frames = {{"<b>", "</b> ", ""},           {"<strong>", "</strong>\t", ""}, {"<th>", "</th> <td>", ""},
                                       {"<li><b>", "</b>", ""},        {"<li><b>", "</b> ", "</li>"},    {"<td>", "</td><td>", "</td>"},
                                       {"<b>", "</b> ", "<br>"},       {"<dt>", "</dt><dd>", " </dd>"},  {"<p><strong>", "</strong> ", "</p>"},
                                       {"<b>", "</b> ", "<br />"},     {"<li><b>", "</b> ", "</li></ul>"}};
    for (const Labelled& l : labelled) {
        for (const auto& [before, between, after] : frames) {
            expectRedactedOnceAlikeByBothRoads({{before + l.label + between + l.value + after, before + l.label + between + l.expected + after},
                                                {l.label + " " + l.value, l.label + " " + l.expected}});
            if (HasFailure()) return;
        }
    }
    // A mark alone or words of letters before markup that ends the value's element or its line
    // stay, as at the line's end.
    // A secret's key reads words after it as its value, there as at the line's end.
    const std::vector<std::pair<std::string, std::vector<std::string>>> keptAfterLabels = {
        {"pw:", {"\u2014", "-", "*", "see below", "siehe unten", "voir ci-dessous", "ask the admin", "n/a", "true"}},
        {"Password:", {"\u2014", "-", "see below", "ask the admin", "TBD"}},
        {"Kennwort:", {"-", "siehe unten", "frag den Admin", "k.A.", "nein", "keins", "erledigt"}},
        {"Password:", {"done", "required", "unchanged."}},
        {"Has\u0142o:", {"brak", "bez zmian"}},
        {"Heslo:", {"\u017E\u00E1dn\u00E9"}},
        {"Passwort:", {"\u2013", "siehe unten"}},
        {"Token:", {"\u2014", "-", "*", "n/a", "false", "...", "\u2026\u2026"}},
        {"Has\u0142o:", {"see below", "on request", "-", "..."}},
    };
    for (const auto& [label, keptValues] : keptAfterLabels) {
        for (const std::string& kept : keptValues) {
            for (const auto& [before, between, after] : std::vector<std::array<std::string, 3>>{
                     {"<li><b>", "</b> ", "</li>"}, {"<td>", "</td><td>", "</td>"}, {"<b>", "</b> ", "<br>"}, {"<dt>", "</dt><dd>", " </dd>"}, {"<b>", "</b>", "<BR />"}}) {
                const std::string text = before + label + between + kept + after;
                expectRedactedOnceAlikeByBothRoads({{text, text}, {label + " " + kept, label + " " + kept}});
                if (HasFailure()) return;
            }
        }
    }
    expectRedactedOnceAlikeByBothRoads({
        // A table's cells: a key word's value ends at the cell's closing tag.
        {"<td>Password:</td><td>Hunter2024x</td>", "<td>Password:</td><td>[REDACTED:password]</td>"},
        {"<dt>Password:</dt><dd>Hunter2024x</dd>", "<dt>Password:</dt><dd>[REDACTED:password]</dd>"},
        {"<tr><td>Token:</td><td>abc123def456ghi</td></tr>", "<tr><td>Token:</td><td>[REDACTED:secret]</td></tr>"},
        {"<td>Password:</td><td>minimum 8 characters</td>", "<td>Password:</td><td>minimum 8 characters</td>"},
        // The value's element and its line closed, and another label after them.
        {"<li>Password: Hunter2024x</li>", "<li>Password: [REDACTED:password]</li>"},
        {"<span>token: x7Gq2LpW9abc</span>", "<span>token: [REDACTED:secret]</span>"},
        {"<li><b>pw:</b> Hunter2024x</li><li><b>pw:</b> Sommer2024</li>",
         "<li><b>pw:</b> [REDACTED:password]</li><li><b>pw:</b> [REDACTED:password]</li>"},
        {"<p><b>Passwort:</b> Sommer2024!<br/><b>Kennwort:</b> Winter2025x<br />",
         "<p><b>Passwort:</b> [REDACTED:password]<br/><b>Kennwort:</b> [REDACTED:password]<br />"},
        {"<b>Kennwort:</b> <i>keins</i><br>", "<b>Kennwort:</b> <i>keins</i><br>"},
        {"<li><b>Password:</b> ab</li>", "<li><b>Password:</b> ab</li>"},
        // Before such markup, a character reference alone, a row of asterisks or a hint in
        // brackets, as pages write that no value is given, stay too.
        {"<b>Wachtwoord:</b> &nbsp;<br>", "<b>Wachtwoord:</b> &nbsp;<br>"},
        {"<td>Wachtwoord:</td><td>&mdash;</td>", "<td>Wachtwoord:</td><td>&mdash;</td>"},
        {"<li><b>Password:</b> &#8212;</li>", "<li><b>Password:</b> &#8212;</li>"},
        {"<b>Has\u0142o:</b> *****<br>", "<b>Has\u0142o:</b> *****<br>"},
        {"<td>Token:</td><td>*****</td>", "<td>Token:</td><td>*****</td>"},
        {"<b>Wachtwoord:</b> (unchanged)<br>", "<b>Wachtwoord:</b> (unchanged)<br>"},
        {"<dt>Kennwort:</dt><dd>(same as before)</dd>", "<dt>Kennwort:</dt><dd>(same as before)</dd>"},
        {"<b>Kennwort:</b> (Sommer2024)<br>", "<b>Kennwort:</b> [REDACTED:password]<br>"},
        {"<b>Kennwort:</b> ***x9<br>", "<b>Kennwort:</b> [REDACTED:password]<br>"},
        {"<tr><th>Heslo:</th><td>\u017C\u00F3\u0142w2023</td></tr>", "<tr><th>Heslo:</th><td>[REDACTED:password]</td></tr>"},
        // A label word in an element of its own, or with more words, is no label of the text after
        // the element.
        {"<p>Enter your password</p><p>Welcome back</p>", "<p>Enter your password</p><p>Welcome back</p>"},
        {"<p>Choose a password</p><p>Hunter2024x</p>", "<p>Choose a password</p><p>Hunter2024x</p>"},
        {"<p>Password</p><p>Welcome back</p>", "<p>Password</p><p>Welcome back</p>"},
        {"<h3>Password</h3>Your password must be long.", "<h3>Password</h3>Your password must be long."},
        {"<a href=\"/reset\">Password</a> | <a href=\"/help\">Help</a>", "<a href=\"/reset\">Password</a> | <a href=\"/help\">Help</a>"},
        {"<label>Password</label><input type=\"password\">", "<label>Password</label><input type=\"password\">"},
        {"<td>Password</td><td></td>", "<td>Password</td><td></td>"},
        {"<td>Your password</td><td>Hunter2024x</td>", "<td>Your password</td><td>Hunter2024x</td>"},
        {"<b>Password is</b> Hunter2024x", "<b>Password is</b> Hunter2024x"},
        // A label alone in its element, with no sign: the element's end stands where the sign
        // would, and the next element's text is the value; after a cell, a term or a form's
        // label one of letters alone too, as after the sign, after any other element only one
        // that looks made up.
        {"<td>Password</td><td>Hunter2024x</td>", "<td>Password</td><td>[REDACTED:password]</td>"},
        {"<th>Password</th><td>Hunter2024x</td>", "<th>Password</th><td>[REDACTED:password]</td>"},
        {"<dt>Password</dt><dd>Hunter2024x</dd>", "<dt>Password</dt><dd>[REDACTED:password]</dd>"},
        {"<label>Password</label><span>Hunter2024x</span>", "<label>Password</label><span>[REDACTED:password]</span>"},
        {"<td>Password</td> <td>Hunter2024x</td>", "<td>Password</td> <td>[REDACTED:password]</td>"},
        {"<td>Password</td><td>marigoldsky</td>", "<td>Password</td><td>[REDACTED:password]</td>"},
        {"<td>Passwort</td><td>Sommer2024</td>", "<td>Passwort</td><td>[REDACTED:password]</td>"},
        {"<td>\u041F\u0430\u0440\u043E\u043B\u044C</td><td>Hunter2024x</td>", "<td>\u041F\u0430\u0440\u043E\u043B\u044C</td><td>[REDACTED:password]</td>"},
        {"<tr><td>Password</td><td>Hunter2024x</td><td>Last changed</td></tr>", "<tr><td>Password</td><td>[REDACTED:password]</td><td>Last changed</td></tr>"},
        {"<b>Password</b> Hunter2024x", "<b>Password</b> [REDACTED:password]"},
        {"<span>Password</span><span>Hunter2024x</span>", "<span>Password</span><span>[REDACTED:password]</span>"},
        {"<li><b>Password</b> sunflower</li>", "<li><b>Password</b> sunflower</li>"},
        {"<b>Password</b> manager", "<b>Password</b> manager"},
        {"<a>Password</a><a>Settings</a>", "<a>Password</a><a>Settings</a>"},
        // A header row names columns; ordinary cells after the label stay, as after its sign.
        {"<tr><th>Password</th><th>Expires</th></tr>", "<tr><th>Password</th><th>Expires</th></tr>"},
        {"<th>Password</th><th>Last changed</th>", "<th>Password</th><th>Last changed</th>"},
        {"<td>Password</td><td>required</td>", "<td>Password</td><td>required</td>"},
        {"<td>Password</td><td>see below</td>", "<td>Password</td><td>see below</td>"},
        {"<td>Password</td><td>2027-01-15</td>", "<td>Password</td><td>2027-01-15</td>"},
        {"<td>Password</td><td>true</td>", "<td>Password</td><td>true</td>"},
        {"<td>Password</td><td>&nbsp;</td>", "<td>Password</td><td>&nbsp;</td>"},
        {"<td>Password reset</td><td>done</td>", "<td>Password reset</td><td>done</td>"},
        {"<td>Password expired</td><td>Hunter2024x</td>", "<td>Password expired</td><td>Hunter2024x</td>"},
        // The label's element closed before its sign, read as the label and its sign alone; the
        // value's cell on the next line or with attributes, read as the cells above.
        {"<b>Password</b>: Hunter2024x", "<b>Password</b>: [REDACTED:password]"},
        {"<b>Kennwort</b> : <i>Sommer2024</i>", "<b>Kennwort</b> : [REDACTED:password]"},
        {"<b>Password</b>: see below", "<b>Password</b>: see below"},
        {"<b>Password</b>: required", "<b>Password</b>: required"},
        {"<td>Password</td>\n<td>Hunter2024x</td>", "<td>Password</td>\n<td>[REDACTED:password]</td>"},
        {"<td>Password</td>\r\n  <td>marigoldsky</td>", "<td>Password</td>\r\n  <td>[REDACTED:password]</td>"},
        {"<td>Password</td><td class=\"v\">Hunter2024x</td>", "<td>Password</td><td class=\"v\">[REDACTED:password]</td>"},
        {"<th>Password</th>\n<td class=\"v\">Hunter2024x</td>", "<th>Password</th>\n<td class=\"v\">[REDACTED:password]</td>"},
        {"<tr><th>Password</th>\n<th>Expires</th></tr>", "<tr><th>Password</th>\n<th>Expires</th></tr>"},
        {"<th>Password</th><th class=\"c\">Expires</th>", "<th>Password</th><th class=\"c\">Expires</th>"},
        {"<td>Password</td>\n<td>required</td>", "<td>Password</td>\n<td>required</td>"},
        {"<td>Password</td><td class=\"v\">see below</td>", "<td>Password</td><td class=\"v\">see below</td>"},
        {"<td>Password</td>\n<td>2027-01-15</td>", "<td>Password</td>\n<td>2027-01-15</td>"},
        {"<td>Password</td><td class=\"v\">true</td>", "<td>Password</td><td class=\"v\">true</td>"},
        {"<td>Password</td>\n<td>&nbsp;</td>", "<td>Password</td>\n<td>&nbsp;</td>"},
        {"<td>Password</td><td class=\"v\"></td>", "<td>Password</td><td class=\"v\"></td>"},
        {"<td>Your password</td>\n<td class=\"v\">Hunter2024x</td>", "<td>Your password</td>\n<td class=\"v\">Hunter2024x</td>"},
        {"<td>Password reset</td>\n<td>Hunter2024x</td>", "<td>Password reset</td>\n<td>Hunter2024x</td>"},
        // An empty element after a label, closed with what it stands in, holds no value; one
        // with a value after it or inside it is the value's.
        {"<p>Password: <code></code></p>", "<p>Password: <code></code></p>"},
        {"<p>Passwort: <b><i></i></b></p>", "<p>Passwort: <b><i></i></b></p>"},
        {"<li>pw: <span></span></li>", "<li>pw: <span></span></li>"},
        {"password=<code></code>", "password=<code></code>"},
        {"<p>Password: <code></code>Hunter2024x</p>", "<p>Password: [REDACTED:password]"},
        {"<p>Password: <code>Hunter2024x</code></p>", "<p>Password: [REDACTED:password]"},
        // Angle brackets that end no element are the value's.
        {"Password: Hunter2024x<>", "Password: [REDACTED:password]"},
        {"Password: Hunter->", "Password: [REDACTED:password]"},
        {"password=abc<br", "password=[REDACTED:password]"},
        // No value after the markup, or a closing tag alone as the value.
        {"<b>Password:</b>", "<b>Password:</b>"},
        {"<b>Password:</b> <i>", "<b>Password:</b> <i>"},
        {"Password: </x>", "Password: </x>"},
        // A value that opens with "</" and is no tag, and a closing tag right after an empty
        // element, which holds no value.
        {"password : </tVUoGKAofv9OYSZupDBW0RN6hIH8xxLfmUF/PIU=>", "password : [REDACTED:password]"},
        {"<PASSWORD><secret></PASSWORD>\tapi_key\uFF1A'sec_Diqx343rm5dEDfwWgRFEUZev'",
         "<PASSWORD><secret></PASSWORD>\tapi_key\uFF1A'[REDACTED:secret]'"},
        {"<label>Password:</label><input type=\"password\" name=\"pw\">", "<label>Password:</label><input type=\"password\" name=\"pw\">"},
    });
}

TEST(RedactionInContext, AnAddressThatGivesAPasswordWithNoUserHidesThePassword) {
    // A cache or a queue is often reached with a password alone ("redis://:…@host"): the empty
    // user stays, as a user's name does.
    expectRedactedOnceAlikeByBothRoads({
        {"redis://:Hunter2024x@localhost:6379", "redis://:[REDACTED:url_credentials]@localhost:6379"},
        {"REDIS_URL=redis://:s3cr3tpass@localhost:6379/0", "REDIS_URL=redis://:[REDACTED:url_credentials]@localhost:6379/0"},
        {"url = \"rediss://:Hunter2024x@cache.example.com:6380/0\"", "url = \"rediss://:[REDACTED:url_credentials]@cache.example.com:6380/0\""},
        {"amqp://:guestpw@rabbit/", "amqp://:[REDACTED:url_credentials]@rabbit/"},
        // No password, a port with no host, a path's "@", a marker.
        {"ftp://:@host/", "ftp://:@host/"},
        {"http://:8080/path", "http://:8080/path"},
        {"https://example.com:443/a@b", "https://example.com:443/a@b"},
        {"redis://:[REDACTED:url_credentials]@localhost", "redis://:[REDACTED:url_credentials]@localhost"},
    });
}

TEST(RedactionInContext, AKeysValueThatIsALabelReadWithAValueOfItsOwnIsNone) {
    // A key whose value is itself a password or secret label, which its own rule reads with a
    // value beyond the key's: the key has none there, and that label's value is redacted, after
    // either colon or an equals sign, an opening quote or mark, and across a line.
    expectRedactedOnceAlikeByBothRoads({
        // After an opening quote of any kind, a backtick, a sigil or a dash.
        {"secret \uFF1A\u00ABPw: S3cr3t!", "secret \uFF1A\u00ABPw: [REDACTED:password]"},
        {"secret: \u00ABPw: S3cr3t!", "secret: \u00ABPw: [REDACTED:password]"},
        {"pwd = \u00ABPassword: Hunter2024x\u00BB", "pwd = \u00ABPassword: [REDACTED:password]"},
        // After underscores alone, with a blank, tab or no-break space before the key's sign, on
        // the key's line or the next.
        {"password: _ACCESSKEY\t: Hunter2024x", "password: _ACCESSKEY\t: [REDACTED:secret]"},
        {"password: __token\u00A0= abc123def", "password: __token\u00A0= [REDACTED:secret]"},
        {"passwort=password=\f_ACCESSKEY\t: Hunter2024x", "passwort=password=\f_ACCESSKEY\t: [REDACTED:secret]"},
        // Glued to a password key and its sign: that key's run and the key's own value.
        {"passwort=password=_ACCESSKEY\t: Hunter2031x", "passwort=[REDACTED:password]\t: [REDACTED:password]"},
        {"passwort=password=_ACCESSKEY\t: see below", "passwort=[REDACTED:password]\t: see below"},
        {"password: _token", "password: [REDACTED:password]"},
        {"token = \u201EPasswort: Sommer2024\u201C", "token = \u201EPasswort: [REDACTED:password]"},
        {"TOKEN\uFF1A\u201Epw  :  hunter2\u201C", "TOKEN\uFF1A\u201Epw  :  [REDACTED:password]"},
        {"New PWD\uFF1A\u201C\u5BC6\u78BC:\ta1b2c3d4e5\u201D", "New PWD\uFF1A\u201C\u5BC6\u78BC:\t[REDACTED:password]"},
        {"pwd: `Password: Hunter2024x`", "pwd: `Password: [REDACTED:password]"},
        {"pwd\uFF1A`Password\uFF1A Hunter2024x`", "pwd\uFF1A`Password\uFF1A [REDACTED:password]"},
        {"api_key: $PASSWORD: Sommer2024", "api_key: $PASSWORD: [REDACTED:password]"},
        {"secret: --pw: Hunter2024x", "secret: --pw: [REDACTED:password]"},
        {"token: (\u00ABPassword: Hunter2024x", "token: (\u00ABPassword: [REDACTED:password]"},
        {"pwd: \u00ABsecret: abc123def456\u00BB", "pwd: \u00ABsecret: [REDACTED:secret]"},
        {"pwd: \"Password: Hunter2024x", "pwd: \"Password: [REDACTED:password]"},
        {"pwd\uFF1A\u300C\u30D1\u30B9\u30EF\u30FC\u30C9\uFF1AHunter2024x\u300D", "pwd\uFF1A\u300C\u30D1\u30B9\u30EF\u30FC\u30C9\uFF1A[REDACTED:password]\u300D"},
        {"PAssCodE =\u00AB\uC554\uD638\uFF1Aqwerty123\u00BB", "PAssCodE =\u00AB\uC554\uD638\uFF1A[REDACTED:password]"},
        {"Current clave  :  `PW\uFF1ASommer2024` !", "Current clave  :  `PW\uFF1A[REDACTED:password] !"},
        {"contrasena:=\u201CPASSWORDET\uFF1AblauerHimmel7\u201D", "contrasena:=\u201CPASSWORDET\uFF1A[REDACTED:password]"},
        // A letter before a label of a script written without spaces is no opening mark: the
        // key's value is the run, whole.
        {"Senha: \u00FC\uBE44\uBC88\u3082hunter2", "Senha: [REDACTED:password]"},
        {"Passphrase: \u00FC\u30D1\u30B9\u30EF\u30FC\u30C9\uFF1ASommer2024", "Passphrase: [REDACTED:password]"},
        {"password: \u00E9\u6697\u8A3C\u756A\u53F7\u4E3AS3cr3t!", "password: [REDACTED:password]"},
        // The second label's value joined by a particle after its sign is read as that label alone
        // reads it: one that looks made up, or one of three characters that is no hint, is that
        // label's; a hint or less leaves the label to the key's value.
        {"pass=>Pw\uFF1A\u4E3Adsky9", "pass=>Pw\uFF1A[REDACTED:password]"},
        {"pass=>Pw\uFF1A\u4E3Adsky", "pass=>Pw\uFF1A[REDACTED:password]"},
        {"Password: Pw\uFF1A\u4E3Adsky", "Password: Pw\uFF1A[REDACTED:password]"},
        {"pass=>Pw\uFF1A\u4E3Aab", "pass=>[REDACTED:password]"},
        {"Password: \uBE44\uBC88\uFF1A\u70BAtrue", "Password: [REDACTED:password]"},
        {"pass=~Pw\uFF1A\u4E3Adsky", "pass=~Pw\uFF1A[REDACTED:password]"},
        // A joining word, a dash or a qualifier after the second label, and a marker where its
        // value was taken (a second redaction reads the same).
        {"pwd\uFF1APASSWORD is Z\u00FCrich#88", "pwd\uFF1APASSWORD is [REDACTED:password]"},
        {"Pass\uFF1Apassphrase is: dsky", "Pass\uFF1Apassphrase is: [REDACTED:password]"},
        {"pwd\uFF1A Senha [old] \u2013 Kx9#mP2q", "pwd\uFF1A Senha [old] \u2013 [REDACTED:password]"},
        {"Pass: Password was Hunter2024x", "Pass: Password was [REDACTED:password]"},
        {"pwd = Password was Hunter2024x", "pwd = Password was [REDACTED:password]"},
        {"pwd=Password was Hunter2024x", "pwd=Password was [REDACTED:password]"},
        {"token: password is Hunter2024x", "token: password is [REDACTED:password]"},
        {"Kennwort : jelsz\u00F3 is Leto2026", "Kennwort : jelsz\u00F3 is [REDACTED:password]"},
        {"pwd: Passwort f\u00FCr WLAN: Sommer2024", "pwd: Passwort f\u00FCr WLAN: [REDACTED:password]"},
        {"Password: password is sunflower", "Password: password is [REDACTED:password]"},
        {"Pass\uFF1APassword was Has\u0142o, ok?", "Pass\uFF1APassword was [REDACTED:password], ok?"},
        {"password\uFF1A-passcode: mars", "password\uFF1A-passcode: [REDACTED:password]"},
        {"pwd:=passphrase : S3cr3t!", "pwd:=passphrase : [REDACTED:password]"},
        // A key as the key rules read it: a quote after its word, white space before its sign
        // or after it, words and separators around its word, its value quoted after the sign.
        {"PASS \uFF1A\"pass\":girasol", "PASS \uFF1A\"pass\":[REDACTED:password]"},
        {"Passwort\uFF1A\"password\":dsky", "Passwort\uFF1A\"password\":[REDACTED:password]"},
        {"token: \"pwd\" : Hunter2024x", "token: \"pwd\" : [REDACTED:password]"},
        {"pwd = 'token' =abc123def456", "pwd = 'token' =[REDACTED:secret]"},
        {"PASS\uFF1Apasswd =Kx9#mP2q", "PASS\uFF1Apasswd =[REDACTED:password]"},
        {"pwd\uFF1A\u2018pw :Tr0ub4dor&3", "pwd\uFF1A\u2018pw :[REDACTED:password]"},
        {"token: Passwort =Sommer2024", "token: Passwort =[REDACTED:password]"},
        {"pwd \uFF1Asenha =soleil-2025", "pwd \uFF1Asenha =[REDACTED:password]"},
        {"passwd\uFF1A`passcode =mars", "passwd\uFF1A`passcode =[REDACTED:password]"},
        {"pwd: api key =Hunter2024x", "pwd: api key =[REDACTED:secret]"},
        {"token: mot_de_passe =\"Sommer2024\"", "token: mot_de_passe =\"[REDACTED:password]\""},
        {"Auth token\uFF1A\n&--api Key =Hunter2024x", "Auth token\uFF1A\n&--api Key =[REDACTED:secret]"},
        {"kennwort\uFF1A\n\"private_key\":dsky", "kennwort\uFF1A\n\"private_key\":[REDACTED:secret]"},
        {"Passcode \uFF1A\n\npass =hunter2", "Passcode \uFF1A\n\npass =[REDACTED:password]"},
        // Words and separators before or after the key word, which may be a value glued to the
        // key: the key's value is the run, and the key's own value goes with it.
        {"passwd :\nHunter2024x_Secret_key : \"quoted value\"", "passwd :\n[REDACTED:password] : \"[REDACTED:password]\""},
        {"pass :\n\tapi_key-letmeincredential \uFF1Agirasol!", "pass :\n\t[REDACTED:password] \uFF1A[REDACTED:password]"},
        {"token=api.token :Sommer2024", "token=[REDACTED:secret] :[REDACTED:secret]"},
        {"token: db2_password = Hunter2024x", "token: [REDACTED:secret] = [REDACTED:password]"},
        // The key's own value opening with a letter beyond ASCII, after any sign of the key before.
        {"clave:=Ros3nGart3n.passphrase = \"\u00F1and\u00FA77\"", "clave:=[REDACTED:password] = \"[REDACTED:password]\""},
        {"clave=>Ros3nGart3n.passphrase = \"\u00F1and\u00FA77\"", "clave=>[REDACTED:password] = \"[REDACTED:password]\""},
        {"clave=Ros3nGart3n.passphrase = \"\u00F1and\u00FA77\"", "clave=[REDACTED:password] = \"[REDACTED:password]\""},
        {"token=api.token = \"\u017C\u00F3\u0142w2023\"", "token=[REDACTED:secret] = \"[REDACTED:secret]\""},
        {"token: Sommer2024_api_key = \"\u03A9mega2024\"", "token: [REDACTED:secret] = \"[REDACTED:secret]\""},
        {"pwd: db_password : \"\u00F1\"", "pwd: [REDACTED:password] : \"\u00F1\""},
        // The key's own value in quotes of any kind, backticks or a CJK bracket, whatever follows
        // it on its line once they close.
        {"password=x.passphrase = \"Hunter2024\" and more", "password=[REDACTED:password] = \"[REDACTED:password]\" and more"},
        {"password=lighthouse.Password = \u201C5eb6f76c\u201D\u00B7next", "password=[REDACTED:password] = \u201C[REDACTED:password]\u201D\u00B7next"},
        {"passphrase=>sonnenblumen-passcode : \u201E\u017C\u00F3\u0142w2023-75\u201C and more",
         "passphrase=>[REDACTED:password] : \u201E[REDACTED:password]\u201C and more"},
        {"password:=K1w1Fru1t.passcode = \u300C9j3YRkEZ=\u300D", "password:=[REDACTED:password] = \u300C[REDACTED:password]\u300D"},
        {"passcode:=dsky-Password : `S3cr3t!`;x", "passcode:=[REDACTED:password] : `[REDACTED:password]`;x"},
        {"password=Ros3nGart3n.passphrase = \u00F1and\u00FA77", "password=[REDACTED:password] = [REDACTED:password]"},
        {"password=x.passphrase = \u00ABab\u00BB", "password=[REDACTED:password] = \u00ABab\u00BB"},
        {"password=x.passphrase = \u300C\u306A\u3057\u300D", "password=[REDACTED:password] = \u300C\u306A\u3057\u300D"},
        {"client secret\uFF1A \n\ngithub_token\t: Sommer2024!", "client secret\uFF1A \n\n[REDACTED:secret]\t: [REDACTED:secret]"},
        {"APIKEY\uFF1A\n\tsecret_key  =  \rHunter2024x", "APIKEY\uFF1A\n\t[REDACTED:secret]  =  \r[REDACTED:secret]"},
        {"secret: x.password = \nHunter2024x", "secret: [REDACTED:secret] = \n[REDACTED:password]"},
        {"Pass : smtp_pass-dsky :)", "Pass : [REDACTED:password] :)"},
        {"pwd: db_password : see below", "pwd: [REDACTED:password] : see below"},
        {"PASSWORT :\n\"client-token\":\r\"api-key\":Leto2026", "PASSWORT :\n\"[REDACTED:password]\":\r\"api-key\":[REDACTED:secret]"},
        // The second label's value on the next line.
        {"PWD \uFF1A\u00ABTOKEN: \nqwerty123", "PWD \uFF1A\u00ABTOKEN: \n[REDACTED:secret]"},
        {"TOKEN\uFF1A\u00ABpw\uFF1A\r\nletmein\u00BB", "TOKEN\uFF1A\u00ABpw\uFF1A\r\n[REDACTED:password]"},
        // The key keeps its value where the second label has none of its own, or where its value
        // stays inside the key's: glued to its sign, inside the quotes, a hint.
        {"password: pass:word", "password: [REDACTED:password]"},
        {"token: key=abc123def456", "token: [REDACTED:secret]"},
        {"token: api_key=abc123def456", "token: [REDACTED:secret]"},
        {"pwd: \"pass\"", "pwd: \"[REDACTED:password]\""},
        {"Pass=pwd :", "Pass=[REDACTED:password] :"},
        {"pwd: passwd =required", "pwd: passwd =required"},
        {"pwd: password is required", "pwd: password is required"},
        {"Pass: Password was", "Pass: Password was"},
        {"Password: Note: see below", "Password: [REDACTED:password] see below"},
        {"token: \"Password: Hunter2024x\"", "token: \"[REDACTED:secret]\""},
        {"pwd: 'Password: Hunter2024x'", "pwd: '[REDACTED:password]'"},
        {"token: \"password\"", "token: \"[REDACTED:secret]\""},
        {"pwd: \u00ABPassword: see below", "pwd: [REDACTED:password] see below"},
        {"pwd: -x", "pwd: -x"},
        {"Boarding pass\uFF1Aattached", "Boarding pass\uFF1Aattached"},
        {"showPassword\uFF1Atrue", "showPassword\uFF1Atrue"},
        {"Password: minimum 8 characters", "Password: minimum 8 characters"},
    });
}

TEST(RedactionInContext, APlaceholderOrAnInvisibleMarkOpeningAValueIsNoValue) {
    // A placeholder in angle brackets before a value that looks made up: the value is what
    // follows. Before anything else, or alone on its line, the brackets are marks around the
    // value, which takes them in (a value may be written "<dsky>"). A soft hyphen
    // or a combining mark that opens a value is not read: what follows is read as it stands.
    expectRedactedOnceAlikeByBothRoads({
        {"FYI passphrase\uFF1A<x> Z\u00FCrich#88", "FYI passphrase\uFF1A<x> [REDACTED:password]"},
        {"Passwort: <...> Sommer2024", "Passwort: <...> [REDACTED:password]"},
        {"password = <password> Hunter2024x", "password = <password> [REDACTED:password]"},
        {"token: <token>\tabc123def456", "token: <token>\t[REDACTED:secret]"},
        {"Password: <your password here> Hunter2024x", "Password: <your password here> [REDACTED:password]"},
        {"Pw: <dsky> ;)", "Pw: [REDACTED:password] ;)"},
        {"Pw:\t<lighthouse> --api-key=sk-ant-api03-abcdefghijklmnopqrstuvwxyz012345", "Pw:\t[REDACTED:password] --api-key=[REDACTED:api_key]"},
        {"Password: <pw: Sommer2024> is the one", "Password: <pw: [REDACTED:password] is the one"},
        {"Password: <x> see below", "Password: [REDACTED:password] see below"},
        {"token: <TOKEN> expires in 1h", "token: [REDACTED:secret] expires in 1h"},
        {"Temporary password: <password> (change it after first login)", "Temporary password: [REDACTED:password] (change it after first login)"},
        {"pwd: <x> true", "pwd: [REDACTED:password] true"},
        {"password: <x>", "password: [REDACTED:password]"},
        {"passphrase: <password>\nsee the vault", "passphrase: [REDACTED:password]\nsee the vault"},
        {"password: <b>Hunter2024x</b>", "password: [REDACTED:password]"},
        {"Password = <pw: Sommer2024>", "Password = <pw: [REDACTED:password]"},
        {"password: \u00ADtrue", "password: \u00ADtrue"},
        {"showPassword\uFF1A\u00ADfalse", "showPassword\uFF1A\u00ADfalse"},
        {"contrasenya \uFF1A\u00ADtrue", "contrasenya \uFF1A\u00ADtrue"},
        {"Password: \u0301x9", "Password: \u0301x9"},
        {"password: \u00ADHunter2024x", "password: [REDACTED:password]"},
        {"Password: \u0301Sommer2024", "Password: [REDACTED:password]"},
        // A label glued to a value before it, whose own value is such a hint: the value before
        // takes it in.
        {"chyfrinair\u304Cx9.contrasenya \uFF1A\u00ADtrue", "chyfrinair\u304C[REDACTED:password] \uFF1A\u00ADtrue"},
        {"\u6697\u8A3C\u756A\u53F7\uC740x9.zugangspasswort\t\uFF1A\u0301x9", "\u6697\u8A3C\u756A\u53F7\uC740[REDACTED:password]\t\uFF1A\u0301x9"},
    });
}

TEST(RedactionInContext, ABracketOpenedBeforeTheKeyAndClosedAfterItsValueStaysWithTheText) {
    // A bare value that ends with a bracket closing one opened before the key on its line, with
    // at most sentence punctuation after it, ends before that bracket, after every kind of key and
    // label; fewer than three characters before it are no value, nor is an ordinary value or a
    // hint. A bracket opened inside the
    // value, a closing one with nothing opened before the key, a quoted value and one with more
    // of it after the bracket keep theirs.
    expectRedactedOnceAlikeByBothRoads({
        {"my %c = (parola => 1234);", "my %c = (parola => [REDACTED:password]);"},
        {"my %c = (parola = 1234);", "my %c = (parola = [REDACTED:password]);"},
        {"my %c = (parola => 12);", "my %c = (parola => 12);"},
        {"(Passwort: Sommer2024)", "(Passwort: [REDACTED:password])"},
        {"(Passwort: Sommer2024), danke", "(Passwort: [REDACTED:password]), danke"},
        {"(siehe Passwort: Sommer2024).", "(siehe Passwort: [REDACTED:password])."},
        {"login(user, password=Hunter2024x)", "login(user, password=[REDACTED:password])"},
        {"f(pw=abc1))", "f(pw=[REDACTED:password]))"},
        {"[pw=abc1].", "[pw=[REDACTED:password]]."},
        {"{pw: abc1}", "{pw: [REDACTED:password]}"},
        {"(token: abcdef1234)", "(token: [REDACTED:secret])"},
        {"(Password for the wifi: marigoldsky)", "(Password for the wifi: [REDACTED:password])"},
        {"(the password is Hunter2024x)", "(the password is [REDACTED:password])"},
        {"(Password: Hunter(2024))", "(Password: [REDACTED:password])"},
        {"Password: Hunter(2024)", "Password: [REDACTED:password]"},
        {"Password: Hunter2024)", "Password: [REDACTED:password]"},
        {"a) pw: Sommer2024)", "a) pw: [REDACTED:password]"},
        {"(pw='abc)')", "(pw='[REDACTED:password]')"},
        {"config(pw=secret1).run()", "config(pw=[REDACTED:password]"},
        {"(pw: abc]", "(pw: [REDACTED:password]"},
        // Before such a bracket an ordinary value or a hint is no value, as at the line's end.
        {"{PW:TBD}", "{PW:TBD}"},
        {"((Pw: n/a))", "((Pw: n/a))"},
        {"{\"pwd\":true}", "{\"pwd\":true}"},
        {"return ['pwd' => NULL];", "return ['pwd' => NULL];"},
        {"my %c = (pwd => undef);", "my %c = (pwd => undef);"},
        {"(Passwort: siehe unten).", "(Passwort: siehe unten)."},
        {"(pw: keins)", "(pw: keins)"},
        {"(Pw:unver\u00E4ndert)", "(Pw:unver\u00E4ndert)"},
        {"[anna / \u043F\u0430\u0440\u043E\u043B\u044C=\u043D\u0435\u0442]", "[anna / \u043F\u0430\u0440\u043E\u043B\u044C=\u043D\u0435\u0442]"},
        {"- nas01 (\u043F\u0430\u0440\u043E\u043B\u044C: \u043D\u0435\u0442).", "- nas01 (\u043F\u0430\u0440\u043E\u043B\u044C: \u043D\u0435\u0442)."},
        {"(Pw:S\u00FC\u00DF2024)", "(Pw:[REDACTED:password])"},
        {"my %c = (pwd => 3600);", "my %c = (pwd => [REDACTED:password]);"},
        // Fullwidth brackets and lenticular ones likewise.
        {"\uFF08pw:keins\uFF09", "\uFF08pw:keins\uFF09"},
        {"\u3010pw:TBD\u3011", "\u3010pw:TBD\u3011"},
        {"\uFF08PW: Sommer2024\uFF09", "\uFF08PW: [REDACTED:password]\uFF09"},
        {"\u3010pw:Sommer2024\u3011.", "\u3010pw:[REDACTED:password]\u3011."},
        {"\uFF08\u5BC6\u7801\uFF1Adsky\uFF09", "\uFF08\u5BC6\u7801\uFF1A[REDACTED:password]\uFF09"},
    });
}

TEST(RedactionInContext, AQualifierOrAJoiningWordAfterTheSignIsPassedOverToTheValue) {
    // After a label's or key's sign, a qualifier in brackets (words of letters or of digits) or
    // a joining word with more of its line after blanks is no value: the value is what follows,
    // read as right after the sign; after brackets, or a joining word that opens English phrases
    // too ("on", "to", "je", "war"), only a value that looks made up. Where none follows the brackets, or they hold what looks
    // made up, they are the value, as before; a marker is no qualifier.
    expectRedactedOnceAlikeByBothRoads({
        {"Password: (wifi) Hunter2024x", "Password: (wifi) [REDACTED:password]"},
        {"Passwort: (WLAN) Sommer2024", "Passwort: (WLAN) [REDACTED:password]"},
        {"Contrase\u00F1a: (wifi) girasol77", "Contrase\u00F1a: (wifi) [REDACTED:password]"},
        {"Mot de passe : (wifi) Soleil2024", "Mot de passe : (wifi) [REDACTED:password]"},
        {"Heslo : [router] Leto2026", "Heslo : [router] [REDACTED:password]"},
        {"the salasana=[girasol] thanks", "the salasana=[REDACTED:password] thanks"},
        {"Password: [router] btw", "Password: [REDACTED:password] btw"},
        {"pwd = [router] Kx9#mP2q", "pwd = [router] [REDACTED:password]"},
        {"Password:\n(wifi) Hunter2024x", "Password:\n(wifi) [REDACTED:password]"},
        {"Password: (wifi) \"Hunter2024 x\"", "Password: (wifi) \"[REDACTED:password]\""},
        {"PW = [lighthouse] :)", "PW = [REDACTED:password] :)"},
        {"pwd: (none) (see mail)", "pwd: [REDACTED:password] (see mail)"},
        {"Clave: [aB3$dE6^] thanks", "Clave: [REDACTED:password] thanks"},
        // The next label, with marks before or after it, is no value the brackets stand before:
        // they are the value then. A label word that a value goes on from is a value's part.
        {"Pw=[girasol] _Passcode, thanks", "Pw=[REDACTED:password] _Passcode, thanks"},
        {"Heslo: [lighthouse] wachtzin/wachtwoord", "Heslo: [REDACTED:password] wachtzin/wachtwoord"},
        {"wachtwoord=[Tango-Mike-88] \u03C3\u03C5\u03BD\u03B8\u03B7\u03BC\u03B1\u03C4\u03B9\u03BA\u03BF:Kx9#mP2q",
         "wachtwoord=[REDACTED:password] \u03C3\u03C5\u03BD\u03B8\u03B7\u03BC\u03B1\u03C4\u03B9\u03BA\u03BF:[REDACTED:password]"},
        {"Password: [router] \u5BC6\u7801:abc123x", "Password: [REDACTED:password] \u5BC6\u7801:[REDACTED:password]"},
        {"Password: (wifi) Passwort2024!", "Password: (wifi) [REDACTED:password]"},
        {"Password: (wifi) pw-2024x", "Password: (wifi) [REDACTED:password]"},
        // A word of letters alone to its line's end after the brackets is the value, but one that
        // closes a message, a hint or an ordinary value.
        {"Password: [router] marigoldsky", "Password: [router] [REDACTED:password]"},
        {"Passwort: (WLAN) sonnenblumen.", "Passwort: (WLAN) [REDACTED:password]"},
        {"\u041F\u0430\u0440\u043E\u043B\u044C: (wifi) \u043F\u043E\u0434\u0441\u043E\u043B\u043D\u0443\u0445\nnext",
         "\u041F\u0430\u0440\u043E\u043B\u044C: (wifi) [REDACTED:password]\nnext"},
        {"Password: [girasol] Thanks!", "Password: [REDACTED:password] Thanks!"},
        {"PASSWORD\uFF1A[dsky] " + std::string(65, 'x'), "PASSWORD\uFF1A[REDACTED:password] " + std::string(65, 'x')},
        {"PASSWORD\uFF1A[router] " + std::string(64, 'x'), "PASSWORD\uFF1A[router] [REDACTED:password]"},
        {"Password: [girasol] bis morgen", "Password: [REDACTED:password] bis morgen"},
        {"Password: (wifi) marigoldsky thanks", "Password: [REDACTED:password] marigoldsky thanks"},
        {"Password: (wifi) true", "Password: [REDACTED:password] true"},
        {"Password: (wifi) Passwort", "Password: [REDACTED:password] Passwort"},
        {"Password: (5 GHz) Hunter2024x", "Password: (5 GHz) [REDACTED:password]"},
        {"Password: (wifi)\nHunter2024x", "Password: [REDACTED:password]\nHunter2024x"},
        {"Password: (wifi) \nHunter2024x", "Password: [REDACTED:password] \nHunter2024x"},
        {"Password: [REDACTED:password] Sommer2024", "Password: [REDACTED:password] Sommer2024"},
        {"Password: (wifi) [REDACTED:password]", "Password: (wifi) [REDACTED:password]"},
        {"Password: is Hunter2024x", "Password: is [REDACTED:password]"},
        {"Password : IS sunflower", "Password : IS [REDACTED:password]"},
        // Joining words in capitals, and those that open with a unit beyond ASCII, a dash or a
        // letter and an apostrophe.
        {"Passwort: IST Sommer2024", "Passwort: IST [REDACTED:password]"},
        {"Contrase\u00F1a: Es girasol77", "Contrase\u00F1a: Es [REDACTED:password]"},
        {"Heslo: JE Leto2026", "Heslo: JE [REDACTED:password]"},
        {"Password: Was Hunter2024x", "Password: Was [REDACTED:password]"},
        {"Salasana: ON Kes\u00E42024x", "Salasana: ON [REDACTED:password]"},
        {"\u041F\u0430\u0440\u043E\u043B\u044C: \u042D\u0422\u041E Leto2026", "\u041F\u0430\u0440\u043E\u043B\u044C: \u042D\u0422\u041E [REDACTED:password]"},
        {"Mot de passe : \u00C9TAIT Soleil2024", "Mot de passe : \u00C9TAIT [REDACTED:password]"},
        {"Mot de passe : C'EST Soleil2024", "Mot de passe : C'EST [REDACTED:password]"},
        {"PW: - S3cr3t!", "PW: - [REDACTED:password]"},
        {"pwd: was \"hunter two\"", "pwd: was \"[REDACTED:password]\""},
        {"Mot de passe : est Soleil2024", "Mot de passe : est [REDACTED:password]"},
        {"Passwort: ist Sommer2024", "Passwort: ist [REDACTED:password]"},
        {"Contrase\u00F1a: es girasol77", "Contrase\u00F1a: es [REDACTED:password]"},
        {"Heslo: je Leto2026", "Heslo: je [REDACTED:password]"},
        {"\u041F\u0430\u0440\u043E\u043B\u044C: \u044D\u0442\u043E Leto2026", "\u041F\u0430\u0440\u043E\u043B\u044C: \u044D\u0442\u043E [REDACTED:password]"},
        {"Password: c\u2019est Soleil2024", "Password: c\u2019est [REDACTED:password]"},
        {"Password: is\u00A0Hunter2024x", "Password: is\u00A0[REDACTED:password]"},
        {"Password: is in the vault", "Password: is in the vault"},
        {"Password: is the same as before", "Password: is the same as before"},
        {"Password: is required", "Password: is required"},
        {"Password: is 12 chars", "Password: is 12 chars"},
        {"Passwort: ist falsch", "Passwort: ist falsch"},
        {"Mot de passe : est tournesol", "Mot de passe : est [REDACTED:password]"},
        {"Passwort: ist sonnenblumen", "Passwort: ist [REDACTED:password]"},
        {"Has\u0142o: jest s\u0142onecznik", "Has\u0142o: jest [REDACTED:password]"},
        {"Mot de passe : est trop court", "Mot de passe : est trop court"},
        {"Password: war games", "Password: war games"},
        {"Heslo: je leto", "Heslo: je leto"},
        {"Password: on file", "Password: on file"},
        {"Password: to follow", "Password: to follow"},
        {"Password: is", "Password: is"},
        {"Password: is\nHunter2024x", "Password: is\nHunter2024x"},
        // A short word with its own sign on the sign's line: the value after it as after the sign.
        // Alone before a line break it is the value, as any; a label, a key word or a field's name
        // with its sign is none of these words (its own value follows it).
        {"Password: wifi: Hunter2024x", "Password: wifi: [REDACTED:password]"},
        {"Passwort: WLAN = Sommer2024", "Passwort: WLAN = [REDACTED:password]"},
        {"Password: wifi= Hunter2024x", "Password: wifi= [REDACTED:password]"},
        // The word may be one that describes a password elsewhere ("ri", new in Albanian), or
        // made-up letters, its sign after blanks.
        {"password=ri = Hunter2024x", "password=ri = [REDACTED:password]"},
        {"password=RI = VATE", "password=RI = [REDACTED:password]"},
        {"Password: RI = VATE", "Password: RI = [REDACTED:password]"},
        {"password=RI \uFF1A VATE", "password=RI \uFF1A [REDACTED:password]"},
        {"mot de passe: Hx= urule", "mot de passe: Hx= [REDACTED:password]"},
        {"Password: Wi-Fi: marigoldsky", "Password: Wi-Fi: [REDACTED:password]"},
        {"Mot de passe : wifi : Soleil2024", "Mot de passe : wifi : [REDACTED:password]"},
        {"pw=router:\tKx9#mP2q", "pw=router:\t[REDACTED:password]"},
        {"Password: wifi: see below", "Password: wifi: see below"},
        {"Password: wifi: n/a", "Password: wifi: n/a"},
        {"Password: wifi:\nHunter2024x", "Password: [REDACTED:password]\nHunter2024x"},
        {"Password: wifi:Hunter2024x", "Password: [REDACTED:password]"},
        {"Password: Username: bob", "Password: [REDACTED:password] bob"},
        {"Password: Hint: see below", "Password: [REDACTED:password] see below"},
        {"\u0161ifra: Port: 8080", "\u0161ifra: [REDACTED:password] 8080"},
        {"Password: Re: hall pass", "Password: [REDACTED:password] hall pass"},
        {"Password: PIN: 4821", "Password: PIN: [REDACTED:password]"},
    });
}

TEST(RedactionInContext, ADescribingPhraseIsReadOnTheValuesLineOnly) {
    // "mar an gcéanna" (Irish, "the same") describes the password; its words on two lines are a
    // value and then a line of text, whatever breaks the line.
    expectRedactedOnceAlikeByBothRoads({
        {"Password: mar an gc\u00E9anna", "Password: mar an gc\u00E9anna"},
        {"Focal faire: mar an gc\u00E9anna.", "Focal faire: mar an gc\u00E9anna."},
        {"Password: mar\u00A0an gc\u00E9anna", "Password: mar\u00A0an gc\u00E9anna"},
        {"Password:\nmar an gc\u00E9anna", "Password:\nmar an gc\u00E9anna"},
        {"Password: mar an gc\u00E9anna\nnext", "Password: mar an gc\u00E9anna\nnext"},
        {"Parole: tas pats\n", "Parole: tas pats\n"},
        // Two words to the line's end are a hint.
        {"Password: mar an\ngc\u00E9anna", "Password: mar an\ngc\u00E9anna"},
        {"Password: mar an\r\ngc\u00E9anna", "Password: mar an\r\ngc\u00E9anna"},
        {"\u5BC6\u78BC:mAr\nAN Gc\u00E9Anna", "\u5BC6\u78BC:[REDACTED:password]\nAN Gc\u00E9Anna"},
        {"Password:mAr\nAN Gc\u00E9Anna", "Password:[REDACTED:password]\nAN Gc\u00E9Anna"},
    });
    for (const std::string lineBreak : {"\n", "\r\n", "\r", "\v", "\f", "\u0085", "\u2028", "\u2029"}) {
        expectRedactedOnceAlikeByBothRoads({
            {"Password: mar" + lineBreak + "an gc\u00E9anna", "Password: [REDACTED:password]" + lineBreak + "an gc\u00E9anna"},
            {"Focal faire: mar" + lineBreak + "an gc\u00E9anna", "Focal faire: [REDACTED:password]" + lineBreak + "an gc\u00E9anna"},
            {"\u041F\u0430\u0440\u043E\u043B\u044C: \u0442\u043E\u0442" + lineBreak + "\u0436\u0435",
             "\u041F\u0430\u0440\u043E\u043B\u044C: [REDACTED:password]" + lineBreak + "\u0436\u0435"},
            {"Parole: tas" + lineBreak + "pats", "Parole: [REDACTED:password]" + lineBreak + "pats"},
            {"Parole: tas pats" + lineBreak + "x", "Parole: tas pats" + lineBreak + "x"},
        });
    }
}

TEST(RedactionInContext, WordsBeforeAnotherPasswordToldInASentenceAreNoHint) {
    // Words up to the line's end are a hint ("see below"); words before another password told
    // in a sentence are not at the end: the value before it is taken in the first call
    // together with the next one, and a second call finds nothing more.
    const std::string marker = "[REDACTED:password]";
    expectRedactedOnceAlikeByBothRoads({
        // Every English label, "is" and "was", in any case.
        {"pw is dsky pw is mars", "pw is " + marker + " pw is " + marker},
        {"password is oour password is arig", "password is " + marker + " password is " + marker},
        {"password is iThe password was gira", "password is " + marker + " password was " + marker},
        {"passcode was dsky passphrase is mars", "passcode was " + marker + " passphrase is " + marker},
        {"PW IS dsky Password Was mars", "PW IS " + marker + " Password Was " + marker},
        {"pw is dsky pw is: mars", "pw is " + marker + " pw is: " + marker},
        // A label whose long s the expression folds: the hand reader leaves it to the expression.
        {"pw is dsky pa\u017Fsword is mars", "pw is " + marker + " pa\u017Fsword is " + marker},
        // After a label with its sign.
        {"pass:nnr password is maky", "pass:" + marker + " password is " + marker},
        {"Password: sonne pw is mars", "Password: " + marker + " pw is " + marker},
        {"Passwort: sonne pw is mars", "Passwort: " + marker + " pw is " + marker},
        // An article or a possessive opens the next sentence, not the value's words.
        {"The password is marigold the password is sunflower", "The password is " + marker + " the password is " + marker},
        {"my pw is dsky your pw is mars", "my pw is " + marker + " your pw is " + marker},
        {"pw is dsky A\tpassword is mars", "pw is " + marker + " A\tpassword is " + marker},
        // A third sentence, several lines, a marker standing already.
        {"passcode is mars passphrase was venus pw is earth",
         "passcode is " + marker + " passphrase was " + marker + " pw is " + marker},
        {"pw is dsky pw is mars\npw is jupi pw is satu\n", "pw is " + marker + " pw is " + marker + "\npw is " + marker + " pw is " + marker + "\n"},
        {"pw is dsky pw is " + marker, "pw is " + marker + " pw is " + marker},
        // Whatever the next value is, and however many words stand before it.
        {"pw is dsky pw is strong", "pw is " + marker + " pw is strong"},
        {"pw is dsky blue pw is mars", "pw is " + marker + " blue pw is " + marker},
        {"pw is dsky blue pw is " + marker, "pw is " + marker + " blue pw is " + marker},
        {"pw is dsky the blue pw is mars", "pw is " + marker + " the blue pw is " + marker},
        // Words that run into a digit or a sign are no hint, whatever follows: as before.
        {"The password is marigold and the password is x9y8", "The password is " + marker + " and the password is " + marker},
        {"pw is dsky blue pw is: mars", "pw is " + marker + " blue pw is: " + marker},
        {"pw is dsky blue pw is: " + marker, "pw is " + marker + " blue pw is: " + marker},
        {"pw is dsky password: mars", "pw is " + marker + " password: " + marker},
        {"Passwort f\u00FCr das WLAN: girasol und Heslo: Sommer2024", "Passwort f\u00FCr das WLAN: " + marker + " und Heslo: " + marker},
        {"Has\u0142o: girasol and The password was [REDACTED:pin]", "Has\u0142o: " + marker + " and The password was [REDACTED:pin]"},
        // What stays as it was: words to the end, describing words, no sentence after the value.
        {"pw is dsky", "pw is " + marker},
        {"pw is dsky and more", "pw is dsky and more"},
        {"The password is marigold, the password is sunflower", "The password is " + marker + ", the password is " + marker},
        {"The password is long and the password is strong", "The password is long and the password is strong"},
        {"Password: minimum 8 characters", "Password: minimum 8 characters"},
        {"Password: see below", "Password: see below"},
        {"pw is dsky pw is", "pw is dsky pw is"},
        {"pw is dsky pw island", "pw is dsky pw island"},
        {"pw is dsky thepw is mars", "pw is dsky thepw is mars"},
        {"pw is dsky pw is\nmars", "pw is dsky pw is\n" + marker},
    });
}

TEST(RedactionInContext, AHintHoldsAFewWordsAndALongerRunOfWordsIsAValueAndItsText) {
    // Words to the line's or the sentence's end are a hint up to sixty-four of them, each with up
    // to eight hyphens between its letters; a longer run goes on as text after a value, its first
    // word. Read alike by the expressions and by the walks over ASCII and beyond it.
    const auto words = [](std::string_view first, std::string_view word, std::size_t count) {
        std::string out(first);
        for (std::size_t k = 1; k < count; ++k) out += " " + std::string(word);
        return out;
    };
    const std::string marker = "[REDACTED:password]";
    const std::string ru = "\u0441\u043F\u0440\u043E\u0441\u0438";
    expectRedactedOnceAlikeByBothRoads({
        {"Password: " + words("ask", "the", 64) + ".", "Password: " + words("ask", "the", 64) + "."},
        {"Password: " + words("ask", "the", 65) + ".", "Password: " + marker + " " + words("the", "the", 64) + "."},
        {"pw: " + words("ask", "ask", 64), "pw: " + words("ask", "ask", 64)},
        {"pw: " + words("ask", "ask", 65), "pw: " + marker + " " + words("ask", "ask", 64)},
        {"Passwort: " + words("frag", "frag", 64), "Passwort: " + words("frag", "frag", 64)},
        {"Passwort: " + words("frag", "frag", 65), "Passwort: " + marker + " " + words("frag", "frag", 64)},
        {"\u041F\u0430\u0440\u043E\u043B\u044C: " + words(ru, ru, 64), "\u041F\u0430\u0440\u043E\u043B\u044C: " + words(ru, ru, 64)},
        {"\u041F\u0430\u0440\u043E\u043B\u044C: " + words(ru, ru, 65), "\u041F\u0430\u0440\u043E\u043B\u044C: " + marker + " " + words(ru, ru, 64)},
        {"api_key: " + words("see", "below", 64), "api_key: " + words("see", "below", 64)},
        {"api_key: " + words("see", "below", 65), "api_key: [REDACTED:secret] " + words("below", "below", 64)},
        // Hyphens inside a word: eight at most.
        {"Password: ask a-b-c-d-e-f-g-h-i admin", "Password: ask a-b-c-d-e-f-g-h-i admin"},
        {"Password: ask a-b-c-d-e-f-g-h-i-j admin", "Password: " + marker + " a-b-c-d-e-f-g-h-i-j admin"},
        {"Password: ask-a-b-c-d-e-f-g-h admin", "Password: ask-a-b-c-d-e-f-g-h admin"},
        {"Password: ask-a-b-c-d-e-f-g-h-i admin", "Password: " + marker + " admin"},
        {"Passwort: frag-a-b-c-d-e-f-g-h-\u00E9 den Admin", "Passwort: " + marker + " den Admin"},
        {"api_key: see a-b-c-d-e-f-g-h-i", "api_key: see a-b-c-d-e-f-g-h-i"},
        {"api_key: see a-b-c-d-e-f-g-h-i-j", "api_key: [REDACTED:secret] a-b-c-d-e-f-g-h-i-j"},
    });
}

TEST(RedactionInContext, ASecretKeysReachToItsContextCountsBothCharactersOfALineBreak) {
    // A secret key is one where "aws" or an access key's marker stands at most 360 characters
    // before or after it; a carriage return and a line feed are two characters of that reach.
    const std::string key = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", marker = "[REDACTED:aws_secret_key]";
    const auto lines = [](std::size_t pairs, std::size_t spaces) {
        std::string out;
        for (std::size_t k = 0; k < pairs; ++k) out += "\r\n";
        return out + std::string(spaces, ' ');
    };
    for (const std::string& context : {std::string("aws"), std::string("AWS"), std::string("[REDACTED:aws_access_key]")}) {
        expectRedactedOnceAlikeByBothRoads({
            {key + lines(180, 0) + context, marker + lines(180, 0) + context},
            {key + lines(180, 1) + context, key + lines(180, 1) + context},
            {key + lines(1, 358) + context, marker + lines(1, 358) + context},
            {key + lines(1, 359) + context, key + lines(1, 359) + context},
            {key + "\r" + std::string(359, ' ') + context, marker + "\r" + std::string(359, ' ') + context},
            {key + "\n" + std::string(360, ' ') + context, key + "\n" + std::string(360, ' ') + context},
            {context + lines(180, 0) + key, context + lines(180, 0) + marker},
            {context + lines(180, 1) + key, context + lines(180, 1) + key},
            {context + lines(100, 160) + key, context + lines(100, 160) + marker},
            {context + lines(100, 161) + key, context + lines(100, 161) + key},
        });
    }
}

TEST(RedactionInContext, SecretKeysWithinReachOfAnotherSecretKeysMarkerAreReplacedInTheSameCall) {
    // A secret key's marker holds "aws", and is shorter than the key: once it stands, keys
    // further on may be within reach of it or of the context. They are replaced in the same
    // call, so that a second redaction finds nothing more.
    const std::string key = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", marker = "[REDACTED:aws_secret_key]";
    const auto keys = [](const std::string& each, std::size_t count, const std::string& between) {
        std::string out;
        for (std::size_t k = 0; k < count; ++k) out += (k > 0 ? between : "") + each;
        return out;
    };
    const std::string far(300, '.');
    expectRedactedOnceAlikeByBothRoads({
        // Keys side by side, after and before the context, as far as they go.
        {"[REDACTED:aws_access_key] " + keys(key, 20, " "), "[REDACTED:aws_access_key] " + keys(marker, 20, " ")},
        {"aws " + keys(key, 20, "\n"), "aws " + keys(marker, 20, "\n")},
        {keys(key, 20, " ") + " AWS", keys(marker, 20, " ") + " AWS"},
        // Each key 300 characters after the last: within reach of the marker before it only.
        {"aws " + keys(key, 5, far), "aws " + keys(marker, 5, far)},
        {keys(key, 5, far) + " aws", keys(marker, 5, far) + " aws"},
        // Out of the context's reach, a key within reach of the marker of one that is not.
        {"aws " + key + std::string(340, ' ') + key, "aws " + marker + std::string(340, ' ') + marker},
        {key + " " + key + std::string(340, ' ') + "aws", marker + " " + marker + std::string(340, ' ') + "aws"},
        // Out of reach of every marker and of the context, a key stays.
        {"aws " + key + std::string(350, ' ') + key, "aws " + marker + std::string(350, ' ') + key},
        {key + std::string(351, ' ') + key + " aws", key + std::string(351, ' ') + marker + " aws"},
    });
}

TEST(RedactionInContext, LabelledSocialSecurityNumbersWithAnySeparator) {
    const struct {
        std::string text, expected;
    } cases[] = {
        {"SSN 123\u201345\u20136789", "SSN [REDACTED:ssn]"},           // en dashes
        {"SSN 123\u201145\u20116789", "SSN [REDACTED:ssn]"},           // non-breaking hyphens
        {"SSN 123\u201045\u20106789", "SSN [REDACTED:ssn]"},           // hyphens
        {"SSN 123\u221245\u22126789", "SSN [REDACTED:ssn]"},           // minus signs
        {"SSN 123.45.6789", "SSN [REDACTED:ssn]"},
        {"Social security number: 123 45 6789.", "Social security number: [REDACTED:ssn]."},
        {"SSN: 123-45-6789", "SSN: [REDACTED:ssn]"},
        {"SSN 123456789", "SSN [REDACTED:ssn]"},
        // Without the label, only the hyphenated shape is one.
        {"Version 123.45.6789", "Version 123.45.6789"},
        {"Tel 123\u201345\u20136789", "Tel 123\u201345\u20136789"},
        // Any dash, spaced or not, dots after a number word, an equals sign after the label.
        {"SSN 123\u201445\u20146789", "SSN [REDACTED:ssn]"},  // em dashes
        {"SSN: 123 - 45 - 6789", "SSN: [REDACTED:ssn]"},
        {"SSN 123 \u2013 45 \u2013 6789", "SSN [REDACTED:ssn]"},
        {"SSN No. 123.45.6789", "SSN No. [REDACTED:ssn]"},
        {"ssn=123\u201345\u20136789", "ssn=[REDACTED:ssn]"},
        {"SSN nr 123-45-6789", "SSN nr [REDACTED:ssn]"},
        {"Social security no.219-09-9999", "Social security no.[REDACTED:ssn]"},
        // Two spaces or two dashes are no separator.
        {"SSN 123  45 6789", "SSN 123  45 6789"},
        {"SSN 123--45-6789", "SSN 123--45-6789"},
        {"Tel 123 - 45 - 6789", "Tel 123 - 45 - 6789"},
        // Not a possible number.
        {"SSN 000.45.6789", "SSN 000.45.6789"},
        {"SSN No. 666-45-6789", "SSN No. 666-45-6789"},
    };
    for (const auto& c : cases) EXPECT_EQ(redacted(c.text).text, c.expected) << c.text;
}

TEST(RedactionInContext, WordsInBracketsAfterALabelAreAHintAndOneWordInBracketsIsAValue) {
    // A form puts its hint in brackets where the value would stand: two words or more up to the
    // closing bracket are the hint, as they are without brackets. One word in brackets is the
    // value, and so are words whose bracket never closes.
    const std::string marker = "[REDACTED:password]";
    expectRedactedOnceAlikeByBothRoads({
        {"Password: (leave empty to keep the current one)", "Password: (leave empty to keep the current one)"},
        {"<tr><th>Password</th><td>(leave empty to keep the current one)</td></tr>",
         "<tr><th>Password</th><td>(leave empty to keep the current one)</td></tr>"},
        {"Password: (see below).", "Password: (see below)."},
        {"pwd: (leave it empty)\nuser: anna", "pwd: (leave it empty)\nuser: anna"},
        {"Kennwort: (leer lassen zum Behalten)", "Kennwort: (leer lassen zum Behalten)"},
        {"The password is (leave it empty)", "The password is (leave it empty)"},
        {"Password: (Hunter2024x)", "Password: " + marker},
        {"Password: (hunter)", "Password: " + marker},
        {"Password: (leave empty to keep the current one", "Password: " + marker + " empty to keep the current one"},
        // Words before another password told in a sentence are not the hint's.
        {"Password: (my password is Hunter2024x)", "Password: " + marker + " password is " + marker},
        // A command's password option takes one argument, its first word.
        {"sshpass -p (leave it empty) ssh host", "sshpass -p " + marker + " it empty) ssh host"},
        // A comma or a semicolon between the words, as a sentence writes them; glued to the next
        // word, or with no word after it, it closes no hint.
        {"Password: (leave empty, to keep the current one)", "Password: (leave empty, to keep the current one)"},
        {"Kennwort: (leer lassen, um es zu behalten)", "Kennwort: (leer lassen, um es zu behalten)"},
        {"Password: (see below; thanks)", "Password: (see below; thanks)"},
        {"Password: (leave empty,to keep)", "Password: " + marker + " empty,to keep)"},
        {"Password: (leave empty, )", "Password: " + marker + " empty, )"},
        {"Password: (Hunter2024x, the old one)", "Password: " + marker + ", the old one)"},
        {"Password: (leave, my password is Hunter2024x)", "Password: " + marker + ", my password is " + marker},
        {"sshpass -p (leave it, empty) ssh host", "sshpass -p " + marker + " it, empty) ssh host"},
        {"pw=>(leave it, empty)", "pw=>" + marker + " it, empty)"},
        // After a secret's key, as after a password's; one word in brackets is its value, and
        // code's sign of two marks or a long option's equals sign takes the first word.
        {"token: (leave it empty)", "token: (leave it empty)"},
        {"api_key: (see below)", "api_key: (see below)"},
        {"API key: (leave empty, to keep the current one)", "API key: (leave empty, to keep the current one)"},
        {"<token>(leave it empty)</token>", "<token>(leave it empty)</token>"},
        {"token: (leave it empty) Password: Hunter2024x", "token: (leave it empty) Password: " + marker},
        {"token: (abc123xyz)", "token: [REDACTED:secret]"},
        {"token: (abc123 def)", "token: [REDACTED:secret] def)"},
        {"token: (leave it empty", "token: [REDACTED:secret] it empty"},
        {"token=>(leave it empty)", "token=>[REDACTED:secret] it empty)"},
        {"--token=(see below)", "--token=[REDACTED:secret] below)"},
    });
}

TEST(RedactionInContext, AKeysValueOfWordsOfAScriptWrittenWithoutSpacesIsNoneAsAfterALabel) {
    // After a label, letters of a script written without spaces end a typed password, so a value
    // of such words alone is a sentence ("sent separately"); after a key it is read the same way.
    // Such letters with a digit or a letter of another script are a value, and so is a string in
    // quotes of code.
    const std::string marker = "[REDACTED:password]";
    expectRedactedOnceAlikeByBothRoads({
        {"\u30D1\u30B9\u30EF\u30FC\u30C9: \u5225\u9014\u9001\u4ED8", "\u30D1\u30B9\u30EF\u30FC\u30C9: \u5225\u9014\u9001\u4ED8"},
        {"pwd: \u5225\u9014\u9001\u4ED8", "pwd: \u5225\u9014\u9001\u4ED8"},
        {"Password: \u5225\u9014\u9001\u4ED8", "Password: \u5225\u9014\u9001\u4ED8"},
        {"pwd\uFF1A\u5F8C\u3067\u9001\u308A\u307E\u3059\u3002", "pwd\uFF1A\u5F8C\u3067\u9001\u308A\u307E\u3059\u3002"},
        {"pwd: \u300C\u5225\u9014\u9001\u4ED8\u300D", "pwd: \u300C\u5225\u9014\u9001\u4ED8\u300D"},
        {"<pwd>\u5225\u9014\u9001\u4ED8</pwd>", "<pwd>\u5225\u9014\u9001\u4ED8</pwd>"},
        {"| pwd | \u5225\u9014\u9001\u4ED8 |", "| pwd | \u5225\u9014\u9001\u4ED8 |"},
        {"pwd: \uBCC4\uB3C4\uC804\uC1A1", "pwd: \uBCC4\uB3C4\uC804\uC1A1"},
        {"pwd: \U0002000B\U0002000B\U0002000B", "pwd: \U0002000B\U0002000B\U0002000B"},
        {"token: \u5225\u9014\u9001\u4ED8", "token: \u5225\u9014\u9001\u4ED8"},
        {"pwd: \u5225\u9014\u9001\u4ED8\npwd: Hunter2024x", "pwd: \u5225\u9014\u9001\u4ED8\npwd: " + marker},
        {"pwd: \u9EC4\u9E64\u697C2024", "pwd: " + marker},
        {"pwd: \u3055\u304F\u30892025", "pwd: " + marker},
        {"pwd: ab\u5225\u9014\u9001\u4ED8", "pwd: " + marker},
        {"pwd: \u5225\u9014\U0001F600", "pwd: " + marker},
        {"password = \"\u5225\u9014\u9001\u4ED8\"", "password = \"" + marker + "\""},
        {"token: \u5225\u9014x9", "token: [REDACTED:secret]"},
    });
}

TEST(RedactionInContext, KeyIdsWithTheirVendorsPrefixGluedToTheNextWord) {
    const struct {
        std::string text, expected;
    } cases[] = {
        {"(do not share): AKIAQ7R2XK9PLM3ZT4VWMy details", "(do not share): [REDACTED:aws_access_key]My details"},
        {"AKIAQ7R2XK9PLM3ZT4VWdetails", "[REDACTED:aws_access_key]details"},
        {"ASIAQ7R2XK9PLM3ZT4VW\u00FCber", "[REDACTED:aws_access_key]\u00FCber"},
        {"token ghp_abcdefghijklmnopqrstuvwxyz0123456789\u65E5\u672C", "token [REDACTED:api_key]\u65E5\u672C"},
        {"npm_abcdefghijklmnopqrstuvwxyz0123456789Next", "[REDACTED:api_key]Next"},
        {"AIzaSyA1234567890abcdefghijklmnopqrstuVWhere", "[REDACTED:api_key]Where"},
        {"shpat_0123456789abcdef0123456789abcdefToday", "[REDACTED:api_key]Today"},
        {"hf_abcdefghijklmnopqrstuvwxyz0123456789_x", "[REDACTED:api_key]_x"},
        // An identifier of a fixed length ends at its length whatever follows, and is found
        // glued to a lower-case word before it.
        {"AKIAQ7R2XK9PLM3ZT4VWXYZ", "[REDACTED:aws_access_key]XYZ"},
        {"Access key idAKIAZ3M8QW4RT6YU2PLK", "Access key id[REDACTED:aws_access_key]"},
        {"AKIAZ3M8QW4RT6YU2PLK2024", "[REDACTED:aws_access_key]2024"},
        {"AKIAZ3M8QW4RT6YU2PLKNOTE: rotate", "[REDACTED:aws_access_key]NOTE: rotate"},
        {"keyAIzaSyA1234567890abcdefghijklmnopqrstuV", "key[REDACTED:api_key]"},
        {"tokennpm_abcdefghijklmnopqrstuvwxyz0123456789", "token[REDACTED:api_key]"},
        {"tokenghp_abcdefghijklmnopqrstuvwxyz0123456789", "token[REDACTED:api_key]"},
        // Glued to capitals or digits before it, the shape is part of a longer code.
        {"XAKIAZ3M8QW4RT6YU2PLK", "XAKIAZ3M8QW4RT6YU2PLK"},
        {"7AIzaSyA1234567890abcdefghijklmnopqrstuV", "7AIzaSyA1234567890abcdefghijklmnopqrstuV"},
        {"ABIAS", "ABIAS"},
        {"Kuala Lumpur is in ASIA", "Kuala Lumpur is in ASIA"},
    };
    for (const auto& c : cases) EXPECT_EQ(redacted(c.text).text, c.expected) << c.text;
}

TEST(RedactionInContext, OrdinarySentencesAndNumbersStay) {
    for (const std::string text : {
             // Sentences about a password, in each language.
             "Das Passwort ist falsch.", "Das Passwort ist nicht korrekt", "Das Passwort ist zu kurz", "Kennwort vergessen?",
             "Das Passwort lautet anders", "Le mot de passe est incorrect.", "Le mot de passe est trop court",
             "La contrase\u00F1a es incorrecta", "La contrase\u00F1a es demasiado corta", "La clave es la paciencia",
             "La password \u00E8 sbagliata", "La password \u00E8 troppo corta", "A senha \u00E9 inv\u00E1lida",
             "A senha est\u00E1 errada", "Het wachtwoord is onjuist", "Het wachtwoord is te kort", "Die PIN ist falsch",
             "The password is incorrect", "Your PIN was changed",
             // Numbers of every day.
             "Order 1234-5678 shipped 2027-03-01", "Invoice 2024-0042, total 1,250.00 EUR",
             "Version 1.2.3.4.5.6.7.8.9.10.11.12.13.14", "Meeting at 10:30, room 4.12", "ISBN 978-3-16-148410-0",
             "Tel. +49 30 1234 5678, Fax +49 30 1234 5679", "Between 2019 and 2027 we sold 1 200 000 units",
             "Lot 12 34 56 78 90 12 34 56 78", "IP 192.168.100.200 port 8443",
             // A label that ends a word of letters beyond ASCII, or after a letter and its mark,
             // is no label.
             "\u041C\u043E\u0439\u041F\u0430\u0440\u043E\u043B\u044C: \u043B\u0435\u0442\u043E2028",
             "\u0391\u039A\u03A9\u0394\u0399\u039A\u039F\u03A3: \u03BB\u03AC\u03B8\u03BF\u03C22024",
             "e\u0301\u041F\u0430\u0440\u043E\u043B\u044C: \u043B\u0435\u0442\u043E2028", "\u03A9pin: 4821"}) {
        const RedactionResult result = redacted(text);
        EXPECT_EQ(result.text, text);
        EXPECT_EQ(result.count, 0) << text;
    }
}

// ---- Idempotence: a redacted text holds nothing left to redact.

/// Pieces the generated texts are made of: secrets of each kind, their labels and values
/// apart, markers, numbers and the punctuation between them.
const std::vector<std::string>& pieces() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> out;
        for (const Secret& secret : secretsOfEveryKind()) {
            out.push_back(secret.text);
            out.push_back(secret.replaced);
        }
        for (const std::string piece : {
                 "password", "Passwort", "pwd", "token", "secret", "api key", "PIN", "pin code", "code", "otp", "CVV", "SSN", "aws",
                 "Bearer", "Cookie", "Authorization: Basic", "curl -u admin:s3cretpass", "export ", "REDACTED", "[REDACTED:",
                 "[REDACTED:password]", "[REDACTED]", "[", "]", ":", "=", "\"", "'", "-", ".", ",", ";", "/", "@", "?", "&", "#",
                 "\n", " ", "\t", "is", "was", "your", "12", "123", "4111", "1111", "6789", "45", "2027", "482913", "12/27",
                 "https://example.com/x?token=", "user:", "://", "aws_access_key", "abcDEF0123/+", "ghp_", "sk-"}) {
            out.push_back(piece);
        }
        return out;
    }();
    return all;
}

/// A text of 2 to 8 pieces, glued together or apart with a separator between them.
std::string generatedText(std::mt19937& random, bool glued) {
    const std::vector<std::string>& all = pieces();
    static const std::vector<std::string> separators = {" ", " ", "\n", ", ", "; ", " - ", "\t"};
    const std::size_t count = std::uniform_int_distribution<std::size_t>(2, 8)(random);
    std::string text;
    for (std::size_t k = 0; k < count; ++k) {
        if (k > 0 && !glued) text += separators[std::uniform_int_distribution<std::size_t>(0, separators.size() - 1)(random)];
        text += all[std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(random)];
    }
    return text;
}

/// Whether redacting the text's redaction changes something (a redaction that fails closed
/// keeps nothing, and so breaks no promise).
bool redactsAgain(const std::string& text) {
    try {
        const RedactionResult first = redacted(text);
        const RedactionResult again = redacted(first.text);
        return again.count != 0 || again.text != first.text;
    } catch (const RedactionError&) {
        return false;
    }
}

/// The shortest text the fault still shows in, found by taking characters out.
std::string minimised(std::string text) {
    for (std::size_t width = text.size() / 2; width >= 1; width /= 2) {
        for (std::size_t at = 0; at + width <= text.size();) {
            std::string shorter = text;
            shorter.erase(at, width);
            if (redactsAgain(shorter)) {
                text = std::move(shorter);
            } else {
                ++at;
            }
        }
    }
    return text;
}

TEST(RedactionInContext, RedactingARedactedTextChangesNothing) {
    std::mt19937 random(107);
    std::size_t failures = 0;
    for (int k = 0; k < 20000; ++k) {
        const bool glued = k % 2 == 0;
        const std::string text = generatedText(random, glued);
        if (!redactsAgain(text)) continue;
        if (++failures <= 5) {
            const std::string smallest = minimised(text);
            ADD_FAILURE() << (glued ? "glued: " : "apart: ") << ::testing::PrintToString(text) << "\nminimised: "
                          << ::testing::PrintToString(smallest) << "\nredacted: " << ::testing::PrintToString(redacted(smallest).text)
                          << "\nagain: " << ::testing::PrintToString(redacted(redacted(smallest).text).text);
        }
    }
    EXPECT_EQ(failures, 0u);
}

TEST(RedactionInContext, EverySecretGluedToEveryOtherIsRedactedOnceAndForAll) {
    // Each secret, and its label or value alone, glued to each other one directly or by one
    // character: a second pass over the first one's result finds nothing.
    std::vector<std::string> parts;
    for (const Secret& secret : secretsOfEveryKind()) parts.push_back(secret.text);
    for (const std::string extra : {"CVV 123", "SSN 123.45.6789", "123-45-6789", "PIN 4821", "Pasword", "4111 1111 1111 1111",
                                    "AKIAQ7R2XK9PLM3ZT4VW", "Hasło: Lato2024!", "123", "2027", "aws", "code"}) {
        parts.push_back(extra);
    }
    std::size_t failures = 0, texts = 0;
    for (const std::string& a : parts) {
        for (const std::string& b : parts) {
            for (const std::string glue : {"", "-", " ", ".", ":", "\n", "/"}) {
                const std::string text = a + glue + b;
                ++texts;
                if (!redactsAgain(text)) continue;
                if (++failures <= 5) {
                    ADD_FAILURE() << ::testing::PrintToString(text) << "\nredacted: " << ::testing::PrintToString(redacted(text).text)
                                  << "\nagain: " << ::testing::PrintToString(redacted(redacted(text).text).text);
                }
            }
        }
    }
    EXPECT_EQ(failures, 0u) << "of " << texts;
    EXPECT_EQ(redacted("CVV 123-123-45-6789").text, "CVV [REDACTED:card_security_code]-[REDACTED:ssn]");
}

TEST(RedactionInContext, NextLinesOwnLabelIsNoValueOfTheKeyBefore) {
    // A key whose line ends at its sign takes a value from the next line, but never that
    // line's own label with its sign: the key then has none, and the next line is read for
    // itself. Every line break counts alike.
    expectRedactedOnceAlikeByBothRoads({
        {"Password:\nPassword: Hunter2024x", "Password:\nPassword: [REDACTED:password]"},
        {"Password:\nPIN: 4821", "Password:\nPIN: [REDACTED:password]"},
        // A PIN label glued to a sign of code, or to its sign and a quote, on the next line.
        {"lozinku:\npin-kodas:=2468", "lozinku:\npin-kodas:=[REDACTED:password]"},
        {"lozinku:\npin-kodas:\u20392468\u203A", "lozinku:\npin-kodas:\u2039[REDACTED:password]\u203A"},
        {"Neues password: \npin:\"4821\" GesLo:x7Gq2LpW", "Neues password: \npin:\"[REDACTED:password]\" GesLo:[REDACTED:password]"},
        {"Passwort:\nKennwort: Sommer2024", "Passwort:\nKennwort: [REDACTED:password]"},
        {"pwd:\ntoken: abc123def456", "pwd:\ntoken: [REDACTED:secret]"},
        {"token:\ntoken: abc123def456", "token:\ntoken: [REDACTED:secret]"},
        {"secret:\nPIN: 4821", "secret:\nPIN: [REDACTED:password]"},
        {"Password:\n   Password: Hunter2024x", "Password:\n   Password: [REDACTED:password]"},
        {"Password:\n\nPassword: Hunter2024x", "Password:\n\nPassword: [REDACTED:password]"},
        {"Password:\nPassword:", "Password:\nPassword:"},
        {"Password:\nUsername: bob", "Password:\nUsername: bob"},
        // The next line's label with no sign, then one word to the line's end: the label is
        // never the value, the word is. A hint, a short word, a sign or more words after the
        // label read as before.
        {"Password:\n\tPIN 4711", "Password:\n\tPIN [REDACTED:password]"},
        {"Pw:\n\tPIN ñandú77", "Pw:\n\tPIN [REDACTED:password]"},
        {"Password:\nPasswort Sommer2024", "Password:\nPasswort [REDACTED:password]"},
        {"pw:\rMdp さくら2025", "pw:\rMdp [REDACTED:password]"},
        {"登入密碼：\npin さくら2025", "登入密碼：\npin [REDACTED:password]"},
        {"Password:\nPIN: see below", "Password:\nPIN: see below"},
        {"Password:\nPIN see below", "Password:\nPIN see below"},
        {"token:\n  secret Hunter2024x", "token:\n  secret [REDACTED:secret]"},
        {"Password:\n\tPIN 4711 and more", "Password:\n\tPIN 4711 and more"},
        {"Password:\nPIN 12", "Password:\nPIN 12"},
        // After a label line with no sign, the next line's label written again and one word
        // that looks made up: the word is the value. An ordinary word, a hint, a quantity, a
        // date or more words after that label are a line of text.
        {"PW\r\n\u043F\u0438\u043D \u9EC4\u9E64\u697C2024", "PW\r\n\u043F\u0438\u043D [REDACTED:secret]"},
        {"Pw\n\uBE44\uBC88 \u9EC4\u9E64\u697C2024", "Pw\n\uBE44\uBC88 [REDACTED:secret]"},
        {"Passwort\nPin Kx9#mP2q", "Passwort\nPin [REDACTED:secret]"},
        {"pASSWORD\n  lozinka S3cr3t!", "pASSWORD\n  lozinka [REDACTED:secret]"},
        {"Password\n\tPIN 4711", "Password\n\tPIN [REDACTED:secret]"},
        {"Hesla\npassword 8Fj2-kL9q.31", "Hesla\npassword [REDACTED:secret]"},
        {"Password\nForgot your password?", "Password\nForgot your password?"},
        {"Passwort\nPIN vergessen", "Passwort\nPIN vergessen"},
        {"Password\nPIN see below", "Password\nPIN see below"},
        {"Password\nPIN 12/12", "Password\nPIN 12/12"},
        {"Password\nPassword 2027-01-15", "Password\nPassword 2027-01-15"},
        {"Password\nPIN 4711 and more", "Password\nPIN 4711 and more"},
        {"Password\nPIN \u4E0B\u8A18\u53C2\u7167", "Password\nPIN \u4E0B\u8A18\u53C2\u7167"},
        {"password\ncod pin 5532", "password\ncod pin [REDACTED:secret]"},
        // Lines of a label with its value, one after another, are no label lines: each value is
        // its own label's, and a label line after them reads as one.
        {"Password for the wifi: marigoldsky\nPassword for the wifi: marigoldsky",
         "Password for the wifi: [REDACTED:password]\nPassword for the wifi: [REDACTED:password]"},
        {"Passwort f\u00FCr das WLAN: sonnenblumen\nPin: 4711\nPasswort\nPin Kx9#mP2q",
         "Passwort f\u00FCr das WLAN: [REDACTED:password]\nPin: [REDACTED:password]\nPasswort\nPin [REDACTED:secret]"},
        {"Login: bob Password\nPIN 4711", "Login: bob Password\nPIN 4711"},
        {"Passwort\uFF1Aalt\nPin Kx9#mP2q", "Passwort\uFF1Aalt\nPin Kx9#mP2q"},
        // A label of several words written again, after a label line with its sign: the
        // label is no value of the one before, in the first call or a second.
        {"pw:\r\nPIN \u041A\u041E\u0414 Qwerty!234", "pw:\r\nPIN \u041A\u041E\u0414 [REDACTED:secret]"},
        {"pw:\npiN cODE maple.leaf.77", "pw:\npiN cODE [REDACTED:secret]"},
        {"passcode\uFF1A\nCode secret girasol!56", "passcode\uFF1A\nCode secret [REDACTED:secret]"},
        {"Password:\nPIN code see below", "Password:\nPIN code see below"},
        {"Password\nPIN [REDACTED:password]", "Password\nPIN [REDACTED:password]"},
        {"Password\nPIN\u3000x9", "Password\nPIN\u3000x9"},
        // A value quoted as a reply quotes it, or as a list's item, after a label line with or
        // without its colon; a quoted or listed line of text stays.
        {"PW:\n> \u3055\u304F\u30892025", "PW:\n> [REDACTED:secret]"},
        {"Pw\uFF1A\n> \u3055\u304F\u30892025", "Pw\uFF1A\n> [REDACTED:secret]"},
        {"pw:\n> dsky", "pw:\n> [REDACTED:secret]"},
        {"Password\n> aB3$dE6^", "Password\n> [REDACTED:secret]"},
        {"Password\n> > Sommer2024", "Password\n> > [REDACTED:secret]"},
        {"Pw:\n- lighthouse", "Pw:\n- [REDACTED:secret]"},
        {"Password:\n> see below", "Password:\n> see below"},
        {"Password\n> see below", "Password\n> see below"},
        {"Password:\n> n/a", "Password:\n> n/a"},
        {"Password\n> abc", "Password\n> abc"},
        {"Password\n- at least 8 characters", "Password\n- at least 8 characters"},
        {"Password\n> Forgot your password?", "Password\n> Forgot your password?"},
        {"Password\n> [REDACTED:secret]", "Password\n> [REDACTED:secret]"},
        // A quoted or listed label with its sign is that line's own.
        {"Pw\uFF1A\n> PIN\uFF1Amot2passe", "Pw\uFF1A\n> PIN\uFF1Amot2passe"},
        {"pw\n- nip\uFF1A\u3055\u304F\u30892025", "pw\n- nip\uFF1A\u3055\u304F\u30892025"},
        {"PASSCODE\n> Pin-code\uFF1A\u043E\u0442\u043A\u0440\u043E\u04392025", "PASSCODE\n> Pin-code\uFF1A\u043E\u0442\u043A\u0440\u043E\u04392025"},
        {"Password\n> x=Sommer2024", "Password\n> x=Sommer2024"},
        // A value alone on the line after a label line that opens with letters of a script
        // written without spaces and looks made up is whole; one that does not look made up
        // is a line of text.
        {"PW\n\u9EC4\u9E64\u697C2024", "PW\n[REDACTED:secret]"},
        {"PW\n\u3055\u304F\u30892025", "PW\n[REDACTED:secret]"},
        {"PW\nnatsu2024\u3067\u3059", "PW\n[REDACTED:secret]\u3067\u3059"},
        {"Password\n\u4E0B\u8A18\u53C2\u7167", "Password\n\u4E0B\u8A18\u53C2\u7167"},
        {"Passwort\n\u9EC4\u9E64\u697C", "Passwort\n\u9EC4\u9E64\u697C"},
        {"Password\n\u81F3\u5C118\u4F4D", "Password\n\u81F3\u5C118\u4F4D"},
        {"Pw:\n\u81F3\u5C118\u4F4D\r\nPin number:739216", "Pw:\n\u81F3\u5C118\u4F4D\r\nPin number:[REDACTED:password]"},
        // An ordinary value alone after a label line is none, as after a sign: a truth value,
        // an empty one, a date, an amount. A run of digits alone stays a value.
        {"Password\ntrue", "Password\ntrue"},
        {"Password:\ntrue", "Password:\ntrue"},
        {"token\nnull", "token\nnull"},
        {"Password\nnone", "Password\nnone"},
        {"Password\n2027-01-15", "Password\n2027-01-15"},
        {"Password\n12.50", "Password\n12.50"},
        {"Password\n> true", "Password\n> true"},
        {"Password\n482913", "Password\n[REDACTED:secret]"},
        {"Password\nsunflower", "Password\n[REDACTED:secret]"},
        {"token: password is secret", "token: [REDACTED:secret] is secret"},
        {"Пароль:\nПароль: лето2028", "Пароль:\nПароль: [REDACTED:password]"},
        {"password: \nPasswort: Sommer2024", "password: \nPasswort: [REDACTED:password]"},
        {"password: \rPasswort: Sommer2024", "password: \rPasswort: [REDACTED:password]"},
        {"password: \r\nPasswort: Sommer2024", "password: \r\nPasswort: [REDACTED:password]"},
        {"password: \u2028Passwort: Sommer2024", "password: \u2028Passwort: [REDACTED:password]"},
        {"password: \u2029Passwort: Sommer2024", "password: \u2029Passwort: [REDACTED:password]"},
        {"password: \u0085Passwort: Sommer2024", "password: \u0085Passwort: [REDACTED:password]"},
        {"password: \vPasswort: Sommer2024", "password: \vPasswort: [REDACTED:password]"},
        {"password: \fPasswort: Sommer2024", "password: \fPasswort: [REDACTED:password]"},
        // A label of several words, joined by an apostrophe or a hyphen, or with a qualifier,
        // and a colon before white space or an equals sign before more of its line.
        {"Password:\nMot de passe : Sommer2024", "Password:\nMot de passe : [REDACTED:password]"},
        {"Password:\nMot de passe: Sommer2024", "Password:\nMot de passe: [REDACTED:password]"},
        {"Password:\nMot de passe\u00A0: Sommer2024", "Password:\nMot de passe\u00A0: [REDACTED:password]"},
        {"Password:\n  Mot de passe du wifi : Sommer2024", "Password:\n  Mot de passe du wifi : [REDACTED:password]"},
        {"Password:\nparola d'ordine: Sommer2024", "Password:\nparola d'ordine: [REDACTED:password]"},
        {"Password:\nparola d\u2019ordine: Sommer2024", "Password:\nparola d\u2019ordine: [REDACTED:password]"},
        {"Password:\n\tWLAN-Passwort: Sommer2024", "Password:\n\tWLAN-Passwort: [REDACTED:password]"},
        {"Password:\nContrase\u00F1a nueva: girasol7", "Password:\nContrase\u00F1a nueva: [REDACTED:password]"},
        {"Password:\nPassword (wifi): Hunter2024x", "Password:\nPassword (wifi): [REDACTED:password]"},
        {"Password:\nPassword [work laptop] : Hunter2024x", "Password:\nPassword [work laptop] : [REDACTED:password]"},
        {"Password:\nWifi password: Hunter2024x", "Password:\nWifi password: [REDACTED:password]"},
        {"Password:\nwifi password = Hunter2024x", "Password:\nwifi password = [REDACTED:password]"},
        {"Password:\nMot de passe\uFF1A Sommer2024", "Password:\nMot de passe\uFF1A [REDACTED:password]"},
        // A fullwidth colon is the label's sign with nothing after it, as Chinese and Japanese
        // text write it.
        {"\u30D1\u30B9\u30EF\u30FC\u30C9:\n\u5BC6\u7801\uFF1AHunter2024x", "\u30D1\u30B9\u30EF\u30FC\u30C9:\n\u5BC6\u7801\uFF1A[REDACTED:password]"},
        {"\u30D1\u30B9\u30EF\u30FC\u30C9:\n\u5BC6\u78BC\uFF1AHunter2024x", "\u30D1\u30B9\u30EF\u30FC\u30C9:\n\u5BC6\u78BC\uFF1A[REDACTED:password]"},
        {"\u30D1\u30B9\u30EF\u30FC\u30C9:\nPassword\uFF1AHunter2024x", "\u30D1\u30B9\u30EF\u30FC\u30C9:\nPassword\uFF1A[REDACTED:password]"},
        {"PASSWORD:\n\u30D1\u30B9\u30EF\u30FC\u30C9 :\n\u5BC6\u7801\uFF1AHunter2024x", "PASSWORD:\n\u30D1\u30B9\u30EF\u30FC\u30C9 :\n\u5BC6\u7801\uFF1A[REDACTED:password]"},
        {"Password:\n\u5BC6\u7801\uFF1AHunter2024x", "Password:\n\u5BC6\u7801\uFF1A[REDACTED:password]"},
        {"pwd:\nAPI key: abc123def456ghi", "pwd:\nAPI key: [REDACTED:secret]"},
        {"API key:\nMot de passe : Sommer2024", "API key:\nMot de passe : [REDACTED:password]"},
        {"Password:\nUser name: bob", "Password:\nUser name: bob"},
        {"password:\nMot de passe :", "password:\nMot de passe :"},
        {"Password:\nsunflower= x", "Password:\nsunflower= x"},
        // Letters of a script written without spaces glued to a sign: a label of another kind
        // with its own value, on the next line or the same one.
        {"parola = \n\u7535\u8BDD\u53F7\u7801=S3cr3t!", "parola = \n\u7535\u8BDD\u53F7\u7801=S3cr3t!"},
        {"parola = \u7535\u8BDD\u53F7\u7801=S3cr3t!", "parola = \u7535\u8BDD\u53F7\u7801=S3cr3t!"},
        {"\u03BA\u03C9\u03B4\u03B9\u03BA\u03CC\u03C2: \u3000\n  \u30E6\u30FC\u30B6\u30FC\u540D=girasol",
         "\u03BA\u03C9\u03B4\u03B9\u03BA\u03CC\u03C2: \u3000\n  \u30E6\u30FC\u30B6\u30FC\u540D=girasol"},
        {"\u03BA\u03C9\u03B4\u03B9\u03BA\u03CC\u03C2:\n\u30E6\u30FC\u30B6\u30FC\u540D\uFF1AS3cr3t!", "\u03BA\u03C9\u03B4\u03B9\u03BA\u03CC\u03C2:\n\u30E6\u30FC\u30B6\u30FC\u540D\uFF1AS3cr3t!"},
        {"\u041F\u0430\u0440\u043E\u043B\u044C:\n\u041D\u043E\u0432\u044B\u0439 \u043F\u0430\u0440\u043E\u043B\u044C \u043E\u0442 "
         "\u043F\u043E\u0447\u0442\u044B: \u043B\u0435\u0442\u043E2028",
         "\u041F\u0430\u0440\u043E\u043B\u044C:\n\u041D\u043E\u0432\u044B\u0439 \u043F\u0430\u0440\u043E\u043B\u044C \u043E\u0442 "
         "\u043F\u043E\u0447\u0442\u044B: [REDACTED:password]"},
        {"pass: \nparola d'ordine:\tSommer2024", "pass: \nparola d'ordine:\t[REDACTED:password]"},
        {"pass: \rparola d'ordine:\tSommer2024", "pass: \rparola d'ordine:\t[REDACTED:password]"},
        {"pass: \r\nparola d'ordine:\tSommer2024", "pass: \r\nparola d'ordine:\t[REDACTED:password]"},
        {"pass: \u2028parola d'ordine:\tSommer2024", "pass: \u2028parola d'ordine:\t[REDACTED:password]"},
        {"pass: \u2029parola d'ordine:\tSommer2024", "pass: \u2029parola d'ordine:\t[REDACTED:password]"},
        {"pass: \u0085parola d'ordine:\tSommer2024", "pass: \u0085parola d'ordine:\t[REDACTED:password]"},
        {"pass: \vparola d'ordine:\tSommer2024", "pass: \vparola d'ordine:\t[REDACTED:password]"},
        {"pass: \fparola d'ordine:\tSommer2024", "pass: \fparola d'ordine:\t[REDACTED:password]"},
        {"pass: \u2028parola d'ordine:\tX", "pass: \u2028parola d'ordine:\tX"},
        // A value on the next line alone is the key's, as is a run that holds more than a
        // label and its sign, and a quoted one.
        {"Password:\nHunter2024x", "Password:\n[REDACTED:password]"},
        {"Password:\n\nHunter2024x", "Password:\n\n[REDACTED:password]"},
        {"password:\npassword=Hunter2024x", "password:\n[REDACTED:password]"},
        {"Password:\nwifi=Hunter2024x", "Password:\n[REDACTED:password]"},
        {"Old password:\nNew password: Hunter2024x", "Old password:\nNew password: [REDACTED:password]"},
        {"Password:\n\"Username: bob\"", "Password:\n\"[REDACTED:password]\""},
        {"token: dGhpcyBh=", "token: [REDACTED:secret]"},
        {"token:\ndGhpcyBh=", "token:\n[REDACTED:secret]"},
        {"token:\ndGhpcyBh=\nmore", "token:\n[REDACTED:secret]\nmore"},
        {"Password:\nNew password: Hunter2024x", "Password:\nNew password: [REDACTED:password]"},
        {"PIN:\nMot de passe : Sommer2024", "PIN:\nMot de passe : [REDACTED:password]"},
        {"Password:\nHunter2024x is my password", "Password:\n[REDACTED:password] is my password"},
        {"Password:\nsunflower\nUser: bob", "Password:\n[REDACTED:password]\nUser: bob"},
        {"Password:\n\"Mot de passe : bob\"", "Password:\n\"[REDACTED:password]\""},
        // A settings file's section header on the next line is no value: the key has none.
        {"[database]\npassword=\n[server]\nhost=db1", "[database]\npassword=\n[server]\nhost=db1"},
        {"password = \r\n  [mail.smtp]  \r\n", "password = \r\n  [mail.smtp]  \r\n"},
        {"token=\n[[users]]", "token=\n[[users]]"},
        {"Password =\n[server]", "Password =\n[server]"},
        {"PW\n=\n[girasol]", "PW\n=\n[REDACTED:password]"},
        {"password=\n\n[server]", "password=\n\n[REDACTED:password]"},
        {"password=\n[78JmYR3W]", "password=\n[REDACTED:password]"},
        {"password=\n[db_main]", "password=\n[REDACTED:password]"},
        {"password=\n[server] x", "password=\n[REDACTED:password] x"},
        {"password=\n[Hunter2024x!]", "password=\n[REDACTED:password]"},
        {"password = [server]", "password = [REDACTED:password]"},
    });
}

TEST(RedactionInContext, ALabelLineAndItsValueLineArePartedByAnyLineBreak) {
    // A label line with no sign and the line that holds nothing but its value, parted by each
    // line break as by a line feed; the value line ends at any of them too. A hint or an
    // ordinary value there, a blank line between, or a line of more words than a label line
    // holds stays as it is.
    struct Case {
        std::string label, value, expected;
    };
    const std::vector<Case> cases = {
        {"Password", "Hunter2024x", "[REDACTED:secret]"},
        {"Passwort", "Sommer2024", "[REDACTED:secret]"},
        {"Wifi password", "marigoldsky", "[REDACTED:secret]"},
        {"  API key", "sk9Xw2Lq7Zp", "[REDACTED:secret]"},
        {"Recovery codes", "abcd-efgh-ijkl", "[REDACTED:secret]"},
        {"Contrase\u00F1a", "girasol77", "[REDACTED:secret]"},
        {"Password:", "Hunter2024x", "[REDACTED:password]"},
        {"Password", "see below", "see below"},
        {"Password", "true", "true"},
        {"Password", "2027-01-15", "2027-01-15"},
        {"Password", "abc", "abc"},
        {"Password", "Forgot your password?", "Forgot your password?"},
        {"Our new wifi password", "marigoldsky", "marigoldsky"},
    };
    std::vector<Redacted> texts;
    for (const std::string lineBreak : {"\n", "\r\n", "\r", "\v", "\f", "\u0085", "\u2028", "\u2029"}) {
        for (const Case& c : cases) {
            texts.push_back({c.label + lineBreak + c.value, c.label + lineBreak + c.expected});
            texts.push_back({"Hi," + lineBreak + c.label + lineBreak + c.value + lineBreak + "User: bob",
                             "Hi," + lineBreak + c.label + lineBreak + c.expected + lineBreak + "User: bob"});
        }
        texts.push_back({"Password" + lineBreak + lineBreak + "Hunter2024x", "Password" + lineBreak + lineBreak + "Hunter2024x"});
    }
    expectRedactedOnceAlikeByBothRoads(texts);
}

/// A word in five mixes of cases: as written, in capitals, with a capital first, and with every
/// other letter a capital (from the first and from the second); those that case folding takes
/// for the word (the capital of a dotless i folds to a dotted one: no mix of "parolanız" holds it).
std::vector<std::string> caseMixesOfWord(std::string_view word) {
    const std::u16string units = Text::toUTF16(word);
    std::vector<UChar32> points;
    for (std::size_t k = 0; k < units.size();) {
        UChar32 c = 0;
        U16_NEXT(units.data(), k, units.size(), c);
        points.push_back(c);
    }
    const auto written = [&](auto&& caseOf) {
        std::u16string out;
        for (std::size_t k = 0; k < points.size(); ++k) {
            const UChar32 c = caseOf(k) ? u_toupper(points[k]) : points[k];
            if (U_IS_BMP(c)) {
                out += static_cast<char16_t>(c);
            } else {
                out += static_cast<char16_t>(U16_LEAD(c));
                out += static_cast<char16_t>(U16_TRAIL(c));
            }
        }
        return Text::toUTF8(out);
    };
    std::vector<std::string> mixes = {std::string(word), written([](std::size_t) { return true; }), written([](std::size_t k) { return k == 0; }),
                                      written([](std::size_t k) { return k % 2 == 0; }), written([](std::size_t k) { return k % 2 == 1; })};
    const auto folded = [](const std::string& text) {
        icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
        unicode.foldCase();
        return unicode;
    };
    std::erase_if(mixes, [&](const std::string& mix) { return folded(mix) != folded(std::string(word)); });
    return mixes;
}

TEST(RedactionInContext, ALabelAloneOnTheLineAfterALabelLineIsNoValueOfIt) {
    // A label alone on its line after a label line is that line's label, in any mix of cases and
    // after any line break: the value, if any, is on the line after it. A word that only begins
    // with a label is a value.
    struct Case {
        std::string first, second, third, expected;
    };
    const std::vector<Case> cases = {
        {"PASSPHRASE", "PARolA", "X", "PARolA\nX"},
        {"PASSPHRASE", "PARolA", "Xyzw1234", "PARolA\n[REDACTED:secret]"},
        {"Password", "pAsSwOrD", "Hunter2024x", "pAsSwOrD\n[REDACTED:secret]"},
        {"Password", "  Password  ", "Hunter2024x", "  Password  \n[REDACTED:secret]"},
        {"Passwort", "KENNwort", "Sommer2024", "KENNwort\n[REDACTED:secret]"},
        {"Password", "ContraSE\u00D1A", "girasol77", "ContraSE\u00D1A\n[REDACTED:secret]"},
        {"Password", "hAS\u0141o", "lato2024!", "hAS\u0141o\n[REDACTED:secret]"},
        {"Password", "PA\u017F\u017FWORD", "Hunter2024x", "PA\u017F\u017FWORD\n[REDACTED:secret]"},
        {"Password", "TOKEN", "abc123def456", "TOKEN\n[REDACTED:secret]"},
        {"Password", "\u041F\u0410\u0420\u041E\u041B\u042C", "x9", "\u041F\u0410\u0420\u041E\u041B\u042C\nx9"},
        // A label beyond ASCII, or a PIN's, alone on the second line: the third holds its value,
        // a PIN's of digits alone.
        {"Login details\nPassword", "\u041F\u0430\u0440\u043E\u043B\u044C", "Hunter2024x", "\u041F\u0430\u0440\u043E\u043B\u044C\n[REDACTED:secret]"},
        {"Password", "\u041F\u0410\u0420\u041E\u041B\u042C", "Hunter2024x", "\u041F\u0410\u0420\u041E\u041B\u042C\n[REDACTED:secret]"},
        {"Password", "\u039A\u03C9\u03B4\u03B9\u03BA\u03CC\u03C2", "Hunter2024x", "\u039A\u03C9\u03B4\u03B9\u03BA\u03CC\u03C2\n[REDACTED:secret]"},
        {"Password", "\u30D1\u30B9\u30EF\u30FC\u30C9", "Hunter2024x", "\u30D1\u30B9\u30EF\u30FC\u30C9\n[REDACTED:secret]"},
        {"Passwort", "\u5BC6\u7801", "Sommer2024", "\u5BC6\u7801\n[REDACTED:secret]"},
        {"Account\nPassword", "PIN", "4821", "PIN\n[REDACTED:secret]"},
        {"pw", "PIN-Code", "4711", "PIN-Code\n[REDACTED:secret]"},
        {"Password", "Geheimzahl", "48213377", "Geheimzahl\n[REDACTED:secret]"},
        {"Passwort", "Kennwort-PIN", "4821", "Kennwort-PIN\n[REDACTED:secret]"},
        // A password's label after a word and a hyphen, alone, is a label where a value that
        // looks made up is on the line after it; before anything else it is read as the value, a
        // password that ends in a label word.
        {"Password", "WLAN-Passwort", "Sommer2024", "WLAN-Passwort\n[REDACTED:secret]"},
        {"Passwort", "Router-Passwort", "x7Gq#2LpW", "Router-Passwort\n[REDACTED:secret]"},
        {"Password", "WLAN-Passwort\nPIN", "4821", "WLAN-Passwort\nPIN\n[REDACTED:secret]"},
        {"Password", "WLAN-Passwort", "sonnenblumen", "[REDACTED:secret]\nsonnenblumen"},
        {"Password", "super-Password", "see below", "[REDACTED:secret]\nsee below"},
        {"Password", "\u5BC6\u7801", "4821", "\u5BC6\u7801\n[REDACTED:secret]"},
        {"Password", "pin", "  4821  ", "pin\n  [REDACTED:secret]  "},
        // Labels alone stacked on the lines below a label line, up to three: the value below the
        // last is its own, a PIN's of digits alone; no label among them is a value.
        {"Password", "\u041F\u0430\u0440\u043E\u043B\u044C\nPIN", "4821", "\u041F\u0430\u0440\u043E\u043B\u044C\nPIN\n[REDACTED:secret]"},
        {"Password", "PW\nPIN", "4821", "PW\nPIN\n[REDACTED:secret]"},
        {"Password", "PIN\nPW", "Hunter2024x", "PIN\nPW\n[REDACTED:secret]"},
        {"Password", "\u041F\u0430\u0440\u043E\u043B\u044C\nKennwort", "Sommer2024", "\u041F\u0430\u0440\u043E\u043B\u044C\nKennwort\n[REDACTED:secret]"},
        {"Passwort", "Kennwort\nPasswort", "Sommer2024", "Kennwort\nPasswort\n[REDACTED:secret]"},
        {"Password", "PW\nPIN\nPW", "4821", "PW\nPIN\nPW\n[REDACTED:secret]"},
        {"Password", "\u041F\u0430\u0440\u043E\u043B\u044C\nPIN-Code", "4711", "\u041F\u0430\u0440\u043E\u043B\u044C\nPIN-Code\n[REDACTED:secret]"},
        {"Password", "  \u041F\u0430\u0440\u043E\u043B\u044C  \n  PIN  ", "  4821  ", "  \u041F\u0430\u0440\u043E\u043B\u044C  \n  PIN  \n  [REDACTED:secret]  "},
        {"Password", "\u041F\u0430\u0440\u043E\u043B\u044C\nPIN", "see below", "\u041F\u0430\u0440\u043E\u043B\u044C\nPIN\nsee below"},
        {"Password", "\u041F\u0430\u0440\u043E\u043B\u044C\nPIN", "4821 is the code", "\u041F\u0430\u0440\u043E\u043B\u044C\nPIN\n4821 is the code"},
        {"Password", "\u041F\u0430\u0440\u043E\u043B\u044C\nPassword", "see below", "\u041F\u0430\u0440\u043E\u043B\u044C\nPassword\nsee below"},
        {"Password", "\u041F\u0430\u0440\u043E\u043B\u044C\nPassword", "2027-01-15", "\u041F\u0430\u0440\u043E\u043B\u044C\nPassword\n2027-01-15"},
        {"Passwort", "Kennwort\nPIN", "Sommer2024", "Kennwort\nPIN\nSommer2024"},
        {"Username", "Password\nPIN", "Remember me", "Password\nPIN\nRemember me"},
        // A PIN's value is 4 to 8 digits; a hint, a date or a word after either label stays.
        {"Account\nPassword", "PIN", "Hunter2024x", "PIN\nHunter2024x"},
        {"Password", "PIN", "482", "PIN\n482"},
        {"Password", "PIN", "482133771", "PIN\n482133771"},
        {"Password", "PIN", "2027-01-15", "PIN\n2027-01-15"},
        {"Password", "PIN", "required", "PIN\nrequired"},
        {"Account", "PIN", "4821", "PIN\n4821"},
        {"Password", "\u041F\u0430\u0440\u043E\u043B\u044C", "see below", "\u041F\u0430\u0440\u043E\u043B\u044C\nsee below"},
        {"Password", "\u041F\u0430\u0440\u043E\u043B\u044C", "required", "\u041F\u0430\u0440\u043E\u043B\u044C\nrequired"},
        {"Password", "\u041F\u0430\u0440\u043E\u043B\u044C", "2027-01-15", "\u041F\u0430\u0440\u043E\u043B\u044C\n2027-01-15"},
        {"Password", "\u30D1\u30B9\u30EF\u30FC\u30C9", "true", "\u30D1\u30B9\u30EF\u30FC\u30C9\ntrue"},
        // The line after the second label holds no value of it.
        {"Password", "PaSsWoRd", "see below", "PaSsWoRd\nsee below"},
        {"Password", "PaSsWoRd", "true", "PaSsWoRd\ntrue"},
        {"Password", "PaSsWoRd", "", "PaSsWoRd\n"},
        // A word that only begins with a label is the value of the label line before it.
        {"Password", "Password1", "Hunter2024x", "[REDACTED:secret]\nHunter2024x"},
        {"Password", "Passw0rd", "x", "[REDACTED:secret]\nx"},
        {"Password", "passworld", "x", "[REDACTED:secret]\nx"},
    };
    std::vector<Redacted> texts;
    for (const std::string lineBreak : {"\n", "\r\n", "\r", "\v", "\f", "\u0085", "\u2028", "\u2029"}) {
        const auto broken = [&](std::string text) {
            for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + lineBreak.size()))
                text.replace(at, 1, lineBreak);
            return text;
        };
        for (const Case& c : cases) {
            texts.push_back({broken(c.first + "\n" + c.second + "\n" + c.third), broken(c.first + "\n" + c.expected)});
            texts.push_back({broken("Hi,\n" + c.first + "\n" + c.second + "\n" + c.third + "\nUser: bob"),
                             broken("Hi,\n" + c.first + "\n" + c.expected + "\nUser: bob")});
        }
    }
    // Every label of the table of one word, in every mix of cases, after a label line: it stays,
    // and so does a short word after it.
    for (const PasswordLabels::Language& language : PasswordLabels::languages()) {
        for (const auto* labels : {&language.passwordLabels, &language.pinLabels}) {
            for (const std::string_view label : *labels) {
                if (label.find(' ') != std::string_view::npos) continue;
                for (const std::string& mix : caseMixesOfWord(label))
                    texts.push_back({"Password\n" + mix + "\nx9", "Password\n" + mix + "\nx9"});
            }
        }
    }
    expectRedactedOnceAlikeByBothRoads(texts);
}

TEST(RedactionInContext, TurkishLabelsInCapitalsReadAsTheirWords) {
    // Turkish writes the capital of i as \u0130 and that of \u0131 as I: a label in capitals is the
    // label, however case folding takes those letters, and so is the ordinary word after it.
    expectRedactedOnceAlikeByBothRoads({
        {"PAROLANIZ: Hunter2024x", "PAROLANIZ: [REDACTED:password]"},
        {"Parolan\u0131z: Hunter2024x", "Parolan\u0131z: [REDACTED:password]"},
        {"PAROLASI: Hunter2024x", "PAROLASI: [REDACTED:password]"},
        {"\u015E\u0130FRE: Hunter2024x", "\u015E\u0130FRE: [REDACTED:password]"},
        {"\u015EIFRE: Hunter2024x", "\u015EIFRE: [REDACTED:password]"},
        {"\u015E\u0130FREN\u0130Z: Hunter2024x", "\u015E\u0130FREN\u0130Z: [REDACTED:password]"},
        {"\u015EIFRENIZ: Hunter2024x", "\u015EIFRENIZ: [REDACTED:password]"},
        // Capitals typed partly without the dotted capital: any mix of \u0130 and I.
        {"\u015E\u0130FRENIZ: Hunter2024x", "\u015E\u0130FRENIZ: [REDACTED:password]"},
        {"\u015EIFREN\u0130Z: marigoldsky", "\u015EIFREN\u0130Z: [REDACTED:password]"},
        {"\u015E\u0130FRESI = Hunter2024x", "\u015E\u0130FRESI = [REDACTED:password]"},
        {"\u015E\u0130FRES\u0130: Hunter2024x", "\u015E\u0130FRES\u0130: [REDACTED:password]"},
        {"\u015E\u0130FREM: Hunter2024x", "\u015E\u0130FREM: [REDACTED:password]"},
        {"S\u0130FRE: Hunter2024x", "S\u0130FRE: [REDACTED:password]"},
        {"YEN\u0130 \u015E\u0130FREN\u0130Z: Hunter2024x", "YEN\u0130 \u015E\u0130FREN\u0130Z: [REDACTED:password]"},
        {"WiFi PAROLANIZ: marigoldsky", "WiFi PAROLANIZ: [REDACTED:password]"},
        {"P\u0130N: 4821", "P\u0130N: [REDACTED:password]"},
        {"P\u0130N KODU: 4821", "P\u0130N KODU: [REDACTED:password]"},
        {"P\u0130N NUMARASI: 4821", "P\u0130N NUMARASI: [REDACTED:password]"},
        {"Login\nPassword\n\u015E\u0130FREN\u0130Z\nHunter2024x", "Login\nPassword\n\u015E\u0130FREN\u0130Z\n[REDACTED:secret]"},
        // The ordinary word after the label in capitals too.
        {"\u015E\u0130FRE: YANLI\u015E", "\u015E\u0130FRE: YANLI\u015E"},
        {"PAROLANIZ: GE\u00C7ERS\u0130Z", "PAROLANIZ: GE\u00C7ERS\u0130Z"},
        {"\u015E\u0130FREN\u0130Z: ZORUNLU", "\u015E\u0130FREN\u0130Z: ZORUNLU"},
        {"PAROLANIZ YANLI\u015E", "PAROLANIZ YANLI\u015E"},
        // "hay\u0131r" (no) in capitals folds as it is written in ASCII, and stays as in small letters.
        {"\u015Eifre: hay\u0131r", "\u015Eifre: hay\u0131r"},
        {"\u015Eifre: HAYIR", "\u015Eifre: HAYIR"},
        {"PAROLA: HAYIR", "PAROLA: HAYIR"},
        {"\u015E\u0130FREN\u0130Z: hayir", "\u015E\u0130FREN\u0130Z: hayir"},
        {"\u015E\u0130FREN\u0130Z: HAYIR2024x", "\u015E\u0130FREN\u0130Z: [REDACTED:password]"},
        {"\u015E\u0130FREN\u0130Z \u00C7OK KISA", "\u015E\u0130FREN\u0130Z \u00C7OK KISA"},
        // The words written in ASCII, as on a keyboard without the Turkish letters.
        {"parolaniz: Hunter2024x", "parolaniz: [REDACTED:password]"},
        {"sifre: yanlis", "sifre: yanlis"},
    });
}

TEST(RedactionInContext, AHintAfterAKeyEndsAtAnyLineBreak) {
    // A hint after a key or a label ends at every line break as at a line feed: the next line is
    // no part of it, nor of a value. A value before any line break is hidden up to it.
    struct Case {
        std::string line, expected;
    };
    const std::vector<Case> cases = {
        {"Password: see below", "Password: see below"},
        {"password = see below", "password = see below"},
        {"Passwort: siehe unten", "Passwort: siehe unten"},
        {"Mot de passe : voir ci-dessous", "Mot de passe : voir ci-dessous"},
        {"Password: ask IT", "Password: ask IT"},
        {"Password: at least 12 characters", "Password: at least 12 characters"},
        {"my password is in the vault", "my password is in the vault"},
        {"api_key: see below", "api_key: see below"},
        {"Password: sunflower thanks", "Password: sunflower thanks"},
        {"Password: Hunter2024x", "Password: [REDACTED:password]"},
        {"Password: sunflower", "Password: [REDACTED:password]"},
        {"Passwort f\u00FCr das WLAN: sonnenblumen", "Passwort f\u00FCr das WLAN: [REDACTED:password]"},
    };
    std::vector<Redacted> texts;
    for (const std::string lineBreak : {"\n", "\r\n", "\r", "\v", "\f", "\u0085", "\u2028", "\u2029"}) {
        for (const Case& c : cases) {
            texts.push_back({c.line + lineBreak + "User: bob", c.expected + lineBreak + "User: bob"});
            texts.push_back({"Hi," + lineBreak + c.line + lineBreak + "Thanks", "Hi," + lineBreak + c.expected + lineBreak + "Thanks"});
            texts.push_back({c.line + lineBreak, c.expected + lineBreak});
        }
    }
    expectRedactedOnceAlikeByBothRoads(texts);
}

TEST(RedactionInContext, ALabelWithItsSignIsNoValueOfTheLabelBefore) {
    // A form copied twice, a label in two languages, a field named after its label: a value that
    // is itself a password, PIN or secret label, which its own rule reads with a value (after its
    // sign, a joining word, a dash or a qualifier), is no value. The label before it then has none, and that label is read with its own.
    expectRedactedOnceAlikeByBothRoads({
        {"Password: Password: Hunter2024x", "Password: Password: [REDACTED:password]"},
        {"Password: password: Hunter2024x", "Password: password: [REDACTED:password]"},
        {"PASSWORD: Password: Hunter2024x", "PASSWORD: Password: [REDACTED:password]"},
        {"Passwort: Kennwort: Sommer2024", "Passwort: Kennwort: [REDACTED:password]"},
        {"Kennwort: Passwort: Sommer2024", "Kennwort: Passwort: [REDACTED:password]"},
        {"Mot de passe : password: Hunter2024x", "Mot de passe : password: [REDACTED:password]"},
        {"Mot de passe : mot de passe : Sommer2024", "Mot de passe : mot de passe : [REDACTED:password]"},
        {"Contrase\u00F1a: contrase\u00F1a: girasol2024", "Contrase\u00F1a: contrase\u00F1a: [REDACTED:password]"},
        {"Senha: senha: girassol2024", "Senha: senha: [REDACTED:password]"},
        {"Wachtwoord: wachtwoord: Zomer2024", "Wachtwoord: wachtwoord: [REDACTED:password]"},
        {"parola d'ordine: password: Sommer2024", "parola d'ordine: password: [REDACTED:password]"},
        {"\u041F\u0430\u0440\u043E\u043B\u044C: \u043F\u0430\u0440\u043E\u043B\u044C: \u043B\u0435\u0442\u043E2028",
         "\u041F\u0430\u0440\u043E\u043B\u044C: \u043F\u0430\u0440\u043E\u043B\u044C: [REDACTED:password]"},
        {"Password: passphrase: Tr0ub4dor&3", "Password: passphrase: [REDACTED:password]"},
        {"pwd: passwd: Hunter2024x", "pwd: passwd: [REDACTED:password]"},
        {"passcode: passcode: 482193", "passcode: passcode: [REDACTED:password]"},
        {"Password: pass: Hunter2024x", "Password: pass: [REDACTED:password]"},
        {"Password: PIN: 4821", "Password: PIN: [REDACTED:password]"},
        // Signs: an equals sign between blanks, a fullwidth colon, blanks before the colon.
        {"Password = Password = Hunter2024x", "Password = Password = [REDACTED:password]"},
        {"password = pwd = Hunter2024x", "password = pwd = [REDACTED:password]"},
        {"Password: password = Hunter2024x", "Password: password = [REDACTED:password]"},
        {"Passwort\uFF1AKennwort\uFF1ASommer2024", "Passwort\uFF1AKennwort\uFF1A[REDACTED:password]"},
        {"Password: \u5BC6\u7801\uFF1AHunter2024x", "Password: \u5BC6\u7801\uFF1A[REDACTED:password]"},
        {"Password: Password\t: Hunter2024x", "Password: Password\t: [REDACTED:password]"},
        {"Password: Password\u00A0: Hunter2024x", "Password: Password\u00A0: [REDACTED:password]"},
        {"Password:\tPassword:\tHunter2024x", "Password:\tPassword:\t[REDACTED:password]"},
        // A qualifier in brackets on either label.
        {"Password: Password (wifi): Hunter2024x", "Password: Password (wifi): [REDACTED:password]"},
        {"Password: Password [router]: Hunter2024x", "Password: Password [router]: [REDACTED:password]"},
        {"Password (wifi): Password: Hunter2024x", "Password (wifi): Password: [REDACTED:password]"},
        {"Password [router]: Passwort (WLAN): Sommer2024", "Password [router]: Passwort (WLAN): [REDACTED:password]"},
        {"Mot de passe : Mot de passe (wifi) : Sommer2024", "Mot de passe : Mot de passe (wifi) : [REDACTED:password]"},
        // Quotes around the second label's value; a quoted value is the first label's whole.
        {"Password: Password: \"Hunter2024x\"", "Password: Password: \"[REDACTED:password]\""},
        {"Password: Password: 'Hunter 2024'", "Password: Password: '[REDACTED:password]'"},
        {"Password: \"Password: Hunter2024x\"", "Password: \"[REDACTED:password]\""},
        // A third label: the second's value is a label read with its own, so the second has none
        // and is the first's value. Four and five labels: every value hidden.
        {"Password: Password: Password: Hunter2024x", "Password: [REDACTED:password] Password: [REDACTED:password]"},
        {"Password: Passwort: Kennwort: Sommer2024", "Password: [REDACTED:password] Kennwort: [REDACTED:password]"},
        {"Password : pwd = password (old)=dsky", "Password : [REDACTED:password] = password (old)=[REDACTED:password]"},
        {"pwd = password (old)=dsky", "pwd = password (old)=[REDACTED:password]"},
        {"Password: Password: Password: Password: Hunter2024x", "Password: [REDACTED:password] Password: Password: [REDACTED:password]"},
        {"Password: pwd = pwd = pwd = Hunter2024x", "Password: [REDACTED:password] = pwd = pwd = [REDACTED:password]"},
        // A third label whose value runs on into a label glued to it, its sign and more: that value
        // is read (whole, or up to the glued label where that one is read with its own), so the
        // second label has none, and the first takes it where the first is read with a value.
        {"Clave:Wachtwoord: |PW: dsky\u5BC6\u7801\uFF1A4", "Clave:Wachtwoord: |PW: [REDACTED:password]\u5BC6\u7801\uFF1A4"},
        {"Clave=Wachtwoord = |PW = dsky\u5BC6\u7801\uFF1A4", "Clave=Wachtwoord = |PW = [REDACTED:password]\u5BC6\u7801\uFF1A4"},
        {"Clave\uFF1AWachtwoord\uFF1A|PW\uFF1Adsky\u5BC6\u7801\uFF1A4", "Clave\uFF1AWachtwoord\uFF1A|PW\uFF1A[REDACTED:password]\u5BC6\u7801\uFF1A4"},
        {"Passwd:Jelsz\u00F3: /\u039A\u03C9\u03B4\u03B9\u03BA\u03CC\u03C2: Tr0ub4dor&3pin:e",
         "Passwd:Jelsz\u00F3: /\u039A\u03C9\u03B4\u03B9\u03BA\u03CC\u03C2: [REDACTED:password]"},
        {"Password\uFF1APasswort\uFF1AKennwort\uFF1ATr0ub4dor&3pin:e", "Password\uFF1APasswort\uFF1AKennwort\uFF1A[REDACTED:password]"},
        {"passord=Passord: pPassord: \u017C\u00F3\u0142w2023Passord=r", "passord=Passord: [REDACTED:password]Passord: [REDACTED:password]"},
        {"PASSWORD:Wachtwoord: :Heslo: qwerty123Kennwort:#", "PASSWORD:Wachtwoord: :Heslo: [REDACTED:password]"},
        {"contrase\u00F1a=/Passwort (N):/Parola e S3cr3t!Passord=p", "contrase\u00F1a=/Passwort (N):/Parola e [REDACTED:password]"},
        {"Password: Passwort: abc:def", "Password: Passwort: [REDACTED:password]"},
        // A third label whose equals sign ends its line, its value on the next line.
        {"passwd=PASSWD= |\u015Eifre=\npi\u00F1a-colada9", "passwd=PASSWD= |\u015Eifre=\n[REDACTED:password]"},
        {"Passwd=passwort: |Contrase\u00F1a=\r\u017C\u00F3\u0142w2023", "Passwd=passwort: |Contrase\u00F1a=\r[REDACTED:password]"},
        {"credential:secret =\u2018Slapta\u017Eodis=\ndsky", "credential:secret =\u2018Slapta\u017Eodis=\n[REDACTED:password]"},
        {"Password: pass=\nword", "Password: pass=\n[REDACTED:password]"},
        {"Password: Passwort=\nrequired", "Password: Passwort=\nrequired"},
        // A second label whose value is another label read with its own, by a joining word, a
        // dash, a qualifier or a key with its sign further on: the first takes the second.
        {"Password : Passwort : passphrase is: sonnenblumen", "Password : [REDACTED:password] : passphrase is: [REDACTED:password]"},
        {"senha:  Kennwort : jelsz\u00F3 is Leto2026", "senha:  [REDACTED:password] : jelsz\u00F3 is [REDACTED:password]"},
        {"\u30D1\u30B9\u30EF\u30FC\u30C9 : parola: jelsz\u00F3 \u2014 Hunter2024x",
         "\u30D1\u30B9\u30EF\u30FC\u30C9 : [REDACTED:password] jelsz\u00F3 \u2014 [REDACTED:password]"},
        {"pw (wifi) : password (new)=Parola was Hunter2024x", "pw (wifi) : [REDACTED:password] (new)=Parola was [REDACTED:password]"},
        {"Heslo:pw:  Contrase\u00F1a \u2013 Sommer2024", "Heslo:[REDACTED:password]  Contrase\u00F1a \u2013 [REDACTED:password]"},
        {"Passwort: kennwort: $parola=\"Z\u00FCrich#88", "Passwort: [REDACTED:password] $parola=\"[REDACTED:password]"},
        {"Senha:Pass:\t\n$password=\"Sommer2024", "Senha:[REDACTED:password]\t\n$password=\"[REDACTED:password]"},
        // Several lines.
        {"password=\nMot de passe : password: Hunter2024x", "password=\nMot de passe : password: [REDACTED:password]"},
        {"Password: Password: Hunter2024x\nUser: bob", "Password: Password: [REDACTED:password]\nUser: bob"},
        {"Password: Password:\nHunter2024x", "Password: Password:\n[REDACTED:password]"},
        {"user: bob password: password: Hunter2024x", "user: bob password: password: [REDACTED:password]"},
        // A line that holds nothing but a label, which has no value of its own, is the value of the
        // label line before it; one with its value is not.
        {"Nova senha:\nauth_token: \n", "Nova senha:\n[REDACTED:password] \n"},
        {"Password\napi_key:", "Password\n[REDACTED:secret]"},
        {"Password\napi_key: abc123def456", "Password\napi_key: [REDACTED:secret]"},
        {"Password\nHunter2024x", "Password\n[REDACTED:secret]"},
        // Secret labels and key words, either way round.
        {"token: token: abc123def456", "token: token: [REDACTED:secret]"},
        {"token: password: abc123def456", "token: password: [REDACTED:password]"},
        {"password: token: abc123def456", "password: token: [REDACTED:secret]"},
        {"password: API key: abc123def456", "password: API key: [REDACTED:secret]"},
        {"password: api_key: abc123def456", "password: api_key: [REDACTED:secret]"},
        {"secret: access_token = abc123def456", "secret: access_token = [REDACTED:secret]"},
        // A second label that its rule reads with no value is the first's value: a hint after it,
        // nothing after it, a PIN label before no number. A describing word after it stays as it
        // does after that label alone.
        {"Password: Password: see below", "Password: [REDACTED:password] see below"},
        {"Password: Password:", "Password: [REDACTED:password]"},
        {"Password: PIN: abcd", "Password: [REDACTED:password] abcd"},
        {"Password: Password: required", "Password: Password: required"},
        // The sign its own rule reads it with: the key words of the password rule take no
        // fullwidth colon, so the value before holds them and what follows whole; a label of the
        // table, a PIN label and a qualifier in brackets before a colon or equals sign do.
        {"Password: pwd\uFF1AHunter2024x", "Password: [REDACTED:password]"},
        {"pwd : Pass\uFF1AKx9#mP2q", "pwd : [REDACTED:password]"},
        {"Passwort:  pwd\uFF1Agirasol", "Passwort:  [REDACTED:password]"},
        {"Password = Pass\uFF1Adsky", "Password = [REDACTED:password]"},
        {"Wachtwoord: Pass\uFF1AHunter2024x", "Wachtwoord: [REDACTED:password]"},
        {"token: api_key\uFF1Aabc123def456", "token: [REDACTED:secret]"},
        {"Password: PIN\uFF1A4821", "Password: PIN\uFF1A[REDACTED:password]"},
        {"Password: pwd = Hunter2024x", "Password: pwd = [REDACTED:password]"},
        {"Password: password (old)=dsky", "Password: password (old)=[REDACTED:password]"},
        {"Password: Password (wifi):Hunter2024x", "Password: Password (wifi):[REDACTED:password]"},
        // A second label whose value opens a password sentence has none of its own: the first
        // takes it, and a second redaction changes nothing.
        {"pw = PASSWORD\uFF1Apassphrase was Apple", "pw = [REDACTED:password]\uFF1Apassphrase was [REDACTED:password]"},
        // A second label read by a joining word, a dash, a qualifier or after a quote or a hyphen,
        // behind a colon, a fullwidth colon or an equals sign: the first label has no value, the
        // second's is hidden, and a second redaction reads the marker as that value.
        {"Pass: Password was Hunter2024x", "Pass: Password was [REDACTED:password]"},
        {"Pass\uFF1APassword was Hunter2024x", "Pass\uFF1APassword was [REDACTED:password]"},
        {"pwd = PASSWORD is Z\u00FCrich#88", "pwd = PASSWORD is [REDACTED:password]"},
        {"pwd\uFF1APASSWORD is Z\u00FCrich#88", "pwd\uFF1APASSWORD is [REDACTED:password]"},
        {"Pass\uFF1Apassphrase is: dsky", "Pass\uFF1Apassphrase is: [REDACTED:password]"},
        {"Password: password is sunflower", "Password: password is [REDACTED:password]"},
        {"Password\uFF1Apassword is sunflower", "Password\uFF1Apassword is [REDACTED:password]"},
        {"Pass\uFF1APassword was Has\u0142o, ok?", "Pass\uFF1APassword was [REDACTED:password], ok?"},
        {"pw: Contrase\u00F1a \u2013 Sommer2024", "pw: Contrase\u00F1a \u2013 [REDACTED:password]"},
        {"pw\uFF1AContrase\u00F1a \u2013 Sommer2024", "pw\uFF1AContrase\u00F1a \u2013 [REDACTED:password]"},
        {"pwd\uFF1A Senha [old] \u2013 Kx9#mP2q", "pwd\uFF1A Senha [old] \u2013 [REDACTED:password]"},
        {"Password: Password (wifi) \u2013 Hunter2024x", "Password: Password (wifi) \u2013 [REDACTED:password]"},
        {"Kennwort : jelsz\u00F3 is Leto2026", "Kennwort : jelsz\u00F3 is [REDACTED:password]"},
        {"Password: Password for the wifi: marigoldsky", "Password: Password for the wifi: [REDACTED:password]"},
        {"Password: Passwort f\u00FCr das WLAN: sonnenblumen", "Password: Passwort f\u00FCr das WLAN: [REDACTED:password]"},
        {"Password: \u30D1\u30B9\u30EF\u30FC\u30C9\u306FHunter2024x", "Password: \u30D1\u30B9\u30EF\u30FC\u30C9\u306F[REDACTED:password]"},
        {"secret \uFF1A\u00ABPw: S3cr3t!", "secret \uFF1A\u00ABPw: [REDACTED:password]"},
        {"secret: \u00ABPw: S3cr3t!", "secret: \u00ABPw: [REDACTED:password]"},
        {"PWD \uFF1A\u00ABTOKEN: \nqwerty123", "PWD \uFF1A\u00ABTOKEN: \n[REDACTED:secret]"},
        {"pass:Has\u0142o: -pw is Hunter2024x", "pass:Has\u0142o: -pw is [REDACTED:password]"},
        // One or two marks of any kind before the second label, as the key rules pass them: a
        // backtick, a bracket, a sigil, two quotes, a doubled sign, a fullwidth colon.
        {"Password: [pw: Sommer2024", "Password: [pw: [REDACTED:password]"},
        {"Password: `pw is Hunter2024x", "Password: `pw is [REDACTED:password]"},
        {"Password\uFF1A$PASSWORD: Sommer2024", "Password\uFF1A$PASSWORD: [REDACTED:password]"},
        {"Password = <pw: Sommer2024>", "Password = <pw: [REDACTED:password]"},
        {"Password: (\u201Cpw: Sommer2024", "Password: (\u201Cpw: [REDACTED:password]"},
        {"Senha\uFF1A\uFF1APalavra-passe\uFF1Aqwerty123", "Senha\uFF1A\uFF1APalavra-passe\uFF1A[REDACTED:password]"},
        {"Passphrase:/Palavra-passe\uFF1ALeto2026", "Passphrase:/Palavra-passe\uFF1A[REDACTED:password]"},
        {"Password: **pw: see below", "Password: [REDACTED:password] see below"},
        {"Pw: \u201CPASSPHRASE [router]:=password is: \u017C\u00F3\u0142w2023", "Pw: \u201CPASSPHRASE [router]:=password is: [REDACTED:password]"},
        // A value glued to the next label: it ends where that label begins, where that label is read
        // with a value of its own however it is read (its sign, a qualifier and a sign, a joining
        // word, a dash), and both values are hidden; else it is one value.
        {"Password: Hunter2024xPassword: Sommer2024", "Password: [REDACTED:password]Password: [REDACTED:password]"},
        {"Password = Hunter2024xPassword = Sommer2024", "Password = [REDACTED:password]Password = [REDACTED:password]"},
        {"token: abc123defPassword: Sommer2024", "token: [REDACTED:secret]Password: [REDACTED:password]"},
        {"Mot de passe: Kx9#mP2q=Password \u2013 Sommer2024", "Mot de passe: [REDACTED:password]Password \u2013 [REDACTED:password]"},
        {"Adgangskode:paroli= S3cr3t!Parola \u2014 Leto2026", "Adgangskode:paroli= [REDACTED:password]Parola \u2014 [REDACTED:password]"},
        {"pwd\uFF1ASommer2024/Passwort ist Leto2026", "pwd\uFF1A[REDACTED:password]Passwort ist [REDACTED:password]"},
        {"\u041F\u0430\u0440\u043E\u043B\u044C (wifi): xPasswort f\u00FCr den Router: Sommer2024",
         "\u041F\u0430\u0440\u043E\u043B\u044C (wifi): [REDACTED:password]Passwort f\u00FCr den Router: [REDACTED:password]"},
        {"Contrase\u00F1a (wifi): marigoldsky|Password [router]: Leto2026", "Contrase\u00F1a (wifi): [REDACTED:password]Password [router]: [REDACTED:password]"},
        {"Password:-Contrase\u00F1a: oMot de passe (x):a1b2c3d4e5", "Password:-Contrase\u00F1a: [REDACTED:password]Mot de passe (x):[REDACTED:password]"},
        // A key word of the key rules glued after a small letter with its capital is a name of
        // camel case, the letter its first word: the key's value is its own.
        {"pass=passord is mClave\uFF1A\u017C\u00F3\u0142w2023", "pass=passord is mClave\uFF1A[REDACTED:password]"},
        {"pass=passord is mHas\u0142o\uFF1A\u017C\u00F3\u0142w2023", "pass=passord is [REDACTED:password]Has\u0142o\uFF1A[REDACTED:password]"},
        {"passcode\uFF1A[clientsecret= q\u5BC6\u78BC (u):pi\u00F1a-colada9", "passcode\uFF1A[clientsecret= [REDACTED:secret]\u5BC6\u78BC (u):[REDACTED:password]"},
        {"auth_token: showPassword - Leto2026", "auth_token: [REDACTED:secret]Password - [REDACTED:password]"},
        {"Pass: Password: Hunter2024xPassword: Sommer2024", "Pass: Password: [REDACTED:password]Password: [REDACTED:password]"},
        {"passphrase=\u015Eifre: dPassord \u2013 hunter2Jelsz\u00F3:", "passphrase=\u015Eifre: [REDACTED:password]Passord \u2013 [REDACTED:password]"},
        // The value's letters beyond ASCII (Latin-1's small ones) or the marks that end it: the
        // label still begins at a capital after them, or at a word after a mark.
        {"Passwort: sonnenbl\u00FCmchenPasswort = Leto2026", "Passwort: [REDACTED:password]Passwort = [REDACTED:password]"},
        {"Password: gr\u00FCn2024#pw = Leto2026", "Password: [REDACTED:password]pw = [REDACTED:password]"},
        {"Passwort: bl\u00FCmchen!Passwort ist Leto2026", "Passwort: [REDACTED:password]Passwort ist [REDACTED:password]"},
        {"Password: Sommer2024!Passwort = Leto2026", "Password: [REDACTED:password]Passwort = [REDACTED:password]"},
        {"Password: Hunter2024x!!Password = Sommer2024", "Password: [REDACTED:password]Password = [REDACTED:password]"},
        // A run that ends in the glued label's sign, blanks and more after it: the label may be glued
        // to any unit before it, and a label glued to its sign and more is no label whole.
        {"password:Senha: \u00E9pwd: sonnenblumen", "password:Senha: [REDACTED:password]pwd: [REDACTED:password]"},
        {"L\u00F6senord:Jelsz\u00F3: iL\u00F6senord: pin:dsky", "L\u00F6senord:Jelsz\u00F3: [REDACTED:password]L\u00F6senord: [REDACTED:password]"},
        {"Password: a1Password: b2b2b2", "Password: [REDACTED:password]Password: [REDACTED:password]"},
        {"Password: Hunter2024xtoken: abc123def456", "Password: [REDACTED:password]token: [REDACTED:secret]"},
        {"contrase\u00F1a=apiKey= _accesskey= Hunter2024x", "contrase\u00F1a=apiKey= [REDACTED:secret]accesskey= [REDACTED:secret]"},
        {"Password: mypassword: see below", "Password: [REDACTED:password] see below"},
        // A label after a separator of key words in a key's value, read with its own value by a
        // joining word, a dash or a qualifier: the value ends before it. A dotted key stays whole.
        {"Wachtwoord: 9-Passord - a1b2c3d4e5", "Wachtwoord: [REDACTED:password]Passord - [REDACTED:password]"},
        {"pass:Password :r.passord is blauerHimmel7", "pass:Password :[REDACTED:password]passord is [REDACTED:password]"},
        {"Contrase\u00F1a_o:PASS \uFF1Ar.contrasena is blauerHimmel7", "Contrase\u00F1a_o:PASS \uFF1A[REDACTED:password]contrasena is [REDACTED:password]"},
        {"password: x.password is blauerHimmel7", "password: [REDACTED:password]password is [REDACTED:password]"},
        {"token: my.password was Hunter2024x", "token: [REDACTED:secret]password was [REDACTED:password]"},
        {"Kennwort:password\"\uFF1Al-Contrase\u00F1a : Kx9#mP2q", "Kennwort:password\"\uFF1A[REDACTED:password]Contrase\u00F1a : [REDACTED:password]"},
        {"secret: db.password = Hunter2024x", "secret: [REDACTED:secret] = [REDACTED:password]"},
        // A glued label with a quoted value: the key rules read it whole.
        {"Lozinku for i:dPassword: 'int Sommer2024'", "Lozinku for i:[REDACTED:password]Password: '[REDACTED:password]'"},
        // A masked value is one, however many marks it holds; a mark or a zero-width space beyond
        // ASCII before the label stays out of the value; three marks before it are a value.
        {"Motdepasse:\u2022\u2022\u2022\u2022|Passord: Kx9#mP2q", "Motdepasse:[REDACTED:password]Passord: [REDACTED:password]"},
        {"Password=****&Parola: dsky", "Password=[REDACTED:password]Parola: [REDACTED:password]"},
        {"has\u0142o:Passord [r]:D]\u200BPassord [r]:Kx9#mP2q", "has\u0142o:Passord [r]:[REDACTED:password]\u200BPassord [r]:[REDACTED:password]"},
        {"Password=`--pw\uFF1ATr0ub4dor&3", "Password=[REDACTED:password]pw\uFF1A[REDACTED:password]"},
        // A joining word before a label of a script written without spaces, glued to its sign: that
        // label's value is hidden.
        {"pw was passord is \uBE44\uBC00\uBC88\uD638:\u017C\u00F3\u0142w2023", "pw was passord is \uBE44\uBC00\uBC88\uD638:[REDACTED:password]"},
        {"passord is \u5BC6\u7801\uFF1Aabc123", "passord is \u5BC6\u7801\uFF1A[REDACTED:password]"},
        // After a label's sign, such a label glued to its own sign takes its value whatever it is
        // made of, as it does alone, but no hint.
        {"pass:L\u00F6senord\uFF1A\u5BC6\u78BC:sonnenblumen", "pass:L\u00F6senord\uFF1A\u5BC6\u78BC:[REDACTED:password]"},
        {"\u6697\u8A3C\u756A\u53F7=Pw= \u5BC6\u78BC:letmein", "\u6697\u8A3C\u756A\u53F7=Pw= \u5BC6\u78BC:[REDACTED:password]"},
        {"Lozinka\uFF1Apw: \uBE44\uBC00\uBC88\uD638:dsky", "Lozinka\uFF1Apw: \uBE44\uBC00\uBC88\uD638:[REDACTED:password]"},
        {"L\u00F6senord\uFF1A\u5BC6\u78BC:see below", "L\u00F6senord\uFF1A\u5BC6\u78BC:see below"},
        {"pw: \uBE44\uBC00\uBC88\uD638:true", "pw: \uBE44\uBC00\uBC88\uD638:true"},
        // A label glued to a fullwidth colon as the value, at its start or after a unit: that
        // label is read with its own, and what follows it judged as after it alone.
        {"Password:Passord\uFF1APasswd\uFF1Asonnenblumen", "Password:Passord\uFF1APasswd\uFF1A[REDACTED:password]"},
        {"Password:Passord\uFF1APasswd\uFF1Asonnenblumen\tS", "Password:Passord\uFF1APasswd\uFF1Asonnenblumen\tS"},
        {"Passord\uFF1APasswd\uFF1A12", "Passord\uFF1APasswd\uFF1A12"},
        {"PWD:PW\uFF1A\u00E9Geslo\uFF1A\u043B\u0435\u0442\u043E2026", "PWD:PW\uFF1A[REDACTED:password]Geslo\uFF1A[REDACTED:password]"},
        // A typed value that ends at a bracket or letter of such a script, where a label glued after
        // a mark ends in its colon or runs on into it: the label is read with its own value.
        {"Adgangskoden\uFF1A`Qwerty!234`|Kodeordet:\u300C\u00C4rger2023!\u300D",
         "Adgangskoden\uFF1A[REDACTED:password]Kodeordet:\u300C[REDACTED:password]\u300D"},
        {"parola\uFF1A\u201C\u00F1and\u00FA77\u201D`PIN\u7801:8802", "parola\uFF1A\u201C[REDACTED:password]PIN\u7801:[REDACTED:password]"},
        {"pw\uFF1AP@ssw0rd99$12]lozinke:\u300CMz7$vQ1!\u300D", "pw\uFF1A[REDACTED:password]lozinke:\u300C[REDACTED:password]\u300D"},
        {"pw\uFF1AP@ssw0rd99$12]lozinke:\u300C12\u300D", "pw\uFF1A[REDACTED:password]lozinke:\u300C12\u300D"},
        {"pw\uFF1AP@ssw0rd99$12]xyz:\u300CMz7$vQ1!\u300D", "pw\uFF1A[REDACTED:password]\u300CMz7$vQ1!\u300D"},
        // The same after letters of such a script that open the value before the label.
        {"passord: \u3055\u304F\u30892025]Lozinka:\u300CaB3$dE6^\u300D", "passord: [REDACTED:password]Lozinka:\u300C[REDACTED:password]\u300D"},
        // The same label after a small letter, or with a sign of two marks; a mark alone before it
        // is no value. A key glued so after a small letter hides it with its own value, as that
        // letter may be the value's end.
        {"TOKEN:Parole= qPassphrase:\u300Cdskyred", "TOKEN:Parole= [REDACTED:password]Passphrase:[REDACTED:password]"},
        {"TOKEN:Parole= qParool:\u300Cdskyred", "TOKEN:Parole= [REDACTED:password]Parool:\u300C[REDACTED:password]"},
        {"parol\u0103 = c0rnflakes-Parolei:=\u300Ctk_65xMaNHhngQl\u300D", "parol\u0103 = [REDACTED:password]Parolei:=\u300C[REDACTED:password]\u300D"},
        // The label's value that a value glued before it runs into is read once that value's
        // marker stands, before the labels glued in it are: each value is hidden.
        {"Pasahitz:=girasol\u00B0PW = Hunter2024x\u00B0pasahitza:\u300C\u0141\u00F3d\u017A#44\u300D",
         "Pasahitz:=[REDACTED:password]\u00B0PW = [REDACTED:password]pasahitza:\u300C[REDACTED:password]\u300D"},
        // A label of words apart by blanks, its sign glued to its value: no value before it takes
        // them in, so the label is read with its own.
        {"passwd:Passcode= mot de passe:dsky", "passwd:Passcode= mot de passe:[REDACTED:password]"},
        {"Password: parola d\u2019ordine:Sommer2024", "Password: parola d\u2019ordine:[REDACTED:password]"},
        {"token: api key:abc123", "token: api key:[REDACTED:secret]"},
        {"Password: mot de passe", "Password: mot de passe"},
        // A sign written with two marks is one sign, before a bracket that opens the value too: the
        // label is read with its own, and the labels glued after it with theirs.
        {"passphrase:=\u201CGHm66MaN2g\u201D\u00BBcode d'acc\u00E8s:=\u300CQwerty!234\u300D\u3001\u5BC6\u7801:Bl4ckb1rd",
         "passphrase:=[REDACTED:password]\u00BBcode d'acc\u00E8s:=\u300C[REDACTED:password]\u300D\u3001\u5BC6\u7801:[REDACTED:password]"},
        {"senha : aB3$dE6^paRolA D'OrdInE=>\u300Cmaple.leaf.77\u300D%palavra-chave:\u201Cc0rnflakes\u201D",
         "senha : [REDACTED:password]paRolA D'OrdInE=>\u300C[REDACTED:password]\u300D%palavra-chave:\u201C[REDACTED:password]\u201D"},
        {"Palavra passe=>\u3055\u304F\u30892025\uFF09PASAHITZA:=passw0rd!", "Palavra passe=>[REDACTED:password]\uFF09PASAHITZA:=[REDACTED:password]"},
        {"L\u00F8sen=>\u300CJupiter#9\u300D", "L\u00F8sen=>\u300C[REDACTED:password]\u300D"},
        {"L\u00F8sen=>\u300C12\u300D", "L\u00F8sen=>\u300C12\u300D"},
        {"x=>\u300CJupiter#9\u300D", "x=>\u300CJupiter#9\u300D"},
        // A PIN label of words apart by blanks, its sign glued to its digits, after a value it is
        // glued to: both are hidden.
        {"Kelma sigrieta=sonnenblumen\u00B2pin number:8802", "Kelma sigrieta=[REDACTED:password]\u00B2pin number:[REDACTED:password]"},
        {"Mot de passe=>\u300Clighthouse\u300DCODE CONFIDENTIEL:4821", "Mot de passe=>[REDACTED:password]\u300DCODE CONFIDENTIEL:[REDACTED:password]"},
        {"pin number:8802", "pin number:[REDACTED:password]"},
        // A sign of code written with two marks is one; fewer than four digits are no PIN, nor is a
        // number after a name in code that a PIN word ends, glued after a small letter with its capital.
        {"Passphrase=lighthouse&pw\uFF1AHunter2024x\u3002Pin-code=>739216",
         "Passphrase=[REDACTED:password]pw\uFF1A[REDACTED:password]\u3002Pin-code=>[REDACTED:password]"},
        {"PIN:=4821", "PIN:=[REDACTED:password]"},
        {"PIN := 5532", "PIN := [REDACTED:password]"},
        {"PIN=>12", "PIN=>12"},
        {"hidePin := 3600", "hidePin := 3600"},
        {"hidePin => 3600", "hidePin => 3600"},
        {"pinCount => 4", "pinCount => 4"},
        // A PIN in quotes or brackets after its label, whatever its sign; fewer than four digits,
        // or letters after them, are none.
        {"PIN: \"8802\"", "PIN: \"[REDACTED:password]\""},
        {"Pin:'739216'", "Pin:'[REDACTED:password]'"},
        {"pin-koodi:\u300C2468\u300D", "pin-koodi:\u300C[REDACTED:password]\u300D"},
        {"Die PIN ist \u201E4821\u201C", "Die PIN ist \u201E[REDACTED:password]\u201C"},
        {"Zaporka = `sonnenblumen-57`\uFF09Pin-koden=>\u201C90417\u201D\u00B0\u5408\u8A00\u8449 = n/a",
         "Zaporka = [REDACTED:password]\uFF09Pin-koden=>\u201C[REDACTED:password]\u201D\u00B0\u5408\u8A00\u8449 = n/a"},
        {"PIN: \"12\"", "PIN: \"12\""},
        {"PIN: \"8802abc\"", "PIN: \"8802abc\""},
        {"hidePin := \"3600\"", "hidePin := \"3600\""},
        // A PIN label glued to its sign and a quote that opens its digits, glued after a value: the
        // value ends where the label begins, and both are hidden.
        {"Password: Hunter2024x&pin:\"5532\"", "Password: [REDACTED:password]pin:\"[REDACTED:password]\""},
        {"tilgangskode:P@ssw0rd99\u3001geslo:\u0141\u00F3d\u017A#44/pin:\u201C4821\u201D", "tilgangskode:[REDACTED:password]pin:\u201C[REDACTED:password]\u201D"},
        {"cyfrinair = \u300Cx7Gq2LpW\u300D\u00BBlozinku:`S3cr3t!`\u00B0pin\uFF1A`4821`", "cyfrinair = \u300C[REDACTED:password]\u00B0pin\uFF1A`[REDACTED:password]`"},
        {"Password: Hunter2024x&pin:5532", "Password: [REDACTED:password]"},
        // A value glued before a PIN label and its sign of code, or before a label of a script
        // written without spaces, ends where that label begins: both are read with their own.
        {"\u5408\u8A00\u8449=P@ssw0rd99\uFF09Salasanan:c0rnflakes&Il-pin:=5532", "\u5408\u8A00\u8449=[REDACTED:password]Il-pin:=[REDACTED:password]"},
        {"zugangspasswort: Qwerty!234%zugangspasswort:=Kx9#mP2q\u3001\u043F\u0430\u0440\u043E\u043B\u0430:\u201Clighthouse\u201D%Pin-nummer=>8802",
         "zugangspasswort: [REDACTED:password]Pin-nummer=>[REDACTED:password]"},
        {"lozinku=>\u0141\u00F3d\u017A#44_\u767B\u5F55\u5BC6\u7801=>Hunter2024x\u20ACgeheimzahl:4821",
         "lozinku=>[REDACTED:password]\u767B\u5F55\u5BC6\u7801=>[REDACTED:password]"},
        // A label of words joined by an apostrophe glued after a value is read with its own in
        // the same call, as any other: the apostrophe opens no quoted value.
        {"\u0161ifru=>c0rnflakes-Parola d'ordine=S3cr3t!\uFF09pin=>739216",
         "\u0161ifru=>[REDACTED:password]Parola d'ordine=[REDACTED:password]\uFF09pin=>[REDACTED:password]"},
        {"l\u00F6sen:\u201CP@ssw0rd99\u201D\u00BBCLAU D'ACC\u00C9S: mot2passe%pin\u30B3\u30FC\u30C9=`739216`",
         "l\u00F6sen:\u201C[REDACTED:password]\u00BBCLAU D'ACC\u00C9S: [REDACTED:password]pin\u30B3\u30FC\u30C9=`[REDACTED:password]`"},
        {"Code d'acc\u00E8s: Sommer2024/pin=>\u201C4821\u201D\u00B7Hesla = x7Gq2LpW",
         "Code d'acc\u00E8s: [REDACTED:password]pin=>\u201C[REDACTED:password]\u201D\u00B7Hesla = [REDACTED:password]"},
        // After a PIN glued after a value, its closing quote and a mark, the run's next label is
        // read with its own; a hint or a field that is no label after it stays.
        {"Geslo:Hunter2024x\u00B0pin-kood\uFF1A`5532`\uFF0Cpw: `winter_sun_42`",
         "Geslo:[REDACTED:password]\u00B0pin-kood\uFF1A`[REDACTED:password]`\uFF0Cpw: [REDACTED:password]"},
        {"passcode : 8Fj2-kL9q-70\u3001\u043F\u0438\u043D\uFF1A\u201C16084973\u201D-\u041B\u043E\u0437\u0438\u043D\u043A\u0430: lighthouse",
         "passcode : [REDACTED:password]\u3001\u043F\u0438\u043D\uFF1A\u201C[REDACTED:password]\u201D-\u041B\u043E\u0437\u0438\u043D\u043A\u0430: [REDACTED:password]"},
        {"Passwort: Hunter2024x/pin:\"5532\"/Kennwort: Sommer2024", "Passwort: [REDACTED:password]pin:\"[REDACTED:password]\"/Kennwort: [REDACTED:password]"},
        // A quote on the rest of the line leaves that label to a later pass, where the key rule
        // reads the quoted value first.
        {"passphrase:=Jupiter#9\u00B0PIN-KOD:=\u201C2468\u201D/Passcode = \u300CKx9#mP2q\u300D\u00B0Pw='q9w8e7r6'",
         "passphrase:=[REDACTED:password]\u00B0PIN-KOD:=\u201C[REDACTED:password]\u201D/Passcode = \u300C[REDACTED:password]\u300D\u00B0Pw='[REDACTED:password]'"},
        // A label glued after a mark to the value before, whose own value ends at a unit no typed
        // value takes before a third label with a quoted value: the value before ends where the
        // label begins, which keeps its own, and all three are hidden, whatever the labels.
        {"PASSCODE:=Jupiter#9|Pw = sonnenblumen\uFF09PAROlANIz:'winter_sun_42'",
         "PASSCODE:=[REDACTED:password]Pw = [REDACTED:password]\uFF09PAROlANIz:'[REDACTED:password]'"},
        {"PASSCODE:=Jupiter#9|Pw = sonnenblumen\uFF09Parolan\u0131z:'winter_sun_42'",
         "PASSCODE:=[REDACTED:password]Pw = [REDACTED:password]\uFF09Parolan\u0131z:'[REDACTED:password]'"},
        {"PASSCODE:=Jupiter#9|Pw = sonnenblumen\uFF09Password:'winter_sun_42'",
         "PASSCODE:=[REDACTED:password]Pw = [REDACTED:password]Password:'[REDACTED:password]'"},
        {"PASSCODE:=Jupiter#9/Pw = sonnenblumen\uFF09\u015Eifre:'winter_sun_42'",
         "PASSCODE:=[REDACTED:password]Pw = [REDACTED:password]\uFF09\u015Eifre:'[REDACTED:password]'"},
        {"PASSCODE:=Jupiter#9\u00B7Pw = sonnenblumen\uFF09PAROLANIZ:'winter_sun_42'",
         "PASSCODE:=[REDACTED:password]\u00B7Pw = [REDACTED:password]\uFF09PAROLANIZ:'[REDACTED:password]'"},
        {"Password=Jupiter#9|pw = sonnenblumen\u3001Parola:'winter_sun_42'",
         "Password=[REDACTED:password]pw = [REDACTED:password]\u3001Parola:'[REDACTED:password]'"},
        {"PASSCODE: Jupiter#9|\u043F\u0430\u0440\u043E\u043B\u044C = sonnenblumen\uFF09Parola:'winter_sun_42'",
         "PASSCODE: [REDACTED:password]\u043F\u0430\u0440\u043E\u043B\u044C = [REDACTED:password]\uFF09Parola:'[REDACTED:password]'"},
        // The same after a mark of ASCII that closes or parts ("…)", "…]", "…/", "….", "…!"), and
        // with a password key as the second label: the second value ends before the third label.
        {"PASSCODE:=Jupiter#9|Pw = sonnenblumen)Parolan\u0131z:'winter_sun_42'",
         "PASSCODE:=[REDACTED:password]Pw = [REDACTED:password]Parolan\u0131z:'[REDACTED:password]'"},
        {"PASSCODE:=Jupiter#9|Pw = x7Gq2LpW)Parola:'winter_sun_42'", "PASSCODE:=[REDACTED:password]Pw = [REDACTED:password]Parola:'[REDACTED:password]'"},
        {"PASSCODE:=Jupiter#9|Pw = sonnenblumen]Parola:\"winter_sun_42\"", "PASSCODE:=[REDACTED:password]Pw = [REDACTED:password]Parola:\"[REDACTED:password]\""},
        {"PASSCODE:=Jupiter#9|pw = sonnenblumen/Kennwort:'Sommer2024'", "PASSCODE:=[REDACTED:password]pw = [REDACTED:password]Kennwort:'[REDACTED:password]'"},
        {"PASSCODE:=Jupiter#9|Pw = sonnenblumen.PIN:'4821'", "PASSCODE:=[REDACTED:password]Pw = [REDACTED:password]PIN:'[REDACTED:password]'"},
        {"Password: Hunter2024x|\u043F\u0430\u0440\u043E\u043B\u044C = sonnenblumen!Parola:'winter_sun_42'",
         "Password: [REDACTED:password]\u043F\u0430\u0440\u043E\u043B\u044C = [REDACTED:password]Parola:'[REDACTED:password]'"},
        {"PASSCODE:=Jupiter#9|Passwort = sonnenblumen)Parola:'winter_sun_42'",
         "PASSCODE:=[REDACTED:password]Passwort = [REDACTED:password]Parola:'[REDACTED:password]'"},
        {"Password=Jupiter#9|Passwort = sonnenblumen\u3001Parola:'winter_sun_42'",
         "Password=[REDACTED:password]Passwort = [REDACTED:password]\u3001Parola:'[REDACTED:password]'"},
        // A field that is no label after the mark is the second value's: hidden with it.
        {"PASSCODE:=Jupiter#9|Pw = sonnenblumen)Port:'8080'", "PASSCODE:=[REDACTED:password]Pw = [REDACTED:password]'8080'"},
        // That label's own value glued to a later label, whose value is hidden in the same call:
        // the later one waits for it, and all three are hidden.
        {"passcode:=P@ss]pin-kode:`4821`\u00B7Hesla = x7Gq2LpW\u3002PASSCODE=>\u300C3xtra$ecure\u300D",
         "passcode:=[REDACTED:password]pin-kode:`[REDACTED:password]`\u00B7Hesla = [REDACTED:password]\u3002PASSCODE=>[REDACTED:password]"},
        {"Passwort: Hunter2024x/pin:\"5532\"/Passwort: siehe unten", "Passwort: [REDACTED:password]pin:\"[REDACTED:password]\"/Passwort: siehe unten"},
        {"Passwort: Hunter2024x/pin:\"5532\"/Port: 8080", "Passwort: [REDACTED:password]pin:\"[REDACTED:password]\"/Port: 8080"},
        // The Turkish dotted capital I folds as the search folds it, to "i" and a combining dot,
        // in a label glued after a value as at a text's start.
        {"geslo: Kx9#mP2q\u00B7\u015E\u0130fre:\u300CMz7$vQ1!\u300D", "geslo: [REDACTED:password]\u015E\u0130fre:\u300C[REDACTED:password]\u300D"},
        {"geslo: Kx9#mP2q\u00B7\u015Eifre:\u300CMz7$vQ1!\u300D", "geslo: [REDACTED:password]\u015Eifre:\u300C[REDACTED:password]\u300D"},
        {"pasahitzaren: sonnenblumen&geslo: Kx9#mP2q\u00B7\u015E\u0130FRE:\u300CMz7$vQ1!\u300D",
         "pasahitzaren: [REDACTED:password]geslo: [REDACTED:password]\u015E\u0130FRE:\u300C[REDACTED:password]\u300D"},
        // A label of such a script glued after a unit, with a particle and more letters of that
        // script before a value that looks made up: both values are hidden, the letters too.
        {"accesskey:4\u30D1\u30B9\u30EF\u30FC\u30C9\u306F\u4E3Ahunter2", "accesskey:[REDACTED:secret]\u30D1\u30B9\u30EF\u30FC\u30C9\u306F[REDACTED:password]"},
        {"pwd=l\u30D1\u30B9\u30EF\u30FC\u30C9\u306F\uC740hunter2", "pwd=[REDACTED:password]\u30D1\u30B9\u30EF\u30FC\u30C9\u306F[REDACTED:password]"},
        {"Pwd:8\uBE44\uBC00\uBC88\uD638\uB294\uB294Sommer2024", "Pwd:[REDACTED:password]\uBE44\uBC00\uBC88\uD638\uB294[REDACTED:password]"},
        {"Pass=5\u039A\u03C9\u03B4\u03B9\u03BA\u03CC\u03C2\uFF1A\uFF1ALeto2026", "Pass=[REDACTED:password]\u039A\u03C9\u03B4\u03B9\u03BA\u03CC\u03C2\uFF1A\uFF1A[REDACTED:password]"},
        {"\u30D1\u30B9\u30EF\u30FC\u30C9\u306F\u65E5\u672C\u8A9E\u3067\u3059", "\u30D1\u30B9\u30EF\u30FC\u30C9\u306F\u65E5\u672C\u8A9E\u3067\u3059"},
        // After a joining word, a run of such letters glued to a value with a symbol inside is one
        // value that looks made up, the letters too.
        {"La password \u00E8 \u65E5\u672C\u8A9E\u30D1\u30B9name=svc", "La password \u00E8 [REDACTED:password]"},
        // A typed value that ends where a label of such a script begins, glued after a mark: the
        // label is read with its own value in the same call.
        {"Salasanan:none\u00BB\u30D1\u30B9\u30EF\u30FC\u30C9:\u201Cx7Gq2LpW\u201D&pin:4821",
         "Salasanan:[REDACTED:password]\u30D1\u30B9\u30EF\u30FC\u30C9:\u201C[REDACTED:password]"},
        {"Salasanan:none\u00BB\u30D1\u30B9\u30EF\u30FC\u30C9:=\u201Cx7Gq2LpW\u201D",
         "Salasanan:[REDACTED:password]\u30D1\u30B9\u30EF\u30FC\u30C9:=\u201C[REDACTED:password]\u201D"},
        // With a PIN label and its sign of code glued after that label's value, the value before
        // ends where the PIN label begins, and takes the label between in with it.
        {"Salasanan:none\u00BB\u30D1\u30B9\u30EF\u30FC\u30C9:=\u201Cx7Gq2LpW\u201D&pin:=4821", "Salasanan:[REDACTED:password]pin:=[REDACTED:password]"},
        // After a sign, letters of such a script before the value need no made-up value after them,
        // only no hint, alone and glued after another value alike.
        {"\uBE44\uBC88\uFF1A\u70BAmars", "\uBE44\uBC88\uFF1A[REDACTED:password]"},
        {"Password:l-\uBE44\uBC88\uFF1A\u70BAmars\t", "Password:[REDACTED:password]\uBE44\uBC88\uFF1A[REDACTED:password]\t"},
        {"\uBE44\uBC88\uFF1A\u70BAtrue", "\uBE44\uBC88\uFF1A\u70BAtrue"},
        // One or two marks of ASCII before such letters open the value with them, as a quote does;
        // the same marks after the value close it, and what is between them is judged alike.
        {"mdp: `\u3055\u304F\u30892025`", "mdp: [REDACTED:password]"},
        {"mdp: (\u9EC4\u9E64\u697C2024)", "mdp: [REDACTED:password]"},
        {"mdp: `\u4E3Amars`", "mdp: [REDACTED:password]"},
        {"mdp: `\u4E3Atrue`", "mdp: `\u4E3Atrue`"},
        {"mdp: `\u306A\u3057`", "mdp: `\u306A\u3057`"},
        // Without such marks the hint is read to its line's end, after a doubled sign too.
        {"PW\uFF1A\uFF1Asee below", "PW\uFF1A\uFF1Asee below"},
        {"\u5BC6\u7801\uFF1A\uFF1Asiehe unten", "\u5BC6\u7801\uFF1A\uFF1Asiehe unten"},
        {"\u0160ifru : `\u9EC4\u9E64\u697C2024`\u3002\u0448\u0438\u0444\u0440\u0430:Hunter2024x",
         "\u0160ifru : [REDACTED:password]\u3002\u0448\u0438\u0444\u0440\u0430:[REDACTED:password]"},
        {"passord:\u300CJupiter#9\u300D\u0160ifru : `\u9EC4\u9E64\u697C2024`\u3002\u0448\u0438\u0444\u0440\u0430:Hunter2024x",
         "passord:\u300C[REDACTED:password]\u300D\u0160ifru : [REDACTED:password]\u3002\u0448\u0438\u0444\u0440\u0430:[REDACTED:password]"},
        // A made-up value after them is taken as it stands, whatever words follow it; a mark alone
        // after them is no value.
        {"PW\uFF1A\u3055\u304F\u30892025 bis morgen", "PW\uFF1A[REDACTED:password] bis morgen"},
        {"Haslo=\u9EC4\u9E64\u697C2024 und PIN: 5532", "Haslo=[REDACTED:password] und PIN: [REDACTED:password]"},
        {"mdp: \u5225\u9014\u9001\u4ED8.", "mdp: \u5225\u9014\u9001\u4ED8."},
        {"Pw : \u4E0B\u8A18\u53C2\u7167!", "Pw : \u4E0B\u8A18\u53C2\u7167!"},
        {"So SECRET: \u00ABauth_token: showPassword - Leto2026\u00BB", "So SECRET: \u00ABauth_token: [REDACTED:secret]Password - [REDACTED:password]"},
        // The glued label with no value of its own: nothing, or a hint, after its sign, joining
        // word, qualifier or dash.
        {"Password: Hunter2024xPassword: see below", "Password: [REDACTED:password] see below"},
        {"Password: Hunter2024xPassword:", "Password: [REDACTED:password]"},
        {"password:Mot de passe: Kx9#mP2qPassord \u2013 ", "password:Mot de passe: [REDACTED:password] \u2013 "},
        {"Passord (d)=Contrase\u00F1a (i):dskyPassord [r]:", "Passord (d)=Contrase\u00F1a (i):[REDACTED:password] [r]:"},
        {"password is Contrase\u00F1a (i):S3cr3t!pw is ", "password is Contrase\u00F1a (i):[REDACTED:password] is "},
        {"passwd\uFF1APasswort (N):hunter2&Passwort f\u00FCr ", "passwd\uFF1APasswort (N):[REDACTED:password] f\u00FCr "},
        {"Password: Hunter2024x/Password is required", "Password: [REDACTED:password] is required"},
        // Nor where a label after it and a blank takes the value with its own sign: the marker
        // there is that label's, and a second call reads as the first. Two characters after a
        // doubled sign are no value, as after a single one.
        {"pw=w\uFF1Apw pw::pwd", "pw=w\uFF1Apw pw:[REDACTED:password]"},
        {"pw=w\uFF1Apw pw::pw", "pw=w\uFF1Apw pw::pw"},
        // A key's reading takes any value, but a hint after a glued key is none of its own.
        {"session id= h\u00EBllo&--apikey =\rsee below", "session id= [REDACTED:secret] =\rsee below"},
        {"session id= h\u00EBllo&--apikey = abc123def", "session id= [REDACTED:secret]apikey = [REDACTED:secret]"},
        {"Password: Hunter2024xtoken: see below", "Password: [REDACTED:password] see below"},
        {"Password: Hunter2024xtoken: abc123def", "Password: [REDACTED:password]token: [REDACTED:secret]"},
        // A password or PIN label's reading judges its own value: a value glued before it is cut
        // there, whatever that label keeps.
        {"GESLA=>\u3055\u304F\u30892025`gesla = min. 10 Zeichen", "GESLA=>[REDACTED:password]gesla = min. 10 Zeichen"},
        {"Pw:\u3055\u304F\u30892025\u20ACpincode\uFF1A4821", "Pw:[REDACTED:password]\u20ACpincode\uFF1A[REDACTED:password]"},
        // A label glued with a capital after a digit or an underscore, up to a unit of a script
        // written without spaces, is cut there too.
        {"\u767B\u5F55\u5BC6\u7801=>Sommer2024Pin\u7801:739216", "\u767B\u5F55\u5BC6\u7801=>[REDACTED:password]Pin\u7801:[REDACTED:password]"},
        {"passphrase: \u300Cmot2passe\u300D\uFF0Clykilor\u00F0i\u00F0 = `lighthouse`_Passcode=\u300C3xtra$ecure\u300D",
         "passphrase: [REDACTED:password]\uFF0Clykilor\u00F0i\u00F0 = [REDACTED:password]Passcode=\u300C[REDACTED:password]\u300D"},
        {"\u767B\u5F55\u5BC6\u7801=>Sommer2024Zeit\u7801:739216", "\u767B\u5F55\u5BC6\u7801=>[REDACTED:password]\u7801:739216"},
        {"kodeordet : N/A.PIN : 4821", "kodeordet : [REDACTED:password]PIN : [REDACTED:password]"},
        {"\u0915\u0942\u091F\u0936\u092C\u094D\u0926:\u0085\u53E3\u4EE4=sonnenblumen", "\u0915\u0942\u091F\u0936\u092C\u094D\u0926:\u0085\u53E3\u4EE4=[REDACTED:password]"},
        // The second label read with no value of its own: a describing word, a hint, a value that is
        // no made-up one after a joining word of another language.
        {"Password: password is required", "Password: password is required"},
        {"Pass: Password was required", "Pass: Password was required"},
        {"Password: password - see below", "Password: [REDACTED:password] - see below"},
        {"Passwort: Kennwort ist gut", "Passwort: Kennwort ist gut"},
        {"token: password is secret", "token: [REDACTED:secret] is secret"},
        // No label with its sign: a colon inside the value, a sign with no blank after it, a
        // word that is no label, a label that goes on into a longer word.
        {"Password: Hunter2024x", "Password: [REDACTED:password]"},
        {"password: pass:word", "password: [REDACTED:password]"},
        {"Password: Password:Hunter2024x", "Password: [REDACTED:password]"},
        {"Password: password=Hunter2024x", "Password: [REDACTED:password]"},
        {"Password: https://example.org", "Password: [REDACTED:password]"},
        {"token: key=abc123def456", "token: [REDACTED:secret]"},
        {"Password: Note: see below", "Password: [REDACTED:password] see below"},
        {"Password: passwords: Hunter2024x", "Password: [REDACTED:password] Hunter2024x"},
        {"Password: Secret Garden: a novel", "Password: Secret Garden: a novel"},
    });
}

TEST(RedactionInContext, AChainOfGluedLabelsIsReadToItsEndInOneCall) {
    // A form pasted over and over with no blank between its fields: every value glued to the
    // next label that is read with a value of its own. However long the chain, one call hides
    // every value, and a second changes nothing.
    struct Chain {
        std::string head, link, tail, headExpected, linkExpected, tailExpected;
    };
    const std::string p = "[REDACTED:password]";
    const std::string s = "[REDACTED:secret]";
    const Chain chains[] = {
        {"Password: Hunter2024x", "Password: Sommer2024x", "", "Password: " + p, "Password: " + p, ""},
        {"Password = Hunter2024x", "Password = Sommer2024x", "", "Password = " + p, "Password = " + p, ""},
        {"pw=\u65E5", "pw= \u65E5", "pw= x9x9x9", "pw=" + p, "pw= " + p, "pw= " + p},
        {"\u041F\u0430\u0440\u043E\u043B\u044C:", " 1\u041F\u0430\u0440\u043E\u043B\u044C:", " Sommer2024", "\u041F\u0430\u0440\u043E\u043B\u044C:",
         " " + p + "\u041F\u0430\u0440\u043E\u043B\u044C:", " " + p},
        {"clientSecret:t", "Secret: t", "Secret: 000", "clientSecret:" + s, "Secret: " + s, "Secret: " + s},
        {"Password (wifi): Hunter2024x", "Password (wifi): Sommer2024x", "", "Password (wifi): " + p, "Password (wifi): " + p, ""},
        {"Contrase\u00F1a (wifi): marigoldsky", "|Password [router]: Leto2026", "", "Contrase\u00F1a (wifi): " + p, "Password [router]: " + p, ""},
        {"pwd\uFF1ASommer2024", "/Passwort ist Leto2026", "", "pwd\uFF1A" + p, "Passwort ist " + p, ""},
        {"password is Hunter2024x", "Passwort ist Sommer2024x", "", "password is " + p, "Passwort ist " + p, ""},
        {"Mot de passe: Kx9#mP2q", "=Password \u2013 Sommer2024", "", "Mot de passe: " + p, "Password \u2013 " + p, ""},
        {"token: abc123def", "Password: Sommer2024x", "", "token: " + s, "Password: " + p, ""},
        {"Password: Hunter2024x", "token: abc123def456", "", "Password: " + p, "token: " + s, ""},
        {"Password: ", "\u2022\u2022\u2022\u2022|Passord: ", "Kx9#mP2q", "Password: ", p + "Passord: ", p},
        // Across lines: each value on the line after its label, glued to the next label.
        {"\u041F\u0430\u0440\u043E\u043B\u044C:\n1", "\u041F\u0430\u0440\u043E\u043B\u044C:\n1", "\u041F\u0430\u0440\u043E\u043B\u044C:\nSommer2024",
         "\u041F\u0430\u0440\u043E\u043B\u044C:\n" + p, "\u041F\u0430\u0440\u043E\u043B\u044C:\n" + p, "\u041F\u0430\u0440\u043E\u043B\u044C:\n" + p},
        {"Password: Hunter2024x", "Password: Sommer2024x\n", "Password: Leto2026x", "Password: " + p, "Password: " + p + "\n", "Password: " + p},
    };
    for (const Chain& c : chains) {
        for (const int links : {9, 20}) {
            Redacted r{c.head, c.headExpected};
            for (int k = 0; k < links; ++k) {
                r.text += c.link;
                r.expected += c.linkExpected;
            }
            r.text += c.tail;
            r.expected += c.tailExpected;
            expectRedactedOnceAlikeByBothRoads({r});
        }
    }
}

}  // namespace
}  // namespace daxel
