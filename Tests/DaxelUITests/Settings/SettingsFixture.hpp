#pragma once
// The settings model over real pieces where the user has them: a memory store on a temporary
// file (behind a decorator that can fail chosen operations), the secret store over the in-memory
// keychain, and recording capture, pipeline, inserter, tester and About-You doubles that write
// every call into one journal, so a test sees the order across services.

#include "DaxelAI/Secrets/KeychainSecretStore.hpp"
#include "DaxelPipelineTests/StoreDecorators.hpp"
#include "DaxelPlatform/Keychain/InMemoryKeychain.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "DaxelStore/Settings/JSONAboutYouStore.hpp"
#include "DaxelStoreTests/TempFolder.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"
#include "DaxelUI/ViewModels/SettingsViewModel.hpp"
#include "DaxelUITests/Support/AppServiceFakes.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace daxel::test {

class Journal {
public:
    void add(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

/// Forwards to the real store, journals the data operations and fails the ones named in `failing`.
class JournaledStore final : public testing::ForwardingStore {
public:
    JournaledStore(std::shared_ptr<MemoryStore> inner, std::shared_ptr<Journal> journal)
        : ForwardingStore(std::move(inner)), journal_(std::move(journal)) {}
    std::set<std::string> failing;

protected:
    void intercept(const std::string& operation) override {
        static const std::set<std::string> journaled{"wipeAll", "exportAll", "resetDerivedKnowledge",
                                                     "deleteSourcesFrom"};
        if (journaled.contains(operation)) journal_->add(operation);
        if (failing.contains(operation)) throw DaxelError::storage("injected failure of " + operation);
    }

private:
    std::shared_ptr<Journal> journal_;
};

class JournaledCapture final : public CaptureController {
public:
    explicit JournaledCapture(std::shared_ptr<Journal> j) : journal_(std::move(j)) {}
    CaptureState state() override { return CaptureState::running(); }
    AsyncStream<CaptureState> stateUpdates() override { return feed_.subscribe(state()); }
    void start() override { journal_->add("capture.start"); }
    void pause(PauseReason) override { journal_->add("capture.pause"); }
    void resume() override { journal_->add("capture.resume"); }
    void stop() override { journal_->add("capture.stop"); }

private:
    std::shared_ptr<Journal> journal_;
    AsyncStreamBroadcaster<CaptureState> feed_{BufferingPolicy::unbounded()};
};

class JournaledPipeline final : public IngestPipelineControl {
public:
    explicit JournaledPipeline(std::shared_ptr<Journal> j) : journal_(std::move(j)) {}
    PipelineStatus status() override { return {}; }
    AsyncStream<PipelineStatus> statusUpdates() override { return feed_.subscribe(status()); }
    void flush() override {}
    void discardLocalState() override { journal_->add("pipeline.discardLocalState"); }

private:
    std::shared_ptr<Journal> journal_;
    AsyncStreamBroadcaster<PipelineStatus> feed_{BufferingPolicy::unbounded()};
};

class JournaledInserter final : public TextInserter {
public:
    explicit JournaledInserter(std::shared_ptr<Journal> j) : journal_(std::move(j)) {}
    std::optional<InsertionTarget> captureTarget() override { return std::nullopt; }
    std::optional<SelectedText> readSelection() override { return std::nullopt; }
    InsertionOutcome insert(std::string_view, const InsertionTarget&, InsertionMode) override {
        throw std::logic_error("not used");
    }
    using TextInserter::insert;
    void discardLocalState() override { journal_->add("inserter.discardLocalState"); }

private:
    std::shared_ptr<Journal> journal_;
};

/// The real About-You store, its wipe journaled and, when asked, failing.
class JournaledAboutYou final : public AboutYouStoring {
public:
    JournaledAboutYou(std::shared_ptr<JSONAboutYouStore> inner, std::shared_ptr<Journal> j)
        : inner_(std::move(inner)), journal_(std::move(j)) {}
    bool failWipe = false;
    std::vector<AboutFact> facts() override { return inner_->facts(); }
    std::optional<AboutFact> add(AboutCategory c, const std::string& t, AboutFact::Origin o,
                                 const std::vector<std::string>& m, const std::optional<std::string>& e) override {
        return inner_->add(c, t, o, m, e);
    }
    void edit(const UUID& id, const std::string& text) override { inner_->edit(id, text); }
    void move(const UUID& id, AboutCategory c) override { inner_->move(id, c); }
    void remove(const UUID& id) override { inner_->remove(id); }
    void apply(const AboutYouChanges& c) override { inner_->apply(c); }
    std::set<std::string> reviewedMemoryIDs() override { return inner_->reviewedMemoryIDs(); }
    void markReviewed(const std::vector<std::string>& ids) override { inner_->markReviewed(ids); }
    std::optional<Date> lastLearnedAt() override { return inner_->lastLearnedAt(); }
    void wipe() override {
        journal_->add("aboutYou.wipe");
        if (failWipe) throw DaxelError::storage("about-you.json could not be saved");
        inner_->wipe();
    }
    AsyncStream<std::vector<AboutFact>> updates() override { return inner_->updates(); }

private:
    std::shared_ptr<JSONAboutYouStore> inner_;
    std::shared_ptr<Journal> journal_;
};

/// Answers each test with the health scripted for the provider's id (unreachable otherwise); a
/// held id waits until released.
class ScriptedTester final : public ProviderConnectionTester {
public:
    ProviderHealth testConnection(const ProviderConfiguration& c) override {
        if (onTest) onTest(c);
        std::unique_lock lock(mutex_);
        ++started_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !held_.contains(c.id.rawValue); });
        auto it = answers.find(c.id.rawValue);
        return it == answers.end() ? ProviderHealth::unreachable("nothing scripted") : it->second;
    }
    void hold(const std::string& id) {
        std::lock_guard lock(mutex_);
        held_.insert(id);
    }
    void release(const std::string& id) {
        std::lock_guard lock(mutex_);
        held_.erase(id);
        changed_.notify_all();
    }
    void waitForStarted(int n) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return started_ >= n; });
    }
    std::map<std::string, ProviderHealth> answers;
    /// Runs first in each test, on the tester's thread.
    std::function<void(const ProviderConfiguration&)> onTest;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::string> held_;
    int started_ = 0;
};

inline ProviderConfiguration remoteProvider(const std::string& id, const std::string& account,
                                            const std::string& name = "Remote") {
    ProviderConfiguration p;
    p.id = TypedID<ProviderConfiguration>(id);
    p.kind = ProviderKind::openAICompatible;
    p.displayName = name;
    p.baseURL = "https://api.example.com/v1";
    p.models = TaskModels{"m", "m", "m", "m"};
    p.keychainAccount = account;
    return p;
}

inline ProviderConfiguration localProvider(const std::string& id, const std::string& account) {
    auto p = remoteProvider(id, account, "Local");
    p.baseURL = "http://127.0.0.1:11434/v1";
    return p;
}

struct SettingsBench {
    ui::ManualMainActor main;
    testing::TempFolder folder;
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(Date(700000000));
    std::shared_ptr<SQLiteMemoryStore> sqlite = std::make_shared<SQLiteMemoryStore>(
        StoreLocation::file(folder.path() / "daxel.sqlite"), false, clock);
    std::shared_ptr<SharedStoreInterfaces> real = std::make_shared<SharedStoreInterfaces>(sqlite);
    std::shared_ptr<JournaledStore> store = std::make_shared<JournaledStore>(real, journal);
    std::shared_ptr<testing::FakeSettingsStore> settings = std::make_shared<testing::FakeSettingsStore>();
    std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
    std::shared_ptr<KeychainSecretStore> secrets = std::make_shared<KeychainSecretStore>("vud.corvanelle.daxel", keychain);
    std::shared_ptr<JournaledCapture> capture = std::make_shared<JournaledCapture>(journal);
    std::shared_ptr<JournaledPipeline> pipeline = std::make_shared<JournaledPipeline>(journal);
    std::shared_ptr<JournaledInserter> inserter = std::make_shared<JournaledInserter>(journal);
    std::shared_ptr<ScriptedTester> tester = std::make_shared<ScriptedTester>();
    std::shared_ptr<JournaledAboutYou> aboutYou = std::make_shared<JournaledAboutYou>(
        std::make_shared<JSONAboutYouStore>(folder.path() / "about-you.json", clock), journal);
    std::shared_ptr<ui::AppStatusModel> status;
    std::unique_ptr<ui::SettingsViewModel> vm;
    DaxelServices services;

    explicit SettingsBench(bool withAboutYou = true)
        : services(store, settings, secrets, capture, pipeline, nullptr, nullptr, nullptr, nullptr, inserter, tester,
                   clock, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   withAboutYou ? aboutYou : nullptr, nullptr, nullptr, nullptr, nullptr, false) {
        status = std::make_shared<ui::AppStatusModel>(main, services);
        vm = std::make_unique<ui::SettingsViewModel>(services, status, main);
        vm->isSystemShortcut = [](const KeyboardShortcut&) { return false; };
    }
    ~SettingsBench() { main.drainUntilIdle(); }

    void run() { main.drainUntilIdle(); }
    /// Stores the document as if saved elsewhere and lets the status model read it.
    void seed(const std::function<void(AppSettings&)>& change) {
        settings->update(change);
        status->refresh();
        run();
    }
    const AppSettings& current() const { return *status->settings(); }
    std::optional<std::string> key(const std::string& account) { return secrets->secret(account); }
};

}  // namespace daxel::test
