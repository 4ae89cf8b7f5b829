#pragma once
// The world of the fill-service scenarios: a real memory database in a temporary folder filled
// by the store's own code (the user, a contact, a company, an excluded vault application, memories
// with addresses and phone numbers), the real hybrid retrieval over it, and scripted stand-ins at
// the edges: the focused field, the text inserter, the model and a settable clock.

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <variant>

#include "DaxelAI/Services/FieldFill/GroundedFieldFillService.hpp"
#include "DaxelAITests/FieldFill/FieldFillTestSupport.hpp"
#include "DaxelAITests/FieldFill/ScriptedFieldServices.hpp"
#include "DaxelAITests/ScriptedProvider.hpp"
#include "DaxelAITests/Services/ServiceTestSupport.hpp"
#include "DaxelCore/Privacy/ContentFingerprint.hpp"
#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelRetrieval/Engine/HybridRetrievalEngine.hpp"
#include "DaxelRetrieval/Engine/SQLiteRetrievalStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"

namespace daxel::fieldfilltest {

inline const Date kWorldNow(787708800);  // 2025-12-18T00:00:00Z

/// Sleeps take no time; every pause asked for is recorded.
class InstantScheduler final : public Scheduler {
public:
    Instant now() const override { return Instant{}; }
    void sleepUntil(Instant deadline, std::stop_token) override {
        std::lock_guard lock(mutex);
        pauses.push_back(deadline - Instant{});
    }
    [[nodiscard]] TimerHandle schedule(Instant, std::function<void()>) override { return TimerHandle(); }
    std::mutex mutex;
    std::vector<Duration> pauses;
};

/// Counts the searches the service makes.
class CountingRetriever final : public HybridRetriever {
public:
    explicit CountingRetriever(std::shared_ptr<HybridRetriever> base) : base(std::move(base)) {}
    RetrievalResult retrieve(const RetrievalQuery& query, std::stop_token token) override {
        {
            std::lock_guard lock(mutex);
            queries.push_back(query);
        }
        if (failure) std::rethrow_exception(failure);
        if (answer) return *answer;
        return base->retrieve(query, token);
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return queries.size();
    }
    std::shared_ptr<HybridRetriever> base;
    std::mutex mutex;
    std::vector<RetrievalQuery> queries;
    std::exception_ptr failure;
    std::optional<RetrievalResult> answer;  ///< in place of the memory's own answer
};

class FieldFillWorld : public ::testing::Test {
protected:
    testing::TempFolder folder;
    std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(kWorldNow);
    std::shared_ptr<SQLiteMemoryStore> database{testing::openFileStore(folder / "daxel.sqlite", clock)};
    std::shared_ptr<SharedStoreInterfaces> store = std::make_shared<SharedStoreInterfaces>(database);
    std::shared_ptr<CountingRetriever> retriever = std::make_shared<CountingRetriever>(
        std::make_shared<HybridRetrievalEngine>(std::make_shared<SQLiteRetrievalStore>(database), nullptr, clock,
                                                std::make_shared<const GregorianCalendar>(TimeZone::utc()),
                                                RetrievalTuning::defaultTuning()));
    std::shared_ptr<testing::ScriptedProvider> provider = std::make_shared<testing::ScriptedProvider>();
    std::shared_ptr<testing::ScriptedProviderSource> providers =
        std::make_shared<testing::ScriptedProviderSource>(provider, "model-big");
    std::shared_ptr<ScriptedFocus> focus = std::make_shared<ScriptedFocus>();
    std::shared_ptr<ScriptedInserter> inserter = std::make_shared<ScriptedInserter>(clock);
    std::shared_ptr<InMemoryAIInsertionLedger> ledger = std::make_shared<InMemoryAIInsertionLedger>(40);
    AppSettings settings = [] {
        AppSettings s;
        s.userDisplayName = "  Jane Doe ";
        s.capture.excludedBundleIDs = {"com.example.vault"};
        return s;
    }();
    std::optional<CaptureObservation> window;
    std::vector<FieldFillPhase> phases;
    std::mutex phaseMutex;

    void SetUp() override {
        source("s-sig", "Jane Doe, Designer at Acme Labs. jane@doe.example, +44 20 7946 0958", "Mail",
               "com.example.mail", "Signature");
        source("s-ana", "Ana Ruiz: reach me at ana@ruiz.io or ana@studio.io, phone 020 7946 0001", "Chat",
               "com.example.chat", "Ana");
        source("s-vault", "Vault Keeper keeps vault@hidden.io", "Vault", "com.example.vault", "Vault");
        memory("m-jane-email", "Jane Doe's email address is jane@doe.example", "s-sig");
        memory("m-jane-home", "Jane Doe lives at 12 Baker Street, London", "s-sig");
        memory("m-ana-email", "Ana Ruiz's email address is ana@ruiz.io or ana@studio.io", "s-ana");
        node("n-jane", NodeKind::person, "Jane Doe", {"JD"}, {{"role", "Designer"}}, "s-sig", true);
        node("n-ana", NodeKind::person, "Ana Ruiz", {"Ana"}, {{"phone", "020 7946 0001"}}, "s-ana");
        node("n-acme", NodeKind::organization, "Acme Labs", {"Acme"}, {}, "s-sig");
        node("n-vault", NodeKind::person, "Vault Keeper", {}, {{"email", "vault@hidden.io"}}, "s-vault");
        inserter->target = InsertionTarget{UUID::make(), AppIdentity{"com.example.forms", "Forms", 4242}, kWorldNow,
                                           true, true, std::nullopt};
    }

    void source(const char* id, std::string text, const char* app, const char* bundle, const char* title) {
        SourceRecord r = servicetest::record(id, std::move(text), app, bundle, title);
        r.capturedAt = kWorldNow.adding(-3600);
        r.lastSeenAt = r.capturedAt;
        store->insertSource(r);
    }
    void memory(const char* id, std::string statement, const char* sourceID) {
        Memory m;
        m.id = TypedID<Memory>(id);
        m.statement = std::move(statement);
        m.confidence = Confidence(0.9);
        m.provenance.evidence = {EvidenceRef{TypedID<SourceRecord>(sourceID)}};
        m.createdAt = kWorldNow.adding(-3000);
        m.updatedAt = m.createdAt;
        store->insertMemory(m);
    }
    void node(const char* id, NodeKind kind, std::string name, std::vector<std::string> aliases,
              std::map<std::string, std::string> attributes, const char* sourceID, bool verified = false) {
        Node n = entity(id, kind, std::move(name), std::move(attributes), std::move(aliases));
        n.confidence = Confidence(0.8);
        n.provenance.evidence = {EvidenceRef{TypedID<SourceRecord>(sourceID)}};
        n.isUserVerified = verified;
        n.createdAt = kWorldNow.adding(-3000);
        n.updatedAt = n.createdAt;
        store->upsertNode(n);
    }

    std::shared_ptr<GroundedFieldFillService> service(std::shared_ptr<TextInserter> with = nullptr,
                                                      double typingDuration = 0,
                                                      std::shared_ptr<Scheduler> scheduler = nullptr) {
        return std::make_shared<GroundedFieldFillService>(
            retriever, providers, store, store, store, with ? with : inserter, focus, nullptr,
            [this] { return settings; }, clock, FieldQueryBuilder(12), 120, typingDuration, 50,
            [this] { return window; }, nullptr, ledger, servicetest::scriptedPrompts(), std::move(scheduler));
    }

    FieldAssistAuthorization authorization(const FieldDescriptor& field, double age = 0) {
        return FieldAssistAuthorization{UUID::make(), field.id, FieldAssistGesture::keyboard, clock->now().adding(-age)};
    }
    FieldFillRequest request(const FieldDescriptor& field, FieldFillVariant variant = FieldFillVariant::initial(),
                             bool write = true) {
        return FieldFillRequest{field, std::move(variant), std::nullopt, authorization(field), write};
    }
    FieldFillResult fill(GroundedFieldFillService& s, const FieldFillRequest& r, std::stop_token token = {}) {
        {
            std::lock_guard lock(phaseMutex);
            phases.clear();
        }
        return s.fill(r, [this](FieldFillPhase p) {
            std::lock_guard lock(phaseMutex);
            phases.push_back(p);
        }, token);
    }
    /// The user's own e-mail field, focused.
    FieldDescriptor emailField(std::string id = "field-email") {
        FieldDescriptor f = textField("Email", FieldInputType::email);
        f.id = TypedID<FieldDescriptor>(std::move(id));
        focus->set(f);
        return f;
    }
    void noModel() { providers->failFor(LLMPurpose::fieldAssist, DaxelError::providerNotConfigured("No provider.")); }
    static JSONValue filledReply(const std::string& value, std::vector<int64_t> used = {}) {
        std::vector<JSONValue> numbers;
        for (auto n : used) numbers.emplace_back(static_cast<double>(n));
        return JSONValue::object({{"status", "filled"},
                                  {"value", value},
                                  {"used_evidence", JSONValue(std::move(numbers))},
                                  {"confidence", 0.9},
                                  {"missing", ""},
                                  {"rationale", "From the signature."}});
    }
};

inline const FieldFillOutcome::Filled* filledOf(const FieldFillResult& r) { return r.outcome.as<FieldFillOutcome::Filled>(); }

}  // namespace daxel::fieldfilltest
