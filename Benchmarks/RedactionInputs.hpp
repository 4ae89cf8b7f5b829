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

/// Lines of the kinds people's screens show (forms, tickets, travel and bank mail, settings and
/// code, chat, in several languages), ordinary ones and a few with a secret, in a fixed order.
inline const std::vector<std::string>& corpusLines() {
    static const std::vector<std::string> lines = {
        "Meeting moved to Thursday 3pm, room 2.14.", "Username: alice.m", "Password: Hunter2024x",
        "Your booking reference is K7XQ2P.", "Flight LH1234 departs Frankfurt at 07:45 from gate B22.",
        "Boarding pass: attached", "Seat 14C, boarding 07:05, boarding pass attached.", "Hotel confirmation number: 84512976",
        "Room 412. Wifi: HotelGuest, password: welcome123", "Your one-time code is 482913. It expires in 10 minutes.",
        "Your bank card ending 1111 was charged 42.50 EUR.", "Transfer of 250.00 EUR to DE89 3704 0044 0532 0130 00 completed.",
        "We will never ask you for your password or PIN.", "Ticket #48213: cannot log in after password change",
        "showPassword: true", "passwordLength: 12", "db.password=Hunter2024x", "export API_TOKEN=abc123def456ghi789",
        "DATABASE_URL=postgres://app:Hunter2024x@db.internal:5432/app", "if (password == null) return;",
        "ERROR auth failed for user alice: password mismatch", "WARN password expires in 3 days for user bob",
        "curl -H \"Authorization: Bearer abcdefghijklmnop1234\" https://api.example.com", "git commit -m \"Fix password reset link\"",
        "what's the wifi password?", "wifi pw is marigold22", "the password is on the fridge", "ok the code is 1234 for the gate",
        "Password (wifi): Hunter2024x", "Password for the wifi: marigoldsky", "Password: minimum 8 characters", "Pass: Yes",
        "Passwort: Sommer2024", "Das Passwort ist falsch.", "Passwort f\u00FCr das WLAN: sonnenblumen", "Termin am 14.02.2027 um 09:30 Uhr.",
        "Mot de passe : voir ci-dessous", "Le mot de passe est incorrect.", "Votre code de v\u00E9rification est 551204.",
        "Contrase\u00F1a: ver abajo", "Contrase\u00F1a nueva: girasol", "Su reserva para el 14/02/2027 est\u00E1 confirmada.",
        "Senha: m\u00EDnimo de 8 caracteres", "Wachtwoord: Zomer2024", "Has\u0142o: Lato2024!", "\u041F\u0430\u0440\u043E\u043B\u044C: Leto2028",
        "\u30D1\u30B9\u30EF\u30FC\u30C9: natsu2024", "Order #112-5528 shipped. Tracking: 1Z999AA10123456784",
        "Invoice INV-2026-0042 is due on 2027-01-31.", "Remember to buy milk, eggs and 2 kg of flour.",
        "The quarterly report is due on 2027-03-31.", "Version 2.4.1 fixes the crash on start-up.",
        "Draft: Hi all, please review the attached slides before Monday.", "Card number: 4111 1111 1111 1111",
        "SSN: 123-45-6789", "Weather: 4\u00B0C, light rain, wind 20 km/h.", "Lunch with Sam at 12:30 \u2014 the Thai place on Baker Street.",
    };
    return lines;
}

/// The corpus lines, shuffled by a fixed seed, up to `size` bytes.
inline std::string corpusMix(std::size_t size = kRedactionTextSize, unsigned seed = 7) {
    std::string out;
    unsigned state = seed;
    const std::vector<std::string>& lines = corpusLines();
    while (out.size() < size) {
        state = state * 1103515245u + 12345u;
        out += lines[(state >> 16) % lines.size()];
        out += '\n';
    }
    return out;
}

/// Short texts, each redacted on its own as a window's line or a field's text is, in the shapes
/// whose labels the walks hand to the rule's expression: a label alone on its line with the value
/// on the next, a label in markup, a value in quotes or brackets, a value kept in a variable or
/// the environment, a value after a joining word, several labels glued in one line.
inline const std::vector<std::string>& labelShapeTexts() {
    static const std::vector<std::string> texts = {
        "Password\nMaple#2031",
        "Passwort\nHerbst2026",
        "Kennwort\n\nblauerHimmel7",
        "Password\n(required)",
        "<b>Passwort:</b> Herbst2026",
        "<td>Password:</td><td>Maple#2031</td>",
        "<strong>Password:</strong> see attachment",
        "<li><i>Kennwort:</i> Linde_55</li>",
        "Password: \u201CMaple#2031\u201D",
        "Mot de passe : \u00AB Lavande2026 \u00BB",
        "Password: (guest) Maple#2031",
        "Passwort: 'Herbst2026'",
        "Password: [see the vault]",
        "dbPass := cmp.Or(os.Getenv(\"APP_PASSWORD\"), \"Linde2031\")",
        "password: process.env.APP_PASSWORD",
        "const pw = form.password.value;",
        "password = hash('Maple2031')",
        "settings.password = ENV.fetch(\"APP_PASSWORD\")",
        "Password is now Maple2031",
        "the API_KEY is v3",
        "Passwort ist jetzt Herbst2026",
        "Mot de passe : est Lavande2026",
        "Password: \u201CMaple#2031\u201D\u00B7PIN=4482&passcode:='Linde_55'",
        "Passwort = `Herbst2026`|pw=>\u300CMaple#2031\u300D;Parola:'linde_55'",
    };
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
            // A label whose value must be judged: hints, labelled secrets, qualified labels and the
            // ordinary values a label keeps, each line on its own and all of them mixed.
            {"LabelHintAtLeast", repeatedTo("Password: at least 12 characters\n")},
            {"LabelHintSpanish", repeatedTo("Contrase\u00F1a: ver abajo\n")},
            {"LabelHintFrench", repeatedTo("Mot de passe : voir ci-dessous\n")},
            {"LabelledSecretsDense", repeatedTo("Password: Hunter2024x\n")},
            {"QualifiedLabels", repeatedTo("Password (wifi): Hunter2024x\nPasswort f\u00FCr das WLAN: sonnenblumen\nPassword for wifi \u2013 "
                                           "Hunter2024x\nContrase\u00F1a nueva: girasol\nWifi password (5 GHz): marigoldsky\n")},
            {"LabelKeeps", repeatedTo("Boarding pass: attached\nPassword expires: 2027-01-15\nshowPassword: true\nPass: Yes\n"
                                      "pass: 12/12 tests\nPassword: minimum 8 characters\nDay pass: 12.50\n")},
            // Labels joined to their values by a word, in several languages, the values made up
            // or ordinary.
            {"LabelsJoined", repeatedTo("pw is marigold22\nThe password was Sommer2024!\nPasswort ist Winter2025x\nMot de passe est soleil2024\n"
                                        "Contrase\u00F1a es girasol7\nPassword is required\nYour password is too short.\nHeslo je Leto2026\n")},
            // Values beyond ASCII after a label, a qualifier or a joining word, made up or ordinary.
            {"LabelValuesBeyondASCII",
             repeatedTo("\u041F\u0430\u0440\u043E\u043B\u044C: \u043B\u0435\u0442\u043E2028\nPasswort f\u00FCr das WLAN: sonnenbl\u00FCmchen\n"
                        "\u039A\u03A9\u0394\u0399\u039A\u039F\u03A3: \u03BB\u03AC\u03B8\u03BF\u03C2\nContrase\u00F1a nueva: giras\u00F3l\n"
                        "Password: h\u00E9llo\n\u041F\u0430\u0440\u043E\u043B\u044C: \u043D\u0435\u0432\u0435\u0440\u043D\u044B\u0439\n")},
            // A list of labelled values, one a line: every line after the first opens with a label,
            // as a label line's value line written again may.
            {"LabelledValueLines", repeatedTo("Password for the wifi: marigoldsky\nPasswort f\u00FCr das WLAN: sonnenblumen\n"
                                              "Contrase\u00F1a nueva: girasol\nPassword (guest): lighthouse\nMot de passe du routeur : tournesol\n")},
            {"SSNSpaced", repeatedTo("123 45 6789 ")},
            {"SSNMixedDigits", repeatedTo("SSN 078 05 1120, 219-09-9999 or 123456789; ref 4821 77 0931 ")},
            {"CorpusMix", corpusMix()},
        };
    }();
    return texts;
}

}  // namespace daxel::bench
