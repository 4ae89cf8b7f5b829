#include "DaxelUI/FieldAssist/Settings/FieldAssistSettingsModel.hpp"

#include "DaxelCore/Support/PlatformWording.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelUI/FieldAssist/State/FieldAssistPresentation.hpp"
#include "DaxelUI/FieldAssist/State/Overloaded.hpp"
#include "DaxelUI/Input/ShortcutFormatter.hpp"
#include "DaxelUI/Input/SystemHotKeys.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"

#include <algorithm>

namespace daxel::ui {

FieldAssistSettingsModel::FieldAssistSettingsModel(MainActor& mainActor, DaxelServices services,
                                                   std::shared_ptr<AppStatusModel> status,
                                                   SystemShortcutCheck isSystemShortcut)
    : main_(mainActor),
      services_(std::move(services)),
      status_(std::move(status)),
      isSystemShortcut_(isSystemShortcut ? std::move(isSystemShortcut) : SystemShortcutCheck([](const KeyboardShortcut& s) {
          return SystemHotKeys::isReservedBySystem(s);
      })) {}

void FieldAssistSettingsModel::setCoordinator(std::shared_ptr<FieldAssistCoordinator> coordinator) {
    coordinator_ = std::move(coordinator);
    coordinatorSerial_.set(*coordinatorSerial_ + 1);
}

Observation FieldAssistSettingsModel::observeCoordinator(std::function<void()> observer) {
    return coordinatorSerial_.observe([observer = std::move(observer)](int) { observer(); });
}

std::vector<AppIdentity> FieldAssistSettingsModel::appsWithoutFieldAccess() const {
    return coordinator_ ? *coordinator_->appsWithoutFieldAccess() : std::vector<AppIdentity>{};
}

void FieldAssistSettingsModel::load(Done done) {
    std::weak_ptr<FieldAssistSettingsModel> weak = weak_from_this();
    status_->refresh([weak, done = std::move(done)]() mutable {
        if (auto self = weak.lock()) self->loadRecentFills(std::move(done));
        else if (done) done();
    });
}

void FieldAssistSettingsModel::loadRecentFills(Done done) {
    auto fill = services_.fieldFill;
    if (!fill) {
        if (done) done();
        return;
    }
    std::weak_ptr<FieldAssistSettingsModel> weak = weak_from_this();
    main_.runBlocking<std::vector<FieldFillRecord>>(
        [fill] { return fill->recentFills(recentFillLimit); },
        [weak, done](std::vector<FieldFillRecord> records) {
            if (auto self = weak.lock()) self->recentFills_.set(std::move(records));
            if (done) done();
        },
        [done](std::exception_ptr) {
            if (done) done();
        });
}

void FieldAssistSettingsModel::edit(std::function<void(AppSettings&)> change, Done done) {
    std::weak_ptr<FieldAssistSettingsModel> weak = weak_from_this();
    status_->updateSettings(
        std::move(change),
        [weak, done](const AppSettings&) {
            if (auto self = weak.lock()) self->errorMessage_.set(std::nullopt);
            if (done) done();
        },
        [weak, done](std::exception_ptr error) {
            if (auto self = weak.lock()) self->errorMessage_.set(DisplayText::errorMessage(error));
            if (done) done();
        });
}

void FieldAssistSettingsModel::refuse(std::string reason, Done done) {
    errorMessage_.set(std::move(reason));
    if (done) done();
}

void FieldAssistSettingsModel::setEnabled(bool enabled, Done done) {
    edit([enabled](AppSettings& s) { s.fieldAssist.isEnabled = enabled; }, std::move(done));
}

void FieldAssistSettingsModel::setPlaysSounds(bool plays, Done done) {
    edit([plays](AppSettings& s) { s.fieldAssist.playsSounds = plays; }, std::move(done));
}

void FieldAssistSettingsModel::setIncludeSurroundingText(bool include, Done done) {
    edit([include](AppSettings& s) { s.fieldAssist.includeSurroundingFormText = include; }, std::move(done));
}

void FieldAssistSettingsModel::setShowOptionsWhenMemoryMissing(bool show, Done done) {
    edit([show](AppSettings& s) { s.fieldAssist.showOptionsWhenMemoryMissing = show; }, std::move(done));
}

void FieldAssistSettingsModel::setUndoChipSeconds(double seconds, Done done) {
    const double clamped = FieldAssistSettings::clampedUndoSeconds(seconds);
    edit([clamped](AppSettings& s) { s.fieldAssist.undoChipSeconds = clamped; }, std::move(done));
}

void FieldAssistSettingsModel::setConfirmEachCloudSend(bool confirm, Done done) {
    edit([confirm](AppSettings& s) { s.privacy.confirmEachCloudSend = confirm; }, std::move(done));
}

void FieldAssistSettingsModel::disableApp(const std::string& bundleID, Done done) {
    const std::string trimmed(Text::trimmingSpacesAndTabs(bundleID));
    if (!DisplayText::isPlausibleBundleID(trimmed))
        return refuse("“" + trimmed + "” doesn't look like a bundle identifier (for example vud.apple.Notes).",
                      std::move(done));
    edit([trimmed](AppSettings& s) { s.fieldAssist.disabledBundleIDs.insert(trimmed); }, std::move(done));
}

void FieldAssistSettingsModel::enableApp(const std::string& bundleID, Done done) {
    edit([bundleID](AppSettings& s) { s.fieldAssist.disabledBundleIDs.erase(bundleID); }, std::move(done));
}

void FieldAssistSettingsModel::disableHost(const std::string& typed, Done done) {
    auto host = DisplayText::normalizedHost(typed);
    if (!host) return refuse("“" + typed + "” isn't a website address.", std::move(done));
    edit([host = *host](AppSettings& s) { s.fieldAssist.disabledHosts.insert(host); }, std::move(done));
}

void FieldAssistSettingsModel::enableHost(const std::string& host, Done done) {
    edit([host](AppSettings& s) { s.fieldAssist.disabledHosts.erase(host); }, std::move(done));
}

std::optional<std::string> FieldAssistSettingsModel::shortcutProblem(const KeyboardShortcut& shortcut) const {
    if (auto problem = ShortcutFormatter::problem(shortcut)) return problem;
    if (isSystemShortcut_(shortcut)) return ShortcutFormatter::reservedBySystemProblem(shortcut);
    const auto& s = shortcuts();
    const auto taken = [](std::string_view label) { return "That shortcut already " + std::string(label) + "."; };
    if (s.togglePanel == shortcut) return taken("opens Daxel");
    if (s.toggleCapture && *s.toggleCapture == shortcut) return taken("pauses capture");
    if (s.openMainWindowEnabled && s.openMainWindow == shortcut) return taken("opens the Daxel window");
    return std::nullopt;
}

void FieldAssistSettingsModel::setFillShortcut(const KeyboardShortcut& shortcut, Done done) {
    if (auto problem = shortcutProblem(shortcut)) return refuse(std::move(*problem), std::move(done));
    edit(
        [shortcut](AppSettings& s) {
            s.shortcuts.fillFocusedField = shortcut;
            s.shortcuts.fillFocusedFieldEnabled = true;
        },
        std::move(done));
}

void FieldAssistSettingsModel::setFillShortcutEnabled(bool enabled, Done done) {
    edit([enabled](AppSettings& s) { s.shortcuts.fillFocusedFieldEnabled = enabled; }, std::move(done));
}

void FieldAssistSettingsModel::undo(const FieldFillRecord& record, Done done) {
    auto fill = services_.fieldFill;
    auto proof = receipt(record);
    if (!fill || !proof) {
        if (done) done();
        return;
    }
    undoingRecordID_.set(record.id);
    std::weak_ptr<FieldAssistSettingsModel> weak = weak_from_this();
    main_.runBlocking<FieldUndoOutcome>(
        [fill, proof = *proof] { return fill->undo(proof); },
        [weak, record, done](FieldUndoOutcome outcome) {
            auto self = weak.lock();
            if (!self) {
                if (done) done();
                return;
            }
            std::visit(Overloaded{
                           [&](const FieldUndoOutcome::Restored&) {
                               self->undoneRecordIDs_.modify([&](std::set<UUID>& ids) { ids.insert(record.id); });
                               self->message_.set("Restored the previous text in " + record.field.bestDescription() + ".");
                               self->errorMessage_.set(std::nullopt);
                           },
                           [&](const FieldUndoOutcome::SentUndoCommand&) {
                               self->undoneRecordIDs_.modify([&](std::set<UUID>& ids) { ids.insert(record.id); });
                               self->message_.set("Sent Undo to " + record.field.app.name + ".");
                               self->errorMessage_.set(std::nullopt);
                           },
                           [&](const FieldUndoOutcome::FieldChangedSince&) {
                               self->errorMessage_.set(
                                   std::string("You've edited the field since the fill, so Undo left it alone."));
                           },
                           [&](const FieldUndoOutcome::Unavailable& u) {
                               self->errorMessage_.set("Couldn't undo the fill. " + u.reason +
                                                       PlatformWording::forDisplay(" Press ⌘Z in the app instead."));
                           },
                       },
                       outcome.value);
            self->undoingRecordID_.set(std::nullopt);
            if (done) done();
        },
        [weak, done](std::exception_ptr error) {
            if (auto self = weak.lock()) {
                self->errorMessage_.set(DisplayText::errorMessage(error));
                self->undoingRecordID_.set(std::nullopt);
            }
            if (done) done();
        });
}

void FieldAssistSettingsModel::dismissMessage() {
    message_.set(std::nullopt);
    errorMessage_.set(std::nullopt);
}

std::optional<FieldInsertionReceipt> FieldAssistSettingsModel::receipt(const FieldFillRecord& record) {
    const auto* filled = std::get_if<FieldFillOutcome::Filled>(&record.result.outcome.value);
    if (!filled || !filled->receipt) return std::nullopt;
    if (std::holds_alternative<InsertionOutcome::CopiedToClipboard>(filled->receipt->outcome.value)) return std::nullopt;
    return filled->receipt;
}

std::optional<std::string> FieldAssistSettingsModel::filledText(const FieldFillRecord& record) {
    const auto* filled = std::get_if<FieldFillOutcome::Filled>(&record.result.outcome.value);
    if (!filled) return std::nullopt;
    return filled->text;
}

std::string FieldAssistSettingsModel::outcomeSummary(const FieldFillRecord& record) {
    const std::string d = record.field.bestDescription();
    using Refusal = FieldFillRefusal;
    using Failure = FieldFillFailure;
    return std::visit(
        Overloaded{
            [&](const FieldFillOutcome::Filled& f) -> std::string {
                if (!f.receipt) return "Prepared for " + d + ", not written";
                if (std::holds_alternative<InsertionOutcome::CopiedToClipboard>(f.receipt->outcome.value))
                    return "Copied for " + d;
                return "Filled " + d;
            },
            [&](const FieldFillOutcome::NoMemory& n) { return FieldAssistText::noMemory(n.reason, d); },
            [&](const FieldFillOutcome::Refused& r) {
                return std::visit(
                    Overloaded{
                        [](const Refusal::Suppressed& s) { return FieldAssistText::suppression(s.reason); },
                        [](const Refusal::FieldChanged&) {
                            return std::string("The field changed before the text was ready, so nothing was written.");
                        },
                        [](const Refusal::AuthorizationExpired&) {
                            return std::string(
                                "That took too long, so nothing was written. Click the logo to try again.");
                        },
                        [](const Refusal::ModelDeclined&) { return std::string("The model declined to fill this field."); },
                    },
                    r.refusal.value);
            },
            [&](const FieldFillOutcome::Failed& f) {
                return std::visit(
                    Overloaded{
                        [](const Failure::ModelUnavailable& m) {
                            return FieldAssistText::modelUnavailable(m.degradation).message;
                        },
                        [](const Failure::InsertionFailed& i) { return "Couldn't write into the field. " + i.message; },
                        [](const Failure::Other& o) { return o.message; },
                        [](const Failure::Cancelled&) { return std::string("Stopped before anything was written"); },
                    },
                    f.failure.value);
            },
        },
        record.result.outcome.value);
}

}  // namespace daxel::ui
