#pragma once
// The model of the Writing section's style profiles: the audiences that have a learned style,
// the version history of the selected one, the version the user looks at, and the user's edits,
// restores and sample removals, each written as a new version on top of the latest. It does not
// watch the database: it shows what its last load, selection or write read back.
//
// Main actor only; store calls run through the main actor's blocking runner and never throw
// into the caller: a failure becomes `errorMessage`. Operations overlap freely. A history read
// is applied only while its audience is still selected, and a write goes only to the audience
// whose history is shown, so a quick change of audience never shows or changes another one's
// versions. Confirmations name the version the store actually assigned.

#include "DaxelCore/Protocols/StyleProfileStore.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Voice/StyleProfile.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"
#include "DaxelUI/MainWindow/Shared/WeakSelf.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::ui {

/// The part of a style profile the user edits.
struct StyleProfileDraft {
    double formality = 0;
    std::vector<std::string> toneDescriptors;
    std::vector<std::string> typicalGreetings;
    std::vector<std::string> typicalSignOffs;
    bool usesEmoji = false;
    std::string instructions;

    StyleProfileDraft() = default;
    /// The profile's six fields as they are.
    explicit StyleProfileDraft(const StyleProfile& profile);
    /// The items of a comma-separated text: trimmed, blanks dropped, and a repeat (ignoring
    /// letter case) of an earlier item dropped; the first spelling and the order stay.
    static std::vector<std::string> list(std::string_view text);

    bool operator==(const StyleProfileDraft&) const = default;
};

class WritingProfilesViewModel {
public:
    using Done = std::function<void()>;

    WritingProfilesViewModel(std::shared_ptr<StyleProfileStore> store, std::shared_ptr<const WallClock> clock,
                             MainActor& mainActor);
    WritingProfilesViewModel(const WritingProfilesViewModel&) = delete;
    WritingProfilesViewModel& operator=(const WritingProfilesViewModel&) = delete;

    /// In the store's order.
    Observed<std::vector<std::string>> audiences;
    Observed<std::optional<std::string>> selectedAudience;
    /// Every version of the selected audience, highest first.
    Observed<std::vector<StyleProfile>> history;
    /// The version picked; none follows the latest.
    Observed<std::optional<int64_t>> selectedVersion;
    Observed<bool> isLoading{false};
    Observed<std::optional<std::string>> message;
    Observed<std::optional<std::string>> errorMessage;

    /// The first entry of `history`.
    const StyleProfile* latest() const;
    /// The picked version, else the latest.
    const StyleProfile* selectedProfile() const;

    /// Reads the audiences and selects `audience`, else the one selected, else the first.
    void load(std::optional<std::string> audience = std::nullopt, Done done = {});
    /// Selects the audience at its latest version and reads its history.
    void select(std::string audience, Done done = {});
    /// Writes the edit as a new version when it differs from the latest.
    void save(StyleProfileDraft draft, Done done = {});
    /// Writes a copy of an older version as the new latest one.
    void rollBack(StyleProfile profile, Done done = {});
    /// Writes the latest version without the sample as a new version.
    void removeExample(StyleExample example, Done done = {});
    void dismissMessage();

    /// "Everyone (default)", "One person" for a "node:" audience, else the first letter upper-cased.
    static std::string displayName(std::string_view audience);

private:
    void reloadHistory(Done done);
    /// `success` builds the confirmation from the version the store assigned.
    void saveVersion(StyleProfile profile, std::string producer, std::function<std::string(int64_t)> success,
                     Done done);
    /// The latest version when it belongs to the selected audience.
    const StyleProfile* writableLatest() const;

    std::shared_ptr<StyleProfileStore> store_;
    std::shared_ptr<const WallClock> clock_;
    MainActor& main_;
    WeakSelf<WritingProfilesViewModel> self_{this};
};

}  // namespace daxel::ui
