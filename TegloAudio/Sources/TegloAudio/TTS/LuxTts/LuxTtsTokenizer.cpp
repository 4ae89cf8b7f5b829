#include "TegloAudio/TTS/LuxTts/LuxTtsTokenizer.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsError.hpp"
#include "TegloAudio/TTS/Shared/DecimalInteger.hpp"

namespace teglo {

namespace {

std::string readTokensText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw LuxTtsError::tokenizerFailed("cannot read " + file.string() + ": " + std::strerror(errno));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) throw LuxTtsError::tokenizerFailed("cannot read " + file.string() + ": " + std::strerror(errno));
    std::string text = std::move(bytes).str();
    if (!daxel::Text::isValidUTF8(text))
        throw LuxTtsError::tokenizerFailed("cannot read " + file.string() + ": the file is not UTF-8 text");
    return text;
}

}  // namespace

LuxTtsTokenizer::LuxTtsTokenizer(const std::filesystem::path& tokensFileURL) {
    const std::string text = readTokensText(tokensFileURL);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        const std::size_t tab = line.find('\t');
        const auto id = tab == std::string_view::npos ? std::nullopt : parseDecimalInteger(line.substr(tab + 1));
        if (!id) throw LuxTtsError::tokenizerFailed("malformed tokens.txt line: " + std::string(line));
        std::string token(line.substr(0, tab));
        if (tokenToId_.contains(token)) throw LuxTtsError::tokenizerFailed("duplicate token: " + token);
        tokenToId_.emplace(std::move(token), *id);
    }
    const auto pad = tokenToId_.find("_");
    if (pad == tokenToId_.end()) throw LuxTtsError::tokenizerFailed("tokens.txt has no pad token '_'");
    padId_ = pad->second;
}

std::vector<int64_t> LuxTtsTokenizer::tokenIds(std::string_view phonemes) const {
    std::vector<int64_t> ids;
    std::set<std::string> unknown;
    std::size_t offset = 0;
    while (offset < phonemes.size()) {
        const std::size_t from = offset;
        daxel::Text::decodeCodePoint(phonemes, offset);
        std::string scalar(phonemes.substr(from, offset - from));
        const auto found = tokenToId_.find(scalar);
        if (found != tokenToId_.end()) ids.push_back(found->second);
        else unknown.insert(std::move(scalar));
    }
    if (!unknown.empty()) {
        std::string names;
        for (const auto& scalar : unknown) names += (names.empty() ? "" : " ") + scalar;
        AppLogger("LuxTtsTokenizer").warning("Skipped OOV phoneme tokens: " + names);
    }
    return ids;
}

std::vector<int64_t> LuxTtsTokenizer::tokenIds(const std::vector<std::string>& tokens) const {
    std::vector<int64_t> ids;
    ids.reserve(tokens.size());
    for (const auto& token : tokens) {
        const auto found = tokenToId_.find(token);
        if (found != tokenToId_.end()) ids.push_back(found->second);
    }
    return ids;
}

}  // namespace teglo
