#include "DaxelUI/MainWindow/Writing/VoiceViewModel.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Voice/StyleFingerprintCalculator.hpp"
#include "DaxelUI/MainWindow/Shared/StoreCall.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"

#include <algorithm>
#include <cmath>

namespace daxel::ui {

namespace {

void voiceFinished(const VoiceViewModel::Done& done) {
    if (done) done();
}

std::string voicePercent(double rate) { return wholeNumberText(rate * 100) + "%"; }

std::string voicePlural(int64_t count, std::string_view noun) {
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

}  // namespace

VoiceViewModel::VoiceViewModel(std::shared_ptr<VoiceStore> store, std::shared_ptr<VoiceWriting> writer,
                               std::shared_ptr<SettingsStore> settings, std::shared_ptr<const WallClock> clock,
                               MainActor& mainActor)
    : store_(std::move(store)),
      writer_(std::move(writer)),
      settingsStore_(std::move(settings)),
      clock_(std::move(clock)),
      main_(mainActor) {}

void VoiceViewModel::setRegister(std::optional<WritingRegister> value) {
    selectedRegister_.set(value);
    recomputeFingerprint();
}

void VoiceViewModel::recomputeFingerprint() {
    // Only the texts are measured: copying them alone keeps the recompute close to the
    // calculator's own cost.
    std::vector<std::string> measured;
    measured.reserve(samples->size());
    const auto kind = *selectedRegister_;
    for (const auto& sample : *samples)
        if (!sample.isExcluded && (!kind || sample.register_ == *kind)) measured.push_back(sample.text);
    fingerprint.set(StyleFingerprintCalculator::compute(measured));
}

std::vector<AuthoredSample> VoiceViewModel::visibleSamples() const {
    const std::string term = Text::lowercased(Text::trimmingWhiteSpace(*searchText));
    const auto kind = *selectedRegister_;
    std::vector<AuthoredSample> shown;
    for (const auto& sample : *samples) {
        if (kind && sample.register_ != *kind) continue;
        if (!term.empty() && Text::lowercased(sample.text).find(term) == std::string::npos &&
            Text::lowercased(sample.audience.value_or("")).find(term) == std::string::npos &&
            Text::lowercased(sample.app.name).find(term) == std::string::npos)
            continue;
        shown.push_back(sample);
    }
    return shown;
}

std::vector<VoiceViewModel::Highlight> VoiceViewModel::highlights() const {
    const StyleFingerprint& f = *fingerprint;
    if (f.messageCount < 1) return {};
    const std::string median = wholeNumberText(f.wordsMedian);
    std::vector<Highlight> tiles{
        {"Typical message", median + (median == "1" ? " word" : " words"),
         "usually " + wholeNumberText(f.wordsP25) + "\u2013" + wholeNumberText(f.wordsP75)},
        {"Starts lowercase", voicePercent(f.startsLowercaseRate), std::nullopt},
        {"Ends with a period", voicePercent(f.endsWithPeriodRate), std::nullopt},
        {"Uses emoji", voicePercent(f.emojiRate),
         f.topEmoji.empty() ? std::nullopt : std::optional("mostly " + f.topEmoji.front().text)},
    };
    if (f.hinglishRate >= 0.05) tiles.push_back({"Mixes Hindi", voicePercent(f.hinglishRate), std::nullopt});
    return tiles;
}

std::string VoiceViewModel::relativeAge(Date date, Date now) {
    const double seconds = std::max(0.0, now.secondsSince(date));
    const auto days = static_cast<int64_t>(seconds / 86400);
    if (days == 0) return "today";
    if (days == 1) return "yesterday";
    if (days < 30) return std::to_string(days) + " days ago";
    return std::to_string(days / 30) + " mo ago";
}

void VoiceViewModel::load(Done done) {
    if (!store_) return voiceFinished(done);
    isLoading.set(true);
    auto finish = [done](VoiceViewModel& self) {
        if (self.settingsStore_) self.settings.set(self.settingsStore_->current().voice);
        self.recomputeFingerprint();
        self.isLoading.set(false);
        voiceFinished(done);
    };
    auto failed = [finish](VoiceViewModel& self, std::exception_ptr error) {
        self.errorMessage.set("Couldn't load your messages: " + DisplayText::errorMessage(error));
        finish(self);
    };
    callStore<VoiceCorpusSummary, VoiceViewModel, VoiceStore>(
        main_, self_.handle(), store_, [](VoiceStore& store) { return store.voiceSummary(); },
        [finish, failed](VoiceViewModel& self, VoiceCorpusSummary counted) {
            self.summary.set(std::move(counted));
            VoiceSampleQuery query;
            query.includeExcluded = true;
            query.limit = sampleLimit;
            callStore<std::vector<AuthoredSample>, VoiceViewModel, VoiceStore>(
                self.main_, self.self_.handle(), self.store_,
                [query](VoiceStore& store) { return store.samples(query); },
                [finish](VoiceViewModel& model, std::vector<AuthoredSample> found) {
                    model.samples.set(std::move(found));
                    model.errorMessage.set(std::nullopt);
                    finish(model);
                },
                failed);
        },
        failed);
}

void VoiceViewModel::update(std::function<void(VoiceSettings&)> change, Done done) {
    if (!settingsStore_) return voiceFinished(done);
    callStore<AppSettings, VoiceViewModel, SettingsStore>(
        main_, self_.handle(), settingsStore_,
        [change = std::move(change)](SettingsStore& store) {
            return store.update([&](AppSettings& document) { change(document.voice); });
        },
        [done](VoiceViewModel& self, AppSettings stored) {
            self.settings.set(stored.voice);
            voiceFinished(done);
        },
        [done](VoiceViewModel& self, std::exception_ptr error) {
            self.errorMessage.set("Couldn't save the setting: " + DisplayText::errorMessage(error));
            voiceFinished(done);
        });
}

void VoiceViewModel::setLearns(bool on, Done done) {
    update([on](VoiceSettings& s) { s.learnsFromTyping = on; }, std::move(done));
}
void VoiceViewModel::setWrites(bool on, Done done) {
    update([on](VoiceSettings& s) { s.writesInMyVoice = on; }, std::move(done));
}
void VoiceViewModel::setRepairs(bool on, Done done) {
    update([on](VoiceSettings& s) { s.repairsOffStyleDrafts = on; }, std::move(done));
}

template <class R>
void VoiceViewModel::sampleOperation(std::function<R(VoiceStore&)> work, std::function<void(VoiceViewModel&, R)> then,
                                     std::string failurePrefix, Done done) {
    if (!store_) return voiceFinished(done);
    callStore<R, VoiceViewModel, VoiceStore>(
        main_, self_.handle(), store_, std::move(work),
        [then, done](VoiceViewModel& self, R result) {
            if (then) then(self, std::move(result));
            self.load(done);
        },
        [failurePrefix = std::move(failurePrefix), done](VoiceViewModel& self, std::exception_ptr error) {
            self.errorMessage.set(failurePrefix + DisplayText::errorMessage(error));
            voiceFinished(done);
        });
}

void VoiceViewModel::toggleExcluded(const AuthoredSample& sample, Done done) {
    sampleOperation<bool>(
        [id = sample.id, excluded = !sample.isExcluded](VoiceStore& store) {
            store.setSampleExcluded(id, excluded);
            return true;
        },
        {}, "Couldn't update that message: ", std::move(done));
}

void VoiceViewModel::remove(const AuthoredSample& sample, Done done) {
    sampleOperation<bool>(
        [id = sample.id](VoiceStore& store) {
            store.deleteSample(id);
            return true;
        },
        [](VoiceViewModel& self, bool) { self.message.set("Deleted that message."); },
        "Couldn't delete that message: ", std::move(done));
}

void VoiceViewModel::deleteAll(Done done) {
    sampleOperation<int64_t>(
        [](VoiceStore& store) { return store.deleteAllSamples(); },
        [](VoiceViewModel& self, int64_t count) {
            self.message.set("Deleted " + voicePlural(count, "learned message") +
                             ". New typing will teach it again unless you turn learning off.");
            self.setTryResult(std::nullopt);
        },
        "Couldn't delete your messages: ", std::move(done));
}

void VoiceViewModel::deleteCategory(AppCategory category, Done done) {
    sampleOperation<int64_t>(
        [category](VoiceStore& store) { return store.deleteSamples(category); },
        [category](VoiceViewModel& self, int64_t count) {
            self.message.set("Deleted " + voicePlural(count, "message") + " from " + Text::lowercased(title(category)) + ".");
        },
        "Couldn't delete those messages: ", std::move(done));
}

void VoiceViewModel::dismissMessage() {
    message.set(std::nullopt);
    errorMessage.set(std::nullopt);
}

void VoiceViewModel::setTryResult(std::optional<VoiceDraft> draft) {
    tryResult.modify([&](std::optional<VoiceDraft>& held) { held = std::move(draft); });
}

void VoiceViewModel::tryWrite(Done done) {
    if (!writer_) return voiceFinished(done);
    const std::string instruction(Text::trimmingWhiteSpace(*tryInstruction));
    if (instruction.empty()) return voiceFinished(done);
    const uint64_t serial = ++writeSerial_;
    isWriting.set(true);
    tryError.set(std::nullopt);
    VoiceSituation situation;
    situation.register_ = *tryRegister;
    situation.audience = Text::trimmedNonEmpty(*tryAudience);
    situation.topicText = instruction;
    situation.now = clock_->now();
    VoiceWriteRequest request{instruction, std::nullopt, std::move(situation), std::nullopt, std::nullopt, false};
    callStore<VoiceDraft, VoiceViewModel, VoiceWriting>(
        main_, self_.handle(), writer_,
        [request = std::move(request)](VoiceWriting& writer) { return writer.write(request); },
        [serial, done](VoiceViewModel& self, VoiceDraft draft) {
            // An older write that ends after a newer one started shows nothing.
            if (serial != self.writeSerial_) return voiceFinished(done);
            self.setTryResult(std::move(draft));
            self.isWriting.set(false);
            voiceFinished(done);
        },
        [serial, done](VoiceViewModel& self, std::exception_ptr error) {
            if (serial != self.writeSerial_) return voiceFinished(done);
            self.setTryResult(std::nullopt);
            self.tryError.set(DisplayText::errorMessage(error));
            self.isWriting.set(false);
            voiceFinished(done);
        });
}

}  // namespace daxel::ui
