#include "TegloAudio/ASR/Parakeet/Streaming/Tokenizer.hpp"

#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

#include "DaxelCore/Support/JSONValue.hpp"

namespace teglo {

namespace {

/// An optional sign, then one or more ASCII digits, nothing else, within 64 bits.
std::optional<int64_t> decimalTokenId(const std::string& key) {
    std::string_view digits = key;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    // from_chars takes a minus sign but no plus sign.
    const char* begin = key.data() + (key.front() == '+' ? 1 : 0);
    const char* end = key.data() + key.size();
    int64_t value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

bool isTrimmedSpace(char32_t c) {
    // The tab and the Unicode space separators; line breaks are kept.
    return c == U'\t' || c == U' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

/// The code point starting at `i` and its length in bytes (a stray byte counts as itself).
std::pair<char32_t, size_t> codePointAt(const std::string& s, size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    if (i + length > s.size()) length = 1;
    if (length == 1) return {b, 1};
    char32_t c = b & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return {c, length};
}

std::string trimSpaces(const std::string& s) {
    size_t begin = 0;
    while (begin < s.size()) {
        const auto [c, length] = codePointAt(s, begin);
        if (!isTrimmedSpace(c)) break;
        begin += length;
    }
    size_t end = begin;
    for (size_t i = begin; i < s.size();) {
        const auto [c, length] = codePointAt(s, i);
        i += length;
        if (!isTrimmedSpace(c)) end = i;
    }
    return s.substr(begin, end - begin);
}

}  // namespace

TokenizerFormatError::TokenizerFormatError(const std::filesystem::path& path)
    : std::runtime_error("Tokenizer file is not an object of token ids to pieces: " + path.string()) {}

Tokenizer::Tokenizer(const std::filesystem::path& vocabPath) {
    std::ifstream in(vocabPath, std::ios::binary);
    if (!in) throw std::filesystem::filesystem_error("Cannot read tokenizer file", vocabPath,
                                                     std::make_error_code(std::errc::no_such_file_or_directory));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const daxel::JSONValue json = daxel::JSONValue::parse(bytes.str());
    const auto* object = json.objectValue();
    if (!object) throw TokenizerFormatError(vocabPath);
    for (const auto& [key, value] : *object) {
        const std::string* piece = value.stringValue();
        if (!piece) throw TokenizerFormatError(vocabPath);
        vocab_.emplace(key, *piece);
    }
    for (const auto& [key, piece] : vocab_)
        if (const auto id = parseTokenId(key)) idToToken_[*id] = piece;
}

std::optional<int64_t> Tokenizer::parseTokenId(const std::string& key) { return decimalTokenId(key); }

std::optional<std::string> Tokenizer::piece(int64_t id) const {
    const auto found = idToToken_.find(id);
    if (found == idToToken_.end()) return std::nullopt;
    return found->second;
}

std::string Tokenizer::decode(const std::vector<int64_t>& ids) const {
    static const std::string wordMark = "\u2581";
    std::string joined;
    for (int64_t id : ids) {
        const auto found = idToToken_.find(id);
        if (found != idToToken_.end()) joined += found->second;
    }
    std::string spaced;
    spaced.reserve(joined.size());
    for (size_t i = 0; i < joined.size();) {
        if (joined.compare(i, wordMark.size(), wordMark) == 0) {
            spaced += ' ';
            i += wordMark.size();
        } else {
            spaced += joined[i++];
        }
    }
    return trimSpaces(spaced);
}

namespace StreamingAsrUtils {

void appendAudio(const PCMBuffer& buffer, const AudioConverter& converter, std::vector<float>& audioBuffer) {
    const std::vector<float> samples = converter.resampleBuffer(buffer);
    audioBuffer.insert(audioBuffer.end(), samples.begin(), samples.end());
}

void resetSharedState(std::vector<float>& audioBuffer, std::vector<int64_t>& accumulatedTokenIds, int64_t& processedChunks) {
    audioBuffer.clear();
    accumulatedTokenIds.clear();
    processedChunks = 0;
}

bool processRemainingAudio(std::vector<float>& audioBuffer, int64_t chunkSamples,
                           const std::function<void(const std::vector<float>&)>& processChunk) {
    if (audioBuffer.empty()) return false;
    const auto chunk = static_cast<size_t>(chunkSamples);
    if (audioBuffer.size() < chunk) audioBuffer.resize(chunk, 0.0f);
    processChunk(std::vector<float>(audioBuffer.begin(), audioBuffer.begin() + static_cast<std::ptrdiff_t>(chunk)));
    audioBuffer.clear();
    return true;
}

std::string decodeTokens(const std::vector<int64_t>& ids, const Tokenizer& tokenizer) { return tokenizer.decode(ids); }

}  // namespace StreamingAsrUtils

}  // namespace teglo
