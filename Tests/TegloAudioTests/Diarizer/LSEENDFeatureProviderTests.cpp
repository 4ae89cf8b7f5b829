#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Support/SyntheticLSEEND.hpp"
#include "TegloAudio/Diarizer/LS-EEND/LSEENDFeatureProvider.hpp"
#include "TegloAudio/Shared/AudioMelFeatures.hpp"

namespace teglo {
namespace {

using testing::SyntheticLSEEND;

std::vector<float> lseendRamp(size_t n, float step = 1.0f) {
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<float>(i) * step;
    return out;
}

std::vector<float> lseendTone(size_t n, double hz, float amplitude, double rate = 8000) {
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = amplitude * static_cast<float>(std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
    return out;
}

std::vector<float> lseendArrayValues(const MLMultiArray& array) {
    std::vector<float> out;
    for (int64_t i = 0; i < array.count(); ++i) out.push_back(static_cast<float>(array[i]));
    return out;
}

TEST(StreamingChunkQueue, Geometry) {
    // Left context 7, right 7 - 10 + 1 = -2 frames of 23 bands: five frames of context.
    StreamingChunkQueue mel(100, 7, -2, 23);
    EXPECT_EQ(mel.contextFloats(), 5 * 23);
    EXPECT_EQ(mel.chunkFloats(), 100 * 23);
    EXPECT_EQ(mel.paddedChunkFloats(), 105 * 23);
    EXPECT_EQ(mel.unreadFloats(), 7 * 23) << "the left context starts as zeros";
    EXPECT_FALSE(mel.isEmpty());

    StreamingChunkQueue q(10, 3, 2, 1);
    EXPECT_EQ(q.readyChunks(), 0);
    q.append(lseendRamp(1, 0.0f));
    EXPECT_EQ(q.unreadFloats(), 4);
    EXPECT_EQ(q.readyChunks(), 0) << "fewer floats than the context: never negative";
    EXPECT_FALSE(q.popNextChunk());
    EXPECT_FALSE(q.popAllChunks());

    // Exactly one padded chunk: all of it out, the context left unread.
    q.append(lseendRamp(11, 1.0f));
    ASSERT_EQ(q.unreadFloats(), 15);
    EXPECT_TRUE(q.hasChunk());
    const auto chunk = q.popNextChunk();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->size(), 15u);
    EXPECT_EQ((*chunk)[3], 0.0f);
    EXPECT_EQ((*chunk)[14], 10.0f);
    EXPECT_EQ(q.unreadFloats(), 5);

    // 2.5 chunks after the context: two chunks and the context, the rest stays.
    q.append(lseendRamp(25, 1.0f));
    EXPECT_EQ(q.readyChunks(), 2);
    const auto all = q.popAllChunks();
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 25u);
    EXPECT_EQ(q.unreadFloats(), 10);
    EXPECT_EQ(q.readyChunks(), 0);

    q.reset();
    EXPECT_EQ(q.head(), 0);
    EXPECT_EQ(q.unreadFloats(), 3);
}

TEST(StreamingChunkQueue, CompactsOnlyWhenAnAppendWouldOutgrowItsCapacity) {
    StreamingChunkQueue q(4, 1, 1, 1);
    q.append(lseendRamp(9, 1.0f));  // 10 floats, capacity 12
    ASSERT_TRUE(q.popNextChunk());
    EXPECT_EQ(q.head(), 4);
    q.append(lseendRamp(2, 1.0f));
    EXPECT_EQ(q.head(), 4) << "within capacity: nothing moves";
    q.append(lseendRamp(3, 1.0f));
    EXPECT_EQ(q.head(), 0) << "the consumed floats are dropped first";
    EXPECT_EQ(q.unreadFloats(), 11);
}

struct LSEENDProviderCase {
    LSEENDMetadata metadata = SyntheticLSEEND::levelMetadata();
    LSEENDProviderCase() {
        metadata.convDelay = 3;
    }
};

TEST(LSEENDFeatureProvider, GeometryFollowsTheMetadata) {
    const auto m = LSEENDProviderCase().metadata;  // hop 80, window 200 (FFT 256), 2 mel frames an output frame
    LSEENDFeatureProvider provider(m);
    const auto audio = provider.audioQueue();
    EXPECT_EQ(audio.chunkFloats(), 80 * 2 * 10);
    EXPECT_EQ(audio.contextFloats(), 128 + 48);
    EXPECT_EQ(audio.unreadFloats(), 128);
    const auto mel = provider.melQueue();
    EXPECT_EQ(mel.chunkFloats(), 20 * 8);
    EXPECT_EQ(mel.paddedChunkFloats(), m.melFrames() * 8);
    EXPECT_EQ(mel.paddedChunkFloats(), 21 * 8);
    EXPECT_EQ(provider.flushSampleCount(), 80 * (1 + 3 * 2) + 128);
    EXPECT_EQ(provider.decoderMask(), (std::vector<float>{0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
}

TEST(LSEENDFeatureProvider, MasksWarmUpAndNormalisesByTheRunningMean) {
    const auto m = LSEENDProviderCase().metadata;
    LSEENDFeatureProvider provider(m);
    EXPECT_EQ(provider.emitNextChunk(), nullptr);
    const auto audio = lseendTone(8000, 440, 0.3f);
    provider.enqueueAudio(audio, std::nullopt, true);
    EXPECT_EQ(provider.readyChunks(), (128 + 8000 - 176) / 1600);

    // The reference: log-mel frames of the stream behind nFFT / 2 zeros, in base 10, each less
    // the mean of all frames up to it.
    AudioMelSpectrogram front(8000, 8, 256, 80, 200, 0.0f, 1, 1e-10f, AudioMelSpectrogram::LogFloorMode::clamped, true);
    std::vector<float> padded(128, 0.0f);
    padded.insert(padded.end(), audio.begin(), audio.end());
    const auto reference = front.computeFlatTransposed(padded, 0, AudioMelSpectrogram::PaddingMode::prePadded);
    std::vector<double> mean(8, 0.0), expected;
    ASSERT_GE(reference.melLength, 80);
    for (int f = 0; f < 80; ++f)
        for (size_t b = 0; b < 8; ++b) {
            const double v = reference.mel[static_cast<size_t>(f) * 8 + b] * 0.43429446;
            mean[b] += (v - mean[b]) / (f + 1);
            expected.push_back(v - mean[b]);
        }

    for (int64_t chunk = 0; chunk < 3; ++chunk) {
        LSEENDInput* input = provider.emitNextChunk();
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input, &provider.input()) << "one input object, refilled";
        EXPECT_EQ(input->warmupFrames, chunk == 0 ? 3 : 0);
        const std::vector<float> expectedMask =
            chunk == 0 ? std::vector<float>{0, 0, 0, 1, 1, 1, 1, 1, 1, 1} : std::vector<float>(10, 1.0f);
        EXPECT_EQ(lseendArrayValues(*input->decoderMask), expectedMask);
        const auto mel = lseendArrayValues(*input->melFeatures);
        ASSERT_EQ(mel.size(), 21u * 8u);
        for (int64_t frame = 0; frame < 21; ++frame) {
            const int64_t stream = chunk * 20 + frame - 1;  // one frame of left context
            for (size_t b = 0; b < 8; ++b) {
                const float got = mel[static_cast<size_t>(frame) * 8 + b];
                if (stream < 0)
                    EXPECT_EQ(got, 0.0f) << "the first chunk's left context is zeros";
                else
                    EXPECT_NEAR(got, expected[static_cast<size_t>(stream) * 8 + b], 1e-4) << chunk << " " << frame << " " << b;
            }
        }
    }
    EXPECT_NEAR(provider.cmnMean()[3], mean[3], 1e-4) << "the mean of the 80 frames of four audio chunks";
}

TEST(LSEENDFeatureProvider, DrainsToWholeChunksAndFlushesEverything) {
    const auto m = LSEENDProviderCase().metadata;
    for (const size_t samples : {0u, 1u, 1599u, 1600u, 4000u}) {
        LSEENDFeatureProvider provider(m);
        provider.enqueueAudio(lseendTone(samples, 300, 0.2f), std::nullopt, false);
        provider.drainRightContextWithSilence(false);
        auto audio = provider.audioQueue();
        EXPECT_EQ((audio.unreadFloats() - audio.contextFloats()) % audio.chunkFloats(), 0) << samples;
        LSEENDFeatureProvider flushing(m);
        flushing.enqueueAudio(lseendTone(samples, 300, 0.2f), std::nullopt, false);
        flushing.drainRightContextWithSilence(true);
        audio = flushing.audioQueue();
        EXPECT_EQ(audio.unreadFloats(), audio.contextFloats()) << samples;
        // Every real sample's output frame, plus the warm-up, reaches a model chunk.
        const int64_t outputFrames = static_cast<int64_t>(samples) / 160 + m.convDelay;
        EXPECT_GE(flushing.readyChunks() * m.chunkSize, outputFrames) << samples;
    }
}

TEST(LSEENDFeatureProvider, SampleRatesAndEmptyInput) {
    const auto m = LSEENDProviderCase().metadata;
    LSEENDFeatureProvider provider(m);
    provider.enqueueAudio({}, 16000.0, true);
    EXPECT_EQ(provider.audioQueue().unreadFloats(), 128);
    const auto tone = lseendTone(100, 300, 0.5f);
    provider.enqueueAudio(tone, 8000.0, false);
    auto queued = provider.audioQueue();
    EXPECT_EQ(queued.unreadFloats(), 228) << "at the model's rate the samples go in unchanged";
    const auto unchanged = queued.popAllChunks();
    EXPECT_FALSE(unchanged);
    provider.enqueueAudio(lseendTone(1600, 300, 0.5f, 16000), 16000.0, false);
    EXPECT_NEAR(static_cast<double>(provider.audioQueue().unreadFloats()), 228 + 800, 2) << "halved to 8 kHz";
}

TEST(LSEENDFeatureProvider, ResetAndRollbackRepeatTheSameChunks) {
    const auto m = LSEENDProviderCase().metadata;
    const auto audio = lseendTone(6000, 500, 0.4f);
    const auto chunks = [](LSEENDFeatureProvider& provider) {
        std::vector<std::vector<float>> out;
        while (LSEENDInput* input = provider.emitNextChunk()) {
            auto values = lseendArrayValues(*input->melFeatures);
            values.push_back(static_cast<float>(input->warmupFrames));
            out.push_back(std::move(values));
        }
        return out;
    };
    LSEENDFeatureProvider provider(m);
    provider.enqueueAudio(audio, std::nullopt, true);
    const auto first = chunks(provider);
    ASSERT_EQ(first.size(), 3u);
    (*provider.input().state().encRetScale)[0] = 5.0;
    provider.reset();
    EXPECT_EQ((*provider.input().state().encRetScale)[0], 0.0) << "the state is zeroed in place";
    provider.enqueueAudio(audio, std::nullopt, true);
    EXPECT_EQ(chunks(provider), first);

    // A snapshot after half of the audio; the rest, then a rollback and the rest again.
    provider.reset();
    provider.enqueueAudio(std::span(audio).first(3000), std::nullopt, true);
    const auto head = chunks(provider);
    auto snapshot = provider.takeSnapshot();
    (*provider.input().state().encRetScale)[0] = 7.0;
    provider.enqueueAudio(std::span(audio).subspan(3000), std::nullopt, true);
    const auto tail = chunks(provider);
    (*provider.input().state().encRetScale)[0] = 9.0;
    const auto adopted = snapshot.state.encRetScale;
    provider.rollback(snapshot, true);
    EXPECT_EQ((*provider.input().state().encRetScale)[0], 9.0) << "keeping the state";
    provider.enqueueAudio(std::span(audio).subspan(3000), std::nullopt, true);
    EXPECT_EQ(chunks(provider), tail);

    LSEENDFeatureProvider other(m);
    other.enqueueAudio(std::span(audio).first(3000), std::nullopt, true);
    (void)chunks(other);
    auto second = other.takeSnapshot();
    const auto array = second.state.encRetScale;
    other.enqueueAudio(std::span(audio).subspan(3000), std::nullopt, true);
    (void)chunks(other);
    other.rollback(second, false);
    EXPECT_EQ(other.input().state().encRetScale, array) << "the snapshot's arrays are adopted";
    EXPECT_EQ((*array)[0], 0.0);
    other.enqueueAudio(std::span(audio).subspan(3000), std::nullopt, true);
    EXPECT_EQ(chunks(other), tail);
    EXPECT_EQ(head.size() + tail.size(), first.size());
    (void)adopted;
}

TEST(LSEENDFeatureProvider, AnInputOfAnotherShapeIsRefused) {
    auto wide = LSEENDProviderCase().metadata;
    wide.nMels = 16;
    LSEENDFeatureProvider source(wide);
    source.enqueueAudio(lseendTone(4000, 300, 0.3f), std::nullopt, true);
    // A stream of 16-band frames restored into a provider whose input holds 8 bands.
    LSEENDFeatureProvider restored(LSEENDProviderCase().metadata, LSEENDFeatureProvider::Snapshot{
                                                             LSEENDState(LSEENDProviderCase().metadata), source.melQueue(),
                                                             source.audioQueue(), std::vector<float>(8, 0.0f), 0, 0});
    try {
        restored.emitNextChunk();
        FAIL() << "no error";
    } catch (const LSEENDError& error) {
        EXPECT_EQ(error.kind(), LSEENDError::Kind::invalidInputSize);
        EXPECT_STREQ(error.what(), "Input size mismatch: new=336 expected=168");
    }
}

}  // namespace
}  // namespace teglo
