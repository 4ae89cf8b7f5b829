// French number words (see Numbers.hpp).

#include "fr/Numbers.hpp"

#include "shared/DecimalComma.hpp"

namespace textnorm::grammars::fr {

namespace {

std::string unit_word(int n) { return shared::cell(table("fr/numbers.tsv"), n); }

std::string below_hundred(int n, Form form, bool before_thousand) {
    std::string out;
    if (n < 17) {
        out = unit_word(n);
    } else if (n < 20) {
        out = "dix-" + unit_word(n - 10);
    } else if (n < 70) {
        const std::string tens = shared::cell(table("fr/tens.tsv"), n / 10);
        const int unit = n % 10;
        out = unit == 0 ? tens : unit == 1 ? tens + " et un" : tens + "-" + unit_word(unit);
    } else if (n < 80) {
        const int rest = n - 60;
        out = rest == 11 ? "soixante et onze" : "soixante-" + below_hundred(rest, Form::final, false);
    } else {
        const int rest = n - 80;
        out = rest == 0 ? (before_thousand ? "quatre-vingt" : "quatre-vingts") : "quatre-vingt-" + below_hundred(rest, Form::final, false);
    }
    if (form == Form::feminine && out.size() >= 2 && out.compare(out.size() - 2, 2, "un") == 0) out += "e";
    return out;
}

std::string scale(int position, bool plural) {
    const auto [one, many] = shared::singular_plural(shared::cell(table("fr/scales.tsv"), position));
    return plural ? many : one;
}

/// A three-digit group at its place in the number, with its scale word.
std::string group(int n, int position, Form form) {
    if (position == 0) return " " + words(n, form);
    if (position == 1) return n == 1 ? " " + scale(1, false) : " " + words(n, Form::final, true) + " " + scale(1, false);
    return " " + words(n, Form::final) + " " + scale(position, n > 1);
}

Rule build(Form form, int groups) {
    return shared::number_from_groups(groups, [form](int n, int position, bool) { return group(n, position, form); },
                                      " " + unit_word(0))
        .optimize();
}

}  // namespace

std::string words(int n, Form form, bool before_thousand) {
    if (n < 100) return below_hundred(n, form, before_thousand);
    const int hundreds = n / 100;
    const int rest = n % 100;
    std::string out = hundreds == 1 ? "cent" : unit_word(hundreds) + " cent";
    if (rest == 0) return hundreds > 1 && !before_thousand ? out + "s" : out;
    return out + " " + below_hundred(rest, form, before_thousand);
}

Table feminine_nouns() {
    Table nouns;
    for (const Row& row : table("fr/feminine-nouns.tsv")) {
        nouns.push_back(row);
        const char last = row.in.back();
        if (last != 's' && last != 'x' && last != 'z') nouns.push_back({row.in + "s", row.in + "s", 0.0F});
    }
    return nouns;
}

Rule cardinal(Form form) {
    static Rule built[2];
    static bool made[2] = {false, false};
    const int index = static_cast<int>(form);
    if (!made[index]) built[index] = build(form, 5), made[index] = true;
    return built[index];
}

Rule below_million(Form form) {
    static Rule built[2];
    static bool made[2] = {false, false};
    const int index = static_cast<int>(form);
    if (!made[index]) built[index] = build(form, 2), made[index] = true;
    return built[index];
}

Rule below_hundred_words(Form form) {
    Table rows;
    for (int n = 0; n <= 99; ++n) rows.push_back({std::to_string(n), " " + words(n, form), 0.0F});
    return string_map(rows);
}

Rule digit_word() {
    Table rows;
    for (int n = 0; n <= 9; ++n) rows.push_back({std::to_string(n), " " + unit_word(n), 0.0F});
    return string_map(rows);
}

Rule ordinal_any() {
    // The last word of the number takes "-ième": "vingts" and "cents" lose their "s", a final "e"
    // goes, "cinq" and "neuf" change; "un million" is "millionième".
    const Table last{{"un", "unième"},          {"deux", "deuxième"},      {"trois", "troisième"},
                     {"quatre", "quatrième"},   {"cinq", "cinquième"},     {"six", "sixième"},
                     {"sept", "septième"},      {"huit", "huitième"},      {"neuf", "neuvième"},
                     {"dix", "dixième"},        {"onze", "onzième"},       {"douze", "douzième"},
                     {"treize", "treizième"},   {"quatorze", "quatorzième"}, {"quinze", "quinzième"},
                     {"seize", "seizième"},     {"vingt", "vingtième"},    {"vingts", "vingtième"},
                     {"trente", "trentième"},   {"quarante", "quarantième"}, {"cinquante", "cinquantième"},
                     {"soixante", "soixantième"}, {"cent", "centième"},    {"cents", "centième"},
                     {"mille", "millième"},     {"million", "millionième"}, {"millions", "millionième"},
                     {"milliard", "milliardième"}, {"milliards", "milliardième"}, {"billion", "billionième"},
                     {"billions", "billionième"}};
    const Rule any = byte_range(1, 255).star();
    const Rule ending = any + chars(" -") + string_map(last);
    const Rule round = cross("1000000", " millionième") | cross("1000000000", " milliardième") |
                       cross("1000000000000", " billionième");
    const Rule digits = byte_range('2', '9') | (byte_range('1', '9') + digit().repeat(1, 14));
    return (round | compose(compose(digits, cardinal(Form::final)), ending).weight(0.01F)).optimize();
}

std::string ordinal_words(int n, bool feminine) {
    if (n == 1) return feminine ? "première" : "premier";
    std::string text;
    if (n < 1000) text = words(n, Form::final);
    else text = (n / 1000 == 1 ? "mille" : words(n / 1000, Form::final, true) + " mille") + (n % 1000 ? " " + words(n % 1000, Form::final) : "");
    // The last part takes "-ième": the plural "s" of "vingts" and "cents" and a final "e" go,
    // "cinq" and "neuf" change.
    const auto ends = [&text](const std::string& tail) {
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (ends("vingts") || ends("cents")) text.pop_back();
    if (ends("cinq")) text += "u";
    else if (ends("neuf")) text.back() = 'v';
    else if (ends("e")) text.pop_back();
    return text + "ième";
}

}  // namespace textnorm::grammars::fr
