// The documents of the data folder: whatever bytes stand in "settings.json", "todos.json",
// "about-you.json" or "pipeline-journal.json" (the first input byte chooses which), opening them
// never fails; a document that cannot be used is set aside, never overwritten, and what is read
// is written back and read again unchanged.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "DaxelCore/Support/CodingError.hpp"
#include "DaxelPipeline/Journal/PipelineJournal.hpp"
#include "DaxelStore/Settings/JSONAboutYouStore.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelStore/Settings/JSONTodoStore.hpp"
#include "FuzzCheck.hpp"

using namespace daxel;
namespace fs = std::filesystem;

namespace {
/// A private temporary folder, removed when the program ends.
const fs::path& folder() { return daxel::fuzz::temporaryFolder("daxel-fuzz-folder"); }

void place(const fs::path& file, std::string_view bytes) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder())) fs::remove_all(entry.path(), ec);
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// Whether a file other than `file` in the folder holds exactly `bytes`: the set-aside copy.
bool setAside(const fs::path& file, std::string_view bytes) {
    for (const auto& entry : fs::directory_iterator(folder()))
        if (entry.path() != file && contents(entry.path()) == bytes) return true;
    return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string_view bytes = fuzz::text(data + 1, size - 1);
    const auto clock = std::make_shared<FixedWallClock>(Date(800000000));
    switch (data[0] % 4) {
        case 0: {
            const fs::path file = folder() / "settings.json";
            place(file, bytes);
            bool decodes = true;
            try {
                (void)JSONSettingsStore::decode(bytes);
            } catch (const CodingError&) {
                decodes = false;
            }
            JSONSettingsStore store(file, clock);
            const AppSettings first = store.current();
            if (!decodes && !bytes.empty()) DAXEL_FUZZ_CHECK(setAside(file, bytes));
            store.update([](AppSettings&) {});
            DAXEL_FUZZ_CHECK(JSONSettingsStore(file, clock).current() == first);
            break;
        }
        case 1: {
            const fs::path file = folder() / "todos.json";
            place(file, bytes);
            JSONTodoStore store(file, clock);
            const auto first = store.list();
            store.markReviewed({"m-fuzz"});
            DAXEL_FUZZ_CHECK(JSONTodoStore(file, clock).list() == first);
            break;
        }
        case 2: {
            const fs::path file = folder() / "about-you.json";
            place(file, bytes);
            JSONAboutYouStore store(file, clock);
            const auto first = store.facts();
            store.markReviewed({"m-fuzz"});
            DAXEL_FUZZ_CHECK(JSONAboutYouStore(file, clock).facts() == first);
            break;
        }
        default: {
            const fs::path file = folder() / "pipeline-journal.json";
            place(file, bytes);
            const PipelineJournalFile journal{file};
            const auto [state, warning] = journal.load();
            if (warning) {
                DAXEL_FUZZ_CHECK(state == PipelineJournalState{});
                DAXEL_FUZZ_CHECK(!fs::exists(file) && contents(*journal.quarantineURL()) == bytes);
                break;
            }
            journal.save(state);
            const auto [again, warningAgain] = journal.load();
            DAXEL_FUZZ_CHECK(!warningAgain && again == state);
            DAXEL_FUZZ_CHECK(PipelineJournalFile::encoded(again) == contents(file));
            break;
        }
    }
    return 0;
}
