#pragma once
// The Writing section's tests: a real store in a temporary folder behind a wrapper that can fail
// an operation or hold each of its calls until the test releases it, in any order, and a voice
// writer scripted the same way.

#include "DaxelCore/Protocols/StyleProfileStore.hpp"
#include "DaxelCore/Protocols/VoiceStore.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Voice/VoiceWriting.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "DaxelStoreTests/TempFolder.hpp"
#include "DaxelUITests/Support/AppServiceFakes.hpp"
#include "DaxelUITests/Support/PumpedMainActor.hpp"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace daxel::test {

/// Holds the calls of the operations it is told to hold; each waits until released by its
/// position among the held calls of that operation. Fails the operations it is told to fail.
class CallGate {
public:
    void fail(const std::string& operation, bool on = true) {
        std::lock_guard lock(mutex_);
        if (on) failing_.insert(operation);
        else failing_.erase(operation);
    }
    void hold(const std::string& operation) {
        std::lock_guard lock(mutex_);
        holding_.insert(operation);
    }
    /// Waits until `count` calls of the operation are held (or have been); false when that
    /// does not happen within 20 s of real time.
    bool waitForHeld(const std::string& operation, std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return held_[operation].size() >= count; });
    }
    void release(const std::string& operation, std::size_t index) {
        {
            std::lock_guard lock(mutex_);
            released_.insert({operation, index});
        }
        changed_.notify_all();
    }
    int calls(const std::string& operation) {
        std::lock_guard lock(mutex_);
        return calls_[operation];
    }
    /// Called on the store's thread at the start of each operation.
    void pass(const std::string& operation) {
        std::unique_lock lock(mutex_);
        ++calls_[operation];
        if (holding_.contains(operation)) {
            const std::size_t index = held_[operation].size();
            held_[operation].push_back(index);
            changed_.notify_all();
            // Bounded, so a failed test never leaves a call waiting for good.
            changed_.wait_for(lock, std::chrono::seconds(20), [&] { return released_.contains({operation, index}); });
        }
        if (failing_.contains(operation)) throw DaxelError::storage(operation + " failed");
    }
    static std::string failure(const std::string& operation) { return "Local database error: " + operation + " failed"; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::string> failing_, holding_;
    std::map<std::string, std::vector<std::size_t>> held_;
    std::set<std::pair<std::string, std::size_t>> released_;
    std::map<std::string, int> calls_;
};

class GatedWritingStore final : public StyleProfileStore, public VoiceStore {
public:
    explicit GatedWritingStore(std::shared_ptr<SharedStoreInterfaces> inner) : inner(std::move(inner)) {}
    std::shared_ptr<SharedStoreInterfaces> inner;
    CallGate gate;

    std::optional<StyleProfile> latestStyleProfile(const std::string& audience) override {
        gate.pass("latestStyleProfile");
        return inner->latestStyleProfile(audience);
    }
    std::vector<StyleProfile> styleProfileHistory(const std::string& audience) override {
        gate.pass("styleProfileHistory");
        return inner->styleProfileHistory(audience);
    }
    std::vector<std::string> styleProfileAudiences() override {
        gate.pass("styleProfileAudiences");
        return inner->styleProfileAudiences();
    }
    StyleProfile saveStyleProfile(const StyleProfile& profile) override {
        gate.pass("saveStyleProfile");
        {
            std::lock_guard lock(mutex_);
            lastSaved_ = profile;
        }
        return inner->saveStyleProfile(profile);
    }
    /// The last profile the model asked to save, as it sent it.
    std::optional<StyleProfile> lastSaved() {
        std::lock_guard lock(mutex_);
        return lastSaved_;
    }
    bool addSample(const AuthoredSample& sample) override { return inner->addSample(sample); }
    std::optional<AuthoredSample> sample(const TypedID<AuthoredSample>& id) override { return inner->sample(id); }
    std::vector<AuthoredSample> samples(const VoiceSampleQuery& query) override {
        gate.pass("samples");
        return inner->samples(query);
    }
    void setSampleExcluded(const TypedID<AuthoredSample>& id, bool excluded) override {
        gate.pass("setSampleExcluded");
        inner->setSampleExcluded(id, excluded);
    }
    void deleteSample(const TypedID<AuthoredSample>& id) override {
        gate.pass("deleteSample");
        inner->deleteSample(id);
    }
    int64_t deleteSamples(AppCategory category) override {
        gate.pass("deleteSamples");
        return inner->deleteSamples(category);
    }
    int64_t deleteAllSamples() override {
        gate.pass("deleteAllSamples");
        return inner->deleteAllSamples();
    }
    VoiceCorpusSummary voiceSummary() override {
        gate.pass("voiceSummary");
        return inner->voiceSummary();
    }

private:
    std::mutex mutex_;
    std::optional<StyleProfile> lastSaved_;
};

/// Writes "draft: " followed by the instruction, with the conformance score it is given.
class ScriptedVoiceWriter final : public VoiceWriting {
public:
    CallGate gate;
    double score = 0.9;
    bool usedVoice = true;
    VoiceDraft write(const VoiceWriteRequest& request) override {
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        gate.pass("write");
        VoiceDraft draft;
        draft.text = "draft: " + request.instruction;
        draft.conformance.score = score;
        draft.usedVoice = usedVoice;
        return draft;
    }
    std::vector<VoiceWriteRequest> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    std::mutex mutex_;
    std::vector<VoiceWriteRequest> requests_;
};

/// A real memory database and settings document in a temporary folder.
struct WritingStores {
    daxel::testing::TempFolder folder;
    std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(Date(800000000));
    std::shared_ptr<SQLiteMemoryStore> sqlite =
        std::make_shared<SQLiteMemoryStore>(StoreLocation::file(folder.path() / "daxel.sqlite"), false, clock);
    std::shared_ptr<SharedStoreInterfaces> real = std::make_shared<SharedStoreInterfaces>(sqlite);
    std::shared_ptr<GatedWritingStore> store = std::make_shared<GatedWritingStore>(real);
    std::shared_ptr<JSONSettingsStore> settings =
        std::make_shared<JSONSettingsStore>(folder.path() / "settings.json", clock);
};

}  // namespace daxel::test
