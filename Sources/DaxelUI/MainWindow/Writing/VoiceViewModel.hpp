#pragma once
// The model of the Your Voice page: the user's own messages the voice was learned from (the most
// recent 1000, ignored ones included), the corpus counts, the voice settings, the fingerprint of
// the included messages of the chosen kind of writing with its headline figures, the list as
// filtered by kind and search, the settings switches, ignoring and deleting messages, and the
// try-it draft written through the voice writer.
//
// Main actor only; store, settings and writer calls run through the main actor's blocking
// runner and never throw into the caller: failures become `errorMessage` (or `tryError`).
// Try-it writes may overlap: each is tagged, only the newest one's draft or error is shown, and
// `isWriting` stays true until the newest one ends.

#include "DaxelCore/Protocols/SettingsStore.hpp"
#include "DaxelCore/Protocols/VoiceStore.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Voice/AuthoredSample.hpp"
#include "DaxelCore/Voice/StyleFingerprint.hpp"
#include "DaxelCore/Voice/VoiceSettings.hpp"
#include "DaxelCore/Voice/VoiceWriting.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"
#include "DaxelUI/MainWindow/Shared/WeakSelf.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace daxel::ui {

class VoiceViewModel {
public:
    using Done = std::function<void()>;
    static constexpr int64_t sampleLimit = 1000;

    /// One headline figure, shown as a tile.
    struct Highlight {
        std::string title;
        std::string value;
        std::optional<std::string> detail;
        bool operator==(const Highlight&) const = default;
    };

    VoiceViewModel(std::shared_ptr<VoiceStore> store, std::shared_ptr<VoiceWriting> writer,
                   std::shared_ptr<SettingsStore> settings, std::shared_ptr<const WallClock> clock,
                   MainActor& mainActor);
    VoiceViewModel(const VoiceViewModel&) = delete;
    VoiceViewModel& operator=(const VoiceViewModel&) = delete;

    Observed<VoiceCorpusSummary> summary;
    /// Newest first, ignored ones included.
    Observed<std::vector<AuthoredSample>> samples;
    Observed<VoiceSettings> settings{VoiceSettings{true, true, {}, 8, true}};
    Observed<bool> isLoading{false};
    Observed<std::optional<std::string>> message;
    Observed<std::optional<std::string>> errorMessage;
    /// The kind of writing shown; none is every kind.
    const Observed<std::optional<WritingRegister>>& register_() const { return selectedRegister_; }
    Observed<std::string> searchText;
    Observed<StyleFingerprint> fingerprint;
    Observed<std::string> tryInstruction;
    Observed<std::string> tryAudience;
    Observed<WritingRegister> tryRegister{WritingRegister::chat};
    Observed<bool> isWriting{false};
    /// Every assignment notifies (`setTryResult`).
    Observed<std::optional<VoiceDraft>> tryResult;
    Observed<std::optional<std::string>> tryError;

    /// Sets the kind of writing and recomputes the fingerprint, also for the same kind.
    void setRegister(std::optional<WritingRegister> value);

    bool isAvailable() const { return store_ != nullptr; }
    bool canTry() const { return writer_ != nullptr && summary->included >= 1; }
    bool isReliable() const { return fingerprint->messageCount > 7; }
    std::vector<std::string> rules() const { return fingerprint->styleCard(); }
    std::vector<AuthoredSample> visibleSamples() const;
    std::vector<Highlight> highlights() const;

    void load(Done done = {});
    void setLearns(bool on, Done done = {});
    void setWrites(bool on, Done done = {});
    void setRepairs(bool on, Done done = {});
    void toggleExcluded(const AuthoredSample& sample, Done done = {});
    void remove(const AuthoredSample& sample, Done done = {});
    void deleteAll(Done done = {});
    void deleteCategory(AppCategory category, Done done = {});
    void dismissMessage();
    void tryWrite(Done done = {});

    /// "today", "yesterday", "N days ago", then whole 30-day periods "N mo ago".
    static std::string relativeAge(Date date, Date now);
    void recomputeFingerprint();

private:
    void update(std::function<void(VoiceSettings&)> change, Done done);
    /// One store call, then (on success) `then` and a reload; on failure the prefixed error.
    template <class R>
    void sampleOperation(std::function<R(VoiceStore&)> work, std::function<void(VoiceViewModel&, R)> then,
                         std::string failurePrefix, Done done);
    void setTryResult(std::optional<VoiceDraft> draft);

    std::shared_ptr<VoiceStore> store_;
    std::shared_ptr<VoiceWriting> writer_;
    std::shared_ptr<SettingsStore> settingsStore_;
    std::shared_ptr<const WallClock> clock_;
    MainActor& main_;
    Observed<std::optional<WritingRegister>> selectedRegister_;
    uint64_t writeSerial_ = 0;
    WeakSelf<VoiceViewModel> self_{this};
};

}  // namespace daxel::ui
