#pragma once
// Which text of a memory, node or source record is embedded, and the targets that still lack
// a vector for a model. Runs inside the caller's access.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Models/Memory/VectorSearch.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"

namespace daxel::EmbeddingTexts {

/// The most characters of a source record's text that are embedded.
inline constexpr size_t sourceCharacterLimit = 4000;

/// A source's embedding text: its title and a line feed when the title is not empty, then the
/// first 4000 characters of its text.
std::string sourceText(const std::optional<std::string>& windowTitle, std::string_view text);

/// The target's current embedding text; none when the target no longer exists.
std::optional<std::string> currentText(const SearchTarget& target, Database& db);

/// Up to `limit` targets of one kind without a row for the model: active memories and nodes by
/// latest update, sources by latest sighting. Read from the model's queue once it has one, so a
/// batch costs the same however many targets are embedded already.
std::vector<EmbeddingWorkItem> pending(SearchTargetKind kind, const std::string& modelID, int64_t limit, Database& db);

/// True when the model has an embedding queue and its fill is done.
bool isQueued(const std::string& modelID, Database& db);
/// Starts the model a queue (inside a write; nothing when it has one already or the id is
/// empty): the triggers keep it from here on, and `fillQueue` takes in the targets already
/// there that lack a vector for it.
void startQueue(const std::string& modelID, Database& db);
/// True while the model's queue has a fill to run.
bool isFilling(const std::string& modelID, Database& db);
/// One slice of the model's queue fill (inside a write): the next `rows` rows of one table.
/// True while the fill has more to take in; false once it is done (or there is none).
bool fillQueue(const std::string& modelID, int64_t rows, Database& db);
/// Drops the model's queue (inside a write).
void stopQueue(const std::string& modelID, Database& db);

}  // namespace daxel::EmbeddingTexts
