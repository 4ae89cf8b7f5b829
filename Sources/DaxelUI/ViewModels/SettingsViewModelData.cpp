// The settings model's global shortcuts and data actions.
#include "DaxelUI/ViewModels/SettingsViewModel.hpp"

#include "DaxelCore/Support/URLComponents.hpp"
#include "DaxelUI/Input/ShortcutFormatter.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"

namespace daxel::ui {

namespace {

/// The file-system path of a folder's file address, decoded and without a closing "/".
std::string filePath(const std::string& address) {
    std::string path = address;
    if (auto parts = URLComponents::parse(address); parts && parts->scheme() == "file") path = parts->path();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::optional<std::string> SettingsViewModel::shortcutProblem(const KeyboardShortcut& shortcut) const {
    if (auto problem = ShortcutFormatter::problem(shortcut)) return problem;
    if (isSystemShortcut && isSystemShortcut(shortcut))
        return ShortcutFormatter::reservedBySystemProblem(shortcut);
    return std::nullopt;
}

void SettingsViewModel::refuseOrSave(std::optional<std::string> refusal, std::function<void(AppSettings&)> change,
                                     Done done) {
    if (refusal) {
        errorMessage_.set(std::move(refusal));
        if (done) done();
        return;
    }
    changeSettings(std::move(change), std::move(done));
}

void SettingsViewModel::setToggleShortcut(const KeyboardShortcut& shortcut, Done done) {
    const auto& current = settings().shortcuts;
    auto refusal = shortcutProblem(shortcut);
    if (!refusal && current.toggleCapture == shortcut) refusal = "That shortcut already toggles capture.";
    refuseOrSave(std::move(refusal), [shortcut](AppSettings& s) { s.shortcuts.togglePanel = shortcut; },
                 std::move(done));
}

void SettingsViewModel::setCaptureShortcut(const std::optional<KeyboardShortcut>& shortcut, Done done) {
    std::optional<std::string> refusal;
    if (shortcut) {
        refusal = shortcutProblem(*shortcut);
        if (!refusal && settings().shortcuts.togglePanel == *shortcut) refusal = "That shortcut already opens Daxel.";
    }
    refuseOrSave(std::move(refusal), [shortcut](AppSettings& s) { s.shortcuts.toggleCapture = shortcut; },
                 std::move(done));
}

void SettingsViewModel::setOpenMainWindowShortcut(const std::optional<KeyboardShortcut>& shortcut, Done done) {
    if (!shortcut)
        return changeSettings([](AppSettings& s) { s.shortcuts.openMainWindowEnabled = false; }, std::move(done));
    const auto& current = settings().shortcuts;
    auto refusal = shortcutProblem(*shortcut);
    if (!refusal && (current.togglePanel == *shortcut || current.toggleCapture == *shortcut ||
                     (current.fillFocusedFieldEnabled && current.fillFocusedField == *shortcut)))
        refusal = "That shortcut is already used by Daxel.";
    refuseOrSave(std::move(refusal),
                 [s = *shortcut](AppSettings& settings) {
                     settings.shortcuts.openMainWindow = s;
                     settings.shortcuts.openMainWindowEnabled = true;
                 },
                 std::move(done));
}

void SettingsViewModel::exportTo(const std::filesystem::path& folder, Done done) {
    isWorking_.set(true);
    auto store = services_.store;
    auto finish = [this, done] {
        isWorking_.set(false);
        if (done) done();
    };
    blocking<ExportManifest>(
        [store, folder] { return store->exportAll(folder); },
        [this, finish](ExportManifest manifest) {
            int64_t records = 0;
            for (const auto& [file, count] : manifest.files) records += count;
            message_.set("Exported " + std::to_string(records) + " records in " + std::to_string(manifest.files.size()) +
                         " files to " + filePath(manifest.directory) + ".");
            errorMessage_.set(std::nullopt);
            finish();
        },
        [this, finish](std::exception_ptr error) {
            fail(error);
            finish();
        });
}

void SettingsViewModel::resetDerivedKnowledge(Done done) {
    isWorking_.set(true);
    auto store = services_.store;
    auto finish = [this, done] {
        isWorking_.set(false);
        if (done) done();
    };
    blocking(
        [store] { store->resetDerivedKnowledge(); },
        [this, finish] {
            message_.set("Derived memories cleared. They'll be rebuilt from your captures.");
            loadStatistics(finish);
        },
        [this, finish](std::exception_ptr error) {
            fail(error);
            finish();
        });
}

// Delete everything, one step after the other; each step starts when the one before has ended.
struct SettingsViewModel::Deletion {
    Done done;
    /// The About-You wipe's failure: the run ends with it instead of the success text.
    std::exception_ptr aboutYouError;
};

void SettingsViewModel::deleteEverything(Done done) {
    isWorking_.set(true);
    deleteStep(std::make_shared<Deletion>(Deletion{std::move(done), nullptr}), 2);
}

void SettingsViewModel::deleteStep(std::shared_ptr<Deletion> run, int step) {
    auto next = [this, run, step] { deleteStep(run, step + 1); };
    auto stop = [this, run](std::exception_ptr error) {
        fail(error);
        deleteStep(run, 13);
    };
    auto ignore = [next](std::exception_ptr) { next(); };
    switch (step) {
        case 2:
            if (auto capture = services_.capture) return blocking([capture] { capture->stop(); }, next, ignore);
            return next();
        case 3:
            if (auto pipeline = services_.pipeline)
                return blocking([pipeline] { pipeline->discardLocalState(); }, next, ignore);
            return next();
        case 4:
            if (auto inserter = services_.inserter)
                return blocking([inserter] { inserter->discardLocalState(); }, next, ignore);
            return next();
        case 5: {
            auto store = services_.store;
            return blocking([store] { store->wipeAll(); }, next, stop);
        }
        case 6:
            if (auto aboutYou = services_.aboutYou)
                return blocking([aboutYou] { aboutYou->wipe(); }, next, [run, next](std::exception_ptr error) {
                    run->aboutYouError = error;
                    next();
                });
            return next();
        case 7: {
            std::set<std::string> accounts{std::string(SecretKeys::anthropicAccount)};
            for (const auto& p : settings().ai.providers) accounts.insert(p.keychainAccount);
            auto secrets = services_.secrets;
            return blocking(
                [secrets, accounts] {
                    for (const auto& account : accounts) secrets->deleteSecret(account);
                },
                next, stop);
        }
        case 8:
            return applySettings([](AppSettings& s) { s = AppSettings::defaults(); }, [this, run, next](bool saved) {
                if (saved) return next();
                deleteStep(run, 13);
            });
        case 9:
            health_.set({});
            return refreshKeyStatus(next);
        case 10: return loadStatistics(next);
        case 11:
            if (run->aboutYouError) {
                fail(run->aboutYouError);
            } else {
                message_.set("Everything was deleted from this Mac.");
                errorMessage_.set(std::nullopt);
            }
            return deleteStep(run, 13);
        default:
            isWorking_.set(false);
            if (run->done) run->done();
            return;
    }
}

}  // namespace daxel::ui
