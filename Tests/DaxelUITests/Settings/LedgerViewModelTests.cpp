// The data-flow ledger's model over a real store: pages of 200, appending older pages without
// repeats, filters that never fetch, failures that keep what was shown, rows sharing an instant.
#include "DaxelUI/MainWindow/Privacy/LedgerViewModel.hpp"

#include "DaxelPipelineTests/StoreDecorators.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "DaxelStoreTests/TempFolder.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace daxel;
using namespace daxel::ui;

namespace {

/// Counts the ledger reads and fails them while asked.
class CountingLog final : public daxel::testing::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    int reads = 0;
    bool fail = false;

protected:
    void intercept(const std::string& operation) override {
        if (operation != "transmissions") return;
        ++reads;
        if (fail) throw DaxelError::storage("ledger unreadable");
    }
};

struct LedgerBench {
    ManualMainActor main;
    daxel::testing::TempFolder folder;
    std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(Date(700000000));
    std::shared_ptr<SQLiteMemoryStore> sqlite =
        std::make_shared<SQLiteMemoryStore>(StoreLocation::file(folder.path() / "daxel.sqlite"), false, clock);
    std::shared_ptr<SharedStoreInterfaces> real = std::make_shared<SharedStoreInterfaces>(sqlite);
    std::shared_ptr<CountingLog> log = std::make_shared<CountingLog>(real);
    LedgerViewModel vm{log, clock, main};
    ~LedgerBench() { main.drainUntilIdle(); }

    /// Rows "t100000", "t100001" ... a second apart, the newest last, of varied purpose and outcome.
    void record(int count, int from = 0, double instantStep = 1.0) {
        for (int i = from; i < from + count; ++i)
            add("t" + std::to_string(100000 + i), Date(600000000 + i * instantStep),
                i % 2 ? LLMPurpose::recall : LLMPurpose::extraction,
                i % 3 ? TransmissionOutcome::sent : TransmissionOutcome::failed);
    }
    void add(const std::string& id, Date at, LLMPurpose purpose = LLMPurpose::extraction,
             TransmissionOutcome outcome = TransmissionOutcome::sent) {
        OutboundTransmission t;
        t.id = TypedID<OutboundTransmission>(id);
        t.occurredAt = at;
        t.providerID = TypedID<ProviderConfiguration>("p");
        t.providerName = "Provider";
        t.endpointHost = "api.example.com";
        t.modelID = "m";
        t.purpose = purpose;
        t.outcome = outcome;
        real->recordTransmission(t);
    }
    void run() { main.drainUntilIdle(); }
    std::set<std::string> ids() const {
        std::set<std::string> out;
        for (const auto& t : *vm.loaded()) out.insert(t.id.rawValue);
        return out;
    }
};

}  // namespace

TEST(LedgerViewModel, pagesOf200FollowTheReturnedPageSize) {
    struct Case {
        int rows;
        std::vector<std::pair<size_t, bool>> afterEachFetch;  // loaded size and hasMore
    } cases[] = {
        {150, {{150, false}}},
        {200, {{200, true}, {200, false}}},
        // Each older page is asked for from the millisecond after the last row, so it brings that
        // row again, which is dropped.
        {450, {{200, true}, {399, true}, {450, false}}},
    };
    for (const auto& c : cases) {
        LedgerBench b;
        b.record(c.rows);
        b.vm.reload();
        b.run();
        for (size_t i = 0; i < c.afterEachFetch.size(); ++i) {
            if (i > 0) {
                b.vm.loadOlder();
                b.run();
            }
            EXPECT_EQ(b.vm.loaded()->size(), c.afterEachFetch[i].first) << c.rows << " rows, fetch " << i;
            EXPECT_EQ(*b.vm.hasMore(), c.afterEachFetch[i].second) << c.rows << " rows, fetch " << i;
        }
        EXPECT_EQ(b.ids().size(), b.vm.loaded()->size()) << "no row twice";
        EXPECT_FALSE(*b.vm.isLoading());
        const int reads = b.log->reads;
        b.vm.loadOlder();
        b.run();
        EXPECT_EQ(b.log->reads, reads) << "no fetch once hasMore is false";
        if (c.rows == 450) {
            b.vm.reload();
            b.run();
            EXPECT_EQ(b.vm.loaded()->size(), 200u) << "reload keeps only the newest page";
            EXPECT_EQ(b.vm.loaded()->front().id.rawValue, "t100449");
        }
    }
}

TEST(LedgerViewModel, loadOlderOnAnEmptyLedgerStartsNoFetch) {
    LedgerBench b;
    b.vm.loadOlder();
    b.run();
    EXPECT_EQ(b.log->reads, 0);
    b.vm.reload();
    b.run();
    b.vm.loadOlder();
    b.run();
    EXPECT_EQ(b.log->reads, 1);
}

TEST(LedgerViewModel, filtersNarrowVisibleWithoutFetchingOrMovingTheCursor) {
    LedgerBench b;
    b.record(450);
    b.vm.reload();
    b.run();
    const int reads = b.log->reads;
    b.vm.purposeFilter.set(LLMPurpose::recall);
    b.vm.outcomeFilter.set(TransmissionOutcome::failed);
    for (const auto& row : b.vm.visible()) {
        EXPECT_EQ(row.purpose, LLMPurpose::recall);
        EXPECT_EQ(row.outcome, TransmissionOutcome::failed);
    }
    EXPECT_FALSE(b.vm.visible().empty());
    b.vm.purposeFilter.set(LLMPurpose::aboutYou);
    EXPECT_TRUE(b.vm.visible().empty());
    EXPECT_EQ(b.log->reads, reads) << "filters never fetch";
    b.vm.loadOlder();
    b.run();
    EXPECT_EQ(b.vm.loaded()->size(), 399u) << "the cursor comes from loaded, not visible";
    b.vm.purposeFilter.set(std::nullopt);
    b.vm.outcomeFilter.set(std::nullopt);
    EXPECT_EQ(b.vm.visible().size(), 399u);
}

TEST(LedgerViewModel, aFailureKeepsRowsAndHasMoreUntilTheNextSuccess) {
    LedgerBench b;
    b.record(250);
    b.vm.reload();
    b.run();
    b.log->fail = true;
    b.vm.loadOlder();
    b.run();
    EXPECT_EQ(b.vm.loaded()->size(), 200u);
    EXPECT_TRUE(*b.vm.hasMore());
    EXPECT_EQ(*b.vm.errorMessage(), "Local database error: ledger unreadable");
    EXPECT_FALSE(*b.vm.isLoading());
    b.log->fail = false;
    b.vm.loadOlder();
    b.run();
    EXPECT_EQ(b.vm.loaded()->size(), 250u);
    EXPECT_EQ(*b.vm.errorMessage(), std::nullopt);
}

TEST(LedgerViewModel, anOverlappingPageAppendsOnlyNewRowsButHasMoreFollowsItsSize) {
    LedgerBench b;
    b.record(300);
    b.vm.reload();
    b.run();
    // Newer rows arrive; a reload racing a load-older is simulated by paging from a fresh first
    // page whose tail overlaps the rows already there.
    b.record(50, 300);
    b.vm.reload();
    b.run();
    EXPECT_EQ(b.vm.loaded()->front().id.rawValue, "t100349");
    b.vm.loadOlder();
    b.run();
    EXPECT_EQ(b.vm.loaded()->size(), 350u);
    EXPECT_FALSE(*b.vm.hasMore()) << "150 returned";
    EXPECT_EQ(b.ids().size(), 350u);
}

TEST(LedgerViewModel, rowsSharingTheLastInstantAcrossThePageBoundaryAreAllFetched) {
    LedgerBench b;
    // 194 rows at distinct instants, then 12 at one instant older than all of them, and 30 older.
    b.record(30, 0);
    for (int i = 0; i < 12; ++i) b.add("tie" + std::to_string(10 + i), Date(600000100.25));
    for (int i = 0; i < 194; ++i) b.add("new" + std::to_string(1000 + i), Date(600001000 + i));
    b.vm.reload();
    b.run();
    ASSERT_EQ(b.vm.loaded()->size(), 200u);
    EXPECT_EQ(b.vm.loaded()->back().id.rawValue, "tie15") << "the page cuts the tie after six rows";
    b.vm.loadOlder();
    b.run();
    EXPECT_EQ(b.vm.loaded()->size(), 236u);
    int ties = 0;
    for (const auto& id : b.ids()) ties += id.rfind("tie", 0) == 0;
    EXPECT_EQ(ties, 12) << "the six cut off are fetched, the six known are not repeated";
}
