#include "DaxelMCP/DatabaseBackend.hpp"

#include <system_error>

#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelMCP/StoreMemoryReader.hpp"
#include "DaxelRetrieval/Engine/HybridRetrievalEngine.hpp"
#include "DaxelRetrieval/Engine/SQLiteRetrievalStore.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace daxel {

MCPBackendProvider::Opener databaseOpener(std::filesystem::path path) {
    return [path = std::move(path)]() -> MCPBackend {
        // Only a path that is plainly missing is named so; a folder this user may not enter, a
        // folder in the file's place and the like get the store's own description.
        std::error_code ec;
        if (!std::filesystem::exists(path, ec) && !ec)
            throw DaxelError::storage("No corvan-daxel database at " + path.string() +
                                      ". Open corvan-daxel once so it can create it, or pass --db.");
        auto database = SQLiteMemoryStore::openReadOnly(path);
        auto retriever = std::make_shared<HybridRetrievalEngine>(
            std::make_shared<SQLiteRetrievalStore>(database), nullptr, std::make_shared<SystemWallClock>(),
            std::make_shared<const GregorianCalendar>(GregorianCalendar::current()), RetrievalTuning::defaultTuning());
        return MCPBackend{std::make_shared<StoreMemoryReader<SQLiteMemoryStore>>(database), std::move(retriever),
                          path.string()};
    };
}

}  // namespace daxel
