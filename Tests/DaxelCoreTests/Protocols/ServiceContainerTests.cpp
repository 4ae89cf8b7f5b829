#include "DaxelCore/Protocols/DaxelServices.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "DaxelCoreTests/Protocols/StubMemoryStore.hpp"

namespace daxel {
namespace {

using testing::notInThisFake;

/// Settings kept in memory; a change is applied under a lock.
class MemorySettings final : public SettingsStore {
public:
    AppSettings current() override {
        std::lock_guard lock(mutex_);
        return settings_;
    }
    AppSettings update(const std::function<void(AppSettings&)>& change) override {
        std::lock_guard lock(mutex_);
        change(settings_);
        return settings_;
    }
    AsyncStream<AppSettings> updates() override { notInThisFake(); }

private:
    std::mutex mutex_;
    AppSettings settings_ = AppSettings::defaults();
};

class NoSecrets final : public SecretStore {
public:
    std::optional<std::string> secret(const std::string&) override { return std::nullopt; }
    void setSecret(const std::string&, const std::string&) override { notInThisFake(); }
    void deleteSecret(const std::string&) override { notInThisFake(); }
};

class StoppedCapture final : public CaptureController {
public:
    CaptureState state() override { return CaptureState::stopped(); }
    AsyncStream<CaptureState> stateUpdates() override { notInThisFake(); }
    void start() override {}
    void pause(PauseReason) override {}
    void resume() override {}
    void stop() override {}
};

class IdlePipeline final : public IngestPipelineControl {
public:
    PipelineStatus status() override { return {}; }
    AsyncStream<PipelineStatus> statusUpdates() override { notInThisFake(); }
    void flush() override {}
};

class EmptyRetriever final : public HybridRetriever {
public:
    RetrievalResult retrieve(const RetrievalQuery&, std::stop_token) override { notInThisFake(); }
};

class SilentRecall final : public RecallService {
public:
    RecallAnswer answer(const RecallQuery&, std::stop_token) override { notInThisFake(); }
};

class NoWriting final : public WritingService {
public:
    WritingDraft draft(const WritingRequest&, std::stop_token) override { notInThisFake(); }
    AsyncStream<std::string> stream(const WritingRequest&) override { notInThisFake(); }
};

class NoLearning final : public StyleProfileLearner {
public:
    StyleProfile learnProfile(const std::string&, const std::vector<StyleExample>&,
                              const std::optional<StyleProfile>&, std::stop_token) override {
        notInThisFake();
    }
};

class NoInserter final : public TextInserter {
public:
    std::optional<InsertionTarget> captureTarget() override { return std::nullopt; }
    std::optional<SelectedText> readSelection() override { return std::nullopt; }
    InsertionOutcome insert(std::string_view, const InsertionTarget&, InsertionMode) override { notInThisFake(); }
};

class UnreachableTester final : public ProviderConnectionTester {
public:
    ProviderHealth testConnection(const ProviderConfiguration&) override {
        return ProviderHealth::unreachable("offline");
    }
};

class NoCurator final : public AboutYouCurating {
public:
    AboutYouChanges curate(const std::vector<AboutFact>&, const std::vector<Memory>&,
                           const std::optional<std::string>&, Date) override {
        return {};
    }
};

/// The twelve services every container holds.
struct RequiredServices {
    std::shared_ptr<MemoryStore> store = std::make_shared<testing::AssembledStore>();
    std::shared_ptr<SettingsStore> settings = std::make_shared<MemorySettings>();
    std::shared_ptr<SecretStore> secrets = std::make_shared<NoSecrets>();
    std::shared_ptr<CaptureController> capture = std::make_shared<StoppedCapture>();
    std::shared_ptr<IngestPipelineControl> pipeline = std::make_shared<IdlePipeline>();
    std::shared_ptr<HybridRetriever> retriever = std::make_shared<EmptyRetriever>();
    std::shared_ptr<RecallService> recall = std::make_shared<SilentRecall>();
    std::shared_ptr<WritingService> writing = std::make_shared<NoWriting>();
    std::shared_ptr<StyleProfileLearner> styleLearner = std::make_shared<NoLearning>();
    std::shared_ptr<TextInserter> inserter = std::make_shared<NoInserter>();
    std::shared_ptr<ProviderConnectionTester> providerTester = std::make_shared<UnreachableTester>();
    std::shared_ptr<const WallClock> clock = std::make_shared<FixedWallClock>(Date(1000));

    /// A container of these services and every optional one absent but the curator given.
    DaxelServices container(std::shared_ptr<AboutYouCurating> curator = nullptr, bool managed = false) const {
        return DaxelServices(store, settings, secrets, capture, pipeline, retriever, recall, writing, styleLearner,
                             inserter, providerTester, clock, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, std::move(curator), nullptr, nullptr,
                             nullptr, managed);
    }
};

void expectEveryOptionalAbsentButTheCurator(const DaxelServices& services) {
    EXPECT_FALSE(services.fieldFocus);
    EXPECT_FALSE(services.fieldFill);
    EXPECT_FALSE(services.agent);
    EXPECT_FALSE(services.conversations);
    EXPECT_FALSE(services.dashboard);
    EXPECT_FALSE(services.graph);
    EXPECT_FALSE(services.voiceStore);
    EXPECT_FALSE(services.voiceWriter);
    EXPECT_FALSE(services.todos);
    EXPECT_FALSE(services.reminderPlanner);
    EXPECT_FALSE(services.aboutYou);
    EXPECT_FALSE(services.drops);
    EXPECT_FALSE(services.dictation);
    EXPECT_FALSE(services.account);
}

TEST(ServiceContainer, HoldsEachServiceItWasGivenAndNothingForAnAbsentOne) {
    const RequiredServices required;
    const DaxelServices services = required.container(nullptr, true);

    EXPECT_EQ(services.store, required.store);
    EXPECT_EQ(services.settings, required.settings);
    EXPECT_EQ(services.secrets, required.secrets);
    EXPECT_EQ(services.capture, required.capture);
    EXPECT_EQ(services.pipeline, required.pipeline);
    EXPECT_EQ(services.retriever, required.retriever);
    EXPECT_EQ(services.recall, required.recall);
    EXPECT_EQ(services.writing, required.writing);
    EXPECT_EQ(services.styleLearner, required.styleLearner);
    EXPECT_EQ(services.inserter, required.inserter);
    EXPECT_EQ(services.providerTester, required.providerTester);
    EXPECT_EQ(services.clock, required.clock);
    EXPECT_TRUE(services.usesManagedModels);
    expectEveryOptionalAbsentButTheCurator(services);
    EXPECT_FALSE(services.aboutYouCurator);
    EXPECT_FALSE(required.container().usesManagedModels);
}

TEST(ServiceContainer, HoldsACuratorWithoutAnAboutYouStore) {
    auto curator = std::make_shared<NoCurator>();
    const DaxelServices services = RequiredServices().container(curator);
    EXPECT_EQ(services.aboutYouCurator, curator);
    EXPECT_FALSE(services.aboutYou);
    expectEveryOptionalAbsentButTheCurator(services);
}

TEST(ServiceContainer, CopiesReachTheSameServicesAndReplaceFieldsOnTheirOwn) {
    const DaxelServices original = RequiredServices().container();
    DaxelServices copy = original;

    const bool enabled = original.settings->current().capture.isEnabled;
    copy.settings->update([&](AppSettings& settings) { settings.capture.isEnabled = !enabled; });
    EXPECT_EQ(original.settings->current().capture.isEnabled, !enabled);

    // Replacing a field changes that copy only.
    auto curator = std::make_shared<NoCurator>();
    copy.aboutYouCurator = curator;
    copy.clock = std::make_shared<FixedWallClock>(Date(5));
    EXPECT_FALSE(original.aboutYouCurator);
    EXPECT_EQ(original.clock->now(), Date(1000));
    EXPECT_EQ(copy.clock->now(), Date(5));
}

}  // namespace
}  // namespace daxel
