#pragma once
// The synthetic grapheme-to-phoneme pair of SyntheticG2P.hpp as TorchScript networks run through
// libtorch: the encoder hands its ids on as floats; the decoder reads the character each
// "position_ids" entry points at, maps it through its "table" parameter and raises that phoneme
// by 10 plus the sum of row n − 1 of "causal_mask". Only programs that link the TorchScript
// backend include this.

#include <filesystem>
#include <fstream>
#include <vector>

#include "Support/ModelBundles.hpp"
#include "Support/SyntheticG2P.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace teglo::testing {

struct TorchScriptG2P {
    /// Writes the vocabulary and both bundles into `folder`; `table` gives the phoneme id of each
    /// input id 0 to 15.
    static void writeFolder(const std::filesystem::path& folder, const std::vector<int>& table) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "g2p_vocab.json") << SyntheticG2P::vocabularyJSON;
        auto tableArray = MLMultiArray::make({static_cast<int64_t>(table.size())}, MLMultiArrayDataType::float32);
        for (std::size_t i = 0; i < table.size(); ++i) (*tableArray)[static_cast<int64_t>(i)] = table[i];
        const auto encoder = folder / "G2PEncoder.mlmodelc";
        const auto decoder = folder / "G2PDecoder.mlmodelc";
        std::filesystem::remove_all(encoder);
        std::filesystem::remove_all(decoder);
        ModelBundle::write(encoder, {"torchscript", "G2PEncoder", SyntheticG2P::encoderDescription()});
        TorchScript::writeModule(encoder / "model.pt", encoderSource, {});
        ModelBundle::write(decoder, {"torchscript", "G2PDecoder", SyntheticG2P::decoderDescription()});
        TorchScript::writeModule(decoder / "model.pt", decoderSource, {{"table", tableArray}});
    }

    /// The grapheme→phoneme table of SyntheticG2P.
    static std::vector<int> spellingTable() {
        std::vector<int> table;
        for (int id = 0; id < SyntheticG2P::vocabularySize; ++id) table.push_back(static_cast<int>(SyntheticG2P::phonemeOf(id)));
        return table;
    }

    static constexpr const char* encoderSource = R"(
def forward(self, input_ids: Tensor):
    return {"encoder_hidden_states": input_ids.float()}
)";

    static constexpr const char* decoderSource = R"(
def forward(self, decoder_input_ids: Tensor, position_ids: Tensor, causal_mask: Tensor, encoder_hidden_states: Tensor):
    n = decoder_input_ids.size(1)
    length = encoder_hidden_states.size(1)
    at = torch.clamp(position_ids.view(-1).long() - 1, 0, length - 1)
    characters = encoder_hidden_states.view(-1).index_select(0, at).long()
    phonemes = self.table.long().index_select(0, characters)
    lead = 10.0 + causal_mask[0, n - 1].sum()
    hot = (torch.arange(16).view(1, 16) == phonemes.view(n, 1)).float()
    return {"logits": (hot * lead).view(1, n, 16)}
)";
};

}  // namespace teglo::testing
