#pragma once
// The dictation controller over the real Linux backends: the X server's key events (XInput),
// the PulseAudio microphone, pocketsphinx as the system recogniser, the local Parakeet model and
// libcanberra's sounds.

#include <memory>

#include "DaxelDictation/DictationController.hpp"
#include "DaxelDictation/Speech/SpeechRecognition.hpp"

namespace daxel::dictation {

/// The backends; the scheduler and the pasteboard must outlive them. Without a recogniser given,
/// pocketsphinx's, which loads its decoder on the first dictation.
DictationBackends liveBackends(Scheduler& scheduler, desktop::Pasteboard& pasteboard,
                               std::shared_ptr<SpeechRecognition> recognition = nullptr);

std::unique_ptr<DictationController> makeLiveDictationController(SettingsStore& settings, std::shared_ptr<TextInserter> inserter,
                                                                 std::shared_ptr<const WallClock> clock, Scheduler& scheduler,
                                                                 desktop::Pasteboard& pasteboard);

}  // namespace daxel::dictation
