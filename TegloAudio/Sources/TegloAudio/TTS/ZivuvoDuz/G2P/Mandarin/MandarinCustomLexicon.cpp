#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinCustomLexicon.hpp"

#include <algorithm>
#include <unordered_set>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinText.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo {

namespace {

constexpr std::string_view prefix = "MandarinCustomLexicon: ";

[[noreturn]] void failLexicon(const std::string& message) {
    throw ZivuvoDuzError::inputProcessingFailed(std::string(prefix) + message);
}

MandarinCustomLexicon::Token parseToken(const std::string& word, const std::string& token) {
    if (token.empty()) failLexicon("'" + word + "' has an empty token");
    if (token.front() == '@') {
        const std::string symbols = token.substr(1);
        if (symbols.empty()) failLexicon("'" + word + "' has a bare '@' token");
        const auto& allowed = MandarinBopomofoMap::vocabularySymbols();
        for (const std::string_view c : daxel::Text::graphemes(symbols)) {
            if (!allowed.contains(std::string(c))) {
                failLexicon("'" + word + "' bopomofo token contains char '" + std::string(c) + "' that is not in the v1.1-zh vocab");
            }
        }
        return MandarinCustomLexicon::Token::bopomofo(symbols);
    }
    const auto syllable = MandarinPinyinNormalizer::parseDigitForm(token);
    if (!syllable) failLexicon("'" + word + "' has invalid pinyin token '" + token + "' (expected base+tone-digit, e.g. 'zi4')");
    if (!MandarinBopomofoMap::encode(syllable->base, syllable->tone, false)) {
        failLexicon("'" + word + "' token '" + token + "' parsed but MandarinBopomofoMap can't encode it");
    }
    return MandarinCustomLexicon::Token::syllable(*syllable);
}

std::size_t longestKey(const MandarinCustomLexicon::Entries& entries) {
    std::size_t longest = 0;
    for (const auto& entry : entries) longest = std::max(longest, daxel::Text::graphemeCount(entry.first));
    return longest;
}

}  // namespace

MandarinCustomLexicon::MandarinCustomLexicon(const std::map<std::string, std::vector<std::string>>& tokenTexts) {
    Entries entries;
    for (const auto& [word, texts] : tokenTexts) {
        if (word.empty()) failLexicon("empty word");
        if (texts.empty()) failLexicon("'" + word + "' has no tokens");
        std::vector<Token> tokens;
        for (const std::string& text : texts) tokens.push_back(parseToken(word, text));
        entries.insert_or_assign(MandarinText::nfcKey(word), std::move(tokens));
    }
    entries_ = std::move(entries);
    maxKeyCharCount_ = longestKey(entries_);
}

MandarinCustomLexicon::MandarinCustomLexicon(Entries entries) {
    for (auto& [word, tokens] : entries) entries_.insert_or_assign(MandarinText::nfcKey(word), std::move(tokens));
    maxKeyCharCount_ = longestKey(entries_);
}

const MandarinCustomLexicon& MandarinCustomLexicon::empty() {
    static const MandarinCustomLexicon lexicon;
    return lexicon;
}

MandarinCustomLexicon MandarinCustomLexicon::load(const std::filesystem::path& from) {
    const std::string bytes = FileManager::contents(from);
    if (!daxel::Text::isValidUTF8(bytes)) failLexicon("file is not valid UTF-8 at " + from.string());
    return parse(bytes);
}

MandarinCustomLexicon MandarinCustomLexicon::parse(std::string_view text) {
    std::map<std::string, std::vector<std::string>> tokenTexts;
    std::unordered_set<std::string> seen;
    std::size_t start = 0;
    std::size_t number = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        const bool lineFeedFollows = end < text.size();
        start = end + 1;
        ++number;
        if (lineFeedFollows && raw.ends_with('\r')) raw.remove_suffix(1);
        const std::string_view line = daxel::Text::trimmingSpacesAndTabs(raw);
        if (line.empty() || line.front() == '#') continue;
        const auto fields = daxel::Text::splitOnWhiteSpace(line);
        if (fields.size() < 2) failLexicon("line " + std::to_string(number) + " has no tokens: '" + std::string(line) + "'");
        const std::string word(fields[0]);
        if (!seen.insert(MandarinText::nfcKey(word)).second) failLexicon("duplicate word '" + word + "' on line " + std::to_string(number));
        tokenTexts.emplace(word, std::vector<std::string>(fields.begin() + 1, fields.end()));
    }
    return MandarinCustomLexicon(tokenTexts);
}

std::optional<MandarinCustomLexicon::Match> MandarinCustomLexicon::longestMatch(const std::vector<std::string_view>& characters,
                                                                                std::size_t from) const {
    if (entries_.empty() || from >= characters.size()) return std::nullopt;
    const std::size_t longest = std::min(characters.size() - from, maxKeyCharCount_);
    for (std::size_t length = longest; length >= 1; --length) {
        const auto found = entries_.find(MandarinText::nfcKey(characters, from, length));
        if (found != entries_.end()) return Match{length, found->second};
    }
    return std::nullopt;
}

MandarinCustomLexicon MandarinCustomLexicon::merged(const MandarinCustomLexicon& other) const {
    Entries entries = entries_;
    for (const auto& [word, tokens] : other.entries_) entries.insert_or_assign(word, tokens);
    return MandarinCustomLexicon(std::move(entries));
}

}  // namespace teglo
