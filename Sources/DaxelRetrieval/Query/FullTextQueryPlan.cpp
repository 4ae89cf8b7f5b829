#include "DaxelRetrieval/Query/FullTextQueryPlan.hpp"

#include "DaxelCore/Support/Text.hpp"

namespace daxel {

std::optional<std::string> FullTextQueryPlan::sanitize(std::string_view text) {
    std::string kept;
    for (char32_t c : Text::codePoints(Text::lowercased(text)))
        if (Text::isAlphabetic(c) || (c >= U'0' && c <= U'9')) Text::appendCodePoint(kept, c);
    if (kept.empty()) return std::nullopt;
    return std::string(Text::graphemePrefix(kept, 64));
}

FullTextQueryPlan::FullTextQueryPlan(const std::vector<SearchKeyword>& input, int64_t maxTermQueries) {
    for (const SearchKeyword& keyword : input) {
        auto term = sanitize(keyword.term);
        if (!term) continue;
        SearchKeyword cleaned{std::move(*term), keyword.weight, {}};
        for (const std::string& variant : keyword.variants)
            if (auto v = sanitize(variant)) cleaned.variants.push_back(std::move(*v));
        keywords.push_back(std::move(cleaned));
    }

    std::string strong;
    int strongCount = 0;
    for (const SearchKeyword& keyword : keywords) {
        if (!(keyword.weight >= 1.0)) continue;  // a weight that is not a number is not strong
        if (strongCount++ > 0) strong += ' ';
        strong += keyword.term;
    }
    if (strongCount >= 2) combined = std::move(strong);

    auto full = [&] { return static_cast<int64_t>(terms.size()) >= maxTermQueries; };
    for (std::size_t k = 0; k < keywords.size() && !full(); ++k)
        terms.push_back({static_cast<int64_t>(k), keywords[k].term});
    for (std::size_t k = 0; k < keywords.size(); ++k)
        for (const std::string& variant : keywords[k].variants) {
            if (full()) return;
            terms.push_back({static_cast<int64_t>(k), variant});
        }
}

}  // namespace daxel
