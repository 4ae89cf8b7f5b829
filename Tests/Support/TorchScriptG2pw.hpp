#pragma once
// A synthetic polyphone model as a TorchScript network run through libtorch, with the feature
// names and shapes of "g2pw.mlmodelc": its label is the id of the token right after the target
// position modulo the number of labels (label 0 when that token is masked), scored 8 against 0
// for every other label. So a wrong target position, a wrong encoding or a wrong label order
// changes its answer. Only programs that link the TorchScript backend include this.

#include <filesystem>
#include <string>

#include "Support/ModelBundles.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace teglo::testing {

struct TorchScriptG2pw {
    static MLModelDescription description(int labels, int length = 512) {
        return MLModelDescription({feature("input_ids", MLMultiArrayDataType::int32, {1, length}),
                                   feature("attention_mask", MLMultiArrayDataType::int32, {1, length}),
                                   feature("token_type_ids", MLMultiArrayDataType::int32, {1, length}),
                                   feature("target_position", MLMultiArrayDataType::int32, {1})},
                                  {feature("logits", MLMultiArrayDataType::float32, {1, labels})}, {}, {});
    }

    /// Writes "g2pw.mlmodelc" into `folder` for a catalogue of `labels` labels.
    static std::filesystem::path write(const std::filesystem::path& folder, int labels) {
        const auto bundle = folder / "g2pw.mlmodelc";
        std::filesystem::remove_all(bundle);
        ModelBundle::write(bundle, {"torchscript", "g2pw", description(labels)});
        const std::string source = R"(
def forward(self, input_ids: Tensor, attention_mask: Tensor, token_type_ids: Tensor, target_position: Tensor):
    ids = input_ids.view(-1).long()
    mask = attention_mask.view(-1).long()
    n = ids.size(0)
    after = torch.clamp(target_position.view(-1).long() + 1, 0, n - 1)
    token = ids.index_select(0, after) * mask.index_select(0, after)
    chosen = torch.remainder(token, )" + std::to_string(labels) + R"()
    hot = (torch.arange()" + std::to_string(labels) + R"().view(1, -1) == chosen.view(1, 1)).float()
    return {"logits": hot * 8.0}
)";
        TorchScript::writeModule(bundle / "model.pt", source, {});
        return bundle;
    }
};

}  // namespace teglo::testing
