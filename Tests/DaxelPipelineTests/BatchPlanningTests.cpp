#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DaxelPipeline/Extraction/BatchPlanning.hpp"

namespace daxel {
namespace {

SourceRecord plannedSource(const std::string& id, double at, std::string text = "short") {
    SourceRecord r;
    r.id = TypedID<SourceRecord>(id);
    r.capturedAt = Date(at);
    r.text = std::move(text);
    return r;
}

std::vector<std::string> batchIDs(const std::vector<SourceRecord>& batch) {
    std::vector<std::string> out;
    for (const auto& r : batch) out.push_back(r.id.rawValue);
    return out;
}

TEST(BatchPolicyTest, DueWhenForcedFullOrOldEnoughButNeverEmpty) {
    const BatchPolicy policy{12, 300};
    std::vector<SourceRecord> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back(plannedSource("s" + std::to_string(i), 10000));
    const std::vector<SourceRecord> three{plannedSource("a", 9800), plannedSource("b", 9700), plannedSource("c", 9900)};
    struct Case {
        const char* name;
        std::vector<SourceRecord> eligible;
        double now;
        bool force;
        bool due;
    };
    const Case cases[] = {
        {"empty, forced", {}, 10000, true, false},
        {"oldest exactly 300 s", three, 10000, false, true},
        {"oldest 299.9 s", three, 9999.9, false, false},
        {"young but forced", three, 9999.9, true, true},
        {"a full batch of any age", twelve, 10000, false, true},
    };
    for (const Case& c : cases) EXPECT_EQ(policy.isDue(c.eligible, Date(c.now), c.force), c.due) << c.name;
}

TEST(BatchComposerTest, OldestFirstWithinCountAndCharacters) {
    const std::map<TypedID<SourceRecord>, SourceAttemptState> none;
    const BatchComposer composer{12, 24000};
    EXPECT_EQ(batchIDs(composer.nextBatch({plannedSource("ten", 36000), plannedSource("nine", 32400), plannedSource("eleven", 39600)}, none)),
              (std::vector<std::string>{"nine", "ten", "eleven"}));
    // The second overflows the budget; the third, although short, is not tried.
    EXPECT_EQ(batchIDs(composer.nextBatch({plannedSource("a", 1, std::string(20000, 'x')), plannedSource("b", 2, std::string(5000, 'x')),
                                        plannedSource("c", 3, std::string(100, 'x'))},
                                       none)),
              (std::vector<std::string>{"a"}));
    EXPECT_EQ(batchIDs(composer.nextBatch({plannedSource("huge", 1, std::string(30000, 'x')), plannedSource("b", 2)}, none)),
              (std::vector<std::string>{"huge"}));
    // Exactly the budget is allowed.
    EXPECT_EQ(batchIDs(composer.nextBatch({plannedSource("a", 1, std::string(12000, 'x')), plannedSource("b", 2, std::string(12000, 'y'))},
                                       none)),
              (std::vector<std::string>{"a", "b"}));

    std::vector<SourceRecord> five;
    for (int i = 0; i < 5; ++i) five.push_back(plannedSource("s" + std::to_string(i), 10 - i));
    EXPECT_EQ(batchIDs(BatchComposer{2, 24000}.nextBatch(five, none)), (std::vector<std::string>{"s4", "s3"}));
    EXPECT_EQ(batchIDs(BatchComposer{0, 24000}.nextBatch(five, none)), (std::vector<std::string>{"s4"}));
    EXPECT_TRUE(composer.nextBatch({}, none).empty());
}

TEST(BatchComposerTest, ARetriedSourceGoesAloneAndCharactersAreGraphemes) {
    const BatchComposer composer{12, 24000};
    const std::vector<SourceRecord> sources{plannedSource("ten", 36000), plannedSource("nine", 32400)};
    std::map<TypedID<SourceRecord>, SourceAttemptState> attempts{{TypedID<SourceRecord>("ten"), {1, "failed", Date(0)}}};
    EXPECT_EQ(batchIDs(composer.nextBatch(sources, attempts)), (std::vector<std::string>{"ten"}));
    attempts.begin()->second.attempts = 0;
    EXPECT_EQ(batchIDs(composer.nextBatch(sources, attempts)), (std::vector<std::string>{"nine", "ten"}));

    // Ten family emoji are ten characters, a letter with a combining accent one.
    std::string family;
    for (int i = 0; i < 10; ++i) family += "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const BatchComposer tight{12, 11};
    EXPECT_EQ(batchIDs(tight.nextBatch({plannedSource("family", 1, family), plannedSource("accent", 2, "e\u0301")}, {})),
              (std::vector<std::string>{"family", "accent"}));
    EXPECT_EQ(batchIDs(BatchComposer{12, 10}.nextBatch({plannedSource("family", 1, family), plannedSource("accent", 2, "e\u0301")}, {})),
              (std::vector<std::string>{"family"}));
}

TEST(ExtractionAvailabilityTest, ProviderThenCloudSwitchThenService) {
    const auto provider = [](const std::string& url) {
        ProviderConfiguration p = ProviderConfiguration::anthropic(TypedID<ProviderConfiguration>("p"));
        p.displayName = "Claude";
        p.baseURL = url;
        return p;
    };
    struct Case {
        const char* name;
        std::optional<std::string> url;
        bool cloud;
        bool service;
        std::string reason;  // empty: available
    };
    const Case cases[] = {
        {"no provider", std::nullopt, true, true,
         "No model provider is configured. Evidence is stored and keyword searchable."},
        {"local, no service", "http://localhost:11434", false, false, "No extraction service is installed."},
        {"local with service", "http://localhost:11434", false, true, ""},
        {"cloud, processing off", "https://api.anthropic.com", false, false,
         "Cloud processing is off, so Claude is not used for background extraction."},
        {"cloud, processing on", "https://api.anthropic.com", true, true, ""},
    };
    for (const Case& c : cases) {
        AppSettings settings;
        settings.privacy.cloudProcessingEnabled = c.cloud;
        if (c.url) {
            settings.ai.providers = {provider(*c.url)};
            settings.ai.activeProviderID = settings.ai.providers[0].id;
        }
        const auto answer = ExtractionAvailability::evaluate(settings, c.service);
        EXPECT_EQ(answer.reason(), c.reason) << c.name;
        EXPECT_EQ(answer.isAvailable(), c.reason.empty()) << c.name;
        if (answer.isAvailable()) {
            EXPECT_EQ(answer, (ExtractionAvailability{ExtractionAvailability::Available{settings.ai.providers[0]}}));
        }
    }
}

}  // namespace
}  // namespace daxel
