#pragma once
// A synthetic PocketTTS pack cached for one language and placement, with the built-in voice
// "alba" (four stored positions), the shared and the pack's own Mimi encoder, and a store that
// has loaded it.

#include <filesystem>
#include <memory>

#include "Support/PocketTtsPacks.hpp"
#include "TegloAudio/TTS/PocketTTS/Assets/PocketTtsResourceDownloader.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsModelStore.hpp"
#include "TegloAudioTests/Support/ModelHubFixture.hpp"

namespace teglo::testing {

struct PocketTtsLoadedPack {
    explicit PocketTtsLoadedPack(PocketTtsModelPlacement placement, PocketTtsLanguage language = PocketTtsLanguage::english,
                                 bool withBosBeforeVoice = true)
        : root(PocketTtsResourceDownloader::languageRoot(PocketTtsResourceDownloader::repositoryRoot(hub.models()), language)) {
        const int layers = transformerLayers(language);
        pack.write(root, layers, std::string(rawValue(placement)));
        SyntheticPocketPack::writeVoice(root, "alba", layers, 4);
        SyntheticPocketPack::writeEncoder(root / "mimi_encoderv3.mlmodelc");
        SyntheticPocketPack::writeEncoder(PocketTtsResourceDownloader::repositoryRoot(hub.models()) / "mimi_encoderv2.mlmodelc");
        if (!withBosBeforeVoice) std::filesystem::remove(root / "constants_bin/bos_before_voice.bin");
        store = std::make_unique<PocketTtsModelStore>(language, hub.models(), PocketTtsPrecision::fp16, placement,
                                                      PocketTtsComputeUnits{}, hub.options());
        hub.run([&] { store->loadIfNeeded(); });
    }

    ModelHubFixture hub;
    SyntheticPocketPack pack;
    std::filesystem::path root;
    std::unique_ptr<PocketTtsModelStore> store;
};

}  // namespace teglo::testing
