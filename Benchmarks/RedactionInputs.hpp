#pragma once
// The texts of the redaction benchmark, shared with the test that pins what the redactor makes
// of them: captured text of the usual kind (mixed, prose) and inputs shaped to make the
// catalogue's expressions work hard (adversarial runs, each rule's first character class, and
// a few named shapes).

#include "DaxelCore/Privacy/CredentialRedactor.hpp"

#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace daxel::bench {

inline constexpr std::size_t kRedactionTextSize = 20 * 1024;

inline std::string repeatedTo(const std::string& piece, std::size_t size = kRedactionTextSize) {
    std::string out;
    while (out.size() < size) out += piece;
    out.resize(size);
    return out;
}

/// Prose, code, logs and Base64, with a few secrets among them.
inline std::string mixedText() {
    const std::string prose =
        "The quarterly review moved to Thursday. Ana said the budget for Q3 is approved at 5m, and the "
        "design team will share the new onboarding flow \U0001F680 by the end of next week. Caf\u00E9 at 10?\n";
    const std::string code =
        "func load(url: URL) async throws -> Data {\n    let (data, response) = try await session.data(from: url)\n"
        "    guard let http = response as? HTTPURLResponse, http.statusCode == 200 else { throw LoadError.bad }\n"
        "    return data\n}\nconst config = { retries: 3, timeoutMs: 2500, endpoint: \"https://api.example.com/v2\" };\n";
    const std::string logs =
        "2024-05-01T10:22:31.118Z INFO  request id=7f3a2c path=/v1/items?page=2&limit=50 status=200 ms=41\n"
        "2024-05-01T10:22:31.402Z WARN  retrying upstream=10.0.3.17:8443 attempt=2 reason=timeout\n"
        "2024-05-01T10:22:32.007Z ERROR auth failed for user=ann@example.com token=tok_9f8e7d6c5b4a\n";
    const std::string base64 =
        "iVBORw0KGgoAAAANSUhEUgAAAGQAAABkCAYAAABw4pVUAAAACXBIWXMAAAsTAAALEwEAmpwYAAAB\n"
        "VGhlIHF1aWNrIGJyb3duIGZveCBqdW1wcyBvdmVyIHRoZSBsYXp5IGRvZyBhbmQga2VlcHMgcnVu\n";
    const std::string secrets =
        "export GITHUB_TOKEN=ghp_abcdefghijklmnopqrstuvwxyz0123456789\ncard 4111 1111 1111 1111, SSN 123-45-6789\n";
    return repeatedTo(prose + code + logs + base64 + prose + logs + code + secrets + base64);
}

/// Prose without secrets.
inline std::string proseText() {
    return repeatedTo(
        "The quarterly review moved to Thursday. Ana said the budget for Q3 is approved, and the design team "
        "will share the new onboarding flow \U0001F680 by the end of next week. Caf\u00E9 at 10? We walked along "
        "the river after lunch and talked about the garden, the trip in May and the book club's next choice.\n");
}

/// The ASCII members of the first character class of a pattern (its negation taken within
/// printable ASCII and the line feed).
inline std::string firstClassMembers(const std::string& pattern) {
    std::size_t open = std::string::npos;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '\\') {
            ++i;
        } else if (pattern[i] == '[') {
            open = i;
            break;
        }
    }
    if (open == std::string::npos) return "abc";
    bool member[128] = {};
    std::size_t i = open + 1;
    const bool negated = pattern[i] == '^';
    if (negated) ++i;
    const auto add = [&](int from, int to) {
        for (int c = from; c <= to && c < 128; ++c) member[c] = true;
    };
    for (; i < pattern.size() && pattern[i] != ']'; ++i) {
        int c = static_cast<unsigned char>(pattern[i]);
        if (c == '\\') {
            const char e = pattern[++i];
            if (e == 'd') { add('0', '9'); continue; }
            if (e == 's') { add('\t', '\r'); add(' ', ' '); continue; }
            if (e == 'w') { add('0', '9'); add('A', 'Z'); add('a', 'z'); add('_', '_'); continue; }
            if (e == 'S') { add('!', '~'); continue; }
            c = e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : static_cast<unsigned char>(e);
        }
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            add(c, static_cast<unsigned char>(pattern[i + 2]));
            i += 2;
        } else {
            add(c, c);
        }
    }
    std::string out;
    for (int c = 0; c < 128; ++c) {
        const bool printable = (c >= ' ' && c <= '~') || c == '\n';
        if (negated ? printable && !member[c] : member[c]) out.push_back(static_cast<char>(c));
    }
    return out.empty() ? "abc" : out;
}

/// The adversarial set: the four runs that once made the catalogue give up, at 3 kB and 20 kB,
/// and 20 kB of each rule's first character class in a seeded random order.
inline const std::vector<std::pair<std::string, std::string>>& adversarialTexts() {
    static const std::vector<std::pair<std::string, std::string>> texts = [] {
        std::vector<std::pair<std::string, std::string>> out;
        const std::vector<std::pair<std::string, std::string>> runs = {
            {"dotted", "a."}, {"ssn_like", "123-45-"}, {"curl", "curl "}, {"discord_like", "M" + std::string(25, 'A') + "."}};
        for (const auto& [name, piece] : runs) {
            out.emplace_back(name + "_3kB", repeatedTo(piece, 3 * 1024));
            out.emplace_back(name + "_20kB", repeatedTo(piece));
        }
        std::mt19937 random(15);
        const auto& rules = CredentialRedactor::shared().rules();
        for (std::size_t r = 0; r < rules.size(); ++r) {
            const std::string members = firstClassMembers(rules[r].regex.pattern());
            std::string run(kRedactionTextSize, ' ');
            for (char& c : run) c = members[std::uniform_int_distribution<std::size_t>(0, members.size() - 1)(random)];
            out.emplace_back("rule" + std::to_string(r + 1) + "_class_20kB", std::move(run));
        }
        return out;
    }();
    return texts;
}

/// The named shapes, each measured on its own.
inline const std::vector<std::pair<std::string, std::string>>& shapedTexts() {
    static const std::vector<std::pair<std::string, std::string>> texts = [] {
        const std::size_t size = kRedactionTextSize;
        return std::vector<std::pair<std::string, std::string>>{
            {"DottedRun", repeatedTo("a.b.c.d.e.f.g.h.")},
            {"DigitRun", repeatedTo("0123456789")},
            {"SpacedDigits", repeatedTo("4 1-1.1 ")},
            // One long run of the secret-key alphabet with "aws" all through it, and 41-character
            // runs (one too long) each right after the context word.
            {"SecretAlphabetNearAws", repeatedTo("aws " + std::string(41, 'K') + "abc/+XYZ ") + repeatedTo("aws", 0)},
            {"SecretRunsWithoutContext", repeatedTo("wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY ")},
            {"LongSecretAlphabetRun", "aws " + repeatedTo("abcDEF0123/+", size - 8) + " aws"},
            {"BeginWithoutEnd", repeatedTo("-----BEGIN RSA PRIVATE KEY-----\nMIIEpAIBAAKCAQEAvR7n+Example/Base64Line==\n")},
            {"KeywordsWithoutValues", repeatedTo("password token secret api key code is your pin is bearer cookie: ")},
            // Digit groups shaped like cards and social security numbers, none of which passes
            // its check: every run is a candidate whose inside is searched.
            {"CardGroupsSpaced", repeatedTo("1234 5678 9012 3457 ")},
            {"CardGroupsDashed", repeatedTo("1234-5678-9012-3457 ")},
            {"CardWithExpiry", repeatedTo("Card 4111 1111 1111 1112 12/27 ")},
            {"SSNLikeSpaced", repeatedTo("123 45 6780 ")},
            {"SSNLikeDashed", repeatedTo("900-45-6789 ")},
            {"SSNLabelled", repeatedTo("SSN 000-12-3456 ")},
            // Text dense with password words and nothing to replace: sentences about a password
            // in three languages, and a help page on choosing one.
            {"LabelDenseEnglish", repeatedTo("Your password is too short. ")},
            {"LabelDenseGerman", repeatedTo("Passwort ist falsch. ")},
            {"LabelDenseRomanian", repeatedTo("Parola este gre\u0219it\u0103. ")},
            {"PasswordHelpPage",
             repeatedTo("Choosing a password\nYour password must be 8-64 characters long. Password: see below.\n"
                        "A strong password is hard to guess; a weak password is easy. Change your password if it was "
                        "shared. Passwort: 8\u201364 Zeichen. Le mot de passe est trop court. Das Passwort ist zu kurz.\n"
                        "PIN is four digits, the PIN is personal. Forgot your password? Reset password for user: alice\n")},
        };
    }();
    return texts;
}

}  // namespace daxel::bench
