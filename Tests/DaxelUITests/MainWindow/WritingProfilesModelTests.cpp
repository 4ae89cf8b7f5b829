#include "DaxelUI/MainWindow/Writing/WritingProfilesViewModel.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelUITests/MainWindow/WritingTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace daxel::test {
namespace {

using ui::StyleProfileDraft;
using ui::WritingProfilesViewModel;

struct ProfilesBench : WritingStores {
    PumpedMainActor main;
    WritingProfilesViewModel vm{store, clock, main};

    ~ProfilesBench() { main.drainUntilIdle(); }

    void run(const std::function<void(WritingProfilesViewModel::Done)>& operation) {
        bool done = false;
        operation([&] { done = true; });
        main.runUntil([&] { return done; });
    }
    void load(std::optional<std::string> audience = std::nullopt) {
        run([&](auto done) { vm.load(audience, done); });
    }
    /// Stores a version written by the background learning.
    StyleProfile learned(const std::string& audience, double formality = 0.5,
                         std::vector<StyleExample> examples = {}) {
        StyleProfile p;
        p.audience = audience;
        p.formality = formality;
        p.toneDescriptors = {"direct", "warm"};
        p.typicalGreetings = {"Hi"};
        p.instructions = "Keep it short.";
        p.examples = std::move(examples);
        p.provenance = Provenance{ProvenanceOrigin::llmInference, "style learner", clock->now(), {}};
        p.createdAt = clock->now();
        return real->saveStyleProfile(p);
    }
    std::vector<int64_t> versions() const {
        std::vector<int64_t> out;
        for (const auto& p : *vm.history) out.push_back(p.version);
        return out;
    }
    StyleProfileDraft draftOfLatest() const { return StyleProfileDraft(*vm.latest()); }
};

TEST(StyleProfileDraftList, splitsTrimsAndDropsBlanksAndRepeatsIgnoringCase) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {" Hi, hi ,, Hey\n", {"Hi", "Hey"}},
        {",,,", {}},
        {"", {}},
        {"direct, warm, Direct", {"direct", "warm"}},
        {"warm,direct", {"warm", "direct"}},
        {"  \t , Thanks  ", {"Thanks"}},
        {"Ärger, ärger", {"Ärger"}},
    };
    for (const auto& [text, items] : cases) EXPECT_EQ(StyleProfileDraft::list(text), items) << text;
}

TEST(WritingProfilesDisplayName, defaultNodeAudiencesAndFirstLetterUpperCased) {
    const std::pair<std::string, std::string> cases[] = {
        {"default", "Everyone (default)"}, {"node:3F2A-11", "One person"}, {"node:", "One person"},
        {"team", "Team"},                   {"sales", "Sales"},            {"", ""},
        {"élan vital", "Élan vital"},       {"Default", "Default"},
    };
    for (const auto& [audience, name] : cases) EXPECT_EQ(WritingProfilesViewModel::displayName(audience), name);
}

TEST(WritingProfilesLoad, anEmptyStoreEndsEmptyWithoutErrorOrLoading) {
    ProfilesBench b;
    std::vector<bool> loading;
    auto watch = b.vm.isLoading.observe([&](bool on) { loading.push_back(on); });
    b.load();
    EXPECT_TRUE(b.vm.audiences->empty());
    EXPECT_EQ(*b.vm.selectedAudience, std::nullopt);
    EXPECT_TRUE(b.vm.history->empty());
    EXPECT_EQ(b.vm.latest(), nullptr);
    EXPECT_EQ(b.vm.selectedProfile(), nullptr);
    EXPECT_EQ(*b.vm.errorMessage, std::nullopt);
    EXPECT_EQ(loading, (std::vector<bool>{true, false}));
}

TEST(WritingProfilesLoad, picksTheFirstAudienceThenKeepsTheSelectionAndClearsAnUnknownOrVanishedOne) {
    ProfilesBench b;
    for (int i = 0; i < 3; ++i) b.learned("sales");
    b.learned("default");
    b.learned("node:ab");
    b.load();
    EXPECT_EQ(*b.vm.audiences, (std::vector<std::string>{"default", "node:ab", "sales"}));
    EXPECT_EQ(*b.vm.selectedAudience, "default");

    b.run([&](auto done) { b.vm.select("sales", done); });
    EXPECT_EQ(b.versions(), (std::vector<int64_t>{3, 2, 1}));
    b.vm.selectedVersion.set(2);
    EXPECT_EQ(b.vm.selectedProfile()->version, 2);
    b.load();  // keeps the audience and returns it to its latest version
    EXPECT_EQ(*b.vm.selectedAudience, "sales");
    EXPECT_EQ(*b.vm.selectedVersion, std::nullopt);
    EXPECT_EQ(b.vm.selectedProfile()->version, 3);

    b.load("marketing");
    EXPECT_EQ(*b.vm.selectedAudience, std::nullopt);
    EXPECT_TRUE(b.vm.history->empty());

    b.load("node:ab");
    EXPECT_EQ(b.versions(), (std::vector<int64_t>{1}));
}

TEST(WritingProfilesLoad, aFailedHistoryReadIsSilentInsideLoadButShownBySelect) {
    ProfilesBench b;
    b.learned("default");
    b.learned("sales");
    b.store->gate.fail("styleProfileHistory");
    b.load();
    EXPECT_EQ(*b.vm.selectedAudience, "default");
    EXPECT_EQ(*b.vm.errorMessage, std::nullopt);
    b.run([&](auto done) { b.vm.select("sales", done); });
    EXPECT_EQ(*b.vm.errorMessage, CallGate::failure("styleProfileHistory"));

    b.store->gate.fail("styleProfileHistory", false);
    b.load();
    ASSERT_EQ(b.versions(), (std::vector<int64_t>{1}));
    b.store->gate.fail("styleProfileAudiences");
    b.load("default");  // a failed audience read keeps list, selection and history
    EXPECT_EQ(*b.vm.errorMessage, CallGate::failure("styleProfileAudiences"));
    EXPECT_EQ(*b.vm.selectedAudience, "sales");
    EXPECT_EQ(b.versions(), (std::vector<int64_t>{1}));
    EXPECT_FALSE(*b.vm.isLoading);
}

TEST(WritingProfilesVersions, aPickedVersionGoneFromTheHistoryReturnsToNoneAndAMissingOneShowsTheLatest) {
    ProfilesBench b;
    b.learned("sales");
    b.learned("sales");
    b.load("sales");
    b.vm.selectedVersion.set(9);
    EXPECT_EQ(b.vm.selectedProfile()->version, 2);
    b.run([&](auto done) { b.vm.select("sales", done); });
    EXPECT_EQ(*b.vm.selectedVersion, std::nullopt);
}

TEST(WritingProfilesSave, clampsFormalityTrimsInstructionsAndWritesAUserVersion) {
    const std::pair<double, double> cases[] = {
        {1.4, 1.0}, {-0.2, 0.0}, {std::numeric_limits<double>::quiet_NaN(), 0.0}, {0.25, 0.25}};
    for (const auto& [typed, stored] : cases) {
        ProfilesBench b;
        SourceRecord evidence;
        evidence.id = TypedID<SourceRecord>("src-1");
        evidence.capturedAt = evidence.lastSeenAt = b.clock->now();
        evidence.app = AppIdentity{std::nullopt, "Mail", std::nullopt};
        evidence.text = "Dear Sam, thanks for the order.";
        evidence.contentHash = "hash-src-1";
        b.real->insertSource(evidence);
        StyleProfile first;
        first.audience = "sales";
        first.formality = 0.5;
        first.provenance = Provenance{ProvenanceOrigin::llmInference, "style learner", b.clock->now(),
                                      {EvidenceRef{TypedID<SourceRecord>("src-1")}}};
        b.real->saveStyleProfile(first);
        b.load("sales");
        b.clock->set(Date(800000500));
        auto draft = b.draftOfLatest();
        draft.formality = typed;
        draft.instructions = "  Be brief.\n";
        b.run([&](auto done) { b.vm.save(draft, done); });
        ASSERT_EQ(b.versions(), (std::vector<int64_t>{2, 1})) << typed;
        const StyleProfile& saved = *b.vm.latest();
        EXPECT_EQ(saved.formality, stored) << typed;
        EXPECT_EQ(saved.instructions, "Be brief.");
        EXPECT_TRUE(saved.isUserEdited);
        EXPECT_EQ(saved.provenance.origin, ProvenanceOrigin::userEdit);
        EXPECT_EQ(saved.provenance.producer, "user");
        EXPECT_EQ(saved.provenance.recordedAt, Date(800000500));
        const auto sent = b.store->lastSaved();
        ASSERT_TRUE(sent);
        ASSERT_EQ(b.vm.history->back().provenance.evidence.size(), 1u);
        EXPECT_EQ(sent->provenance.evidence, b.vm.history->back().provenance.evidence);
        EXPECT_EQ(sent->version, 0);
        EXPECT_TRUE(isUUIDText(sent->id.rawValue));
        EXPECT_EQ(sent->id.rawValue, Text::lowercased(sent->id.rawValue));
        EXPECT_NE(sent->id, b.vm.history->back().id);
        EXPECT_EQ(saved.createdAt, Date(800000500));
        EXPECT_EQ(*b.vm.message, "Saved as version 2.");
        EXPECT_EQ(b.vm.selectedProfile(), b.vm.latest());
    }
}

TEST(WritingProfilesSave, anUnchangedDraftOrOneDifferingOnlyInSpacesAroundInstructionsWritesNothing) {
    ProfilesBench b;
    b.learned("sales");
    b.load("sales");
    auto same = b.draftOfLatest();
    auto spaced = same;
    spaced.instructions = "\n  " + spaced.instructions + "  ";
    for (const auto& draft : {same, spaced}) b.run([&](auto done) { b.vm.save(draft, done); });
    EXPECT_EQ(b.store->gate.calls("saveStyleProfile"), 0);
    EXPECT_EQ(*b.vm.message, std::nullopt);
}

TEST(WritingProfilesWrites, doNothingWithAnEmptyHistory) {
    ProfilesBench b;
    b.load();
    StyleProfile other;
    other.audience = "sales";
    other.version = 1;
    b.run([&](auto done) { b.vm.save(StyleProfileDraft{}, done); });
    b.run([&](auto done) { b.vm.rollBack(other, done); });
    b.run([&](auto done) { b.vm.removeExample(StyleExample{std::nullopt, "x"}, done); });
    EXPECT_EQ(b.store->gate.calls("saveStyleProfile"), 0);
    EXPECT_EQ(*b.vm.message, std::nullopt);
}

TEST(WritingProfilesRollBack, restoresVersionTwoOntoFiveAsSixAndNeverTheLatestOntoItself) {
    ProfilesBench b;
    b.learned("sales", 0.2);
    for (int i = 0; i < 4; ++i) b.learned("sales", 0.8);
    b.load("sales");
    const StyleProfile five = *b.vm.latest();
    b.run([&](auto done) { b.vm.rollBack(five, done); });
    EXPECT_EQ(b.store->gate.calls("saveStyleProfile"), 0);

    b.vm.selectedVersion.set(2);
    const StyleProfile two = *b.vm.selectedProfile();
    b.run([&](auto done) { b.vm.rollBack(two, done); });
    ASSERT_EQ(b.versions(), (std::vector<int64_t>{6, 5, 4, 3, 2, 1}));
    const StyleProfile& six = *b.vm.latest();
    EXPECT_EQ(six.provenance.producer, "user (restored version 2)");
    EXPECT_EQ(six.formality, 0.8);  // version 2 was learned at 0.8 too
    EXPECT_EQ(six.toneDescriptors, two.toneDescriptors);
    EXPECT_EQ(six.instructions, two.instructions);
    EXPECT_EQ(*b.vm.message, "Version 2 restored as version 6.");
    EXPECT_EQ(*b.vm.selectedVersion, std::nullopt);
}

TEST(WritingProfilesRemoveExample, removesEveryEqualSampleKeepsTheOthersAndIgnoresOneNotHeld) {
    ProfilesBench b;
    const StyleExample a{TypedID<SourceRecord>("s1"), "see you at 5"};
    const StyleExample sameTextOtherSource{TypedID<SourceRecord>("s2"), "see you at 5"};
    const StyleExample c{std::nullopt, "thanks!"};
    b.learned("sales", 0.5, {a, c, sameTextOtherSource, a});
    b.load("sales");
    b.run([&](auto done) { b.vm.removeExample(StyleExample{std::nullopt, "never held"}, done); });
    EXPECT_EQ(b.store->gate.calls("saveStyleProfile"), 0);
    b.run([&](auto done) { b.vm.removeExample(a, done); });
    ASSERT_EQ(b.versions(), (std::vector<int64_t>{2, 1}));
    EXPECT_EQ(b.vm.latest()->examples, (std::vector<StyleExample>{c, sameTextOtherSource}));
    EXPECT_EQ(b.vm.latest()->provenance.producer, "user");
    EXPECT_EQ(*b.vm.message, "Sample removed.");
}

TEST(WritingProfilesWrites, aFailedWriteKeepsHistorySelectionAndMessage) {
    ProfilesBench b;
    b.learned("sales");
    b.learned("sales");
    b.load("sales");
    b.vm.message.set("earlier");
    b.vm.selectedVersion.set(1);
    b.store->gate.fail("saveStyleProfile");
    const StyleProfile one = *b.vm.selectedProfile();
    b.run([&](auto done) { b.vm.rollBack(one, done); });
    EXPECT_EQ(*b.vm.errorMessage, CallGate::failure("saveStyleProfile"));
    EXPECT_EQ(*b.vm.message, "earlier");
    EXPECT_EQ(*b.vm.selectedVersion, 1);
    EXPECT_EQ(b.versions(), (std::vector<int64_t>{2, 1}));
    b.vm.dismissMessage();
    EXPECT_EQ(*b.vm.message, std::nullopt);
    EXPECT_EQ(*b.vm.errorMessage, std::nullopt);
}

TEST(WritingProfilesConcurrency, theConfirmationNamesTheVersionTheStoreAssignedAfterABackgroundVersion) {
    ProfilesBench b;
    for (int i = 0; i < 5; ++i) b.learned("sales");
    b.load("sales");
    b.learned("sales");  // the background learning adds version 6 after the history was read
    auto draft = b.draftOfLatest();
    draft.usesEmoji = !draft.usesEmoji;
    b.run([&](auto done) { b.vm.save(draft, done); });
    EXPECT_EQ(*b.vm.message, "Saved as version 7.");
    EXPECT_EQ(b.versions(), (std::vector<int64_t>{7, 6, 5, 4, 3, 2, 1}));

    b.vm.selectedVersion.set(2);
    const StyleProfile two = *b.vm.selectedProfile();
    b.learned("sales");  // 8
    b.run([&](auto done) { b.vm.rollBack(two, done); });
    EXPECT_EQ(*b.vm.message, "Version 2 restored as version 9.");
}

TEST(WritingProfilesConcurrency, aSlowHistoryOfAnEarlierSelectionNeverShowsUnderTheLaterOne) {
    // The reads of A and then B end in both orders.
    for (const bool earlierEndsLast : {true, false}) {
        ProfilesBench b;
        b.learned("alpha");
        b.learned("alpha");
        b.learned("beta");
        b.load("beta");
        b.store->gate.hold("styleProfileHistory");
        bool aDone = false, bDone = false;
        b.vm.select("alpha", [&] { aDone = true; });
        ASSERT_TRUE(b.store->gate.waitForHeld("styleProfileHistory", 1));
        b.vm.select("beta", [&] { bDone = true; });
        ASSERT_TRUE(b.store->gate.waitForHeld("styleProfileHistory", 2));
        const std::size_t first = earlierEndsLast ? 1 : 0, second = earlierEndsLast ? 0 : 1;
        b.store->gate.release("styleProfileHistory", first);
        b.main.runUntil([&] { return earlierEndsLast ? bDone : aDone; });
        b.store->gate.release("styleProfileHistory", second);
        b.main.runUntil([&] { return aDone && bDone; });
        EXPECT_EQ(*b.vm.selectedAudience, "beta");
        ASSERT_EQ(b.vm.history->size(), 1u) << earlierEndsLast;
        EXPECT_EQ(b.vm.latest()->audience, "beta");

        // A save now writes to the audience shown.
        auto draft = b.draftOfLatest();
        draft.formality = 0.9;
        b.store->gate.release("styleProfileHistory", 2);
        b.run([&](auto done) { b.vm.save(draft, done); });
        EXPECT_EQ(b.real->styleProfileHistory("beta").size(), 2u);
        EXPECT_EQ(b.real->styleProfileHistory("alpha").size(), 2u);
    }
}

TEST(WritingProfilesConcurrency, aWriteWhileAnotherAudiencesHistoryIsStillShownWritesNothing) {
    ProfilesBench b;
    b.learned("alpha");
    b.learned("beta");
    b.load("alpha");
    b.store->gate.hold("styleProfileHistory");
    bool selected = false;
    b.vm.select("beta", [&] { selected = true; });
    ASSERT_TRUE(b.store->gate.waitForHeld("styleProfileHistory", 1));
    auto draft = b.draftOfLatest();  // alpha's, still on screen
    draft.formality = 0.1;
    b.run([&](auto done) { b.vm.save(draft, done); });
    EXPECT_EQ(b.store->gate.calls("saveStyleProfile"), 0);
    b.store->gate.release("styleProfileHistory", 0);
    b.main.runUntil([&] { return selected; });
    EXPECT_EQ(b.vm.latest()->audience, "beta");
}

}  // namespace
}  // namespace daxel::test
