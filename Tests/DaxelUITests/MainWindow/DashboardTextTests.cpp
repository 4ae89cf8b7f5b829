// The texts the Dashboard's cards show: counts and their words, the pipeline's last run, the
// commitment badges, the usage lines, the hour summaries, the busiest apps, the greeting's name,
// the dictation key word and the reminders' due and origin texts.

#include "DaxelUI/MainWindow/Dashboard/DashboardText.hpp"

#include "DaxelUI/Presentation/DisplayText.hpp"

#include <gtest/gtest.h>

using namespace daxel;
using namespace daxel::ui;
namespace T = daxel::ui::DashboardText;

namespace {

constexpr std::string_view kLocale = "en_US";
const Date kNow(790'000'000);

ActivityBucket bucket(int64_t count, std::vector<std::pair<std::string, int64_t>> apps = {}, Date start = kNow) {
    ActivityBucket b{DateInterval{start, 3'600}, count, {}};
    for (auto& [name, n] : apps) b.topApps.push_back(AppCount{std::nullopt, name, n});
    return b;
}

}  // namespace

TEST(DashboardTextCounts, kindItemsFollowTheKindOrderInPlainDigitsAndSkipEmptyKinds) {
    EXPECT_TRUE(T::memoryKindItems({}).empty());
    EXPECT_TRUE(T::memoryKindItems({{MemoryKind::fact, 0}}).empty());
    const std::map<MemoryKind, int64_t> counts{
        {MemoryKind::summary, 2}, {MemoryKind::fact, 1'234}, {MemoryKind::decision, 0}, {MemoryKind::commitment, 1}};
    EXPECT_EQ(T::memoryKindItems(counts), (std::vector<std::string>{"Facts 1234", "Commitments 1", "Summaries 2"}));
    EXPECT_EQ(T::memoryTotal(counts), 1'237);
}

TEST(DashboardTextCounts, singularOnlyForExactlyOneAndGroupedDigits) {
    struct Case {
        int64_t count;
        const char* captures;
        const char* memories;
    } const cases[] = {
        {0, "0 captures", "0 memories"},
        {1, "1 capture", "1 memory"},
        {2, "2 captures", "2 memories"},
        {1'234, "1,234 captures", "1,234 memories"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(T::captures(c.count, kLocale), c.captures);
        EXPECT_EQ(T::memories(c.count, kLocale), c.memories);
    }
}

TEST(DashboardTextPipeline, lastRunReadsItsStatusAndFinishOrStartTime) {
    EXPECT_EQ(T::lastRun(std::nullopt, kNow, kLocale), "Not yet");
    ExtractionRun run;
    run.startedAt = kNow.adding(-600);
    const std::string started = DisplayText::relative(run.startedAt, kNow, kLocale);
    run.status = ExtractionRunStatus::running;
    EXPECT_EQ(T::lastRun(run, kNow, kLocale), "Running, started " + started);
    // The finish time is used whatever the status.
    run.finishedAt = kNow.adding(-60);
    const std::string finished = DisplayText::relative(*run.finishedAt, kNow, kLocale);
    EXPECT_EQ(T::lastRun(run, kNow, kLocale), "Running, started " + finished);
    run.status = ExtractionRunStatus::succeeded;
    struct Case {
        int64_t accepted;
        std::string tail;
    } const cases[] = {{0, ", 0 memories learned"}, {1, ", 1 memory learned"}, {1'234, ", 1,234 memories learned"}};
    for (const auto& c : cases) {
        run.acceptedMemories = c.accepted;
        EXPECT_EQ(T::lastRun(run, kNow, kLocale), finished + c.tail);
    }
    run.status = ExtractionRunStatus::failed;
    EXPECT_EQ(T::lastRun(run, kNow, kLocale), finished + ", failed");
}

TEST(DashboardTextCommitments, badgesAtTheEdgesOfNowAndTheHorizon) {
    const double horizon = 259'200;
    struct Case {
        std::optional<Date> due;
        std::optional<T::Badge> badge;
    } const cases[] = {
        {kNow, T::Badge{"Due soon", false}},
        {kNow.adding(horizon), T::Badge{"Due soon", false}},
        {kNow.adding(-1), T::Badge{"Overdue", true}},
        {kNow.adding(horizon + 1), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        CommitmentItem item;
        item.dueAt = c.due;
        EXPECT_EQ(T::commitmentBadge(item, kNow, horizon), c.badge);
    }
}

TEST(DashboardTextUsage, callsLabelAndGuideValue) {
    ModelUsageSummary usage;
    EXPECT_EQ(T::callsTodayLabel(usage), "calls today");
    for (auto [limit, label] : {std::pair{0, "calls today of 0"}, {-3, "calls today of -3"}, {12'000, "calls today of 12000"}}) {
        usage.dailyCallSoftLimit = limit;
        EXPECT_EQ(T::callsTodayLabel(usage), label);
    }
    EXPECT_EQ(T::budgetValue(1.0), "100 percent used");
    EXPECT_EQ(T::budgetValue(1.0 / 3.0), "33 percent used");
    EXPECT_EQ(T::budgetValue(0.999), "99 percent used");
}

TEST(DashboardTextUsage, purposesByCountThenStoredNameJoinedWithADot) {
    ModelUsageSummary usage;
    EXPECT_EQ(T::purposes(usage), "");
    usage.callsByPurposeThisWeek = {{LLMPurpose::recall, 5}, {LLMPurpose::aboutYou, 2}, {LLMPurpose::extraction, 5}};
    EXPECT_EQ(T::purposes(usage), DisplayText::purpose(LLMPurpose::extraction) + " 5 \u00B7 " +
                                      DisplayText::purpose(LLMPurpose::recall) + " 5 \u00B7 " +
                                      DisplayText::purpose(LLMPurpose::aboutYou) + " 2");
    // Stored names, not the case order: "agent_chat" before "extraction", "style_learning" before "summarization".
    usage.callsByPurposeThisWeek = {{LLMPurpose::summarization, 1'500}, {LLMPurpose::styleLearning, 1'500},
                                    {LLMPurpose::extraction, 1}, {LLMPurpose::agentChat, 1}};
    EXPECT_EQ(T::purposes(usage), DisplayText::purpose(LLMPurpose::styleLearning) + " 1500 \u00B7 " +
                                      DisplayText::purpose(LLMPurpose::summarization) + " 1500 \u00B7 " +
                                      DisplayText::purpose(LLMPurpose::agentChat) + " 1 \u00B7 " +
                                      DisplayText::purpose(LLMPurpose::extraction) + " 1");
    usage.callsByPurposeThisWeek = {{LLMPurpose::writing, 3}};
    EXPECT_EQ(T::purposes(usage), DisplayText::purpose(LLMPurpose::writing) + " 3");
}

TEST(DashboardTextUsage, problemAndLastSendLines) {
    ModelUsageSummary usage;
    usage.outcomesThisWeek = {{TransmissionOutcome::sent, 40}};
    EXPECT_EQ(T::problemLine(usage, kLocale), std::nullopt);
    usage.outcomesThisWeek[TransmissionOutcome::failed] = 1;
    EXPECT_EQ(T::problemLine(usage, kLocale), "1 request declined, blocked or failed");
    usage.outcomesThisWeek[TransmissionOutcome::declinedByUser] = 1'199;
    EXPECT_EQ(T::problemLine(usage, kLocale), "1,200 requests declined, blocked or failed");

    EXPECT_EQ(T::lastSend({}, kNow, kLocale), std::nullopt);
    OutboundTransmission recent, older;
    recent.occurredAt = kNow.adding(-120);
    recent.providerName = "Ollama";
    recent.purpose = LLMPurpose::recall;
    older.providerName = "Other";
    EXPECT_EQ(T::lastSend({recent, older}, kNow, kLocale),
              "Last: " + DisplayText::purpose(LLMPurpose::recall) + " via Ollama, " +
                  DisplayText::relative(recent.occurredAt, kNow, kLocale));
}

TEST(DashboardTextHours, bucketSummaries) {
    struct Case {
        ActivityBucket bucket;
        const char* summary;
    } const cases[] = {
        {bucket(3), "3 captures"},
        {bucket(1, {{"Notes", 1}}), "1 capture: Notes"},
        {bucket(1'500, {{"Mail", 900}, {"Notes", 600}}), "1,500 captures: Mail, Notes"},
        {bucket(0, {{"Notes", 2}}), "nothing captured"},
        {bucket(-1), "nothing captured"},
    };
    for (const auto& c : cases) EXPECT_EQ(T::bucketSummary(c.bucket, kLocale), c.summary);
}

TEST(DashboardTextHours, captionNamesTheHoveredHourOrTheStrip) {
    const Date two = Date::fromUnixSeconds(1'704'204'000);  // 2024-01-02 14:00 UTC
    const std::vector<ActivityBucket> buckets{bucket(0, {}, two.adding(-3'600)), bucket(2, {{"Mail", 2}}, two)};
    EXPECT_EQ(T::hourCaption(buckets, std::nullopt, "UTC", kLocale), "Captures by hour, today");
    EXPECT_EQ(T::hourCaption(buckets, 2, "UTC", kLocale), "Captures by hour, today");
    EXPECT_EQ(T::hourCaption(buckets, -1, "UTC", kLocale), "Captures by hour, today");
    EXPECT_EQ(T::hourCaption({}, 0, "UTC", kLocale), "Captures by hour, today");
    const std::string caption = T::hourCaption(buckets, 1, "UTC", kLocale);
    EXPECT_EQ(caption, DisplayText::time(two, kLocale, "UTC") + " \u00B7 2 captures: Mail");
    EXPECT_EQ(caption.rfind("2:00", 0), 0u) << caption;
    EXPECT_EQ(T::hourCaption(buckets, 0, "UTC", kLocale),
              DisplayText::time(two.adding(-3'600), kLocale, "UTC") + " \u00B7 nothing captured");
}

TEST(DashboardTextHours, topAppsSumByNameSortByCountThenNameAndKeepFour) {
    using A = T::AppTotal;
    struct Case {
        std::vector<ActivityBucket> buckets;
        std::vector<A> apps;
    } const cases[] = {
        {{}, {}},
        {{bucket(6, {{"Notes", 3}, {"Mail", 3}}), bucket(2, {{"Notes", 2}})}, {{"Notes", 5}, {"Mail", 3}}},
        {{bucket(8, {{"Safari", 4}, {"Mail", 4}})}, {{"Mail", 4}, {"Safari", 4}}},
        {{bucket(15, {{"E", 1}, {"D", 2}, {"C", 3}}), bucket(9, {{"B", 4}, {"A", 5}})},
         {{"A", 5}, {"B", 4}, {"C", 3}, {"D", 2}}},
    };
    for (const auto& c : cases) EXPECT_EQ(T::topApps(c.buckets), c.apps);
}

TEST(DashboardTextHome, firstNameOfTheFullNameOrThere) {
    struct Case {
        std::optional<std::string> full;
        const char* first;
    } const cases[] = {
        {"  Noor Haddad  ", "Noor"}, {"\tAda\t", "Ada"}, {"Ada  Lovelace", "Ada"}, {"", "there"},
        {"  \t ", "there"},         {std::nullopt, "there"},
        // Line breaks are not trimmed: they stay part of the first piece.
        {"\nAda Lovelace", "\nAda"},
    };
    for (const auto& c : cases) EXPECT_EQ(T::firstName(c.full), c.first) << (c.full ? *c.full : "(none)");
}

TEST(DashboardTextHome, dictationKeyWordNamesTheWholeKey) {
    EXPECT_EQ(T::dictationKeyWord(DictationKey::fn), "Menu");
    EXPECT_EQ(T::dictationKeyWord(DictationKey::rightControl), "Right Ctrl") << "not the bare \"Right\"";
}

TEST(DashboardTextReminders, dueTextTodayTomorrowOrTheDate) {
    const GregorianCalendar calendar(TimeZone{"Europe/Berlin"});
    const Date now = *calendar.date(2024, 3, 5, 10, 0);
    struct Case {
        Date due;
        std::string text;
    } const cases[] = {
        {*calendar.date(2024, 3, 5, 8, 30), "Today, " + DisplayText::time(*calendar.date(2024, 3, 5, 8, 30), kLocale, "Europe/Berlin")},
        {*calendar.date(2024, 3, 5, 23, 59), "Today, " + DisplayText::time(*calendar.date(2024, 3, 5, 23, 59), kLocale, "Europe/Berlin")},
        {*calendar.date(2024, 3, 6, 0, 0), "Tomorrow, " + DisplayText::time(*calendar.date(2024, 3, 6, 0, 0), kLocale, "Europe/Berlin")},
        {*calendar.date(2024, 3, 7, 9, 0), DisplayText::timestamp(*calendar.date(2024, 3, 7, 9, 0), kLocale, "Europe/Berlin")},
        {*calendar.date(2024, 3, 4, 17, 0), DisplayText::timestamp(*calendar.date(2024, 3, 4, 17, 0), kLocale, "Europe/Berlin")},
    };
    for (const auto& c : cases) EXPECT_EQ(T::dueText(c.due, now, calendar, kLocale), c.text);
}

TEST(DashboardTextReminders, overdueOriginAndWhereTheEditorStarts) {
    TodoItem item;
    EXPECT_FALSE(T::isOverdue(item, kNow));
    EXPECT_EQ(T::dueEditorStart(item, kNow), kNow.adding(3'600));
    item.dueAt = kNow.adding(-1);
    EXPECT_TRUE(T::isOverdue(item, kNow));
    EXPECT_EQ(T::dueEditorStart(item, kNow), kNow.adding(-1));
    item.isDone = true;
    EXPECT_FALSE(T::isOverdue(item, kNow));
    item.dueAt = kNow;
    item.isDone = false;
    EXPECT_FALSE(T::isOverdue(item, kNow));

    EXPECT_EQ(T::reminderOrigin(item), std::nullopt);
    item.origin = TodoItem::Origin::memory;
    EXPECT_EQ(T::reminderOrigin(item), (T::Origin{"From memory", "Found in your memory"}));
    item.sourceApp = "Mail";
    item.evidence = "I'll send the slides by Friday";
    EXPECT_EQ(T::reminderOrigin(item), (T::Origin{"From Mail", "\u201CI'll send the slides by Friday\u201D"}));
}
