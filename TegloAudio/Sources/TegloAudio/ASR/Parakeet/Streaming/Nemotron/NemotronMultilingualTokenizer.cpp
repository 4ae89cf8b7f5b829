#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/NemotronMultilingualTokenizer.hpp"

namespace teglo {

NemotronMultilingualTokenizer::NemotronMultilingualTokenizer(const std::filesystem::path& vocabPath, std::set<int64_t> langTagTokenIds)
    : base_(vocabPath), langTagTokenIds_(std::move(langTagTokenIds)) {}

NemotronMultilingualDecoded NemotronMultilingualTokenizer::decode(const std::vector<int64_t>& ids) const {
    NemotronMultilingualDecoded decoded;
    std::vector<int64_t> kept;
    kept.reserve(ids.size());
    for (int64_t id : ids) {
        if (!langTagTokenIds_.contains(id)) {
            kept.push_back(id);
            continue;
        }
        if (decoded.detectedLanguage) continue;
        if (auto piece = base_.piece(id)) decoded.detectedLanguage = stripAngleBrackets(*piece);
    }
    // Joined, markers as spaces and trimmed by the base; then runs of spaces become one.
    const std::string joined = base_.decode(kept);
    decoded.text.reserve(joined.size());
    for (char c : joined)
        if (c != ' ' || decoded.text.empty() || decoded.text.back() != ' ') decoded.text.push_back(c);
    return decoded;
}

std::optional<int64_t> NemotronMultilingualTokenizer::langTagTokenId(std::string_view language) const {
    const std::string wanted = "<" + std::string(language) + ">";
    for (int64_t id : langTagTokenIds_) {
        auto piece = base_.piece(id);
        if (piece && *piece == wanted) return id;
    }
    return std::nullopt;
}

std::string NemotronMultilingualTokenizer::stripAngleBrackets(std::string_view text) {
    if (text.size() >= 2 && text.front() == '<' && text.back() == '>') return std::string(text.substr(1, text.size() - 2));
    return std::string(text);
}

}  // namespace teglo
