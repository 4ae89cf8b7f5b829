#pragma once
// What the speech-token engines (Chatterbox, Chatterbox Nano, NeuTTS) fix of their models: the
// feature names, shapes and data types passed and read, in one place, so the models or stand-ins
// for them can be wired up. Outputs are described as `outputType` arrays (the engines read
// float16 and float32 alike); where the engines rely only on a count, the shape given is one
// layout with that count.

#include <cstdint>

#include "TegloPlatform/ModelRuntime/MLModelDescription.hpp"

namespace teglo::SpeechTokenModelContracts {

using DT = MLMultiArrayDataType;

/// "inputs_embeds" [2, 256, 1024], "input_len" [1] -> "logits" [2, 1, 8194], "align_attn"
/// [3, 2, 1024], "kv_k" and "kv_v" [30, 2, 16, 1024, 64].
MLModelDescription chatterboxPrefill(DT outputType = DT::float16);
/// "inputs_embeds" [2, 1, 1024], "cur_len" [1], states "kv_k_0"..."kv_v_29" float16
/// [2, 16, 1024, 64] -> "logits" [2, 1, 8194], "align_attn" [3, 1, 1024].
MLModelDescription chatterboxDecode(DT outputType = DT::float16);
/// "tokens" [1, 500], "token_len", "prompt_len" [1], "prompt_feat" [1, 1000, 80], "embedding"
/// [1, 192], "z" [1, 80, 1000] -> "mel" [1, 80, 1000].
MLModelDescription chatterboxFlow(DT outputType = DT::float16);
/// "mel" [1, 80, 1000], "phase_vec" [1, 9, 1], "noise" [1, 9, 480000] -> "audio" [1, any].
MLModelDescription chatterboxVocoder(DT outputType = DT::float16);

/// "inputs_embeds" [1, 512, 768], "input_len" [1] -> "logits" [1, 1, 6563], "kv_k", "kv_v"
/// [12, 1179648].
MLModelDescription nanoPrefill(DT outputType = DT::float16);
/// "inputs_embeds" [1, 1, 768], "cur_len" [1], states "kv_k_0"..."kv_v_11" float16 [1179648]
/// -> "logits" [1, 1, 6563].
MLModelDescription nanoDecode(DT outputType = DT::float16);
/// The Chatterbox flow with token bucket F and mel bucket M.
MLModelDescription nanoFlow(int64_t tokenBucket, int64_t melBucket, DT outputType = DT::float16);
/// "mel" [1, 80, M], "phase_vec" [1, 9, 1], "noise" [1, 9, M × 480] -> "audio" [1, any].
MLModelDescription nanoVocoder(int64_t melBucket, DT outputType = DT::float16);

/// "input_ids" [1, 768], "input_len" [1] -> "logits_last" [1, vocabulary], "kv_k", "kv_v"
/// float32 [28, 1048576].
MLModelDescription neuTtsPrefill(int64_t vocabulary, DT outputType = DT::float16);
/// "input_ids" [1, 1], "cur_len" [1], states "kv_k_0"..."kv_v_27" float16 [1048576] -> "logits"
/// [1, 1, vocabulary].
MLModelDescription neuTtsDecode(int64_t vocabulary, DT outputType = DT::float16);
/// "codes" int32 [1, n] (n at most 2000) -> "audio" [1, any] (480 samples per code).
MLModelDescription neuTtsCodec(int64_t codes, DT outputType = DT::float16);

}  // namespace teglo::SpeechTokenModelContracts
