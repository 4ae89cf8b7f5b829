#pragma once
// The Writing section for its QML: the tab (kept under "writing.tab"), the Your Voice page over
// the voice model and the style-profiles page over the profiles model, all in `state`, rebuilt
// whenever a model changes. Every control calls one invokable, which starts the model's work
// and does not wait for it. The view-local state lives here so the views stay thin: the edits
// of the profile on screen (started afresh whenever another profile id is shown) and the try-it
// draft's "Copied" flag, which a 1.5 s timer of the scheduler clears. GUI thread only.

#include "DaxelCore/Models/MainWindow/NavigationDestination.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelCore/Voice/AuthoredSample.hpp"
#include "DaxelPlatform/Desktop/Pasteboard.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"
#include "DaxelUI/MainWindow/Shared/WeakSelf.hpp"
#include "DaxelUI/MainWindow/Writing/WritingProfilesViewModel.hpp"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace daxel::ui {

class MainWindowModel;
class VoiceViewModel;

/// What the section reaches beyond its two models.
struct WritingSectionSources {
    std::shared_ptr<const WallClock> clock;
    std::shared_ptr<desktop::Pasteboard> pasteboard;
    MainActor* mainActor = nullptr;
    Scheduler* scheduler = nullptr;
};

class WritingSectionAdapter final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap state READ state NOTIFY changed)

public:
    static constexpr int shownSampleLimit = 60;

    WritingSectionAdapter(WritingProfilesViewModel& writing, VoiceViewModel& voice, MainWindowModel& model,
                          WritingSectionSources sources, QObject* parent = nullptr);
    ~WritingSectionAdapter() override;

    QVariantMap state() const { return state_; }
    /// The main window's destination changed while the section is on screen.
    void apply(const std::optional<std::string>& audience);

    Q_INVOKABLE void pickTab(const QString& tab);

    // The style-profiles page.
    Q_INVOKABLE void selectAudience(const QString& audience);
    Q_INVOKABLE void pickVersion(int version);
    Q_INVOKABLE void setFormality(double value);
    Q_INVOKABLE void setTone(const QString& text);
    Q_INVOKABLE void setGreetings(const QString& text);
    Q_INVOKABLE void setSignOffs(const QString& text);
    Q_INVOKABLE void setUsesEmoji(bool on);
    Q_INVOKABLE void setInstructions(const QString& text);
    Q_INVOKABLE void revert();
    Q_INVOKABLE void saveDraft();
    Q_INVOKABLE void restoreShown();
    Q_INVOKABLE void removeSample(int index);
    Q_INVOKABLE void dismissProfilesMessage();

    // The Your Voice page.
    Q_INVOKABLE void setLearns(bool on);
    Q_INVOKABLE void setWrites(bool on);
    Q_INVOKABLE void setRepairs(bool on);
    /// "" is every kind of writing.
    Q_INVOKABLE void setRegister(const QString& value);
    Q_INVOKABLE void setSearch(const QString& text);
    Q_INVOKABLE void setTryInstruction(const QString& text);
    Q_INVOKABLE void setTryAudience(const QString& text);
    Q_INVOKABLE void setTryRegister(const QString& value);
    Q_INVOKABLE void tryWrite();
    Q_INVOKABLE void copyDraft();
    Q_INVOKABLE void deleteCategory(const QString& category);
    Q_INVOKABLE void deleteAll();
    Q_INVOKABLE void toggleExcluded(const QString& id);
    Q_INVOKABLE void deleteSample(const QString& id);
    Q_INVOKABLE void dismissVoiceMessage();

    /// The tab stored under "writing.tab", "voice" when none is.
    std::string tab() const;
    bool showsVoice() const;

Q_SIGNALS:
    void changed();

private:
    struct Edit {
        std::string profileID;
        StyleProfileDraft draft;
        std::string tone, greetings, signOffs;
    };
    void pageShown();
    void refresh();
    QVariantMap profilesState();
    QVariantMap voiceState() const;
    StyleProfileDraft edited() const;
    bool hasChanges() const;
    void startEdit(const StyleProfile& profile);
    void changeEdit(const std::function<void(Edit&)>& change);
    const AuthoredSample* sampleByID(const QString& id) const;

    WritingProfilesViewModel& writing_;
    VoiceViewModel& voice_;
    MainWindowModel& model_;
    WritingSectionSources sources_;
    std::optional<Edit> edit_;
    bool copied_ = false;
    std::vector<TimerHandle> copyTimers_;
    QVariantMap state_;
    std::vector<Observation> observations_;
    WeakSelf<WritingSectionAdapter> self_{this};
};

}  // namespace daxel::ui
