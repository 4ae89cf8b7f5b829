// English e-mail and web addresses. The classify side splits an address into its parts (the
// user before "@", the host, the path, a scheme's rest, IPv4 digits, slash-joined words) and the
// verbalize side says each part: separators and symbols by name, digits one by one, letters as
// words in small letters, except what is spelled (schemes and "www", country codes, brands, an
// unknown top-level domain of an e-mail or web address, a file extension ending a web address),
// and joined labels split into known words ("earlyaccess" → "early access").

#include "en/Addresses.hpp"

#include <set>
#include <string>

#include "en/Numbers.hpp"

namespace textnorm::grammars::en {

namespace {

constexpr const char* kWhiteSpace = " \t\n\v\f\r";
constexpr const char* kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr const char* kDigits = "0123456789";
// The symbols inside a label said by name; every other mark there is not said.
constexpr const char* kSymbols = "&+-_~";

Rule letter() { return byte_range('a', 'z') | byte_range('A', 'Z'); }

/// One character an address may hold: not white space and not a double quote (which would end
/// the token's value), nor any of `also_not`.
Rule address_char(const std::string& also_not = {}) { return utf8_char(std::string(kWhiteSpace) + "\"" + also_not); }

/// One or more ASCII letters of either case, written in small letters.
Rule lowercase_letters() {
    Rule one = byte_range('a', 'z');
    for (char c = 'A'; c <= 'Z'; ++c) one = one | cross(std::string(1, c), std::string(1, static_cast<char>(c - 'A' + 'a')));
    return one.plus();
}

/// One or more small letters, written in capitals.
Rule capitals() {
    Rule one;
    for (char c = 'a'; c <= 'z'; ++c) one = one | cross(std::string(1, c), std::string(1, static_cast<char>(c - 'a' + 'A')));
    return one.plus();
}

/// Any text, its capital letters written small.
Rule lowered_text() {
    Rule one = byte_range(1, 'A' - 1) | byte_range('Z' + 1, 255);
    for (char c = 'A'; c <= 'Z'; ++c) one = one | cross(std::string(1, c), std::string(1, static_cast<char>(c - 'A' + 'a')));
    return one.star();
}

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::set<std::string> words_of(const char* name) {
    std::set<std::string> words;
    for (const Row& row : table(name)) words.insert(row.in);
    return words;
}

bool only_letters(const std::string& text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

/// The rows of address_words.tsv whose written form is one of `marks` (or, with `letters`,
/// is a word), each said after one space.
Table spoken_marks(const std::string& marks, bool letters = false) {
    Table rows;
    for (const Row& row : table("en/address_words.tsv")) {
        const bool word = only_letters(row.in);
        if ((letters && word) || (!letters && !word && marks.find(row.in) != std::string::npos))
            rows.push_back({row.in, " " + row.out, 0.0F});
    }
    return rows;
}

/// A run of ASCII letters in an address. `link`: inside an e-mail or web address (not a bare
/// host name); `last`: the last label of a host.
Rule case_word(bool link, bool last) {
    const std::set<std::string> capitalsAlways = words_of("en/address_capitals.tsv");
    const std::set<std::string> generic = words_of("en/address_generic_domains.tsv");
    const std::set<std::string> countries = words_of("en/address_country_domains.tsv");
    const std::set<std::string> brands = words_of("en/address_brands.tsv");
    Table respelled;
    for (const Row& row : spoken_marks("", true)) respelled.push_back(row);

    // How a known word is said, the first reason that holds deciding.
    const auto said = [&](const std::string& word) {
        for (const Row& row : respelled)
            if (row.in == word) return row.out.substr(1);
        if (capitalsAlways.count(word) != 0) return upper(word);
        if (link && brands.count(word) != 0) return upper(word);
        if (countries.count(word) != 0) return link || last ? upper(word) : word;
        if (last && generic.count(word) == 0 && link) return upper(word);
        return word;
    };
    std::set<std::string> known = capitalsAlways;
    for (const auto* set : {&generic, &countries, &brands}) known.insert(set->begin(), set->end());
    for (const Row& row : respelled) known.insert(row.in);
    Table rows;
    for (const std::string& word : known) rows.push_back({word, " " + said(word), 0.0F});

    const Rule lower = lowercase_letters();
    const Rule other = insert(" ") + (link && last ? capitals() : byte_range('a', 'z').plus());
    Rule reading = compose(lower, string_map(rows)).weight(0.1F) | compose(lower, other).weight(1.0F);
    if (link && !last) {
        // A label of two known words or more, the longest first: brands spelled.
        Table parts;
        for (const Row& row : table("en/address_compound_words.tsv"))
            parts.push_back({row.in, " " + (brands.count(row.in) != 0 ? upper(row.in) : row.in), 0.0F});
        const Rule part = string_map(parts);
        reading = reading | compose(lower, part + part.plus());
    }
    return reading;
}

/// One label: a run of letters as a word, or pieces (runs of letters, digits one by one, the
/// named symbols; other marks unsaid). `separators` are the marks that end a label.
Rule label(bool link, bool last, const std::string& separators) {
    const Rule run = case_word(link, false);
    const Rule unsaid = remove(utf8_char(std::string(kLetters) + kDigits + kSymbols + separators + kWhiteSpace + "\""));
    const Rule other = digit_word() | string_map(spoken_marks(kSymbols)) | unsaid;
    return case_word(link, last) | ((run.ques() + other).plus() + run.ques());
}

Rule mark(const char* written) { return string_map(spoken_marks(written)); }

/// The word of a mark, written without reading it.
Rule mark_word(const char* written) { return insert(spoken_marks(written).at(0).out); }

/// A host: labels between dots, the last one the top-level domain.
Rule host_words(bool link) {
    return (label(link, false, "./").ques() + mark(".")).star() + label(link, true, "./").ques();
}

/// The rest of a web address: labels between ".", "/" and ":", each mark said; a last label
/// after a dot is said in small letters, or spelled when it is a file extension.
Rule rest_words(bool link) {
    const Rule piece = label(link, false, "./:");
    const Rule lead = (piece.ques() + mark("./:")).star();
    Table extensions;
    for (const Row& row : table("en/address_extensions.tsv")) extensions.push_back({" " + row.in, " " + upper(row.in), 0.0F});
    const Rule extension = string_map(extensions) | byte_range(1, 255).star().weight(1.0F);
    const Rule lastPiece = compose(compose(piece, lowered_text()), extension);
    const Rule notAfterDot = accept("") | (lead + piece.ques() + mark("/:"));
    const Rule afterDot = lead + piece.ques() + mark(".");
    return (notAfterDot + piece.ques()) | (afterDot + lastPiece.ques());
}

/// A path after a host: its slash, then the rest.
Rule path_words(bool link) { return field("path", mark("/") + rest_words(link)); }

}  // namespace

Rule address_fields() {
    const Rule d = digit();
    const Rule noAt = address_char("@");
    const Rule path = tag("path", accept("/") + noAt.star());

    const Rule word = letter().plus();
    const Rule slashWords = tag("words", word + (accept("/") + word).plus());
    const Rule part = d.repeat(1, 3);
    const Rule ipv4 = tag("ip", part + (accept(".") + part).repeat(3, 3));
    const Rule email = tag("username", noAt.star()) + remove("@") + tag("domain", address_char("@/").plus()) + path.ques();
    const Rule scheme = tag("protocol", compose(lowercase_letters(), input_set(table("en/address_protocols.tsv"))));
    const Rule web = scheme + tag("url", accept(":") + noAt.star());
    const Rule www = tag("url", chars("wW").repeat(3, 3) + accept(".") + noAt.star());
    // A host name: two labels or more, the last of two to four letters, another with a letter.
    const Rule inLabel = address_char("@./");
    const Rule hostLabel = inLabel.plus() + accept(".");
    const Rule lettered = inLabel.star() + letter() + inLabel.star() + accept(".");
    const Rule host = hostLabel.star() + lettered + hostLabel.star() + letter().repeat(2, 4);
    const Rule bare = tag("domain", host) + path.ques();

    // An address begins with a letter or a digit and ends with one or with "/".
    const Rule alnum = letter() | d;
    const Rule edges = alnum | (alnum + address_char().star() + (alnum | accept("/")));
    const Rule forms = slashWords | ipv4 | email | web | www | bare.weight(0.01F);
    return compose(edges, forms) + tag_order();
}

Rule kept_slash_words() {
    Rule andOr = accept("");
    for (const char c : std::string("and/or")) andOr = andOr + (c == '/' ? accept("/") : chars(std::string(1, c) + upper(std::string(1, c))));
    return andOr;
}

Rule address_words() {
    const Rule user = field("username", (label(true, false, ".").ques() + mark(".")).star() + label(true, false, ".").ques() +
                                            mark_word("@"));
    const Rule email = user + field("domain", host_words(true)) + path_words(true).ques();
    Table schemes;
    for (const Row& row : table("en/address_protocols.tsv")) schemes.push_back({row.in, " " + row.out, 0.0F});
    const Rule web = field("protocol", string_map(schemes)) + field("url", rest_words(true));
    const Rule www = field("url", rest_words(true));
    const Rule bare = field("domain", host_words(false)) + path_words(false).ques();
    const Rule ipv4 = field("ip", spelled_digits() + (mark(".") + spelled_digits()).repeat(3, 3));
    const Rule words = field("words", insert(" ") + lowercase_letters() + (mark("/") + insert(" ") + lowercase_letters()).plus());
    return group("electronic", (email | web | www | bare | ipv4 | words) + order());
}

}  // namespace textnorm::grammars::en
