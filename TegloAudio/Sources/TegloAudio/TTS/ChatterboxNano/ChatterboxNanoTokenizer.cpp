#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoTokenizer.hpp"

#include <algorithm>
#include <array>

#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxError.hpp"
#include "TegloAudio/TTS/Shared/SpeechTokenPunctuation.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo {

namespace {

/// The members of a JSON object file of token → integer id, in the file object's order.
std::vector<std::pair<std::string, int64_t>> readNanoIdFile(const std::filesystem::path& file) {
    const auto root = daxel::JSONValue::parse(FileManager::contents(file));
    const std::string name = file.filename().string();
    if (!root.isObject()) throw ChatterboxError::malformedAsset(name + ": not an object");
    std::vector<std::pair<std::string, int64_t>> members;
    for (const auto& [key, value] : *root.objectValue()) {
        const auto id = value.isNumber() ? value.int64Value() : std::nullopt;
        if (!id) throw ChatterboxError::malformedAsset(name + ": non-integer id for '" + key + "'");
        members.emplace_back(key, *id);
    }
    return members;
}

ByteLevelBpe readNanoBpe(const std::filesystem::path& vocabURL, const std::filesystem::path& mergesURL) {
    ByteLevelBpe::Table vocab;
    for (auto& [token, id] : readNanoIdFile(vocabURL)) vocab[std::move(token)] = id;
    ByteLevelBpe::Table ranks;
    const std::string merges = FileManager::contents(mergesURL);
    int64_t rank = 0;
    for (std::size_t start = 0; start < merges.size();) {
        std::size_t end = merges.find('\n', start);
        if (end == std::string::npos) end = merges.size();
        const std::string_view line(merges.data() + start, end - start);
        if (!line.empty() && line.front() != '#') ranks[std::string(line)] = rank++;
        start = end + 1;
    }
    return ByteLevelBpe(std::move(vocab), std::move(ranks));
}


}  // namespace

ChatterboxNanoTokenizer::ChatterboxNanoTokenizer(const std::filesystem::path& vocabURL, const std::filesystem::path& mergesURL,
                                                 const std::filesystem::path& addedTokensURL)
    : bpe_(readNanoBpe(vocabURL, mergesURL)), splitRegex_(pattern) {
    for (auto& [content, id] : readNanoIdFile(addedTokensURL)) addedTokens_.push_back({std::move(content), id});
    std::stable_sort(addedTokens_.begin(), addedTokens_.end(), [](const AddedToken& a, const AddedToken& b) {
        return daxel::Text::graphemeCount(a.content) > daxel::Text::graphemeCount(b.content);
    });
}

void ChatterboxNanoTokenizer::validate(int64_t embeddingRows) const {
    const auto outside = [&](int64_t id) { return id < 0 || id >= embeddingRows; };
    const std::string bound = std::to_string(embeddingRows);
    for (const auto& [token, id] : vocab())
        if (outside(id))
            throw ChatterboxError::malformedAsset("vocab id " + std::to_string(id) + " for '" + token + "' outside 0..<" + bound);
    for (const auto& token : addedTokens_)
        if (outside(token.id))
            throw ChatterboxError::malformedAsset("added-token id " + std::to_string(token.id) + " for '" + token.content +
                                                  "' outside 0..<" + bound);
}

std::vector<ChatterboxNanoTokenizer::Segment> ChatterboxNanoTokenizer::splitAddedTokens(std::string_view text) const {
    std::vector<Segment> segments;
    if (addedTokens_.empty()) {
        if (!text.empty()) segments.emplace_back(std::string(text));
        return segments;
    }
    // The text's characters once; a token matches when it covers whole characters from one on.
    const auto characters = daxel::Text::graphemes(text);
    std::vector<char> boundary(text.size() + 1, 0);
    for (const auto character : characters) boundary[static_cast<std::size_t>(character.data() - text.data())] = 1;
    boundary[text.size()] = 1;
    std::string collected;
    for (std::size_t c = 0; c < characters.size();) {
        const auto at = static_cast<std::size_t>(characters[c].data() - text.data());
        const std::string_view rest = text.substr(at);
        const AddedToken* found = nullptr;
        for (const auto& token : addedTokens_)
            if (!token.content.empty() && rest.starts_with(token.content) && boundary[at + token.content.size()]) {
                found = &token;
                break;
            }
        if (!found) {
            collected += characters[c++];
            continue;
        }
        if (!collected.empty()) segments.emplace_back(std::exchange(collected, {}));
        segments.emplace_back(found->id);
        const std::size_t end = at + found->content.size();
        while (c < characters.size() && static_cast<std::size_t>(characters[c].data() - text.data()) < end) ++c;
    }
    if (!collected.empty()) segments.emplace_back(std::move(collected));
    return segments;
}

std::vector<int64_t> ChatterboxNanoTokenizer::encode(std::string_view text) const {
    std::vector<int64_t> ids;
    for (const auto& segment : splitAddedTokens(text)) {
        if (const auto* id = std::get_if<int64_t>(&segment)) {
            ids.push_back(*id);
            continue;
        }
        const auto& piece = std::get<std::string>(segment);
        for (const auto& match : splitRegex_.matches(piece)) {
            const auto& range = match.utf8.at(0);
            if (range && range->length > 0) bpe_.appendIds(std::string_view(piece).substr(range->location, range->length), ids);
        }
    }
    return ids;
}

std::string ChatterboxNanoTokenizer::puncNorm(std::string_view input) {
    if (input.empty()) return "You need to add some text for me to talk.";
    static constexpr std::array<SpeechTokenPunctuation::Replacement, 9> replacements{{
        {"\u2026", ", "}, {":", ","}, {"\u2014", "-"}, {"\u2013", "-"}, {" ,", ","},
        {"\u201C", "\""}, {"\u201D", "\""}, {"\u2018", "'"}, {"\u2019", "'"},
    }};
    std::string joined = SpeechTokenPunctuation::tidied(input, replacements);
    if (!joined.empty() && std::string_view(".!?-,").find(joined.back()) == std::string_view::npos) joined += '.';
    return joined;
}

}  // namespace teglo
