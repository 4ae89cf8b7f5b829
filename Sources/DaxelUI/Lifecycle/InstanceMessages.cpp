#include "DaxelUI/Lifecycle/InstanceMessages.hpp"

namespace daxel::ui {

std::vector<std::string> InstanceMessages::lines(const std::vector<std::string>& urls) {
    if (urls.empty()) return {"reopen"};
    std::vector<std::string> out;
    for (const auto& url : urls) out.push_back("open " + url);
    return out;
}

std::optional<InstanceMessage> InstanceMessages::parse(std::string_view line) {
    if (line.size() > maximumLine) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line == "reopen") return InstanceMessage{InstanceMessage::Kind::reopen, {}};
    constexpr std::string_view open = "open ";
    if (line.starts_with(open) && line.size() > open.size())
        return InstanceMessage{InstanceMessage::Kind::open, std::string(line.substr(open.size()))};
    return std::nullopt;
}

std::vector<std::string> InstanceMessages::LineReader::feed(std::string_view bytes) {
    std::vector<std::string> out;
    while (!bytes.empty()) {
        auto newline = bytes.find('\n');
        auto piece = bytes.substr(0, newline);
        if (!skipping_) {
            partial_.append(piece);
            if (partial_.size() > maximumLine) {
                partial_.clear();
                skipping_ = true;
            }
        }
        if (newline == std::string_view::npos) break;
        if (!skipping_) out.push_back(std::move(partial_));
        partial_.clear();
        skipping_ = false;
        bytes.remove_prefix(newline + 1);
    }
    return out;
}

}  // namespace daxel::ui
