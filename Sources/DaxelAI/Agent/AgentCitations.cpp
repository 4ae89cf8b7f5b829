#include "DaxelAI/Agent/AgentCitations.hpp"

#include "DaxelAI/Agent/Tools/AgentToolSupport.hpp"

#include <algorithm>

#include "DaxelCore/Support/Regex.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {

namespace AgentCitationText {

namespace {

/// A marker: bracketed numbers separated by commas. A number of the list may stand in brackets
/// of its own ("[[9], 9]", "[[9]]"): the whole is one marker, so that removing it leaves no
/// stray bracket or comma behind.
const Regex& markerPattern() {
    static const Regex pattern(R"(\[((?:\d{1,4}|\[\d{1,4}\])(?:\s*,\s*(?:\d{1,4}|\[\d{1,4}\]))*)\])");
    return pattern;
}

const Regex& headerPattern() {
    static const Regex pattern(R"((?m)^\[(\d{1,4})\] )");
    return pattern;
}

std::string_view group(std::string_view text, const RegexMatch& match, std::size_t index) {
    const auto& range = match.utf8.at(index);
    return range ? text.substr(range->location, range->length) : std::string_view();
}

/// A piece of one to four decimal digits as its number.
std::optional<int64_t> number(std::string_view piece) {
    const std::u32string points = Text::codePoints(piece);
    if (points.empty() || points.size() > 4) return std::nullopt;
    int64_t value = 0;
    for (const char32_t c : points) {
        const auto digit = Text::numericValue(c);
        if (!Text::isDecimalDigit(c) || !digit) return std::nullopt;
        value = value * 10 + static_cast<int64_t>(*digit);
    }
    return value;
}

/// The numbers of one marker's list, repeats kept.
std::vector<int64_t> listed(std::string_view list) {
    std::vector<int64_t> out;
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        const size_t end = comma == std::string_view::npos ? list.size() : comma;
        std::string_view piece = Text::trimmingSpacesAndTabs(list.substr(start, end - start));
        if (piece.size() > 2 && piece.front() == '[' && piece.back() == ']') piece = piece.substr(1, piece.size() - 2);
        if (auto n = number(piece)) out.push_back(*n);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

void appendUnique(std::vector<int64_t>& out, int64_t n) {
    if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
}

}  // namespace

std::vector<int64_t> numbers(std::string_view text) {
    std::vector<int64_t> out;
    for (const auto& match : markerPattern().matches(text))
        for (const int64_t n : listed(group(text, match, 1))) appendUnique(out, n);
    return out;
}

std::vector<int64_t> headerNumbers(std::string_view text) {
    std::vector<int64_t> out;
    for (const auto& match : headerPattern().matches(text))
        if (auto n = number(group(text, match, 1))) appendUnique(out, *n);
    return out;
}

std::string renumber(std::string_view text, const std::map<int64_t, int64_t>& mapping) {
    std::string out(text);
    const auto matches = markerPattern().matches(text);
    for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
        const TextRange whole = *match->utf8.at(0);
        std::vector<int64_t> mapped;
        for (const int64_t n : listed(group(text, *match, 1)))
            if (auto found = mapping.find(n); found != mapping.end()) appendUnique(mapped, found->second);
        if (!mapped.empty()) {
            std::string markers;
            for (const int64_t n : mapped) markers += "[" + std::to_string(n) + "]";
            out.replace(whole.location, whole.length, markers);
            continue;
        }
        size_t from = whole.location;
        if (from > 0 && out[from - 1] == ' ') --from;
        out.erase(from, whole.end() - from);
    }
    return out;
}

}  // namespace AgentCitationText

AgentCitationRegistry::AgentCitationRegistry(const std::vector<ChatMessage>& history, std::size_t windowStart) {
    for (std::size_t i = 0; i < history.size(); ++i) {
        for (const auto& block : history[i].blocks) {
            const auto* result = std::get_if<ChatContentBlock::ToolResultBlock>(&block.value);
            if (!result) continue;
            const auto headers = AgentCitationText::headerNumbers(result->result.content);
            if (headers.empty()) continue;
            nextNumber_ = std::max(nextNumber_, *std::max_element(headers.begin(), headers.end()) + 1);
            if (headers.size() != result->result.citations.size()) continue;
            for (std::size_t k = 0; k < headers.size(); ++k) {
                const Citation& c = result->result.citations[k];
                numberByKey_[keyOf(c)] = headers[k];
                citationByNumber_.insert_or_assign(headers[k], c);
                if (i >= windowStart) valid_.insert(headers[k]);
            }
        }
    }
}

AgentCitationRegistry::Registered AgentCitationRegistry::registerCitations(const std::vector<Citation>& citations) {
    Registered out;
    for (const auto& c : citations) {
        auto [found, inserted] = numberByKey_.try_emplace(keyOf(c), nextNumber_);
        if (inserted) ++nextNumber_;
        const int64_t n = found->second;
        citationByNumber_.insert_or_assign(n, c);
        if (valid_.insert(n).second) out.added.push_back(c);
        out.numbers.push_back(n);
    }
    return out;
}

AgentCitationRegistry::Resolved AgentCitationRegistry::resolve(const AgentToolOutput& output) {
    auto registered = registerCitations(output.citations);
    Resolved out;
    out.content = AgentCitationPlaceholder::resolve(output.content, registered.numbers);
    for (const int64_t n : AgentCitationText::headerNumbers(out.content))
        if (const Citation* c = citation(n)) out.citations.push_back(*c);
    out.added = std::move(registered.added);
    return out;
}

const Citation* AgentCitationRegistry::citation(int64_t number) const {
    auto found = citationByNumber_.find(number);
    return found == citationByNumber_.end() ? nullptr : &found->second;
}

AgentCitationRegistry::Final AgentCitationRegistry::finalize(std::string_view text) const {
    const auto ns = AgentCitationText::numbers(text);
    Final out;
    std::map<int64_t, int64_t> mapping;
    for (const int64_t n : ns) {
        const Citation* c = valid_.contains(n) ? citation(n) : nullptr;
        if (!c) continue;
        auto same = std::find(out.citations.begin(), out.citations.end(), *c);
        if (same != out.citations.end()) {
            mapping[n] = (same - out.citations.begin()) + 1;
        } else {
            out.citations.push_back(*c);
            mapping[n] = static_cast<int64_t>(out.citations.size());
        }
    }
    out.text = AgentCitationText::renumber(text, mapping);
    return out;
}

}  // namespace daxel
