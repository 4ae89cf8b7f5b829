#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <numeric>
#include <thread>

#include "../Streaming/ScriptedStreamingModels.hpp"
#include "../Support/LogCapture.hpp"
#include "../Support/ModelHubFixture.hpp"
#include "../Support/TestAudio.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "TegloAudio/Enhancement/Dunmere/DunmereStream.hpp"
#include "TegloAudio/ModelNames.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;
using testing::feature;

// A delay line: "enhanced" is the microphone signal 256 samples late (minus the reference, so
// the reference is seen to arrive), the state "buf" holding the last 256 microphone samples.
// `enhancedLength` shortens the output, `fail` makes calls throw; a gate can hold a call.
class DelayLine {
public:
    DelayLine(const fs::path& folder, int64_t n, std::vector<std::string> dropped = {}, int64_t micLength = -1)
        : n_(n), bundle_(folder / "delay.mlmodelc") {
        const int64_t mic = micLength > 0 ? micLength : n;
        const MLModelDescription description{
            {feature("mic", DT::float32, {1, mic}), feature("ref", DT::float32, {1, mic}), feature("in_buf", DT::float32, {1, 256})},
            {feature("enhanced", DT::float32, {1, -1}), feature("out_buf", DT::float32, {1, 256})}};
        models_.write(folder, "delay.mlmodelc", testing::withoutOutputs(description, dropped), [this](const MLArrayMap& in) {
            {
                std::unique_lock lock(mutex_);
                calls_.push_back((*in.at("mic"))[0]);
                entered_ = true;
                changed_.notify_all();
                changed_.wait(lock, [&] { return !held_; });
            }
            if (fail) throw std::runtime_error("scripted failure");
            std::vector<double> line(256 + static_cast<size_t>(n_));
            for (int64_t i = 0; i < 256; ++i) line[static_cast<size_t>(i)] = (*in.at("in_buf"))[i];
            for (int64_t i = 0; i < n_; ++i) line[static_cast<size_t>(256 + i)] = (*in.at("mic"))[i] - (*in.at("ref"))[i];
            const int64_t length = enhancedLength.load() > 0 ? enhancedLength.load() : n_;
            auto enhanced = MLMultiArray::make({1, length}, DT::float32);
            for (int64_t i = 0; i < length; ++i) (*enhanced)[i] = line[static_cast<size_t>(i)];
            auto buf = MLMultiArray::make({1, 256}, DT::float32);
            for (int64_t i = 0; i < 256; ++i) (*buf)[i] = line[static_cast<size_t>(n_ + i)];
            return MLArrayMap{{"enhanced", enhanced}, {"out_buf", buf}};
        });
    }
    std::shared_ptr<MLModel> load() const { return MLModel::load(bundle_); }
    size_t calls() {
        std::lock_guard lock(mutex_);
        return calls_.size();
    }
    std::vector<double> firstSamples() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
        entered_ = false;
    }
    void waitUntilEntered() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return entered_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }

    std::atomic<bool> fail{false};
    std::atomic<int64_t> enhancedLength{-1};

private:
    int64_t n_;
    fs::path bundle_;
    testing::ScriptedModelSet models_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool entered_ = false;
    std::vector<double> calls_;
};

std::vector<float> signal(size_t count, float offset = 0) {
    std::vector<float> out(count);
    for (size_t i = 0; i < count; ++i) out[i] = offset + static_cast<float>(i % 1000) / 1000.0f + 0.001f;
    return out;
}

TEST(DunmereStream, OutputIsTheInputSampleForSampleWhateverThePieces) {
    struct Case {
        int64_t n;
        std::vector<size_t> pieces;
        std::vector<size_t> returned;  // per enhance call, then the flush
    };
    const std::vector<Case> cases{
        {256, {256, 512}, {0, 512, 256}},
        {256, {255, 1}, {0, 0, 256}},
        {4096, {4096, 4096}, {3840, 4096, 256}},
        {4096, {100}, {0, 100}},
        {256, {1, 300, 77, 1000, 3}, {0, 0, 0, 1024, 0, 357}},
        {4096, {5000, 3000, 10}, {3840, 0, 0, 4170}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.n << " in pieces of " << c.pieces.size());
        testing::TestAudioFolder folder;
        DelayLine model(folder.path(), c.n);
        DunmereStream stream(model.load(), c.n);
        EXPECT_EQ(stream.stateCount(), 1);
        const size_t total = std::accumulate(c.pieces.begin(), c.pieces.end(), size_t{0});
        const auto mic = signal(total);
        const std::vector<float> silence(total, 0.0f);
        for (int pass = 0; pass < 2; ++pass) {  // the second clip after the flush behaves the same
            std::vector<float> out;
            std::vector<size_t> returned;
            size_t at = 0;
            for (size_t piece : c.pieces) {
                const auto got = stream.enhance(std::span(mic).subspan(at, piece), std::span(silence).subspan(at, piece));
                returned.push_back(got.size());
                out.insert(out.end(), got.begin(), got.end());
                at += piece;
            }
            const auto tail = stream.flush();
            returned.push_back(tail.size());
            out.insert(out.end(), tail.begin(), tail.end());
            EXPECT_EQ(returned, c.returned) << "pass " << pass;
            ASSERT_EQ(out.size(), total);
            for (size_t i = 0; i < total; ++i) ASSERT_FLOAT_EQ(out[i], mic[i]) << "sample " << i << " pass " << pass;
        }
    }
}

TEST(DunmereStream, FlushOfAFreshStreamAndResetRunNothing) {
    testing::TestAudioFolder folder;
    DelayLine model(folder.path(), 256);
    DunmereStream stream(model.load(), 256);
    EXPECT_TRUE(stream.flush().empty());
    EXPECT_EQ(model.calls(), 0u);
    const auto mic = signal(700);
    const std::vector<float> silence(700, 0.0f);
    const auto first = stream.enhance(mic, silence);
    stream.reset();
    EXPECT_EQ(stream.enhance(mic, silence), first);
    EXPECT_THROW(stream.enhance(mic, std::vector<float>(699, 0.0f)), DunmereError);
}

TEST(DunmereStream, ModelsOutsideTheContractAreRefused) {
    struct Case {
        const char* name;
        int64_t micLength;
        std::vector<std::string> droppedOutputs;
        std::string message;
    };
    const std::vector<Case> cases{
        {"a 512-sample model opened for 256", 512, {}, "model consumes 512 samples per call, expected 256"},
        {"a state without its output", 256, {"out_buf"}, "state 'buf' has no matching output"},
    };
    for (const auto& c : cases) {
        testing::TestAudioFolder folder;
        DelayLine model(folder.path(), 256, c.droppedOutputs, c.micLength);
        try {
            DunmereStream stream(model.load(), 256);
            ADD_FAILURE() << c.name;
        } catch (const DunmereError& error) {
            EXPECT_EQ(error.kind(), DunmereError::Kind::modelLoadingFailed) << c.name;
            EXPECT_EQ(std::string(error.what()), "Failed to load Dunmere model: " + c.message) << c.name;
        }
    }
    testing::TestAudioFolder folder;
    testing::ScriptedModelSet models;
    const auto identity = [](const MLArrayMap& in) { return MLArrayMap{{"enhanced", in.at("mic")}}; };
    const auto stateless = models.load(folder.path(), "stateless.mlmodelc",
                                       {{feature("mic", DT::float32, {1, 256}), feature("ref", DT::float32, {1, 256})},
                                        {feature("enhanced", DT::float32, {1, 256})}},
                                       identity);
    const auto micOnly = models.load(folder.path(), "mic-only.mlmodelc",
                                     {{feature("mic", DT::float32, {1, 256}), feature("in_h", DT::float32, {1})},
                                      {feature("enhanced", DT::float32, {1, 256}), feature("out_h", DT::float32, {1})}},
                                     identity);
    const auto message = [](const std::shared_ptr<MLModel>& model) {
        try {
            DunmereStream stream(model, 256);
        } catch (const DunmereError& error) {
            return error.message();
        }
        return std::string("no error");
    };
    EXPECT_EQ(message(stateless), "model exposes no in_*/out_* state tensors");
    EXPECT_EQ(message(micOnly), "model lacks 'mic'/'ref' inputs");
}

TEST(DunmereStream, AFailedCallClearsTheClip) {
    testing::TestAudioFolder folder;
    DelayLine model(folder.path(), 256, {});
    DunmereStream stream(model.load(), 256);
    const auto mic = signal(512);
    const std::vector<float> silence(512, 0.0f);
    const auto fresh = stream.enhance(mic, silence);
    stream.reset();
    model.fail = true;
    try {
        stream.enhance(mic, silence);
        ADD_FAILURE() << "no error";
    } catch (const DunmereError& error) {
        EXPECT_EQ(error.kind(), DunmereError::Kind::modelProcessingFailed);
        EXPECT_EQ(error.message(), "scripted failure");
    }
    model.fail = false;
    // Nothing of the failed clip remains: same output as a fresh clip.
    EXPECT_EQ(stream.enhance(mic, silence), fresh);
    // A short "enhanced" block is padded with zeros.
    stream.reset();
    model.enhancedLength = 100;
    const auto padded = stream.enhance(signal(512), std::vector<float>(512, 0.0f));
    ASSERT_EQ(padded.size(), 256u);
    for (size_t i = 100; i < 256; ++i) ASSERT_EQ(padded[i], 0.0f);
}

TEST(DunmereStream, AMissingEnhancedOutputFailsTheCall) {
    testing::TestAudioFolder folder;
    DelayLine model(folder.path(), 256, {"enhanced"});
    DunmereStream stream(model.load(), 256);
    try {
        stream.enhance(signal(256), std::vector<float>(256, 0.0f));
        ADD_FAILURE() << "no error";
    } catch (const DunmereError& error) {
        EXPECT_EQ(error.message(), "missing 'enhanced' output");
    }
}

TEST(DunmereStream, ConcurrentCallersTakeTurnsInArrivalOrderAndACancelledWaiterLeaves) {
    testing::TestAudioFolder folder;
    DelayLine model(folder.path(), 256);
    DunmereStream stream(model.load(), 256);
    const std::vector<float> silence(768, 0.0f);
    const auto piece = [](float value) { return std::vector<float>(768, value); };
    model.hold();
    auto first = std::async(std::launch::async, [&] { return stream.enhance(piece(1), silence); });
    model.waitUntilEntered();
    auto second = std::async(std::launch::async, [&] { return stream.enhance(piece(2), silence); });
    while (stream.waitingCallers() < 1) std::this_thread::yield();
    std::stop_source cancel;
    auto cancelled = std::async(std::launch::async, [&] { return stream.enhance(piece(4), silence, cancel.get_token()); });
    while (stream.waitingCallers() < 2) std::this_thread::yield();
    auto third = std::async(std::launch::async, [&] { return stream.enhance(piece(3), silence); });
    while (stream.waitingCallers() < 3) std::this_thread::yield();
    cancel.request_stop();
    EXPECT_THROW(cancelled.get(), daxel::CancellationError);
    model.release();
    EXPECT_EQ(first.get().size(), 512u);
    EXPECT_EQ(second.get().size(), 768u);
    EXPECT_EQ(third.get().size(), 768u);
    EXPECT_EQ(model.firstSamples(), (std::vector<double>{1, 1, 1, 2, 2, 2, 3, 3, 3}));
}

TEST(DunmereManager, ProcessRunsAFreshStreamOverTheWholeSignal) {
    testing::TestAudioFolder folder;
    DelayLine model(folder.path(), 4096);
    const DunmereConfig config{DunmereVariant::v12, DunmereChunk::batch256ms, MLComputeUnits::cpuOnly};
    DunmereManager manager(config, model.load());
    EXPECT_TRUE(manager.process(std::vector<float>{}).empty());
    EXPECT_EQ(model.calls(), 0u);
    const auto mic = signal(100);
    EXPECT_EQ(manager.process(mic), mic);
    EXPECT_EQ(manager.process(mic), mic);  // nothing carried over
    try {
        manager.process(std::vector<float>(1000, 0.0f), std::vector<float>(999, 0.0f));
        ADD_FAILURE() << "no error";
    } catch (const DunmereError& error) {
        EXPECT_EQ(error.kind(), DunmereError::Kind::lengthMismatch);
        EXPECT_STREQ(error.what(), "Dunmere mic (1000) and reference (999) sample counts differ");
    }
    EXPECT_EQ(manager.makeStream()->samplesPerCall(), 4096);

    // Files: without a reference the microphone comes through; a longer reference is cut.
    const auto micFile = folder.fromSpeech("mic.wav", "-r 44100 -c 2");
    const auto samples = AudioConverter().resampleAudioFile(micFile);
    const auto plain = manager.process(fs::path(micFile), std::nullopt);
    ASSERT_EQ(plain.size(), samples.size());
    for (size_t i = 0; i < samples.size(); i += 997) ASSERT_NEAR(plain[i], samples[i], 1e-6) << i;
    folder.run("sox speech.wav -r 16000 ref.wav pad 0 1");
    const auto reference = AudioConverter().resampleAudioFile(folder.file("ref.wav"));
    ASSERT_GT(reference.size(), samples.size());
    const auto againstLonger = manager.process(fs::path(micFile), fs::path(folder.file("ref.wav")));
    ASSERT_EQ(againstLonger.size(), samples.size());
    // The delay line subtracts the reference: the output is mic − ref over the mic's length.
    for (size_t i = 0; i < samples.size(); i += 997) ASSERT_NEAR(againstLonger[i], samples[i] - reference[i], 1e-5) << i;

    DunmereManager empty(config, std::shared_ptr<MLModel>());
    EXPECT_FALSE(empty.isAvailable());
    EXPECT_THROW(empty.makeStream(), DunmereError);
    EXPECT_STREQ(DunmereError::notInitialized().what(), "Dunmere not initialized");
}

TEST(DunmereManager, LoadsFromAFolderOrTheHub) {
    testing::TestAudioFolder folder;
    try {
        DunmereManager manager(DunmereConfig::default_(), folder.path());
        ADD_FAILURE() << "no error";
    } catch (const DunmereError& error) {
        EXPECT_EQ(error.kind(), DunmereError::Kind::modelLoadingFailed);
        EXPECT_EQ(error.message().rfind((folder.path() / "dunmere-v1.3-4.8M-256ms.mlmodelc").string() + ": ", 0), 0u) << error.message();
    }
    EXPECT_EQ(daxel::parseEnum<DunmereVariant>("v1.3"), DunmereVariant::v13);
    EXPECT_FALSE(daxel::parseEnum<DunmereVariant>("v13"));

    testing::ModelHubFixture f;
    f.hub.env.set("XDG_DATA_HOME", f.local.path().c_str());
    {
        DelayLine hubModel(f.hubRepository(Repo::dunmere) / "staging", 4096);
        fs::rename(f.hubRepository(Repo::dunmere) / "staging" / "delay.mlmodelc",
                   f.hubRepository(Repo::dunmere) / "dunmere-v1.3-4.8M-256ms.mlmodelc");
        fs::remove_all(f.hubRepository(Repo::dunmere) / "staging");
        const auto manager = f.run([&] { return std::make_unique<DunmereManager>(DunmereConfig::default_(), DownloadProgressHandler{}, f.options()); });
        EXPECT_TRUE(manager->isAvailable());
        EXPECT_TRUE(fs::exists(f.local.path() / "TegloAudio" / "Models" / "dunmere" / "dunmere-v1.3-4.8M-256ms.mlmodelc"));
        EXPECT_EQ(f.logged("Dunmere v1.3/256ms loaded in ").size(), 1u);
        const auto mic = signal(5000);
        EXPECT_EQ(manager->process(mic), mic);

        // A damaged bundle is fetched again once.
        const auto downloads = f.fileTargets().size();
        testing::writeFile(f.local.path() / "TegloAudio" / "Models" / "dunmere" / "dunmere-v1.3-4.8M-256ms.mlmodelc" / "coremldata.bin",
                           "not a manifest");
        const auto again = f.run([&] { return std::make_unique<DunmereManager>(DunmereConfig::default_(), DownloadProgressHandler{}, f.options()); });
        EXPECT_EQ(f.logged("First load failed: ").size(), 1u);
        EXPECT_GT(f.fileTargets().size(), downloads);
        EXPECT_EQ(again->process(mic), mic);
    }
}

}  // namespace
}  // namespace teglo
