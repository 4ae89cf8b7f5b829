#include "TegloAudio/TTS/Shared/SpeechTokenModelContracts.hpp"

#include <string>

namespace teglo::SpeechTokenModelContracts {

namespace {

MLFeatureDescription array(std::string name, DT type, std::vector<int64_t> shape) {
    return {std::move(name), MLFeatureType::multiArray, {std::move(shape), type}};
}

std::vector<MLFeatureDescription> cacheStates(int layers, std::vector<int64_t> shape) {
    std::vector<MLFeatureDescription> states;
    for (int i = 0; i < layers; ++i) {
        states.push_back(array("kv_k_" + std::to_string(i), DT::float16, shape));
        states.push_back(array("kv_v_" + std::to_string(i), DT::float16, shape));
    }
    return states;
}

MLModelDescription flowOf(int64_t tokens, int64_t frames, DT outputType) {
    return MLModelDescription({array("tokens", DT::int32, {1, tokens}), array("token_len", DT::int32, {1}),
                               array("prompt_len", DT::int32, {1}), array("prompt_feat", DT::float32, {1, frames, 80}),
                               array("embedding", DT::float32, {1, 192}), array("z", DT::float32, {1, 80, frames})},
                              {array("mel", outputType, {1, 80, frames})});
}

MLModelDescription vocoderOf(int64_t frames, DT outputType) {
    return MLModelDescription({array("mel", DT::float32, {1, 80, frames}), array("phase_vec", DT::float32, {1, 9, 1}),
                               array("noise", DT::float32, {1, 9, frames * 480})},
                              {array("audio", outputType, {1, -1})});
}

}  // namespace

MLModelDescription chatterboxPrefill(DT outputType) {
    return MLModelDescription({array("inputs_embeds", DT::float32, {2, 256, 1024}), array("input_len", DT::int32, {1})},
                              {array("logits", outputType, {2, 1, 8194}), array("align_attn", outputType, {3, 2, 1024}),
                               array("kv_k", outputType, {30, 2, 16, 1024, 64}),
                               array("kv_v", outputType, {30, 2, 16, 1024, 64})});
}

MLModelDescription chatterboxDecode(DT outputType) {
    return MLModelDescription({array("inputs_embeds", DT::float32, {2, 1, 1024}), array("cur_len", DT::int32, {1})},
                              {array("logits", outputType, {2, 1, 8194}), array("align_attn", outputType, {3, 1, 1024})},
                              cacheStates(30, {2, 16, 1024, 64}));
}

MLModelDescription chatterboxFlow(DT outputType) { return flowOf(500, 1000, outputType); }
MLModelDescription chatterboxVocoder(DT outputType) { return vocoderOf(1000, outputType); }

MLModelDescription nanoPrefill(DT outputType) {
    return MLModelDescription({array("inputs_embeds", DT::float32, {1, 512, 768}), array("input_len", DT::int32, {1})},
                              {array("logits", outputType, {1, 1, 6563}), array("kv_k", outputType, {12, 1179648}),
                               array("kv_v", outputType, {12, 1179648})});
}

MLModelDescription nanoDecode(DT outputType) {
    return MLModelDescription({array("inputs_embeds", DT::float32, {1, 1, 768}), array("cur_len", DT::int32, {1})},
                              {array("logits", outputType, {1, 1, 6563})}, cacheStates(12, {1179648}));
}

MLModelDescription nanoFlow(int64_t tokenBucket, int64_t melBucket, DT outputType) {
    return flowOf(tokenBucket, melBucket, outputType);
}
MLModelDescription nanoVocoder(int64_t melBucket, DT outputType) { return vocoderOf(melBucket, outputType); }

MLModelDescription neuTtsPrefill(int64_t vocabulary, DT outputType) {
    return MLModelDescription({array("input_ids", DT::int32, {1, 768}), array("input_len", DT::int32, {1})},
                              {array("logits_last", outputType, {1, vocabulary}), array("kv_k", DT::float32, {28, 1048576}),
                               array("kv_v", DT::float32, {28, 1048576})});
}

MLModelDescription neuTtsDecode(int64_t vocabulary, DT outputType) {
    return MLModelDescription({array("input_ids", DT::int32, {1, 1}), array("cur_len", DT::int32, {1})},
                              {array("logits", outputType, {1, 1, vocabulary})}, cacheStates(28, {1048576}));
}

MLModelDescription neuTtsCodec(int64_t codes, DT outputType) {
    return MLModelDescription({array("codes", DT::int32, {1, codes})}, {array("audio", outputType, {1, -1})});
}

}  // namespace teglo::SpeechTokenModelContracts
