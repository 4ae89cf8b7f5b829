// Dropped files: finding and reading a project's files beside a bare directory walk; one large
// text and one long PDF beside reading them alone; learning a 30-file folder beside 30 bare
// inserts; and the folder listing the files tab asks for on every draw beside a bare listing.
#include "BenchmarkSupport.hpp"

#include "DaxelCore/Privacy/ContentFingerprint.hpp"
#include "DaxelCore/Support/UUID.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/Settings/FileDropVault.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "DaxelUI/Drops/DropEngine.hpp"
#include "DaxelUI/Drops/DropTextExtractor.hpp"

#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>
#include <poppler-document.h>
#include <poppler-page.h>

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>

using namespace daxel;
using namespace daxel::ui;
namespace fs = std::filesystem;

namespace {

const std::string line = "Quarterly planning notes: ship the beta on Friday, then call the printer.\n";

void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

/// 500 source files beside a 5,000-file node_modules and a .git folder.
const fs::path& project() {
    static const fs::path root = [] {
        const auto r = bench::temporaryFolder("daxel-drops-project") / "Project";
        for (int i = 0; i < 500; ++i) write(r / "src" / ("m" + std::to_string(i % 20)) / ("f" + std::to_string(i) + ".ts"), line + line);
        for (int i = 0; i < 5000; ++i)
            write(r / "node_modules" / ("p" + std::to_string(i % 100)) / ("i" + std::to_string(i) + ".js"), line);
        for (int i = 0; i < 300; ++i) write(r / ".git" / "objects" / ("o" + std::to_string(i)), line);
        return r;
    }();
    return root;
}

void BM_ReadableFilesAndTextOfAProject(benchmark::State& state) {
    project();  // made before the clock runs
    for (auto _ : state) {
        std::size_t texts = 0;
        for (const auto& f : DropTextExtractor::readableFiles(project())) texts += DropTextExtractor::text(f).has_value();
        benchmark::DoNotOptimize(texts);
    }
}

void BM_BareWalkOfTheProject(benchmark::State& state) {
    project();  // made before the clock runs
    for (auto _ : state) {
        std::size_t files = 0;
        for (const auto& e : fs::recursive_directory_iterator(project())) files += e.is_regular_file();
        benchmark::DoNotOptimize(files);
    }
}

const fs::path& bigText() {
    static const fs::path path = [] {
        const auto p = bench::temporaryFolder("daxel-drops-big") / "big.log";
        std::string bytes;
        while (bytes.size() < 5'000'000) bytes += line;
        bytes.resize(5'000'000);
        write(p, bytes);
        return p;
    }();
    return path;
}

void BM_TextOfA5MBFile(benchmark::State& state) {
    bigText();  // made before the clock runs
    for (auto _ : state) benchmark::DoNotOptimize(DropTextExtractor::text(bigText()));
}

void BM_ReadingThe5MBFileAlone(benchmark::State& state) {
    bigText();  // made before the clock runs
    for (auto _ : state) {
        std::ifstream in(bigText(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(bytes);
    }
}

const fs::path& longPDF() {
    static const fs::path path = [] {
        static int argc = 1;
        static char name[] = "DropsBenchmark";
        static char* argv[] = {name, nullptr};
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Never destroyed: torn down among the exit handlers, after Qt's own, it crashes.
        static auto& app = *new QGuiApplication(argc, argv);
        const auto p = bench::temporaryFolder("daxel-drops-pdf") / "report.pdf";
        QPdfWriter writer(QString::fromStdString(p.string()));
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        for (int page = 1; page <= 60; ++page) {
            if (page > 1) writer.newPage();
            for (int row = 0; row < 40; ++row)
                painter.drawText(200, 300 + row * 250, QString("Page %1, line %2 of the quarterly report").arg(page).arg(row));
        }
        painter.end();
        return p;
    }();
    return path;
}

void BM_TextOfA60PagePDF(benchmark::State& state) {
    longPDF();  // made before the clock runs
    for (auto _ : state) benchmark::DoNotOptimize(DropTextExtractor::text(longPDF()));
}

void BM_PopplerPageTextLoop(benchmark::State& state) {
    longPDF();  // made before the clock runs
    for (auto _ : state) {
        std::unique_ptr<poppler::document> document(poppler::document::load_from_file(longPDF().string()));
        std::string text;
        for (int i = 0; i < std::min(document->pages(), 40); ++i) {
            std::unique_ptr<poppler::page> page(document->create_page(i));
            const auto utf8 = page->text().to_utf8();
            text.append(utf8.begin(), utf8.end());
            text += '\n';
        }
        benchmark::DoNotOptimize(text);
    }
}

DaxelServices servicesWith(std::shared_ptr<MemoryStore> store, std::shared_ptr<DropStoring> drops,
                           std::shared_ptr<const WallClock> clock) {
    return DaxelServices(std::move(store), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, std::move(clock), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, std::move(drops), nullptr, nullptr, false);
}

struct LearnBench {
    fs::path root = bench::temporaryFolder("daxel-drops-learn");
    std::shared_ptr<const WallClock> clock = std::make_shared<SystemWallClock>();
    std::shared_ptr<SQLiteMemoryStore> sqlite =
        std::make_shared<SQLiteMemoryStore>(StoreLocation::file(root / "daxel.sqlite"), false, clock);
    std::shared_ptr<SharedStoreInterfaces> memory = std::make_shared<SharedStoreInterfaces>(sqlite);
    std::shared_ptr<FileDropVault> vault = std::make_shared<FileDropVault>(
        root / "home" / "corvan-daxel", root / "drops.json", clock, [](const fs::path&) { return true; });
    LearnBench() {
        for (int i = 0; i < 30; ++i) write(root / "desk" / "Notes" / ("n" + std::to_string(i) + ".md"), line + std::to_string(i));
    }
};

void BM_DropAndLearnA30FileFolder(benchmark::State& state) {
    LearnBench bench;
    ManualMainActor main;
    DropEngine engine(servicesWith(bench.memory, bench.vault, bench.clock), main, nullptr);
    const std::string url = "file://" + (bench.root / "desk" / "Notes").string();
    for (auto _ : state) {
        engine.drop({url});
        main.drainUntilIdle();
    }
}

void BM_ThirtyBareInserts(benchmark::State& state) {
    LearnBench bench;
    int64_t round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < 30; ++i) {
            const std::string text = line + std::to_string(i) + " " + std::to_string(round);
            SourceRecord r{.id = TypedID<SourceRecord>(UUID::make().lowercasedString()),
                           .kind = SourceKind::importFile,
                           .capturedAt = bench.clock->now(),
                           .lastSeenAt = bench.clock->now(),
                           .seenCount = 1,
                           .app = AppIdentity{std::nullopt, "Dropped file", std::nullopt},
                           .windowTitle = "Notes/n.md",
                           .url = std::nullopt,
                           .documentPath = std::nullopt,
                           .text = text,
                           .contentHash = ContentFingerprint::hash(text),
                           .redactionCount = 0,
                           .extractionState = ExtractionState::pending,
                           .extractionAttempts = 0,
                           .extractedAt = std::nullopt,
                           .extractorVersion = std::nullopt,
                           .metadata = {}};
            benchmark::DoNotOptimize(bench.memory->insertSource(r));
        }
    }
}

const fs::path& wideFolder() {
    static const fs::path path = [] {
        const auto p = bench::temporaryFolder("daxel-drops-wide");
        for (int i = 0; i < 10'000; ++i) {
            if (i % 10 == 0) fs::create_directories(p / ("folder" + std::to_string(i)));
            else write(p / ("file" + std::to_string(i) + ".txt"), "x");
        }
        return p;
    }();
    return path;
}

void BM_ContentsOfA10000EntryFolder(benchmark::State& state) {
    wideFolder();  // made before the clock runs
    for (auto _ : state) benchmark::DoNotOptimize(DropEngine::contents(wideFolder()));
}

void BM_BareListingOfThe10000EntryFolder(benchmark::State& state) {
    wideFolder();  // made before the clock runs
    for (auto _ : state) {
        std::vector<fs::path> names;
        for (const auto& e : fs::directory_iterator(wideFolder())) names.push_back(e.path());
        benchmark::DoNotOptimize(names);
    }
}

void BM_BareListingWithOneStatEach(benchmark::State& state) {
    wideFolder();  // made before the clock runs
    for (auto _ : state) {
        std::vector<std::pair<std::string, struct stat>> entries;
        DIR* listing = ::opendir(wideFolder().c_str());
        while (const dirent* d = ::readdir(listing)) {
            struct stat st {};
            ::fstatat(::dirfd(listing), d->d_name, &st, 0);
            entries.emplace_back(d->d_name, st);
        }
        ::closedir(listing);
        benchmark::DoNotOptimize(entries);
    }
}

}  // namespace

BENCHMARK(BM_ReadableFilesAndTextOfAProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWalkOfTheProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextOfA5MBFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadingThe5MBFileAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextOfA60PagePDF)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PopplerPageTextLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropAndLearnA30FileFolder)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ThirtyBareInserts)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ContentsOfA10000EntryFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareListingOfThe10000EntryFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareListingWithOneStatEach)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
