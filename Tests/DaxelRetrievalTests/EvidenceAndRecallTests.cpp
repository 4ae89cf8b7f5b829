#include <gtest/gtest.h>

#include "DaxelRetrieval/Evidence/EvidenceBundleBuilder.hpp"
#include "DaxelRetrieval/Recall/AbstentionMessage.hpp"
#include "DaxelRetrieval/Recall/RecallCoordinator.hpp"
#include "FakeRetrievalStore.hpp"

namespace daxel {
namespace {

using namespace daxel::testing;
constexpr double kEvidenceHour = 3600;
constexpr double kEvidenceDay = 86400;

TEST(TokenEstimator, FourScalarsToAToken) {
    EXPECT_EQ(TokenEstimator::estimate(""), 0);
    EXPECT_EQ(TokenEstimator::estimate("abcd"), 1);
    EXPECT_EQ(TokenEstimator::estimate("abcde"), 2);
    EXPECT_EQ(TokenEstimator::estimate("e\u0301e\u0301e"), 2);  // every scalar counts
}

const GregorianCalendar kUTC(TimeZone::utc());
Date utc(int y, int m, int d, double seconds = 0) { return kUTC.date(y, m, d)->adding(seconds); }

RetrievedItem sourceItem(const char* id, std::string snippet, Date at, std::optional<std::string> app = "Mail",
                         std::string title = "Weekly report") {
    RetrievedItem item;
    item.target = SearchTarget::source(TypedID<SourceRecord>(id));
    item.snippet = std::move(snippet);
    item.timestamp = at;
    item.title = std::move(title);
    item.appName = std::move(app);
    item.evidence = {EvidenceRef{TypedID<SourceRecord>(id)}};
    return item;
}

EvidenceBundleBuilder builder(int64_t budget = 3000, int64_t maxEntries = 12) {
    return EvidenceBundleBuilder(budget, 350, 40, maxEntries, TimeZone::utc());
}

TEST(EvidenceBundleBuilder, HeadersTextsAndCitations) {
    const Date captured = utc(2026, 3, 5, 14 * kEvidenceHour + 7 * 60);
    std::unordered_map<TypedID<SourceRecord>, SourceRecord> sources;
    auto mail = sourceRecord("s-mail", "The  weekly\nreport is ready.", captured, "Mail", "com.apple.mail",
                             "Weekly report", "https://mail.example.com/m/1");
    sources.emplace(mail.id, mail);

    RetrievedItem source = sourceItem("s-mail", "«weekly» report", captured);
    source.url = mail.url;
    RetrievedItem unknownSource = sourceItem("s-gone", "the «quarterly» plan", captured, std::nullopt, "");
    RetrievedItem memory;
    memory.target = SearchTarget::memory(TypedID<Memory>("m-1"));
    memory.title = "Decision \u00B7 N";
    memory.snippet = "Ship it on Friday";
    memory.timestamp = utc(2026, 3, 6, 9.5 * kEvidenceHour);
    memory.appName = "Mail";
    memory.layer = MemoryLayer::extracted;
    memory.evidence = {EvidenceRef{TypedID<SourceRecord>("s-gone"), std::string("we  ship\nfriday")},
                       EvidenceRef{TypedID<SourceRecord>("s-mail"), std::string("ready")}};
    RetrievedItem sameTitle = sourceItem("s-other", "other text", captured, "Mail", "Mail");

    const auto bundle = builder().build({source, unknownSource, memory, sameTitle}, sources, {"weekly"});
    ASSERT_EQ(bundle.entries.size(), 4u);
    EXPECT_EQ(bundle.entries[0].header,
              "2026-03-05 14:07 \u00B7 Mail \u00B7 Weekly report \u00B7 captured text \u00B7 mail.example.com");
    EXPECT_EQ(bundle.entries[0].text, "The weekly report is ready.");
    EXPECT_EQ(bundle.entries[1].header, "2026-03-05 14:07 \u00B7 captured text");
    EXPECT_EQ(bundle.entries[1].text, "the quarterly plan");
    EXPECT_EQ(bundle.entries[2].header, "2026-03-06 09:30 \u00B7 Mail \u00B7 Decision \u00B7 N \u00B7 extracted memory");
    EXPECT_EQ(bundle.entries[2].text, "Ship it on Friday (evidence: \"we ship friday\")");
    EXPECT_EQ(bundle.entries[3].header, "2026-03-05 14:07 \u00B7 Mail \u00B7 captured text");

    ASSERT_TRUE(bundle.entries[0].citation.has_value());
    EXPECT_EQ(bundle.entries[0].citation->excerpt, "The weekly report is ready.");
    EXPECT_EQ(bundle.entries[0].citation->memoryID, std::nullopt);
    EXPECT_EQ(bundle.entries[0].citation->windowTitle, "Weekly report");
    EXPECT_FALSE(bundle.entries[1].citation.has_value());
    ASSERT_TRUE(bundle.entries[2].citation.has_value());  // from the first reference whose source is known
    EXPECT_EQ(bundle.entries[2].citation->excerpt, "ready");
    EXPECT_EQ(bundle.entries[2].citation->memoryID, TypedID<Memory>("m-1"));
    EXPECT_EQ(bundle.citations().size(), 2u);
    EXPECT_EQ(bundle.omittedCount, 0);
    EXPECT_EQ(bundle.tokenBudget, 3000);
    int64_t total = 0;
    for (const auto& e : bundle.entries) {
        EXPECT_EQ(e.estimatedTokens, TokenEstimator::estimate(e.header) + TokenEstimator::estimate(e.text));
        total += e.estimatedTokens;
    }
    EXPECT_EQ(bundle.estimatedTokens, total);

    const auto two = builder().build({source, unknownSource}, sources, {});
    EXPECT_EQ(two.rendered(), "[1] " + two.entries[0].header + "\n" + two.entries[0].text + "\n\n[2] " +
                                  two.entries[1].header + "\n" + two.entries[1].text);
    EXPECT_EQ(builder().build({}, sources, {}).rendered(), "");
}

TEST(EvidenceBundleBuilder, EntryLimitDuplicatesAndBudget) {
    const Date at = utc(2026, 3, 5);
    std::vector<RetrievedItem> thirteen;
    for (int i = 0; i < 13; ++i) thirteen.push_back(sourceItem(("s" + std::to_string(i)).c_str(), "text " + std::to_string(i), at));
    const auto limited = builder().build(thirteen, {}, {});
    EXPECT_EQ(limited.entries.size(), 12u);
    EXPECT_EQ(limited.entries.back().number, 12);
    EXPECT_EQ(limited.omittedCount, 1);

    const auto deduplicated = builder().build({sourceItem("a", "Same  TEXT", at), sourceItem("b", "same text", at),
                                               sourceItem("c", "", at), sourceItem("d", "other", at)},
                                              {}, {});
    ASSERT_EQ(deduplicated.entries.size(), 2u);
    EXPECT_EQ(deduplicated.entries[1].number, 2);
    EXPECT_EQ(deduplicated.entries[1].item.target.rawID(), "d");
    EXPECT_EQ(deduplicated.omittedCount, 2);

    // 100 tokens left: a 70-token header leaves 30 for its text, too little; a later item that
    // fits whole is still taken.
    const std::string header70 = std::string(244, 'h');  // with the date and the kind, 279 scalars
    RetrievedItem big = sourceItem("big", std::string(2000, 'x'), at, std::nullopt, header70);
    RetrievedItem small = sourceItem("small", "tiny", at, std::nullopt, "t");
    const int64_t headerTokens = TokenEstimator::estimate(builder().build({big}, {}, {}).entries[0].header);
    EXPECT_EQ(headerTokens, 70);
    const auto tight = builder(100).build({big, small}, {}, {});
    ASSERT_EQ(tight.entries.size(), 1u);
    EXPECT_EQ(tight.entries[0].item.target.rawID(), "small");
    EXPECT_EQ(tight.omittedCount, 1);

    // Enough room left (at least 40 tokens): the text is shortened to room × 4 − 2 characters.
    const auto shortened = builder(200).build({big}, {}, {});
    ASSERT_EQ(shortened.entries.size(), 1u);
    EXPECT_EQ(Text::graphemeCount(shortened.entries[0].text), (200 - 70) * 4 - 2 + 1);  // plus the ellipsis
}

HybridRetrievalOutput outputWithin(std::optional<DateInterval> window, QueryIntent intent) {
    HybridRetrievalOutput out;
    out.analysis.intent = intent;
    out.effectiveFilters.capturedWithin = window;
    return out;
}

TEST(AbstentionMessage, SentencesForNothingFoundAndUnknownNames) {
    const GregorianCalendar& cal = kUTC;
    const Date march5 = utc(2026, 3, 5);
    struct Case {
        std::optional<DateInterval> window;
        QueryIntent intent;
        const char* sentence;
    } cases[] = {
        {std::nullopt, QueryIntent::recall, "I couldn't find anything about that in your memory."},
        {std::nullopt, QueryIntent::whatWasIDoing, "I don't have any captured activity in your memory."},
        {DateInterval{march5, kEvidenceDay}, QueryIntent::decisionLookup, "I couldn't find a recorded decision about that on Mar 5."},
        {DateInterval{march5.adding(9 * kEvidenceHour), 3 * kEvidenceHour}, QueryIntent::decisionLookup,
         "I couldn't find a recorded decision about that between Mar 5, 09:00 and 12:00."},
        {DateInterval{utc(2026, 3, 2), 7 * kEvidenceDay}, QueryIntent::commitmentLookup,
         "I couldn't find a commitment about that between Mar 2 and Mar 8."},
        {DateInterval{march5.adding(22 * kEvidenceHour), 4 * kEvidenceHour}, QueryIntent::meetingSummary,
         "I couldn't find that meeting between Mar 5 and Mar 6."},
        {DateInterval{march5.adding(9 * kEvidenceHour), 0}, QueryIntent::personProfile,
         "I don't have anything about that person between Mar 5, 09:00 and 09:00."},
    };
    for (const Case& c : cases) EXPECT_EQ(AbstentionMessage::nothingFound(outputWithin(c.window, c.intent), cal), c.sentence);
    const GregorianCalendar newYork(TimeZone{"America/New_York"});
    // The calendar day the clocks spring forward lasts 23 hours and is still that day.
    EXPECT_EQ(AbstentionMessage::describe(DateInterval{*newYork.date(2026, 3, 8), 23 * kEvidenceHour}, newYork), "on Mar 8");
    EXPECT_EQ(AbstentionMessage::describe(DateInterval{*newYork.date(2026, 3, 8), 22 * kEvidenceHour}, newYork),
              "between Mar 8, 00:00 and 23:00");

    EXPECT_EQ(AbstentionMessage::unknownNames({"A"}),
              "I couldn't find anything about A in your memory, so I can't answer that without guessing.");
    EXPECT_EQ(AbstentionMessage::unknownNames({"A", "B"}),
              "I couldn't find anything about A or B in your memory, so I can't answer that without guessing.");
    EXPECT_EQ(AbstentionMessage::unknownNames({"A", "B", "C"}),
              "I couldn't find anything about A, B, or C in your memory, so I can't answer that without guessing.");
}

/// A retriever that hands back a set output and remembers the query.
class ScriptedRetriever final : public DetailedHybridRetriever {
public:
    HybridRetrievalOutput output;
    std::optional<RetrievalQuery> asked;
    std::function<void()> fail;
    HybridRetrievalOutput retrieveDetailed(const RetrievalQuery& q, std::stop_token) override {
        asked = q;
        if (fail) fail();
        return output;
    }
    RetrievalResult retrieve(const RetrievalQuery& q, std::stop_token t) override { return retrieveDetailed(q, t).result; }
};

class ScriptedAnswerer final : public RetrievedEvidenceRecallService {
public:
    RecallAnswer reply;
    std::function<void()> fail;
    std::optional<RetrievalResult> given;
    std::optional<RecallQuery> query;
    RecallAnswer answer(const RecallQuery& q, std::stop_token) override {
        query = q;
        if (fail) fail();
        return reply;
    }
    RecallAnswer answer(const RecallQuery& q, const RetrievalResult& retrieved, std::stop_token) override {
        query = q;
        given = retrieved;
        if (fail) fail();
        return reply;
    }
};

class PlainAnswerer final : public RecallService {
public:
    int calls = 0;
    RecallAnswer answer(const RecallQuery&, std::stop_token) override {
        ++calls;
        RecallAnswer a;
        a.text = "plain";
        return a;
    }
};

struct Recall {
    std::shared_ptr<ScriptedRetriever> retriever = std::make_shared<ScriptedRetriever>();
    std::shared_ptr<const WallClock> clock = std::make_shared<FixedWallClock>(Date(5000));
    RecallCoordinator coordinator(std::shared_ptr<RecallService> answerer) const {
        return RecallCoordinator(retriever, std::move(answerer), clock, std::make_shared<GregorianCalendar>(TimeZone::utc()),
                                 builder(), 2, 50);
    }
};

HybridRetrievalOutput withItems(int n) {
    HybridRetrievalOutput out;
    for (int i = 0; i < n; ++i) {
        const std::string id = "s" + std::to_string(i);
        out.result.items.push_back(sourceItem(id.c_str(), "text " + id, Date(100)));
        out.sources.emplace(TypedID<SourceRecord>(id), sourceRecord(id, "the text of " + id, Date(100)));
    }
    out.analysis.keywords = {{"text", 1.0, {}}};
    return out;
}

TEST(RecallCoordinator, AbstainsOrAnswersFromRetrievalAlone) {
    Recall r;
    auto coordinator = r.coordinator(nullptr);
    try {
        coordinator.answer(RecallQuery{" \n\t ", SearchFilters::unfiltered(), 5}, {});
        FAIL() << "a blank question must be refused";
    } catch (const DaxelError& e) {
        EXPECT_EQ(e, DaxelError::invalidInput("Ask a question to search your memory."));
    }
    EXPECT_FALSE(r.retriever->asked.has_value());

    const auto nothing = coordinator.answer(RecallQuery{"  what about pricing? ", SearchFilters::unfiltered(), 0}, {});
    EXPECT_EQ(r.retriever->asked->text, "what about pricing?");
    EXPECT_EQ(r.retriever->asked->limit, 1);
    EXPECT_EQ(r.retriever->asked->graphDepth, 2);
    EXPECT_EQ(r.retriever->asked->graphNodeBudget, 50);
    EXPECT_EQ(nothing.status, RecallStatus::insufficientEvidence);
    EXPECT_EQ(nothing.text, "I couldn't find anything about that in your memory.");
    EXPECT_TRUE(nothing.items.empty());
    EXPECT_EQ(nothing.answeredAt, Date(5000));

    r.retriever->output = withItems(14);
    r.retriever->output.unmatchedProperNouns = {"A", "B", "C"};
    const auto unknown = coordinator.answer(RecallQuery{"q", SearchFilters::unfiltered(), 5}, {});
    EXPECT_EQ(unknown.status, RecallStatus::insufficientEvidence);
    EXPECT_EQ(unknown.text, "I couldn't find anything about A, B, or C in your memory, so I can't answer that without guessing.");
    EXPECT_EQ(unknown.items.size(), 14u);

    r.retriever->output.unmatchedProperNouns.clear();
    const auto alone = coordinator.answer(RecallQuery{"q", SearchFilters::unfiltered(), 5}, {});
    EXPECT_EQ(alone.status, RecallStatus::retrievalOnly);
    EXPECT_EQ(alone.text, "");
    EXPECT_EQ(alone.degradation, RecallDegradation::noProvider());
    EXPECT_EQ(alone.items.size(), 14u);
    EXPECT_EQ(alone.citations.size(), 12u);  // the bundle's entries
    EXPECT_EQ(alone.citations[0].excerpt, "the text of s0");

    r.retriever->fail = [] { throw DaxelError::storage("gone"); };
    EXPECT_THROW(coordinator.answer(RecallQuery{"q", SearchFilters::unfiltered(), 5}, {}), DaxelError);
}

TEST(RecallCoordinator, HandsTheEvidenceToTheAnsweringService) {
    Recall r;
    r.retriever->output = withItems(2);
    auto answerer = std::make_shared<ScriptedAnswerer>();
    auto coordinator = r.coordinator(answerer);
    const RecallQuery q{" untrimmed ", SearchFilters::unfiltered(), 5};

    answerer->reply.status = RecallStatus::answered;
    const auto ambiguous = coordinator.answer(q, {});
    EXPECT_EQ(answerer->query->question, " untrimmed ");
    EXPECT_EQ(answerer->given, r.retriever->output.result);
    EXPECT_EQ(ambiguous.status, RecallStatus::ambiguous);  // answered without citations
    EXPECT_EQ(ambiguous.items.size(), 2u);

    answerer->reply.status = RecallStatus::insufficientEvidence;
    EXPECT_TRUE(coordinator.answer(q, {}).items.empty());

    answerer->reply.status = RecallStatus::answered;
    answerer->reply.citations = {Citation{}};
    answerer->reply.items = {sourceItem("x", "x", Date(1))};
    const auto answered = coordinator.answer(q, {});
    EXPECT_EQ(answered.status, RecallStatus::answered);
    EXPECT_EQ(answered.items.size(), 1u);

    answerer->fail = [] { throw DaxelError::rateLimited("Anthropic", 30.0); };
    const auto limited = coordinator.answer(q, {});
    EXPECT_EQ(limited.status, RecallStatus::retrievalOnly);
    EXPECT_EQ(limited.degradation, RecallDegradation::rateLimited("Anthropic"));
    EXPECT_EQ(limited.citations.size(), 2u);

    answerer->fail = [] { throw DaxelError::cancelled(); };
    EXPECT_THROW(coordinator.answer(q, {}), DaxelError);
    answerer->fail = [] { throw CancellationError(); };
    EXPECT_THROW(coordinator.answer(q, {}), CancellationError);

    auto plain = std::make_shared<PlainAnswerer>();
    const auto viaPlain = r.coordinator(plain).answer(q, {});
    EXPECT_EQ(plain->calls, 1);
    EXPECT_EQ(viaPlain.text, "plain");
    EXPECT_EQ(viaPlain.status, RecallStatus::ambiguous);
}

}  // namespace
}  // namespace daxel
