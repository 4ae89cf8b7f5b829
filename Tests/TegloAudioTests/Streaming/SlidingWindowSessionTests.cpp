#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "../Support/ModelHubFixture.hpp"
#include "ScriptedUnifiedModels.hpp"
#include "Support/ModelBundles.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/SlidingWindowAsrSession.hpp"
#include "TegloAudio/ASR/Parakeet/Unified/StreamingUnifiedAsrManager.hpp"

namespace teglo {
namespace sliding_window_session_tests {

namespace fs = std::filesystem;

class SlidingWindowSessionTest : public ::testing::Test {
protected:
    void SetUp() override { f.hub.env.set("XDG_DATA_HOME", (f.local.path() / "data").c_str()); }
    void publishParakeet() { parakeet.writeFolder(f.hubRepository(Repo::parakeetV3)); }
    void publishUnified() {
        unified = std::make_unique<testing::UnifiedModels>(f.hubRepository(Repo::parakeetUnified), UnifiedConfig(70, 7, 1));
    }
    size_t logged(const std::string& text) const { return f.logged(text).size(); }
    /// Runs `body` on `count` threads released together and gives their results.
    template <class Body>
    static auto together(int count, Body body) {
        std::latch start(count);
        std::vector<decltype(body(0))> results(static_cast<size_t>(count));
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                results[static_cast<size_t>(i)] = body(i);
            });
        for (auto& thread : threads) thread.join();
        return results;
    }

    testing::ModelHubFixture f;
    testing::SyntheticParakeetV3 parakeet;
    std::unique_ptr<testing::UnifiedModels> unified;
};

TEST_F(SlidingWindowSessionTest, TheMicrophoneAndTheSystemAudioShareOneModelLoad) {
    publishParakeet();
    SlidingWindowAsrSession session;
    EXPECT_EQ(logged("Created new SlidingWindowAsrSession"), 1u);
    const auto microphone = session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig());
    const auto system = session.createStream(AudioSource::system, SlidingWindowAsrConfig::streaming());
    ASSERT_TRUE(microphone && system);
    EXPECT_NE(microphone, system);
    EXPECT_EQ(microphone->source(), AudioSource::microphone);
    EXPECT_EQ(system->source(), AudioSource::system);
    EXPECT_EQ(logged("Loading ASR models for session..."), 1u);
    EXPECT_EQ(logged("Loaded Encoder.mlmodelc with compute units"), 1u);
    EXPECT_EQ(logged("ASR models loaded successfully"), 1u);
    EXPECT_EQ(logged("Creating new stream for source: microphone"), 1u);
    EXPECT_EQ(logged("Creating new stream for source: system"), 1u);

    // Asked again, even with another configuration: the first, with a warning, nothing loaded.
    const auto requests = f.hub.hub.server().requestCount();
    EXPECT_EQ(session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::streaming()), microphone);
    EXPECT_EQ(logged("Stream already exists for source: microphone. Returning existing stream."), 1u);
    EXPECT_EQ(f.hub.hub.server().requestCount(), requests);
    session.loadModels();
    EXPECT_EQ(logged("Models already loaded, skipping initialization"), 2u);  // the system's stream, then here
    EXPECT_EQ(session.activeStreams().size(), 2u);
    EXPECT_EQ(session.getStream(AudioSource::system), system);

    session.removeStream(AudioSource::system);
    session.removeStream(AudioSource::system);
    EXPECT_EQ(logged("Removed stream for source: system"), 1u);
    EXPECT_EQ(session.getStream(AudioSource::system), nullptr);
    session.cleanup();
}

TEST_F(SlidingWindowSessionTest, OverlappingCreationsForOneSourceGiveOneRecogniserAndOneLoad) {
    publishParakeet();
    SlidingWindowAsrSession session;
    const auto streams = together(6, [&](int i) {
        return session.createStream(i % 2 ? AudioSource::system : AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig());
    });
    for (size_t i = 2; i < streams.size(); ++i) EXPECT_EQ(streams[i], streams[i % 2]) << i;
    EXPECT_NE(streams[0], streams[1]);
    EXPECT_EQ(logged("Creating new stream for source: microphone"), 1u);
    EXPECT_EQ(logged("Creating new stream for source: system"), 1u);
    EXPECT_EQ(logged("ASR models loaded successfully"), 1u);
    EXPECT_EQ(logged("Loaded Encoder.mlmodelc with compute units"), 1u);
    session.cleanup();

    publishUnified();
    const auto engines = together(4, [&](int) { return session.createEngine(StreamingModelVariant::parakeetUnified640ms, AudioSource::system); });
    for (const auto& engine : engines) EXPECT_EQ(engine, engines[0]);
    EXPECT_EQ(logged("Creating Parakeet Unified 0.6B (640ms) engine for source: system"), 1u);
}

TEST_F(SlidingWindowSessionTest, AFailedLoadEntersNothingAndItsErrorReachesTheCaller) {
    SlidingWindowAsrSession session;  // nothing published: the download fails
    EXPECT_ANY_THROW(session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig()));
    EXPECT_FALSE(session.hasLoadedModels());
    EXPECT_TRUE(session.activeStreams().empty());
    EXPECT_ANY_THROW(session.createEngine(StreamingModelVariant::parakeetUnified640ms, AudioSource::microphone));
    EXPECT_EQ(session.getEngine(AudioSource::microphone), nullptr);
    // Once the models exist the same calls succeed.
    publishParakeet();
    EXPECT_NE(session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig()), nullptr);
    session.cleanup();

    EXPECT_EQ(std::string(SlidingWindowAsrError::modelsNotLoaded().what()), "ASR models have not been loaded");
    const std::string exists = SlidingWindowAsrError::streamAlreadyExists(AudioSource::microphone).what();
    EXPECT_EQ(exists.substr(exists.size() - 10), "microphone");
}

TEST_F(SlidingWindowSessionTest, EnginesAreMadeByVariantAndTheFirstOfASourceStays) {
    publishUnified();
    SlidingWindowAsrSession session;
    const auto engine = session.createEngine(StreamingModelVariant::parakeetUnified640ms, AudioSource::microphone);
    ASSERT_NE(dynamic_cast<StreamingUnifiedAsrManager*>(engine.get()), nullptr);
    EXPECT_FALSE(session.hasLoadedModels());  // an engine loads its own models only
    EXPECT_EQ(session.createEngine(StreamingModelVariant::nemotron560ms, AudioSource::microphone), engine);
    EXPECT_EQ(logged("Engine already exists for source: microphone. Returning existing engine."), 1u);
    EXPECT_EQ(session.getEngine(AudioSource::microphone), engine);
    EXPECT_EQ(session.getEngine(AudioSource::system), nullptr);

    // The engine transcribes: its first 640 ms window decodes frames 0 ..< 7.
    engine->appendAudio(testing::monoBuffer(std::vector<float>(10240, 0.01f)));
    engine->processBufferedAudio();
    EXPECT_EQ(engine->getPartialTranscript(), "t1 t2 t3 t4 t5 t6 t7");

    session.cleanup();
    EXPECT_EQ(logged("Reset engine for source: microphone"), 1u);
    EXPECT_EQ(engine->getPartialTranscript(), "");  // reset, not cleaned up: its models stay
    engine->appendAudio(testing::monoBuffer(std::vector<float>(10240, 0.01f)));
    EXPECT_NO_THROW(engine->processBufferedAudio());
    EXPECT_EQ(session.getEngine(AudioSource::microphone), nullptr);
    session.removeEngine(AudioSource::microphone);
    EXPECT_EQ(logged("Removed engine for source: "), 0u);
}

TEST_F(SlidingWindowSessionTest, CleanupCancelsStreamsResetsEnginesAndEmptiesTheSession) {
    {
        SlidingWindowAsrSession empty;
        empty.cleanup();
        EXPECT_EQ(logged("Cleaning up SlidingWindowAsrSession..."), 1u);
        EXPECT_EQ(logged("SlidingWindowAsrSession cleanup complete"), 1u);
        EXPECT_EQ(logged("Cancelled stream"), 0u);
        EXPECT_EQ(logged("Reset engine"), 0u);
    }
    publishParakeet();
    SlidingWindowAsrSession session;
    const auto stream = session.createStream(AudioSource::system, SlidingWindowAsrConfig::defaultConfig());
    auto updates = stream->transcriptionUpdates();
    session.cleanup();
    EXPECT_EQ(logged("Cancelled stream for source: system"), 1u);
    EXPECT_FALSE(updates.next().has_value());  // the cancelled stream's updates have ended
    EXPECT_TRUE(session.activeStreams().empty());
    EXPECT_FALSE(session.hasLoadedModels());
    // Reusable: the next stream loads the models anew (from the local copy).
    EXPECT_NE(session.createStream(AudioSource::system, SlidingWindowAsrConfig::defaultConfig()), stream);
    EXPECT_EQ(logged("ASR models loaded successfully"), 2u);
    session.cleanup();
}

}  // namespace sliding_window_session_tests
}  // namespace teglo
