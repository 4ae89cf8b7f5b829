#pragma once
// French words read by the rules of French spelling, for the words no lexicon holds when the
// neural grapheme-to-phoneme model is not installed: digraphs and trigraphs (ou, oi, eau, ch, gn,
// ill…), nasal vowels before a consonant or at the end, soft c and g, s between vowels, the mute
// final e and the silent final consonants (all but c, r, f and l), "-er" and "-ez" as /e/.
// The answer is broad IPA (no stress), as the model's answers are; FrenchPhonology maps it into
// the lexicon's transcription. Pure; never fails.

#include <string>
#include <string_view>

namespace teglo::FrenchSpelling {

/// Broad IPA of `word` (letters only, any case); empty for an empty word.
std::string broadIpa(std::string_view word);

}  // namespace teglo::FrenchSpelling
