#pragma once
// The compiled morphological dictionary of the Japanese front end (MeCab binary format, version
// 102): the system and unknown-word lexicons (double array, tokens, features), the character
// categories and the connection-cost matrix. The files are mapped read-only and read in place;
// only the category names are decoded at open.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace teglo {

class MappedFile;

class JapaneseMecabDictionary {
public:
    struct Entry {
        int byteLength = 0;
        int leftID = 0;
        int rightID = 0;
        int cost = 0;
        std::uint32_t featureOffset = 0;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    /// The first three fields of a feature string ("*" read as empty).
    struct Feature {
        std::string leading;
        std::string pronunciation;
        std::string reading;
        friend bool operator==(const Feature&, const Feature&) = default;
    };

    struct CharInfo {
        std::uint32_t categories = 0;
        std::uint8_t defaultCategory = 0;
        std::uint8_t length = 0;
        bool group = false;
        bool invoke = false;
        friend bool operator==(const CharInfo&, const CharInfo&) = default;
    };

    class Lexicon {
    public:
        /// Maps and checks the file (named by its last path component in messages).
        explicit Lexicon(const std::filesystem::path& url);
        ~Lexicon();
        Lexicon(Lexicon&&) noexcept;
        Lexicon& operator=(Lexicon&&) noexcept;

        /// (value, byte length) of every key that is a prefix of the bytes from `from`, shortest first.
        std::vector<std::pair<std::uint32_t, std::size_t>> commonPrefixSearch(std::string_view bytes,
                                                                              std::size_t from) const;
        /// The tokens of every prefix key, shortest key first, in token order within a key.
        std::vector<Entry> entries(std::string_view bytes, std::size_t from) const;
        std::vector<Entry> entries(std::string_view exactKey) const;
        Feature feature(std::uint32_t offset) const;

        std::uint32_t leftSize() const { return leftSize_; }
        std::uint32_t rightSize() const { return rightSize_; }
        std::size_t tokenCount() const { return tokenCount_; }

    private:
        std::unique_ptr<MappedFile> file_;
        std::string_view data_;
        std::size_t dartsUnits_ = 0;
        std::size_t tokensOffset_ = 0;
        std::size_t tokenCount_ = 0;
        std::size_t featuresOffset_ = 0;
        std::size_t featuresLength_ = 0;
        std::uint32_t leftSize_ = 0;
        std::uint32_t rightSize_ = 0;
    };

    /// Opens "sys.dic", "unk.dic", "char.bin" and "matrix.bin" of the folder, in this order, and
    /// checks the lexicons' context counts against the matrix. Throws ZivuvoDuzError.modelNotLoaded
    /// for a check that fails, the platform's file error for a file that cannot be read.
    explicit JapaneseMecabDictionary(const std::filesystem::path& directory);
    ~JapaneseMecabDictionary();

    const Lexicon& system() const { return system_; }
    const Lexicon& unknown() const { return unknown_; }
    const std::vector<std::string>& categoryNames() const { return categoryNames_; }
    std::uint32_t leftSize() const { return leftSize_; }
    std::uint32_t rightSize() const { return rightSize_; }

    /// The category data of a scalar; scalars at or above U+FFFF read U+0000's.
    CharInfo charInfo(char32_t scalar) const;
    /// The cost of a word with left context `leftID` after one with right context `rightID`; 0
    /// outside the matrix.
    int connectionCost(std::uint32_t rightID, std::uint32_t leftID) const;

    static void validateLexicon(std::string_view bytes, std::string_view name);
    static void validateCharCategories(std::string_view bytes);
    static void validateConnectionMatrix(std::string_view bytes);
    /// Checks a downloaded file by its name; any other file (the word list) only for being non-empty.
    static void validateAsset(std::string_view name, const std::filesystem::path& at);

private:
    Lexicon system_;
    Lexicon unknown_;
    std::unique_ptr<MappedFile> charFile_;
    std::unique_ptr<MappedFile> matrixFile_;
    std::string_view charData_;
    std::string_view matrix_;
    std::vector<std::string> categoryNames_;
    std::size_t charMapOffset_ = 0;
    std::uint32_t leftSize_ = 0;
    std::uint32_t rightSize_ = 0;
};

}  // namespace teglo
