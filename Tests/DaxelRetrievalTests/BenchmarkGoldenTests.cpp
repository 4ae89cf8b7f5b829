#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "../../Benchmarks/RetrievalCorpus.hpp"
#include "DaxelRetrieval/Engine/HybridRetrievalEngine.hpp"
#include "DaxelRetrieval/Engine/SQLiteRetrievalStore.hpp"
#include "FakeRetrievalStore.hpp"

namespace daxel {
namespace {

namespace fs = std::filesystem;
using bench::RetrievalCorpus;

/// The benchmark's three questions, with and without vectors, on a 5,000-record store built
/// from the benchmark's corpus: the ranked items and their snippets are pinned by a golden
/// file, so that work taken out of the search path for speed cannot change what is found, how
/// it is ranked or what it shows. Set
/// DAXEL_WRITE_RETRIEVAL_GOLDEN=1 to write the file from the current code.
TEST(BenchmarkGoldenTest, RankedItemsOfTheBenchmarkQuestionsAreUnchanged) {
    static std::atomic<int> counter{0};
    const fs::path folder =
        fs::temp_directory_path() / ("daxel-retrieval-golden-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(counter++));
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto clock = std::make_shared<FixedWallClock>(RetrievalCorpus::kNow);
    auto store = std::make_shared<SQLiteMemoryStore>(StoreLocation::file(folder / "daxel.sqlite"), false, clock);
    RetrievalCorpus::fill(*store, 5000, "fake-model");

    auto embedder = std::make_shared<testing::FakeEmbedder>();
    embedder->reportedDimensions = 512;
    std::mt19937_64 rng(11);
    for (const char* question : RetrievalCorpus::kQuestions)
        embedder->vectorFor[question] = RetrievalCorpus::randomUnitVector(rng);

    std::ostringstream actual;
    actual.precision(17);
    for (bool withVectors : {false, true})
        for (const char* question : RetrievalCorpus::kQuestions) {
            HybridRetrievalEngine engine(std::make_shared<SQLiteRetrievalStore>(store),
                                         withVectors ? std::shared_ptr<EmbeddingProvider>(embedder) : nullptr, clock,
                                         std::make_shared<const GregorianCalendar>(TimeZone::utc()),
                                         RetrievalTuning::defaultTuning());
            const auto result = engine.retrieve(RetrievalQuery{question, SearchFilters::unfiltered(), 10, 2, 50}, {});
            for (size_t i = 0; i < result.items.size(); ++i)
                actual << question << '\t' << withVectors << '\t' << i << '\t' << enumText(result.items[i].target.kind())
                       << ':' << result.items[i].target.rawID() << '\t' << result.items[i].snippet << '\t'
                       << result.items[i].score << '\n';
        }
    store.reset();
    fs::remove_all(folder);

    const fs::path golden = fs::path(DAXEL_FIXTURES_DIR) / "retrieval" / "benchmark-questions.golden";
    if (std::getenv("DAXEL_WRITE_RETRIEVAL_GOLDEN")) {
        std::ofstream(golden) << actual.str();
        GTEST_SKIP() << "wrote " << golden;
    }
    std::ifstream in(golden);
    ASSERT_TRUE(in) << golden;
    std::istringstream got(actual.str());
    std::string expectedLine, actualLine;
    size_t lines = 0;
    while (std::getline(in, expectedLine)) {
        ++lines;
        ASSERT_TRUE(std::getline(got, actualLine)) << "missing item: " << expectedLine;
        const auto cut = [](const std::string& line) {
            const auto tab = line.rfind('\t');
            return std::pair{line.substr(0, tab), std::stod(line.substr(tab + 1))};
        };
        const auto [expectedKey, expectedScore] = cut(expectedLine);
        const auto [actualKey, actualScore] = cut(actualLine);
        ASSERT_EQ(actualKey, expectedKey) << "item " << lines;
        EXPECT_NEAR(actualScore, expectedScore, 1e-9) << expectedKey;
    }
    EXPECT_FALSE(std::getline(got, actualLine)) << "unexpected item: " << actualLine;
    EXPECT_GT(lines, 30u) << "every question finds items";
}

}  // namespace
}  // namespace daxel
