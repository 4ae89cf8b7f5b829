#include "TegloAudio/TTS/ZivuvoDuz/G2P/Japanese/JapaneseMecabDictionary.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"
#include "TegloPlatform/Files/MappedFile.hpp"

namespace teglo {

namespace {

constexpr std::size_t headerSize = 72;

std::uint32_t u32(std::string_view b, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])); };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}
std::uint16_t u16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
std::int32_t i32(std::string_view b, std::size_t at) { return static_cast<std::int32_t>(u32(b, at)); }
std::int16_t i16(std::string_view b, std::size_t at) { return static_cast<std::int16_t>(u16(b, at)); }

[[noreturn]] void fail(std::string message) { throw ZivuvoDuzError::modelNotLoaded(std::move(message)); }

std::string count(std::uint64_t n) { return std::to_string(n); }

std::unique_ptr<MappedFile> mapped(const std::filesystem::path& file) { return std::make_unique<MappedFile>(file); }

}  // namespace

// MARK: - Checks

void JapaneseMecabDictionary::validateLexicon(std::string_view bytes, std::string_view name) {
    const std::string prefix = "MeCab dictionary " + std::string(name);
    if (bytes.size() < headerSize) fail(prefix + " is truncated");
    const std::uint32_t version = u32(bytes, 4);
    if (version != 102) fail(prefix + " has version " + count(version) + ", expected 102");
    const std::uint64_t d = u32(bytes, 24);
    const std::uint64_t t = u32(bytes, 28);
    const std::uint64_t f = u32(bytes, 32);
    if (u32(bytes, 12) == 0 || u32(bytes, 16) == 0 || u32(bytes, 20) == 0 || d == 0 || t == 0 || f == 0 || d % 8 != 0 ||
        t % 16 != 0) {
        fail(prefix + " has an empty section");
    }
    const std::uint64_t implied = headerSize + d + t + f;
    if (bytes.size() != implied) fail(prefix + " is " + count(bytes.size()) + " bytes, header implies " + count(implied));
}

void JapaneseMecabDictionary::validateCharCategories(std::string_view bytes) {
    if (bytes.size() < 4) fail("MeCab char.bin is truncated");
    const std::uint64_t n = u32(bytes, 0);
    if (n == 0 || bytes.size() != 32 * n + 262144) {
        fail("MeCab char.bin is " + count(bytes.size()) + " bytes with " + count(n) + " categories");
    }
}

void JapaneseMecabDictionary::validateConnectionMatrix(std::string_view bytes) {
    if (bytes.size() < 4) fail("MeCab matrix.bin is truncated");
    const std::uint64_t l = u16(bytes, 0);
    const std::uint64_t r = u16(bytes, 2);
    if (l == 0 || r == 0 || bytes.size() != 2 * l * r + 4) {
        fail("MeCab matrix.bin is " + count(bytes.size()) + " bytes for " + count(l) + "×" + count(r) + " contexts");
    }
}

void JapaneseMecabDictionary::validateAsset(std::string_view name, const std::filesystem::path& at) {
    const MappedFile file(at);
    if (name == "sys.dic" || name == "unk.dic") {
        validateLexicon(file.bytes(), name);
    } else if (name == "char.bin") {
        validateCharCategories(file.bytes());
    } else if (name == "matrix.bin") {
        validateConnectionMatrix(file.bytes());
    } else if (file.bytes().empty()) {
        fail("Japanese G2P asset " + std::string(name) + " is empty");
    }
}

// MARK: - Lexicon

JapaneseMecabDictionary::Lexicon::Lexicon(const std::filesystem::path& url) : file_(mapped(url)) {
    data_ = file_->bytes();
    validateLexicon(data_, url.filename().string());
    const std::size_t d = u32(data_, 24);
    const std::size_t t = u32(data_, 28);
    dartsUnits_ = d / 8;
    tokensOffset_ = headerSize + d;
    tokenCount_ = t / 16;
    featuresOffset_ = headerSize + d + t;
    featuresLength_ = u32(data_, 32);
    leftSize_ = u32(data_, 16);
    rightSize_ = u32(data_, 20);
}

JapaneseMecabDictionary::Lexicon::~Lexicon() = default;
JapaneseMecabDictionary::Lexicon::Lexicon(Lexicon&&) noexcept = default;
JapaneseMecabDictionary::Lexicon& JapaneseMecabDictionary::Lexicon::operator=(Lexicon&&) noexcept = default;

std::vector<std::pair<std::uint32_t, std::size_t>> JapaneseMecabDictionary::Lexicon::commonPrefixSearch(
    std::string_view bytes, std::size_t from) const {
    std::vector<std::pair<std::uint32_t, std::size_t>> found;
    const std::size_t units = dartsUnits_;
    if (units < 1) return found;
    const auto base = [&](std::size_t i) { return i32(data_, headerSize + 8 * i); };
    const auto check = [&](std::size_t i) { return u32(data_, headerSize + 8 * i + 4); };
    const auto collect = [&](std::int64_t node, std::size_t length) {
        const auto n = static_cast<std::uint32_t>(node);
        if (n < units && check(n) == n && base(n) < 0) {
            found.emplace_back(static_cast<std::uint32_t>(-static_cast<std::int64_t>(base(n)) - 1), length);
        }
    };
    std::int64_t node = base(0);
    for (std::size_t i = from; i < bytes.size(); ++i) {
        collect(node, i - from);
        const std::int64_t p = node + static_cast<unsigned char>(bytes[i]) + 1;
        if (p < 0 || p >= static_cast<std::int64_t>(units) || static_cast<std::int64_t>(check(static_cast<std::size_t>(p))) != node) {
            return found;
        }
        node = base(static_cast<std::size_t>(p));
    }
    collect(node, bytes.size() > from ? bytes.size() - from : 0);
    return found;
}

std::vector<JapaneseMecabDictionary::Entry> JapaneseMecabDictionary::Lexicon::entries(std::string_view bytes,
                                                                                       std::size_t from) const {
    std::vector<Entry> out;
    for (const auto& [value, length] : commonPrefixSearch(bytes, from)) {
        const std::uint32_t tokens = value & 0xFF;
        const std::size_t first = value >> 8;
        for (std::size_t k = 0; k < tokens; ++k) {
            if (first + k >= tokenCount_) continue;
            const std::size_t at = tokensOffset_ + 16 * (first + k);
            out.push_back({static_cast<int>(length), u16(data_, at), u16(data_, at + 2), i16(data_, at + 6),
                           u32(data_, at + 8)});
        }
    }
    return out;
}

std::vector<JapaneseMecabDictionary::Entry> JapaneseMecabDictionary::Lexicon::entries(std::string_view exactKey) const {
    std::vector<Entry> out;
    for (const Entry& entry : entries(exactKey, 0)) {
        if (static_cast<std::size_t>(entry.byteLength) == exactKey.size()) out.push_back(entry);
    }
    return out;
}

JapaneseMecabDictionary::Feature JapaneseMecabDictionary::Lexicon::feature(std::uint32_t offset) const {
    if (offset >= featuresLength_) return {};
    const std::string_view section = data_.substr(featuresOffset_, featuresLength_);
    std::string_view text = section.substr(offset);
    text = text.substr(0, text.find('\0'));
    const std::string decoded = daxel::Text::repairingUTF8(text);
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (fields.size() < 3) {
        const std::size_t comma = decoded.find(',', start);
        fields.push_back(decoded.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    const auto field = [&](std::size_t i) { return i < fields.size() && fields[i] != "*" ? fields[i] : std::string(); };
    return {field(0), field(1), field(2)};
}

// MARK: - Dictionary

JapaneseMecabDictionary::JapaneseMecabDictionary(const std::filesystem::path& directory)
    : system_(directory / "sys.dic"), unknown_(directory / "unk.dic"), charFile_(mapped(directory / "char.bin")) {
    charData_ = charFile_->bytes();
    validateCharCategories(charData_);
    const std::size_t n = u32(charData_, 0);
    for (std::size_t k = 0; k < n; ++k) {
        std::string_view name = charData_.substr(4 + 32 * k, 32);
        name = name.substr(0, name.find('\0'));
        categoryNames_.push_back(daxel::Text::repairingUTF8(name));
    }
    charMapOffset_ = 4 + 32 * n;
    matrixFile_ = mapped(directory / "matrix.bin");
    matrix_ = matrixFile_->bytes();
    validateConnectionMatrix(matrix_);
    leftSize_ = u16(matrix_, 0);
    rightSize_ = u16(matrix_, 2);
    for (const Lexicon* lexicon : {&system_, &unknown_}) {
        if (lexicon->leftSize() != leftSize_ || lexicon->rightSize() != rightSize_) {
            fail("MeCab dictionary contexts " + count(lexicon->leftSize()) + "×" + count(lexicon->rightSize()) +
                 " do not match matrix.bin " + count(leftSize_) + "×" + count(rightSize_));
        }
    }
}

JapaneseMecabDictionary::~JapaneseMecabDictionary() = default;

JapaneseMecabDictionary::CharInfo JapaneseMecabDictionary::charInfo(char32_t scalar) const {
    const std::size_t index = scalar < 0xFFFF ? scalar : 0;
    const std::uint32_t word = u32(charData_, charMapOffset_ + 4 * index);
    return {word & 0x3FFFF, static_cast<std::uint8_t>((word >> 18) & 0xFF), static_cast<std::uint8_t>((word >> 26) & 0xF),
            ((word >> 30) & 1) != 0, ((word >> 31) & 1) != 0};
}

int JapaneseMecabDictionary::connectionCost(std::uint32_t rightID, std::uint32_t leftID) const {
    if (rightID >= leftSize_ || leftID >= rightSize_) return 0;
    return i16(matrix_, 4 + 2 * (rightID + static_cast<std::size_t>(leftSize_) * leftID));
}

}  // namespace teglo
