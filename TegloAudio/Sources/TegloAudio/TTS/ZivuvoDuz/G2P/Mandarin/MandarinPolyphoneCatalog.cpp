#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinPolyphoneCatalog.hpp"

#include <algorithm>
#include <set>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinText.hpp"

namespace teglo {

MandarinPolyphoneCatalog::MandarinPolyphoneCatalog(std::string_view text) {
    std::set<std::string> labelSet;
    std::vector<std::vector<std::string>> readings;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = daxel::Text::trimmingSpacesAndTabs(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        const std::size_t separator = line.find_first_of(" \t");
        if (separator == std::string_view::npos) {
            throw LoadError(Malformed{"expected '<hanzi><sep><bopomofo>', got '" + std::string(line) + "'"});
        }
        const std::string_view column1 = line.substr(0, separator);
        if (daxel::Text::graphemeCount(column1) != 1) {
            throw LoadError(Malformed{"expected single hanzi in column 1, got '" + std::string(column1) + "'"});
        }
        const std::string reading(daxel::Text::trimmingSpacesAndTabs(line.substr(separator + 1)));
        if (reading.empty()) throw LoadError(Malformed{"empty bopomofo for '" + std::string(column1) + "'"});
        const std::string character = MandarinText::nfcKey(column1);
        const auto [at, inserted] = charIndex.emplace(character, static_cast<int>(chars.size()));
        if (inserted) {
            chars.push_back(character);
            readings.emplace_back();
        }
        labelSet.insert(reading);
        readings[static_cast<std::size_t>(at->second)].push_back(reading);
    }
    // UTF-8 byte order is scalar order.
    labels.assign(labelSet.begin(), labelSet.end());
    std::unordered_map<std::string, int> labelId;
    for (std::size_t i = 0; i < labels.size(); ++i) labelId.emplace(labels[i], static_cast<int>(i));
    for (std::size_t c = 0; c < chars.size(); ++c) {
        std::vector<int> ids;
        for (const std::string& reading : readings[c]) {
            const int id = labelId.at(reading);
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        }
        candidatesByChar.emplace(chars[c], std::move(ids));
    }
}

MandarinPolyphoneCatalog MandarinPolyphoneCatalog::load(const std::filesystem::path& fileURL) {
    return MandarinPolyphoneCatalog(MandarinText::readUTF8File(fileURL));
}

std::optional<std::vector<int>> MandarinPolyphoneCatalog::candidates(std::string_view character) const {
    const auto found = candidatesByChar.find(MandarinText::nfcKey(character));
    if (found == candidatesByChar.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> MandarinPolyphoneCatalog::bopomofo(int labelId) const {
    if (labelId < 0 || static_cast<std::size_t>(labelId) >= labels.size()) return std::nullopt;
    return labels[static_cast<std::size_t>(labelId)];
}

std::optional<std::string> MandarinPolyphoneCatalog::bopomofoDigitForm(int labelId) const {
    const auto label = bopomofo(labelId);
    if (!label) return std::nullopt;
    return toneDigitForm(*label);
}

std::string MandarinPolyphoneCatalog::toneDigitForm(std::string_view reading) {
    if (reading.empty()) return std::string();
    struct Mark { std::string_view text; char digit; };
    static constexpr Mark marks[] = {{"ˊ", '2'}, {"ˇ", '3'}, {"ˋ", '4'}, {"˙", '5'}};
    // Only the last character counts; a tone mark is a character of its own.
    const auto characters = daxel::Text::graphemes(reading);
    const std::string_view last = characters.back();
    for (const Mark& mark : marks) {
        if (last == mark.text) return std::string(reading.substr(0, reading.size() - last.size())) + mark.digit;
    }
    return std::string(reading) + '1';
}

}  // namespace teglo
