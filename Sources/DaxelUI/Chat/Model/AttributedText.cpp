#include "DaxelUI/Chat/Model/AttributedText.hpp"

#include <algorithm>

namespace daxel::ui {

AttributedText::AttributedText(std::string_view plain) { append(plain, {}); }

std::string AttributedText::string() const {
    std::string out;
    for (const auto& run : runs_) out += run.text;
    return out;
}

void AttributedText::append(std::string_view text, const TextAttributes& attributes, bool join) {
    if (text.empty()) return;
    if (join && !runs_.empty() && runs_.back().attributes == attributes) {
        runs_.back().text += text;
        return;
    }
    runs_.push_back(AttributedRun{std::string(text), attributes});
}

bool AttributedText::hasLink(std::size_t from, std::size_t to) const {
    std::size_t start = 0;
    for (const auto& run : runs_) {
        const std::size_t end = start + run.text.size();
        if (start < to && end > from && run.attributes.link) return true;
        if (end >= to) break;
        start = end;
    }
    return false;
}

void AttributedText::setLink(std::size_t from, std::size_t to, const std::string& link) {
    if (from >= to) return;
    std::vector<AttributedRun> out;
    out.reserve(runs_.size() + 2);
    std::size_t start = 0;
    for (auto& run : runs_) {
        const std::size_t end = start + run.text.size();
        if (end <= from || start >= to) {
            out.push_back(std::move(run));
        } else {
            const std::size_t a = std::max(from, start) - start, b = std::min(to, end) - start;
            if (a > 0) out.push_back(AttributedRun{run.text.substr(0, a), run.attributes});
            auto linked = run.attributes;
            linked.link = link;
            out.push_back(AttributedRun{run.text.substr(a, b - a), linked});
            if (b < run.text.size()) out.push_back(AttributedRun{run.text.substr(b), run.attributes});
        }
        start = end;
    }
    runs_ = std::move(out);
    dropEmptyRuns();
}

void AttributedText::replaceRunText(std::size_t index, std::string text) {
    if (index >= runs_.size()) return;
    runs_[index].text = std::move(text);
}

void AttributedText::dropEmptyRuns() {
    std::erase_if(runs_, [](const AttributedRun& run) { return run.text.empty(); });
}

}  // namespace daxel::ui
