#include <gtest/gtest.h>

#include "../../Support/ModelHubFixture.hpp"
#include "KestrinFailure.hpp"
#include "TegloAudio/TTS/Kestrin/KestrinManager.hpp"

namespace teglo {
namespace kestrin_manager_tests {

using testing::kestrinFailureOf;
using Sentences = std::vector<std::string>;

TEST(KestrinSentences, LineEndsAndWhiteSpaceAfterFinalMarksEndSentences) {
    const std::pair<std::string, Sentences> cases[] = {
        {"One. Two", {"One.", "Two"}},
        {"Hi!\n\nThere", {"Hi!", "There"}},
        {"3.5 apples", {"3.5 apples"}},
        {"Dr. Smith arrived.", {"Dr.", "Smith arrived."}},  // no abbreviation list
        {"Really?  Yes\u2026 fine", {"Really?", "Yes\u2026", "fine"}},
        {"first line\nsecond line", {"first line", "second line"}},
        {"a\r\nb\u2028c\u2029d\u0085e\u000Bf\u000Cg", {"a", "b", "c", "d", "e", "f", "g"}},
        {"\t  padded .  \n  \n", {"padded ."}},
        {"Wait.\u00A0Go", {"Wait.", "Go"}},  // any white space after the mark
        {"Stop.Go", {"Stop.Go"}},
        {"", {}},
        {" \n\t\n ", {}},
    };
    for (const auto& [text, sentences] : cases) EXPECT_EQ(KestrinManager::sentences(text), sentences) << text;
}

TEST(KestrinManagerLifecycle, BeforeInitialiseEveryEntryIsRefused) {
    testing::ModelHubFixture fixture;
    KestrinManager manager(KestrinVariant::int8, fixture.models(), MLComputeUnits::cpuOnly);
    const std::string notInitialized = "Kestrin backend is not initialized; call initialize() first.";
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_EQ(KestrinManager::sampleRate, 24000);
    EXPECT_EQ(kestrinFailureOf([&] { manager.synthesize("Hello there."); }), notInitialized);  // the front-end check
    EXPECT_EQ(kestrinFailureOf([&] { manager.synthesize("  \n "); }), notInitialized);         // the model check
    EXPECT_EQ(kestrinFailureOf([&] { manager.synthesizeFromPhonemes("h\u0259l"); }), notInitialized);
    EXPECT_EQ(kestrinFailureOf([&] { manager.phonemes("Hello"); }), notInitialized);
    EXPECT_TRUE(fixture.targets().empty());
}

TEST(KestrinManagerLifecycle, UnitsWithTheGPUFailInitialiseBeforeAnyDownload) {
    testing::ModelHubFixture fixture;
    for (MLComputeUnits units : {MLComputeUnits::cpuAndGPU, MLComputeUnits::all}) {
        KestrinManager manager(KestrinVariant::fp32, fixture.models(), units);
        EXPECT_EQ(kestrinFailureOf([&] { fixture.run([&] { manager.initialize(fixture.options()); }); }),
                  "Kestrin does not support compute units " + std::string(*name(units)) +
                      ": the LSTMs abort on the GPU. Use .cpuOnly or .cpuAndNeuralEngine.");
    }
    EXPECT_TRUE(fixture.targets().empty());
}

}  // namespace kestrin_manager_tests
}  // namespace teglo
