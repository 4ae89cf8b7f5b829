#include "DaxelDictation/Linux/LiveDictation.hpp"

#include "DaxelDictation/Linux/PocketSphinxRecognition.hpp"
#include "DaxelDictation/Parakeet/ParakeetEngine.hpp"
#include "DaxelDictation/Speech/AppleSpeechEngine.hpp"
#include "DaxelPlatform/Desktop/Linux/XInputKeyTap.hpp"
#include "DaxelPlatform/Sounds/Linux/CanberraSounds.hpp"
#include "TegloPlatform/Audio/PulseAudioInput.hpp"

namespace daxel::dictation {

DictationBackends liveBackends(Scheduler& scheduler, desktop::Pasteboard& pasteboard,
                               std::shared_ptr<SpeechRecognition> recognition) {
    DictationBackends b;
    b.scheduler = &scheduler;
    b.keyTap = std::make_shared<desktop::XInputKeyTap>();
    b.microphone = std::make_shared<teglo::PulseAudioInput>("corvan-daxel");
    // pocketsphinx's decoder loads when the first dictation starts; that dictation's audio waits
    // for it, so nothing said meanwhile is lost.
    if (!recognition) recognition = PocketSphinxRecognition::make();
    b.engines[SpeechEngineKind::appleOnDevice] =
        std::make_shared<AppleSpeechEngine>(SpeechEngineKind::appleOnDevice, std::move(recognition), scheduler);
    b.engines[SpeechEngineKind::parakeet] = ParakeetEngine::make();
    b.pasteboard = &pasteboard;
    b.sounds = std::make_shared<platform::CanberraSounds>();
    return b;
}

std::unique_ptr<DictationController> makeLiveDictationController(SettingsStore& settings, std::shared_ptr<TextInserter> inserter,
                                                                 std::shared_ptr<const WallClock> clock, Scheduler& scheduler,
                                                                 desktop::Pasteboard& pasteboard) {
    return std::make_unique<DictationController>(settings, std::move(inserter), std::move(clock),
                                                 liveBackends(scheduler, pasteboard));
}

}  // namespace daxel::dictation
