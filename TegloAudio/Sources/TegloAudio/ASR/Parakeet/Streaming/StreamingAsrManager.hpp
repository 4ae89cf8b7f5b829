#pragma once
// One interface for every cache-aware streaming recogniser, the three capabilities only some of
// them have, and the catalogue of ready-made configurations.
//
// A recogniser runs its operations one at a time, in call order: callers on other threads wait
// for the one before them. Callbacks run synchronously inside the operation that makes them and
// must not call back into the recogniser.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TegloAudio/ModelNames.hpp"
#include "TegloPlatform/Audio/AudioFormat.hpp"

namespace teglo {

/// Receives the running transcript; may be called from any thread.
using StreamingTranscriptCallback = std::function<void(const std::string&)>;

class StreamingAsrManager {
public:
    virtual ~StreamingAsrManager() = default;

    /// The recogniser and its chunk setting, for logs and pickers.
    virtual std::string displayName() const = 0;
    /// Fetches the model files when missing and loads them; a failure leaves it unusable.
    virtual void loadModels() = 0;
    /// Converts the buffer to 16 kHz mono and keeps its samples pending; recognises nothing.
    virtual void appendAudio(const PCMBuffer& buffer) = 0;
    /// Runs every complete pending chunk, oldest first.
    virtual void processBufferedAudio() = 0;
    /// Ends the utterance and returns its transcript; the stream state carries on.
    virtual std::string finish() = 0;
    /// Forgets audio, tokens and transcripts and starts a new stream on the same models.
    virtual void reset() = 0;
    /// A reset, then the models are released.
    virtual void cleanup() noexcept = 0;
    /// Replaces the callback that receives the running transcript.
    virtual void setPartialTranscriptCallback(StreamingTranscriptCallback callback) = 0;
    /// The running transcript since the last finish or reset; "" while no tokenizer is loaded.
    virtual std::string getPartialTranscript() = 0;
};

class StreamingAsrTokenTimestampProvider {
public:
    virtual ~StreamingAsrTokenTimestampProvider() = default;
    /// Start of every token since the last finish or reset, in ms, in emission order.
    virtual std::vector<int64_t> getTokenTimestampsMs() = 0;
};

class StreamingAsrRawTokenProvider {
public:
    virtual ~StreamingAsrRawTokenProvider() = default;
    /// The vocabulary piece of every such token, in emission order.
    virtual std::vector<std::string> getRawTokenStrings() = 0;
};

class StreamingAsrEouProvider {
public:
    virtual ~StreamingAsrEouProvider() = default;
    /// Stream time in ms of every confirmed end of utterance since the last finish or reset.
    virtual std::vector<int64_t> getEouTimestampsMs() = 0;
};

enum class StreamingModelVariant {
    parakeetEou160ms,
    parakeetEou320ms,
    parakeetEou1280ms,
    nemotron2240ms,
    nemotron1120ms,
    nemotron560ms,
    parakeetUnified2080ms,
    parakeetUnified1120ms,
    parakeetUnified320ms,
    parakeetUnified640ms,
    parakeetUnifiedOffline15s,
};

namespace StreamingModelVariants {

enum class EngineFamily { parakeetEou, nemotron, parakeetUnified };

/// "parakeet-eou", "nemotron", "parakeet-unified".
std::string_view rawValue(EngineFamily family);
std::optional<EngineFamily> engineFamily(std::string_view rawValue);

/// The eleven cases in declaration order.
const std::vector<StreamingModelVariant>& allCases();
/// "parakeet-eou-160ms", ...
std::string_view rawValue(StreamingModelVariant variant);
/// The case with exactly this raw value; none for any other text.
std::optional<StreamingModelVariant> variant(std::string_view rawValue);
/// "Parakeet EOU 120M (160ms)", ...
std::string_view displayName(StreamingModelVariant variant);
EngineFamily engineFamily(StreamingModelVariant variant);
Repo repo(StreamingModelVariant variant);

}  // namespace StreamingModelVariants

}  // namespace teglo
