#pragma once
// The LuxTTS models as small synthetic TorchScript networks with the real tensor names and
// shapes: the text encoder gives each slot its token id / 100 on every feature (pad slots 0), the
// decoder's velocity points from the state to the text condition, and each vocoder speaks a tone
// whose loudness follows the first mel band of each frame. Only programs that link the TorchScript
// backend include this.

#include <filesystem>
#include <fstream>
#include <string>

#include "Support/ModelBundles.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace teglo::testing {

struct TorchScriptLuxTts {
    /// The tokens of the synthetic set: the pad, a space, punctuation and the phonemes of the
    /// shipped English tables' common words.
    static constexpr const char* tokens =
        "_\t0\n \t1\n,\t2\n.\t3\n!\t4\n?\t5\n;\t6\n:\t7\n-\t8\na\t9\nb\t10\nd\t11\ne\t12\nf\t13\nh\t14\ni\t15\n"
        "k\t16\nl\t17\nm\t18\nn\t19\no\t20\np\t21\ns\t22\nt\t23\nu\t24\nv\t25\nw\t26\nz\t27\n\u02C8\t28\n\u02CC\t29\n"
        "\u02D0\t30\n\u0259\t31\n\u025B\t32\n\u026A\t33\n\u028A\t34\n\u028C\t35\n\u0254\t36\n\u0251\t37\n\u00E6\t38\n"
        "\u025C\t39\n\u0279\t40\n\u00F0\t41\n\u03B8\t42\n\u0283\t43\n\u0292\t44\n\u014B\t45\n\u0261\t46\n\u025A\t47\n"
        "\u0250\t48\nj\t49\nr\t50\ng\t51\n";

    /// Writes the variant's encoder and decoder, both vocoders, "tokens.txt" and "config.json".
    static void writeRepository(const std::filesystem::path& repoDir, const std::string& variant) {
        using T = MLMultiArrayDataType;
        const auto write = [&](const std::string& file, const MLModelDescription& description, const std::string& source) {
            const auto bundle = repoDir / file;
            std::filesystem::remove_all(bundle);
            ModelBundle::write(bundle, {std::string(ModelBundle::torchScriptBackend), file, description});
            TorchScript::writeModule(bundle / std::string(ModelBundle::torchScriptFileName), source, {});
        };
        write(ModelNames::LuxTts::textEncoderFile(variant),
              {{feature("tokens", T::int32, {1, 256}), feature("padding_mask", T::float32, {1, 256})},
               {feature("token_embeds", T::float32, {1, 256, 100})}},
              textEncoderSource);
        write(ModelNames::LuxTts::fmDecoderFile(variant),
              {{feature("t", T::float32, {1}), feature("x", T::float32, {1, 1024, 100}),
                feature("text_condition", T::float32, {1, 1024, 100}), feature("speech_condition", T::float32, {1, 1024, 100}),
                feature("guidance_scale", T::float32, {1}), feature("padding_mask", T::float32, {1, 1024})},
               {feature("v", T::float32, {1, 1024, 100})}},
              fmDecoderSource);
        for (const int64_t bucket : {282, 555})
            write(bucket == 282 ? ModelNames::LuxTts::vocoder282File : ModelNames::LuxTts::vocoder555File,
                  {{feature("mel", T::float32, {1, 100, bucket})}, {feature("audio", T::float32, {1, bucket * 512})}},
                  vocoderSource);
        std::ofstream(repoDir / "tokens.txt", std::ios::binary) << tokens;
        std::ofstream(repoDir / "config.json") << "{}";
    }

    static constexpr const char* textEncoderSource = R"(
def forward(self, tokens: Tensor, padding_mask: Tensor) -> Tensor:
    keep = 1.0 - padding_mask
    return (tokens.float() * 0.01 * keep).unsqueeze(2).repeat([1, 1, 100])
)";
    static constexpr const char* fmDecoderSource = R"(
def forward(self, t: Tensor, x: Tensor, text_condition: Tensor, speech_condition: Tensor, guidance_scale: Tensor, padding_mask: Tensor) -> Tensor:
    return text_condition - x
)";
    static constexpr const char* vocoderSource = R"(
def forward(self, mel: Tensor) -> Tensor:
    frames = mel.size(2)
    index = torch.div(torch.arange(frames * 512), 512, rounding_mode="floor")
    loudness = torch.sigmoid(mel[0, 0, index])
    phase = torch.arange(frames * 512).float() * 0.05
    return (0.5 * loudness * torch.sin(phase)).reshape([1, frames * 512])
)";
};

}  // namespace teglo::testing
