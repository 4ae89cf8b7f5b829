// Spanish number words (see Numbers.hpp).

#include "es/Numbers.hpp"

#include "shared/DecimalComma.hpp"

#include <utility>
#include <vector>

namespace textnorm::grammars::es {

namespace {

std::string shaped(std::string word, Form form) {
    if (form == Form::apocope) {
        const std::string short_form = shared::lookup(table("es/apocope.tsv"), word);
        if (!short_form.empty()) return short_form;
    } else if (form == Form::feminine) {
        const std::string feminine = shared::lookup(table("es/feminine.tsv"), word);
        if (!feminine.empty()) return feminine;
    }
    return word;
}

std::string below_hundred(int n, Form form) {
    const Table& numbers = table("es/numbers.tsv");
    if (n < 30) return shaped(shared::cell(numbers, n), form);
    const std::string tens = shared::cell(table("es/tens.tsv"), n / 10);
    if (n % 10 == 0) return tens;
    return tens + " y " + shaped(shared::cell(numbers, n % 10), form);
}

/// The scale word for 1 ("millón") and for more ("millones").
std::pair<std::string, std::string> scale(const std::string& singular) {
    return {singular, shared::lookup(table("es/scales.tsv"), singular)};
}

}  // namespace

std::string words(int n, Form form) {
    if (n < 100) return below_hundred(n, form);
    if (n == 100) return "cien";
    const std::string hundreds = shaped(shared::cell(table("es/hundreds.tsv"), n / 100), form == Form::feminine ? form : Form::final);
    if (n % 100 == 0) return hundreds;
    return hundreds + " " + below_hundred(n % 100, form);
}

Rule cardinal(Form form) {
    // Built once a form: every class of the verbalize grammar reads numbers through it.
    static Rule built[3];
    static bool made[3] = {false, false, false};
    Rule& cached = built[static_cast<int>(form)];
    if (made[static_cast<int>(form)]) return cached;
    made[static_cast<int>(form)] = true;
    // Up to six digits read by three-digit groups; a count of millions (up to six digits) and of
    // billions (up to three) before them.
    const auto three = [](Form f, bool padded) {
        Table rows;
        for (int n = padded ? 0 : 1; n <= 999; ++n) {
            std::string digits = std::to_string(n);
            if (padded) digits.insert(0, 3 - digits.size(), '0');
            rows.push_back({digits, n == 0 ? std::string() : " " + words(n, f), 0.0F});
        }
        return string_map(rows);
    };
    const auto thousands = [&](Form f, bool padded) {
        Table rows;
        for (int n = padded ? 0 : 1; n <= 999; ++n) {
            std::string digits = std::to_string(n);
            if (padded) digits.insert(0, 3 - digits.size(), '0');
            std::string text = n == 0 ? "" : n == 1 ? " mil" : " " + words(n, f == Form::final ? Form::apocope : f) + " mil";
            rows.push_back({digits, text, 0.0F});
        }
        return string_map(rows);
    };
    const Rule lead_below_million = three(form, false) | (thousands(form, false) + three(form, true));
    const Rule padded_below_million = thousands(form, true) + three(form, true);
    // The millions: their count read apocopated, "un millón" for one, nothing for none.
    const Rule count_lead = three(Form::apocope, false) | (thousands(Form::apocope, false) + three(Form::apocope, true));
    const Rule count_padded = thousands(Form::apocope, true) + three(Form::apocope, true);
    const auto [one_million, many_millions] = scale("millón");
    const auto [one_billion, many_billions] = scale("billón");
    const Rule one_lead = cross("1", " un " + one_million);
    const Rule millions_lead = one_lead | (compose(shared::not_one(), count_lead) + insert(" " + many_millions));
    const Rule six_zeros = remove("000000");
    const Rule millions_padded = six_zeros | cross("000001", " un " + one_million) |
                                 (compose(digit().repeat(6, 6), count_padded) + insert(" " + many_millions)).weight(0.1F);
    // "000000" and "000001" also read as counts with the plural: the exact rows are cheaper.
    const Rule billions_lead = cross("1", " un " + one_billion) | (compose(shared::not_one(), three(Form::apocope, false)) + insert(" " + many_billions));
    const Rule number = cross("0", " cero") | lead_below_million | (millions_lead + padded_below_million) |
                        (billions_lead + millions_padded + padded_below_million);
    cached = number.optimize();
    return cached;
}

Rule below_million(Form form) {
    static Rule built[3];
    static bool made[3] = {false, false, false};
    const int index = static_cast<int>(form);
    if (made[index]) return built[index];
    made[index] = true;
    Table three;
    Table padded;
    Table thousands;
    for (int n = 0; n <= 999; ++n) {
        std::string digits = std::to_string(n);
        std::string wide = digits;
        wide.insert(0, 3 - wide.size(), '0');
        if (n > 0) {
            three.push_back({digits, " " + words(n, form), 0.0F});
            thousands.push_back({digits, n == 1 ? " mil" : " " + words(n, form == Form::final ? Form::apocope : form) + " mil", 0.0F});
        }
        padded.push_back({wide, n == 0 ? std::string() : " " + words(n, form), 0.0F});
    }
    built[index] = (cross("0", " cero") | string_map(three) | (string_map(thousands) + string_map(padded))).optimize();
    return built[index];
}

Rule below_hundred_words(Form form) {
    Table rows;
    for (int n = 0; n <= 99; ++n) rows.push_back({std::to_string(n), " " + words(n, form), 0.0F});
    return string_map(rows);
}

Rule digit_word() {
    Table rows;
    for (int n = 0; n <= 9; ++n) rows.push_back({std::to_string(n), " " + shared::cell(table("es/numbers.tsv"), n), 0.0F});
    return string_map(rows);
}

Rule ordinal(bool feminine, bool apocope) {
    // By place: the thousands, the hundreds, then the last two digits, each part its own words
    // ("2024" dosmilésimo vigésimo cuarto), so the machine stays small.
    const auto part = [&](int n, bool last) { return n == 0 ? std::string() : " " + ordinal_words(n, feminine, last && apocope); };
    Table thousands;
    Table hundreds;
    Table lead_hundreds;
    Table tens;
    Table lead;
    for (int d = 0; d <= 9; ++d) {
        if (d > 0) thousands.push_back({std::to_string(d), part(d * 1000, false), 0.0F});
        hundreds.push_back({std::to_string(d), part(d * 100, false), 0.0F});
        if (d > 0) lead_hundreds.push_back({std::to_string(d), part(d * 100, false), 0.0F});
    }
    for (int n = 0; n <= 99; ++n) {
        tens.push_back({(n < 10 ? "0" : "") + std::to_string(n), part(n, true), 0.0F});
        if (n > 0) lead.push_back({std::to_string(n), part(n, true), 0.0F});
    }
    // A round thousand or hundred is masculine or feminine alone: "milésimo", "ducentésimo".
    const Rule last_two = string_map(tens);
    return ((string_map(thousands) + string_map(hundreds) + last_two) | (string_map(lead_hundreds) + last_two) |
            string_map(lead))
        .optimize();
}

std::string ordinal_words(int n, bool feminine, bool apocope) {
    const Table& ordinals = table("es/ordinals.tsv");
    std::vector<std::string> parts;
    if (n >= 1000) {
        // "milésimo", "dosmilésimo", "veintiunmilésimo": the count of thousands glued on, its
        // accent gone in the compound.
        std::string count;
        if (n / 1000 > 1) {
            for (const char c : words(n / 1000, Form::apocope))
                if (c != ' ') count += c;
            for (const auto& [accented, plain] : {std::pair<std::string, std::string>{"\u00FAn", "un"}, {"\u00F3s", "os"},
                                                  {"\u00E9s", "es"}, {"\u00E9is", "eis"}}) {
                if (count.size() >= accented.size() && count.compare(count.size() - accented.size(), accented.size(), accented) == 0)
                    count.replace(count.size() - accented.size(), accented.size(), plain);
            }
        }
        parts.push_back(count + shared::cell(ordinals, 1000));
        n %= 1000;
    }
    if (n >= 100) {
        parts.push_back(shared::cell(ordinals, n / 100 * 100));
        n %= 100;
    }
    if (n == 0) {
        // A round hundred or thousand: nothing more.
    } else if (n <= 12 || n % 10 == 0) {
        parts.push_back(shared::cell(ordinals, n));
    } else if (n < 20) {
        // "decimotercero", "decimoctavo": one word.
        std::string unit = shared::cell(ordinals, n % 10);
        if (unit == "octavo") unit = "ctavo";
        parts.push_back("decimo" + unit);
    } else {
        parts.push_back(shared::cell(ordinals, n / 10 * 10));
        parts.push_back(shared::cell(ordinals, n % 10));
    }
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string word = parts[i];
        if (feminine && !word.empty() && word.back() == 'o') word.back() = 'a';
        if (!feminine && apocope && i + 1 == parts.size() && (word == "primero" || word == "tercero" || word == "decimotercero"))
            word.pop_back();
        out += (i ? " " : "") + word;
    }
    return out;
}

}  // namespace textnorm::grammars::es
