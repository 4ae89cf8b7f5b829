// German number words (see Numbers.hpp).

#include "de/Numbers.hpp"

#include "shared/DecimalComma.hpp"

namespace textnorm::grammars::de {

namespace {

std::string unit_word(int n) { return shared::cell(table("de/numbers.tsv"), n); }

std::string below_hundred(int n) {
    if (n < 20) return unit_word(n);
    const std::string tens = shared::cell(table("de/tens.tsv"), n / 10);
    if (n % 10 == 0) return tens;
    const int unit = n % 10;
    return (unit == 1 ? std::string("ein") : unit_word(unit)) + "und" + tens;
}

std::string below_thousand(int n) {
    if (n < 100) return below_hundred(n);
    const int hundreds = n / 100;
    const std::string head = (hundreds == 1 ? std::string() : unit_word(hundreds)) + "hundert";
    return n % 100 == 0 ? head : head + below_hundred(n % 100);
}

/// A group at its place from a million on: "eine Million", "zwei Millionen".
std::string scaled(int n, int position) {
    const auto [one, many] = shared::singular_plural(shared::cell(table("de/scales.tsv"), position));
    return n == 1 ? " eine " + one : " " + feminine_words(n) + " " + many;
}

}  // namespace

std::string feminine_words(long n) {
    std::string out = words(n);
    // "zweihunderteine Millionen": a final "eins" agrees with the feminine noun.
    if (out.size() >= 4 && out.compare(out.size() - 4, 4, "eins") == 0) out.back() = 'e';
    return out;
}

std::string words(long n, bool attributive) {
    if (n == 1) return attributive ? "ein" : "eins";
    if (n < 1000) return below_thousand(static_cast<int>(n));
    const int thousands = static_cast<int>(n / 1000);
    const int rest = static_cast<int>(n % 1000);
    // "tausend", "zweitausend", "hunderteintausend".
    std::string head;
    if (thousands % 100 == 1 && thousands > 1) head = below_thousand(thousands - 1) + "ein";
    else if (thousands > 1) head = below_thousand(thousands);
    head += "tausend";
    return rest == 0 ? head : head + below_thousand(rest);
}

Rule cardinal() {
    static Rule built;
    static bool made = false;
    if (made) return built;
    made = true;
    // Three-digit groups: below a million as one word, built from a thousands map and a rest
    // map glued together; from a million, scale nouns with spaces.
    Table thousands_lead;
    Table thousands_padded;
    Table rest_lead;
    Table rest_padded;
    for (int n = 0; n <= 999; ++n) {
        std::string digits = std::to_string(n);
        std::string wide = digits;
        wide.insert(0, 3 - wide.size(), '0');
        const std::string thousand = n == 0 ? "" : words(static_cast<long>(n) * 1000);
        if (n > 0) {
            thousands_lead.push_back({digits, " " + thousand, 0.0F});
            rest_lead.push_back({digits, " " + words(n), 0.0F});
        }
        if (n > 0) thousands_padded.push_back({wide, " " + thousand, 0.0F});
        // Glued to the thousands before it: no space.
        rest_padded.push_back({wide, n == 0 ? std::string() : below_thousand(n) , 0.0F});
    }
    // "tausendeins": the 1 at the end after thousands is "eins".
    for (Row& row : rest_padded)
        if (row.in == "001") row.out = "eins";
    const Rule below_lead = string_map(rest_lead) | (string_map(thousands_lead) + string_map(rest_padded));
    // After a scale word: thousands (not "000") glued to their rest, or the rest alone.
    Table rest_spaced;
    for (const Row& row : rest_padded)
        if (!row.out.empty()) rest_spaced.push_back({row.in, " " + row.out, 0.0F});
    const Rule below_padded_after_scale = (string_map(thousands_padded) + string_map(rest_padded)) |
                                          (remove("000") + string_map(rest_spaced));
    std::vector<Rule> lengths{cross("0", " " + unit_word(0)), below_lead};
    for (int count = 3; count <= 5; ++count) {
        Table scale_lead;
        for (int n = 1; n <= 999; ++n) scale_lead.push_back({std::to_string(n), scaled(n, count - 1), 0.0F});
        Rule number = string_map(scale_lead);
        for (int position = count - 2; position >= 2; --position) {
            Table scale_padded;
            for (int n = 0; n <= 999; ++n) {
                std::string wide = std::to_string(n);
                wide.insert(0, 3 - wide.size(), '0');
                scale_padded.push_back({wide, n == 0 ? std::string() : scaled(n, position), 0.0F});
            }
            number = number + string_map(scale_padded);
        }
        lengths.push_back(number + (remove("000000") | compose(digit().repeat(6, 6), below_padded_after_scale)));
    }
    built = any_of(lengths).optimize();
    return built;
}

Rule below_million() {
    static Rule built;
    static bool made = false;
    if (made) return built;
    made = true;
    Table thousands_lead;
    Table rest_lead;
    Table rest_padded;
    for (int n = 0; n <= 999; ++n) {
        std::string digits = std::to_string(n);
        std::string wide = digits;
        wide.insert(0, 3 - wide.size(), '0');
        if (n > 0) {
            thousands_lead.push_back({digits, " " + words(static_cast<long>(n) * 1000), 0.0F});
            rest_lead.push_back({digits, " " + words(n), 0.0F});
        }
        rest_padded.push_back({wide, n == 0 ? std::string() : n == 1 ? std::string("eins") : below_thousand(n), 0.0F});
    }
    built = (cross("0", " " + unit_word(0)) | string_map(rest_lead) | (string_map(thousands_lead) + string_map(rest_padded))).optimize();
    return built;
}

Rule below_hundred_words() {
    Table rows;
    for (int n = 0; n <= 99; ++n) rows.push_back({std::to_string(n), " " + words(n), 0.0F});
    return string_map(rows);
}

Rule year_words() {
    Table rows;
    for (int n = 1100; n <= 1999; ++n) {
        const int rest = n % 100;
        rows.push_back({std::to_string(n), " " + below_hundred(n / 100) + "hundert" + (rest == 0 ? "" : rest == 1 ? "eins" : below_hundred(rest)), 0.0F});
    }
    const Rule other = compose((accept("1") + byte_range('0', '0') + digit().repeat(2, 2)) | (byte_range('2', '9') + digit().repeat(3, 3)) |
                                   digit().repeat(1, 3),
                               below_million());
    return string_map(rows) | other;
}

Rule feminine_cardinal() {
    static const Rule rule = [] {
        const Rule any = byte_range(1, 255).star();
        const Rule ending = (any + cross("eins", "eine")) | difference(any, any + accept("eins"));
        return compose(cardinal(), ending).optimize();
    }();
    return rule;
}

Rule ordinal_any(const std::string& ending) {
    // The number's last part takes the ordinal's stem ("hunderteins" hunderterst, "tausend"
    // tausendst, "zweiundzwanzig" zweiundzwanzigst), then the ending.
    const Table stems{{"null", "nullt"},       {"eins", "erst"},          {"zwei", "zweit"},    {"drei", "dritt"},
                      {"vier", "viert"},       {"f\u00FCnf", "f\u00FCnft"}, {"sechs", "sechst"},  {"sieben", "siebt"},
                      {"acht", "acht"},        {"neun", "neunt"},         {"zehn", "zehnt"},    {"elf", "elft"},
                      {"zw\u00F6lf", "zw\u00F6lft"}, {"zig", "zigst"},    {"\u00DFig", "\u00DFigst"}, {"hundert", "hundertst"},
                      {"tausend", "tausendst"}};
    // A scale word that ends the number joins the words before it, in small letters: "der
    // zweimillionste", "der dreimilliardste".
    const Table scales{{" Million", "millionst"}, {" Millionen", "millionst"}, {" Milliarde", "milliardst"},
                       {" Milliarden", "milliardst"}};
    const Rule any = byte_range(1, 255).star();
    const Rule last = (any + string_map(stems) + insert(ending)) | (any + string_map(scales) + insert(ending));
    // "der millionste", "der milliardste": the round scale alone, in one word.
    const Rule round = cross("1000000", " millionst" + ending) | cross("1000000000", " milliardst" + ending);
    const Rule digits = byte_range('1', '9') + digit().repeat(0, 14);
    return (round | compose(compose(digits, cardinal()), last).weight(0.01F)).optimize();
}

Rule digit_word() {
    Table rows;
    for (int n = 0; n <= 9; ++n) rows.push_back({std::to_string(n), " " + unit_word(n), 0.0F});
    return string_map(rows);
}

std::string ordinal_stem(long n) {
    const std::string irregular = shared::cell(table("de/ordinals.tsv"), static_cast<int>(n % 100 == 0 ? -1 : n));
    if (n < 20 && !irregular.empty()) return irregular;
    if (n < 20) return words(n) + "t";
    // From 20 the number's word plus "st"; a number ending in 1 to 19 takes that ordinal's
    // ending ("hunderterste", "hundertdritte").
    const int last = static_cast<int>(n % 100);
    if (last >= 1 && last < 20) {
        const std::string head = words(n - last);
        return head + ordinal_stem(last);
    }
    return words(n) + "st";
}

}  // namespace textnorm::grammars::de
