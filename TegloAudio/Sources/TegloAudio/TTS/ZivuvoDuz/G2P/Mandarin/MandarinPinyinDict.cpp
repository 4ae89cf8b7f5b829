#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinPinyinDict.hpp"

#include <algorithm>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinText.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo {

namespace {

std::uint8_t dictByteAt(std::string_view bytes, std::size_t at) { return static_cast<std::uint8_t>(bytes[at]); }

/// Reads `count` readings from `q`, failing with names built from `prefix`.
std::vector<std::string> dictReadReadings(std::string_view bytes, std::size_t& q, unsigned count, const std::string& prefix) {
    std::vector<std::string> readings;
    readings.reserve(count);
    for (unsigned k = 0; k < count; ++k) {
        if (q >= bytes.size()) throw MandarinPinyinDict::LoadError(MandarinPinyinDict::Truncated{prefix + " pinyin"});
        const std::size_t length = dictByteAt(bytes, q);
        if (q + 1 + length > bytes.size()) throw MandarinPinyinDict::LoadError(MandarinPinyinDict::Truncated{prefix + " pinyin payload"});
        const std::string_view text = bytes.substr(q + 1, length);
        if (!daxel::Text::isValidUTF8(text)) throw MandarinPinyinDict::LoadError(MandarinPinyinDict::Truncated{prefix + " pinyin utf8"});
        readings.emplace_back(text);
        q += 1 + length;
    }
    return readings;
}

}  // namespace

MandarinPinyinDict::MandarinPinyinDict(Phrases phrases, Singles singles) {
    auto tables = std::make_shared<Tables>();
    for (auto& [key, readings] : phrases) {
        const std::string nfc = MandarinText::nfcKey(key);
        tables->maxPhraseCharCount = std::max(tables->maxPhraseCharCount, daxel::Text::graphemeCount(nfc));
        tables->phrases.insert_or_assign(nfc, std::move(readings));
    }
    tables->singles = std::move(singles);
    tables_ = std::move(tables);
}

MandarinPinyinDict::Singles MandarinPinyinDict::parseSingles(std::string_view bytes) {
    Singles table;
    std::size_t p = 0;
    while (p < bytes.size()) {
        if (bytes.size() - p < 5) throw LoadError(Truncated{"singles"});
        const std::uint32_t scalar = static_cast<std::uint32_t>(dictByteAt(bytes, p)) |
                                     static_cast<std::uint32_t>(dictByteAt(bytes, p + 1)) << 8 |
                                     static_cast<std::uint32_t>(dictByteAt(bytes, p + 2)) << 16 |
                                     static_cast<std::uint32_t>(dictByteAt(bytes, p + 3)) << 24;
        const unsigned count = dictByteAt(bytes, p + 4);
        std::size_t q = p + 5;
        table.insert_or_assign(scalar, dictReadReadings(bytes, q, count, "singles"));
        p = q;
    }
    return table;
}

MandarinPinyinDict::Phrases MandarinPinyinDict::parsePhrases(std::string_view bytes) {
    Phrases table;
    std::size_t p = 0;
    while (p < bytes.size()) {
        if (bytes.size() - p < 3) throw LoadError(Truncated{"phrases"});
        const std::size_t keyLength = static_cast<std::size_t>(dictByteAt(bytes, p)) | static_cast<std::size_t>(dictByteAt(bytes, p + 1)) << 8;
        if (p + 3 + keyLength > bytes.size()) throw LoadError(Truncated{"phrases payload"});
        const std::string_view key = bytes.substr(p + 2, keyLength);
        if (!daxel::Text::isValidUTF8(key)) throw LoadError(Truncated{"phrases utf8"});
        const unsigned count = dictByteAt(bytes, p + 2 + keyLength);
        std::size_t q = p + 3 + keyLength;
        table.insert_or_assign(std::string(key), dictReadReadings(bytes, q, count, "phrases"));
        p = q;
    }
    return table;
}

MandarinPinyinDict MandarinPinyinDict::load(const std::filesystem::path& singlesURL, const std::filesystem::path& phrasesURL) {
    Singles singles = parseSingles(FileManager::contents(singlesURL));
    Phrases phrases = parsePhrases(FileManager::contents(phrasesURL));
    return MandarinPinyinDict(std::move(phrases), std::move(singles));
}

}  // namespace teglo
