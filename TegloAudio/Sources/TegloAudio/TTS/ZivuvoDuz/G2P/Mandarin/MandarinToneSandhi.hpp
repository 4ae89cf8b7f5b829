#pragma once
// Rewrites of a stretch of Mandarin syllables between dictionary lookup and encoding: erhua
// (a suffix 儿 folded into the syllable before it), the sandhi of 不 and 一, and third-tone
// sandhi, on a plain run or with word boundaries and part-of-speech tags. Pure functions that
// work in place; tones other than 1 to 4 are left alone by every rule.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinPinyinNormalizer.hpp"

namespace teglo {

namespace MandarinErhua {

/// Words whose final 儿 is always an erhua suffix.
const std::unordered_set<std::string>& mustErhua();
/// Words (and endings of two or three characters) whose 儿 keeps its own syllable.
const std::unordered_set<std::string>& notErhua();

/// Whether the word's final 儿 (or 兒) is an erhua suffix, judged with the characters that came
/// before it in the current stretch.
bool isSuffix(const std::vector<std::string_view>& word, const std::vector<std::string_view>& preceding);
/// Folds each marked "er" suffix into the syllable before it.
void merge(std::vector<MandarinPinyinNormalizer::Syllable>& syllables);

}  // namespace MandarinErhua

namespace MandarinToneSandhi {

/// 不 and 一 sandhi, then third-tone sandhi, over a run without word structure.
void apply(std::vector<MandarinPinyinNormalizer::Syllable>& syllables);

}  // namespace MandarinToneSandhi

namespace MandarinToneSandhiPOS {

/// A word: the half-open range [first, second) of syllable indices (it may be empty).
using WordRange = std::pair<std::size_t, std::size_t>;

/// The word-aware sandhi. Throws std::invalid_argument when the lists differ in length or a
/// range is reversed or reaches past the syllables. With no words, the 不/一 rules still run
/// and the third-tone step has nothing to work on.
void apply(std::vector<MandarinPinyinNormalizer::Syllable>& syllables, const std::vector<WordRange>& words,
           const std::vector<std::string>& tags);

}  // namespace MandarinToneSandhiPOS

}  // namespace teglo
