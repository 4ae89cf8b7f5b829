#include "DaxelUI/MainWindow/Writing/WritingProfilesViewModel.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/TypedID.hpp"
#include "DaxelUI/MainWindow/Shared/StoreCall.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"

#include <algorithm>
#include <cmath>

namespace daxel::ui {

namespace {

void profilesFinished(const WritingProfilesViewModel::Done& done) {
    if (done) done();
}

std::vector<std::string> profileCommaPieces(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
        pieces.emplace_back(text.substr(start, end - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return pieces;
}

}  // namespace

StyleProfileDraft::StyleProfileDraft(const StyleProfile& profile)
    : formality(profile.formality),
      toneDescriptors(profile.toneDescriptors),
      typicalGreetings(profile.typicalGreetings),
      typicalSignOffs(profile.typicalSignOffs),
      usesEmoji(profile.usesEmoji),
      instructions(profile.instructions) {}

std::vector<std::string> StyleProfileDraft::list(std::string_view text) {
    std::vector<std::string> items;
    std::vector<std::string> seen;
    for (const auto& piece : profileCommaPieces(text)) {
        std::string item(Text::trimmingWhiteSpace(piece));
        if (item.empty()) continue;
        std::string folded = Text::lowercased(item);
        if (std::find(seen.begin(), seen.end(), folded) != seen.end()) continue;
        seen.push_back(std::move(folded));
        items.push_back(std::move(item));
    }
    return items;
}

WritingProfilesViewModel::WritingProfilesViewModel(std::shared_ptr<StyleProfileStore> store,
                                                   std::shared_ptr<const WallClock> clock, MainActor& mainActor)
    : store_(std::move(store)), clock_(std::move(clock)), main_(mainActor) {}

const StyleProfile* WritingProfilesViewModel::latest() const {
    return history->empty() ? nullptr : &history->front();
}

const StyleProfile* WritingProfilesViewModel::selectedProfile() const {
    if (*selectedVersion)
        for (const auto& profile : *history)
            if (profile.version == **selectedVersion) return &profile;
    return latest();
}

const StyleProfile* WritingProfilesViewModel::writableLatest() const {
    const StyleProfile* profile = latest();
    if (!profile || !*selectedAudience || profile->audience != **selectedAudience) return nullptr;
    return profile;
}

std::string WritingProfilesViewModel::displayName(std::string_view audience) {
    if (audience == StyleProfile::defaultAudience) return "Everyone (default)";
    if (audience.starts_with("node:")) return "One person";
    const std::size_t first = Text::graphemeOffset(audience, 0, 1);
    return Text::uppercased(audience.substr(0, first)) + std::string(audience.substr(first));
}

void WritingProfilesViewModel::load(std::optional<std::string> audience, Done done) {
    isLoading.set(true);
    callStore<std::vector<std::string>, WritingProfilesViewModel, StyleProfileStore>(
        main_, self_.handle(), store_, [](StyleProfileStore& store) { return store.styleProfileAudiences(); },
        [audience, done](WritingProfilesViewModel& self, std::vector<std::string> names) {
            self.audiences.set(std::move(names));
            std::optional<std::string> target = audience;
            if (!target) target = *self.selectedAudience;
            if (!target && !self.audiences->empty()) target = self.audiences->front();
            auto finish = [done](WritingProfilesViewModel& model) {
                model.errorMessage.set(std::nullopt);
                model.isLoading.set(false);
                profilesFinished(done);
            };
            const auto& known = *self.audiences;
            if (target && std::find(known.begin(), known.end(), *target) != known.end()) {
                self.select(*target, [weak = self.self_.handle(), finish] {
                    if (auto* model = weak.get()) finish(*model);
                });
                return;
            }
            self.selectedAudience.set(std::nullopt);
            self.history.set({});
            finish(self);
        },
        [done](WritingProfilesViewModel& self, std::exception_ptr error) {
            self.errorMessage.set(DisplayText::errorMessage(error));
            self.isLoading.set(false);
            profilesFinished(done);
        });
}

void WritingProfilesViewModel::select(std::string audience, Done done) {
    selectedAudience.set(std::move(audience));
    selectedVersion.set(std::nullopt);
    reloadHistory(std::move(done));
}

void WritingProfilesViewModel::reloadHistory(Done done) {
    if (!*selectedAudience) return profilesFinished(done);
    const std::string audience = **selectedAudience;
    callStore<std::vector<StyleProfile>, WritingProfilesViewModel, StyleProfileStore>(
        main_, self_.handle(), store_,
        [audience](StyleProfileStore& store) { return store.styleProfileHistory(audience); },
        [audience, done](WritingProfilesViewModel& self, std::vector<StyleProfile> versions) {
            // A read for an audience that is no longer selected shows nothing.
            if (*self.selectedAudience != audience) return profilesFinished(done);
            std::stable_sort(versions.begin(), versions.end(),
                             [](const StyleProfile& a, const StyleProfile& b) { return a.version > b.version; });
            self.history.set(std::move(versions));
            if (auto picked = *self.selectedVersion) {
                const auto& h = *self.history;
                if (std::none_of(h.begin(), h.end(), [&](const StyleProfile& p) { return p.version == *picked; }))
                    self.selectedVersion.set(std::nullopt);
            }
            profilesFinished(done);
        },
        [audience, done](WritingProfilesViewModel& self, std::exception_ptr error) {
            if (*self.selectedAudience == audience) self.errorMessage.set(DisplayText::errorMessage(error));
            profilesFinished(done);
        });
}

void WritingProfilesViewModel::save(StyleProfileDraft draft, Done done) {
    const StyleProfile* current = writableLatest();
    if (!current) return profilesFinished(done);
    StyleProfile edited = *current;
    edited.formality = std::isnan(draft.formality) ? 0.0 : std::clamp(draft.formality, 0.0, 1.0);
    edited.toneDescriptors = std::move(draft.toneDescriptors);
    edited.typicalGreetings = std::move(draft.typicalGreetings);
    edited.typicalSignOffs = std::move(draft.typicalSignOffs);
    edited.usesEmoji = draft.usesEmoji;
    edited.instructions = std::string(Text::trimmingWhiteSpace(draft.instructions));
    if (edited.formality == current->formality && edited.toneDescriptors == current->toneDescriptors &&
        edited.typicalGreetings == current->typicalGreetings && edited.typicalSignOffs == current->typicalSignOffs &&
        edited.usesEmoji == current->usesEmoji && edited.instructions == current->instructions)
        return profilesFinished(done);
    saveVersion(std::move(edited), "user",
                [](int64_t version) { return "Saved as version " + std::to_string(version) + "."; }, std::move(done));
}

void WritingProfilesViewModel::rollBack(StyleProfile profile, Done done) {
    const StyleProfile* current = writableLatest();
    if (!current || profile.version == current->version || profile.audience != current->audience)
        return profilesFinished(done);
    const std::string old = std::to_string(profile.version);
    saveVersion(
        std::move(profile), "user (restored version " + old + ")",
        [old](int64_t version) { return "Version " + old + " restored as version " + std::to_string(version) + "."; },
        std::move(done));
}

void WritingProfilesViewModel::removeExample(StyleExample example, Done done) {
    const StyleProfile* current = writableLatest();
    if (!current) return profilesFinished(done);
    const auto& examples = current->examples;
    if (std::find(examples.begin(), examples.end(), example) == examples.end()) return profilesFinished(done);
    StyleProfile copy = *current;
    std::erase(copy.examples, example);
    saveVersion(std::move(copy), "user", [](int64_t) { return std::string("Sample removed."); }, std::move(done));
}

void WritingProfilesViewModel::saveVersion(StyleProfile profile, std::string producer,
                                           std::function<std::string(int64_t)> success, Done done) {
    profile.id = TypedID<StyleProfile>(makeUUIDString());
    profile.version = 0;
    profile.isUserEdited = true;
    profile.createdAt = clock_->now();
    profile.provenance = Provenance{ProvenanceOrigin::userEdit, std::move(producer), clock_->now(),
                                    std::move(profile.provenance.evidence)};
    callStore<StyleProfile, WritingProfilesViewModel, StyleProfileStore>(
        main_, self_.handle(), store_,
        [profile = std::move(profile)](StyleProfileStore& store) { return store.saveStyleProfile(profile); },
        [success, done](WritingProfilesViewModel& self, StyleProfile stored) {
            self.selectedVersion.set(std::nullopt);
            const std::string text = success(stored.version);
            self.reloadHistory([weak = self.self_.handle(), text, done] {
                if (auto* model = weak.get()) {
                    model->message.set(text);
                    model->errorMessage.set(std::nullopt);
                }
                profilesFinished(done);
            });
        },
        [done](WritingProfilesViewModel& self, std::exception_ptr error) {
            self.errorMessage.set(DisplayText::errorMessage(error));
            profilesFinished(done);
        });
}

void WritingProfilesViewModel::dismissMessage() {
    message.set(std::nullopt);
    errorMessage.set(std::nullopt);
}

}  // namespace daxel::ui
