#pragma once
// The Japanese front end of the Kokoro engine: opened once on a folder with the four dictionary
// files and the word list "ja_words.txt", it turns one text at a time into its phoneme text.
// Everything it holds is fixed at construction, so calls may come from any thread.

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "TegloAudio/TTS/ZivuvoDuz/G2P/Japanese/JapaneseTokenizer.hpp"

namespace teglo {

class JapaneseG2P {
public:
    /// Opens the dictionary (its errors unchanged), then reads "ja_words.txt" (the file error, or
    /// a system error for text that is not UTF-8).
    explicit JapaneseG2P(const std::filesystem::path& directory);

    /// The phoneme text, never empty; throws ZivuvoDuzError.inputProcessingFailed for a blank text
    /// or one that yields no phonemes.
    std::string phonemize(std::string_view text) const;
    /// The tokenizer's words for the text.
    std::vector<JapaneseTokenizer::Word> tokens(std::string_view text) const;

    const std::set<std::string>& dictionaryWords() const { return dictionaryWords_; }

    /// The word list's entries: lines split at every line break, trimmed of spaces and tabs.
    static std::set<std::string> wordList(std::string_view text);

private:
    JapaneseTokenizer tokenizer_;
    std::set<std::string> dictionaryWords_;
};

}  // namespace teglo
