#include "TegloAudio/Diarizer/Nemotron3/Nemotron3Config.hpp"

#include <utility>

namespace teglo {

Nemotron3Error::Nemotron3Error(Kind kind, std::string payload) : kind_(kind), payload_(std::move(payload)) {
    switch (kind_) {
        case Kind::modelLoadFailed: description_ = "Failed to load Nemotron 3 diarization model: " + payload_; break;
        case Kind::inferenceFailed: description_ = "Nemotron 3 diarization inference failed: " + payload_; break;
        case Kind::invalidState: description_ = "Invalid Nemotron 3 diarization state: " + payload_; break;
    }
}

Nemotron3Config::Nemotron3Config(int64_t chunkLen, int64_t chunkLeftContext, int64_t chunkRightContext, int64_t fifoLen,
                                 int64_t spkcacheLen, int64_t spkcacheUpdatePeriod, std::string modelFileName,
                                 bool splitGraph)
    : chunkLen(chunkLen), chunkLeftContext(chunkLeftContext), chunkRightContext(chunkRightContext), fifoLen(fifoLen),
      spkcacheLen(spkcacheLen), spkcacheUpdatePeriod(spkcacheUpdatePeriod), modelFileName(std::move(modelFileName)),
      splitGraph(splitGraph) {
    if (chunkLen < 1) throw Nemotron3Error::invalidState("chunkLen must be positive, got " + std::to_string(chunkLen));
    const std::pair<const char*, int64_t> sizes[] = {{"chunkLeftContext", chunkLeftContext},
                                                     {"chunkRightContext", chunkRightContext},
                                                     {"fifoLen", fifoLen},
                                                     {"spkcacheLen", spkcacheLen},
                                                     {"spkcacheUpdatePeriod", spkcacheUpdatePeriod}};
    for (const auto& [name, value] : sizes)
        if (value < 0) throw Nemotron3Error::invalidState(std::string(name) + " must not be negative, got " + std::to_string(value));
}

namespace {
Nemotron3Config makePreset(int64_t chunkLen, int64_t right, int64_t fifo, int64_t period, const char* file, bool split = false) {
    return Nemotron3Config(chunkLen, 0, right, fifo, 264, period, file, split);
}
}  // namespace

Nemotron3Config Nemotron3Config::offline() { return makePreset(340, 40, 40, 300, "Nemotron3Diarizer_offline.mlmodelc"); }
Nemotron3Config Nemotron3Config::low() { return makePreset(9, 4, 264, 222, "Nemotron3Diarizer_low.mlmodelc"); }
Nemotron3Config Nemotron3Config::veryLow() { return makePreset(6, 2, 264, 222, "Nemotron3Diarizer_verylow.mlmodelc"); }
Nemotron3Config Nemotron3Config::ultraLow() { return makePreset(3, 1, 264, 222, "Nemotron3Diarizer_ultra.mlmodelc"); }
Nemotron3Config Nemotron3Config::fast() { return makePreset(9, 4, 40, 40, "Nemotron3Diarizer_fast.mlmodelc"); }
Nemotron3Config Nemotron3Config::efficient() { return makePreset(48, 4, 264, 222, "Nemotron3Diarizer_efficient.mlmodelc"); }
Nemotron3Config Nemotron3Config::fast24() { return makePreset(24, 4, 40, 40, "Nemotron3Diarizer_fast24.mlmodelc"); }
Nemotron3Config Nemotron3Config::fast32() { return makePreset(32, 4, 40, 40, "Nemotron3Diarizer_fast32.mlmodelc"); }
Nemotron3Config Nemotron3Config::fast128() { return makePreset(128, 4, 40, 40, "Nemotron3Diarizer_fast128.mlmodelc"); }

std::optional<Nemotron3Config> Nemotron3Config::preset(std::string_view name) {
    constexpr std::string_view int8Suffix = "-int8";
    if (name.size() >= int8Suffix.size() && name.substr(name.size() - int8Suffix.size()) == int8Suffix) {
        if (auto base = preset(name.substr(0, name.size() - int8Suffix.size()))) {
            std::string& file = base->modelFileName;
            constexpr std::string_view compiled = ".mlmodelc", replacement = "_int8.mlmodelc";
            for (size_t at = file.find(compiled); at != std::string::npos; at = file.find(compiled, at + replacement.size()))
                file.replace(at, compiled.size(), replacement);
            return base;
        }
    }
    using Make = Nemotron3Config (*)();
    const std::pair<std::string_view, Make> named[] = {
        {"offline", offline}, {"low", low},       {"verylow", veryLow}, {"ultra", ultraLow},     {"fast", fast},
        {"fast24", fast24},   {"fast32", fast32}, {"fast128", fast128}, {"efficient", efficient}};
    for (const auto& [presetName, make] : named)
        if (presetName == name) return make();
    struct Split { std::string_view name; int64_t chunkLen; const char* file; };
    const Split splits[] = {{"fast32-split", 32, "Nemotron3Diarizer_s32_split.mlmodelc"},
                            {"fast32-split-w8a8", 32, "Nemotron3Diarizer_s32_split_w8a8.mlmodelc"},
                            {"c128-split", 128, "Nemotron3Diarizer_c128_split.mlmodelc"},
                            {"c128-split-w8a8", 128, "Nemotron3Diarizer_c128_split_w8a8.mlmodelc"},
                            {"c192-split", 192, "Nemotron3Diarizer_c192_split.mlmodelc"},
                            {"c256-split", 256, "Nemotron3Diarizer_c256_split.mlmodelc"}};
    for (const auto& split : splits)
        if (split.name == name) return makePreset(split.chunkLen, 4, 40, 40, split.file, true);
    return std::nullopt;
}

Nemotron3StreamingState::Nemotron3StreamingState(const Nemotron3Config& config)
    : spkcache(static_cast<size_t>(config.spkcacheLen * Nemotron3Config::preEncoderDims), 0.0f),
      spkcachePreds(static_cast<size_t>(config.spkcacheLen * Nemotron3Config::numSpeakers), 0.0f),
      fifo(static_cast<size_t>(config.fifoLen * Nemotron3Config::preEncoderDims), 0.0f),
      fifoPreds(static_cast<size_t>(config.fifoLen * Nemotron3Config::numSpeakers), 0.0f) {}

}  // namespace teglo
