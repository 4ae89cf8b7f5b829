// The chat agent's tools: any arguments, given to any of the standard tools (the first input
// byte chooses; the rest is the arguments' JSON) over a small real memory, are answered with
// valid text, or fail with an error the turn reports; the memory is read, never changed.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "DaxelAI/Agent/Tools/StandardAgentTools.hpp"
#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelCore/Support/CodingError.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelRetrieval/Engine/HybridRetrievalEngine.hpp"
#include "DaxelRetrieval/Engine/RetrievalTuning.hpp"
#include "DaxelRetrieval/Engine/SQLiteRetrievalStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "Fixtures/mcp/FixtureDatabase.hpp"
#include "FuzzCheck.hpp"

using namespace daxel;
namespace fs = std::filesystem;

namespace {
/// A private temporary folder, removed when the program ends.
const fs::path& toolFolder() { return daxel::fuzz::temporaryFolder("daxel-fuzz-tools"); }

struct ToolMemory {
    ToolMemory() {
        folder = toolFolder();
        testing::buildFixtureDatabase(folder / "daxel.sqlite");
        clock = std::make_shared<FixedWallClock>(*MCPDates::parse("2026-10-13T00:00:00Z"));
        calendar = std::make_shared<const GregorianCalendar>(TimeZone{"Europe/Berlin"});
        sqlite = std::make_shared<SQLiteMemoryStore>(StoreLocation::file(folder / "daxel.sqlite"), false, clock);
        retriever = std::make_shared<HybridRetrievalEngine>(std::make_shared<SQLiteRetrievalStore>(sqlite), nullptr,
                                                            clock, calendar, RetrievalTuning::defaultTuning());
        tools = StandardAgentTools::standard(
            retriever, std::make_shared<SharedStoreInterfaces>(sqlite), [] { return std::optional<CaptureObservation>(); },
            [] { return false; }, nullptr, nullptr);
    }
    static ToolMemory& memory() {
        static ToolMemory shared;
        return shared;
    }

    fs::path folder;
    std::shared_ptr<FixedWallClock> clock;
    std::shared_ptr<const GregorianCalendar> calendar;
    std::shared_ptr<SQLiteMemoryStore> sqlite;
    std::shared_ptr<HybridRetrievalEngine> retriever;
    AgentToolRegistry tools;
};

/// What the memory holds, to see that no tool changed it.
std::string snapshot(SQLiteMemoryStore& store) {
    std::string out;
    for (const auto& node : store.nodes(NodeQuery{})) out += node.id.rawValue + node.name + "\n";
    out += std::to_string(store.memories(MemoryQuery{}).size());
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    ToolMemory& memory = ToolMemory::memory();
    static const std::string before = snapshot(*memory.sqlite);
    JSONValue input;
    try {
        input = JSONValue::parse(fuzz::text(data + 1, size - 1));
    } catch (const CodingError&) {
        return 0;
    }
    const auto& tool = memory.tools.tools[data[0] % memory.tools.tools.size()];
    AgentToolContext context;
    context.conversationID = TypedID<Conversation>("c0ffee00-0000-4000-8000-000000000026");
    context.now = memory.clock->now();
    context.calendar = memory.calendar;
    context.captureSettings = AppSettings::defaults().capture;
    DAXEL_FUZZ_CHECK(Text::isValidUTF8(tool->displayTitle(input)));
    try {
        const AgentToolOutput output = tool->run(input, context);
        DAXEL_FUZZ_CHECK(Text::isValidUTF8(output.content) && !output.content.empty());
        DAXEL_FUZZ_CHECK(Text::isValidUTF8(output.displayResult));
    } catch (const std::exception&) {
        // Reported by the turn as the tool's failure, with the error's description.
    }
    DAXEL_FUZZ_CHECK(snapshot(*memory.sqlite) == before);
    return 0;
}
