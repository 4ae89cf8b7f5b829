#pragma once
// Fixtures of the voice tests: the memory database in a temporary folder as the sample and
// style-profile store, the settings document beside it, and stores that fail.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "DaxelAI/Services/Voice/VoiceContext.hpp"
#include "DaxelAITests/Services/ServiceTestSupport.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"

namespace daxel::voicetest {

/// The time every situation is written at: 2026-05-09.
inline constexpr Date kNow = Date(800000000);
inline constexpr double kDay = 86400;

struct SampleSeed {
    std::string text;
    WritingRegister register_ = WritingRegister::chat;
    std::optional<std::string> audience = "Anna";
    double daysAgo = 0;
    std::string app = "Slack";
    std::optional<std::string> original{};  ///< set: an edit of this assistant draft
    std::optional<std::string> sourceID{};  ///< set: the sample came from this stored capture
};

/// The user's store and settings as the application has them, filled through their own API.
struct VoiceWorld {
    testing::TempFolder folder;
    std::shared_ptr<SQLiteMemoryStore> database{testing::openFileStore(folder / "daxel.sqlite")};
    std::shared_ptr<SharedStoreInterfaces> store = std::make_shared<SharedStoreInterfaces>(database);
    std::shared_ptr<JSONSettingsStore> settings = std::make_shared<JSONSettingsStore>(folder / "settings.json");
    int next = 0;

    VoiceService::Settings settingsReader() const {
        return [settings = settings] { return settings->current(); };
    }
    void voice(const std::function<void(VoiceSettings&)>& change) {
        settings->update([&](AppSettings& s) { change(s.voice); });
    }

    AuthoredSample add(const SampleSeed& seed) {
        if (seed.sourceID)
            store->insertSource(servicetest::record(*seed.sourceID, "capture of " + *seed.sourceID, seed.app));
        const auto category = seed.register_ == WritingRegister::email ? AppCategory::email : AppCategory::chat;
        AuthoredSample sample = AuthoredSample::make(
            TypedID<AuthoredSample>("sample-" + std::to_string(++next)),
            seed.sourceID ? std::optional(TypedID<SourceRecord>(*seed.sourceID)) : std::nullopt, seed.text,
            AppIdentity{"com.example." + seed.app, seed.app, std::nullopt}, category, seed.register_, seed.audience,
            std::nullopt, std::nullopt, kNow.adding(-seed.daysAgo * kDay), std::nullopt,
            seed.original ? AuthoredSample::Origin::editedFromAI(*seed.original) : AuthoredSample::Origin::typed(),
            false);
        EXPECT_TRUE(store->addSample(sample)) << seed.text;
        return sample;
    }

    /// `count` short casual chat messages to Anna, all different, the newest first.
    void addCasual(int count, double firstDaysAgo = 1) {
        static const char* const lines[] = {"ok see u at 5",        "lol yeah that works",  "cool thx",
                                            "sure np",              "omw now",              "haha nice one",
                                            "yep sounds good",      "k talk later",         "nah im good",
                                            "ya lets do friday",    "ok cool",              "sweet see ya",
                                            "lmk when ur free",     "ok ill check",         "np at all",
                                            "yeah def",             "kk",                   "sounds fun",
                                            "ok will do",           "lol same"};
        for (int i = 0; i < count; ++i)
            add({std::string(lines[i % 20]) + (i >= 20 ? " " + std::to_string(i) : ""), WritingRegister::chat, "Anna",
                 firstDaysAgo + i * 0.1});
    }
};

inline VoiceSituation situation(std::optional<WritingRegister> reg = WritingRegister::chat,
                                std::optional<std::string> audience = "Anna", std::string topic = "") {
    VoiceSituation s;
    s.register_ = reg;
    s.audience = std::move(audience);
    s.topicText = std::move(topic);
    s.now = kNow;
    return s;
}

/// A sample store whose every call fails, counting the sample reads.
class FailingVoiceStore final : public VoiceStore {
public:
    [[noreturn]] static void fail() { throw DaxelError::storage("database disk image is malformed"); }
    bool addSample(const AuthoredSample&) override { fail(); }
    std::optional<AuthoredSample> sample(const TypedID<AuthoredSample>&) override { fail(); }
    std::vector<AuthoredSample> samples(const VoiceSampleQuery&) override {
        ++reads;
        fail();
    }
    void setSampleExcluded(const TypedID<AuthoredSample>&, bool) override { fail(); }
    void deleteSample(const TypedID<AuthoredSample>&) override { fail(); }
    int64_t deleteSamples(AppCategory) override { fail(); }
    int64_t deleteAllSamples() override { fail(); }
    VoiceCorpusSummary voiceSummary() override { fail(); }
    std::atomic<int> reads{0};
};

/// A profile store whose every call fails.
class FailingProfiles final : public StyleProfileStore {
public:
    [[noreturn]] static void fail() { throw DaxelError::storage("database disk image is malformed"); }
    std::optional<StyleProfile> latestStyleProfile(const std::string&) override {
        ++reads;
        fail();
    }
    std::vector<StyleProfile> styleProfileHistory(const std::string&) override { fail(); }
    std::vector<std::string> styleProfileAudiences() override { fail(); }
    StyleProfile saveStyleProfile(const StyleProfile&) override { fail(); }
    std::atomic<int> reads{0};
};

/// A profile of the audience with the given instructions, as the learner hands it to the store.
inline StyleProfile profile(std::string audience, std::string instructions = "", double formality = 0.3) {
    return StyleProfile::make(TypedID<StyleProfile>::make(), std::move(audience), 0, formality, {"warm"}, {"Hi {name},"},
                              {"Thanks!"}, 9.4, false, std::move(instructions), {}, Provenance{}, false, Date(1000));
}

}  // namespace daxel::voicetest
