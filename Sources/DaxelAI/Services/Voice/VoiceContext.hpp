#pragma once
// The user's measured voice for one writing situation: the scope of their own messages that
// describes it, the fingerprint and style rules of that scope, their own style notes, a few real
// messages shown as examples, the times they corrected an assistant's draft, and the corpus a
// draft is scored against. The voice service gathers it locally, without any model call.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelCore/Protocols/StyleProfileStore.hpp"
#include "DaxelCore/Protocols/VoiceStore.hpp"
#include "DaxelCore/Voice/AuthoredSample.hpp"
#include "DaxelCore/Voice/StyleConformance.hpp"
#include "DaxelCore/Voice/StyleFingerprint.hpp"
#include "DaxelCore/Voice/VoiceSituation.hpp"

namespace daxel {

struct VoiceContext {
    std::string scopeLabel;
    VoiceScope::Level level = VoiceScope::Level::everything;
    int64_t sampleCount = 0;
    StyleFingerprint fingerprint;
    std::vector<std::string> rules;  ///< the fingerprint's style card
    std::optional<std::string> guide;  ///< the user's own style notes
    std::vector<AuthoredSample> exemplars;
    std::vector<AuthoredSample> corrections;  ///< samples edited from an assistant's draft
    std::vector<AuthoredSample> corpus;
    VoiceSituation situation;  ///< as the caller gave it
    int64_t maxExemplarCharacters = 500;

    /// Worth putting into a prompt: examples to show, or a fingerprint of at least 8 messages.
    bool isUsable() const;
    /// The "HOW THE USER WRITES" section of a prompt.
    std::string promptBlock() const;
    /// One sentence for the user on what the draft was written from.
    std::string explanation() const;
    /// The exemplars' source records, then the corrections', skipping samples without one.
    std::vector<TypedID<SourceRecord>> exemplarSourceIDs() const;
    StyleConformance conformance(const std::string& text) const;

    /// Where an example was written: its application, "to " its audience when that differs, and
    /// its age relative to the situation's time ("today", "3d ago").
    std::string whereLabel(const AuthoredSample& sample) const;
};

/// Gives the voice context of a situation; none when the user writes without their voice.
class VoiceProviding {
public:
    virtual ~VoiceProviding() = default;
    /// Never fails.
    virtual std::optional<VoiceContext> context(const VoiceSituation& situation) = 0;
};

/// Builds voice contexts from the stored samples and style profiles. Immutable; calls may
/// overlap.
class VoiceService final : public VoiceProviding {
public:
    using Settings = std::function<AppSettings()>;

    /// The application's: the memory store for both stores, the settings store's current
    /// document, 2000 samples.
    VoiceService(std::shared_ptr<VoiceStore> store, std::shared_ptr<StyleProfileStore> profiles, Settings settings,
                 int64_t maximumSamples = 2000);

    /// None when writing in the user's voice is off (the store is then not read), when the store
    /// fails or holds no samples.
    std::optional<VoiceContext> context(const VoiceSituation& situation) override;

private:
    std::optional<std::string> styleNotes(const VoiceSituation& situation) const;

    std::shared_ptr<VoiceStore> store_;
    std::shared_ptr<StyleProfileStore> profiles_;
    Settings settings_;
    int64_t maximumSamples_;
};

}  // namespace daxel
