#pragma once
// The English front end's downloads on the fake hub: the synthetic G2P pair and its vocabulary
// in the "kokoro" repository, and a small "us_lexicon_cache.json". The G2P behaviours stay
// registered for the whole process, since the one shared G2P model keeps what it loaded.

#include <string>

#include "Support/ModelBundles.hpp"
#include "Support/SyntheticG2P.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudioTests/Support/ModelHubFixture.hpp"

namespace teglo::testing {

/// "hello" and "there" in the lower-case table, the letters A, I and S in the case-sensitive one.
inline const std::string englishLexiconJSON =
    "{\"lower\": {\"hello\": [\"h\", \"\u0259\", \"l\", \"O\"], \"there\": [\"\u00F0\", \"\u025B\", \"\u0279\"]},"
    " \"caseSensitive\": {\"A\": [\"A\"], \"I\": [\"I\"], \"S\": [\"\u025B\", \"s\"]}}";

inline void publishEnglishFrontEnd(ModelHubFixture& fixture, const std::string& lexiconJSON = englishLexiconJSON) {
    static const ScriptedModelRegistration encoder("EnglishFrontEndG2PEncoder", SyntheticG2P::encoder());
    static const ScriptedModelRegistration decoder("EnglishFrontEndG2PDecoder", SyntheticG2P::tableDecoder());
    const auto repository = fixture.hubRepository(Repo::kokoro);
    writeScriptedBundle(repository / "G2PEncoder.mlmodelc", encoder.name(), SyntheticG2P::encoderDescription());
    writeScriptedBundle(repository / "G2PDecoder.mlmodelc", decoder.name(), SyntheticG2P::decoderDescription());
    fixture.publish(Repo::kokoro, "g2p_vocab.json", SyntheticG2P::vocabularyJSON);
    fixture.publish(Repo::kokoro, "us_lexicon_cache.json", lexiconJSON);
}

}  // namespace teglo::testing
