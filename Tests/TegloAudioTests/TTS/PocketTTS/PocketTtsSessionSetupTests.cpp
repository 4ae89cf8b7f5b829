#include <gtest/gtest.h>

#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsSessionSetup.hpp"
#include "TegloAudioTests/Support/ModelHubFixture.hpp"
#include "TegloAudioTests/Support/PocketTtsFailures.hpp"

namespace teglo {
namespace {
namespace sessionsetup {

namespace S = PocketTtsSynthesizer;
using L = PocketTtsLanguage;
using P = PocketTtsModelPlacement;

const PocketTtsVoiceData emptyVoice{{}, 0, std::nullopt};

TEST(PocketTtsSessionSetup, ASessionNeedsABoundStoreWithItsModelsLoaded) {
    EXPECT_EQ(testing::pocketTtsFailure<PocketTTSError::ProcessingFailed>([] { S::makeSession(emptyVoice, 0.7f, 1, L::english); }),
              "PocketTtsSynthesizer requires a model store context.");
    testing::ModelHubFixture f;
    PocketTtsModelStore store(L::english, f.models(), PocketTtsPrecision::fp16, P::gpu, {}, f.options());
    EXPECT_EQ(testing::pocketTtsFailure<PocketTTSError::ModelNotFound>(
                  [&] { S::withModelStore(store, [] { return S::makeSession(emptyVoice, 0.7f, 1, L::english); }); }),
              "PocketTTS constants not loaded");
    EXPECT_EQ(S::Context::modelStore(), nullptr) << "the binding ends with the call, also when it fails";
}

}  // namespace sessionsetup
}  // namespace
}  // namespace teglo
