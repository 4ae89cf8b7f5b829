#include "DaxelStore/Vectors/VectorChangeLog.hpp"

#include <tuple>

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelStore/Vectors/VectorMath.hpp"

namespace daxel::VectorChangeLog {

std::vector<VectorChange> drain(Database& db, bool resolve) {
    if (!db.fetchInt64("SELECT EXISTS (SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND name = "
                       "'vector_changes')")
             .value_or(0))
        return {};
    std::vector<std::tuple<std::string, std::string, std::string>> keys;
    if (resolve)
        keys = db.fetchAll("SELECT DISTINCT target_type, target_id, model_id FROM temp.vector_changes", {},
                           [](const Row& r) { return std::make_tuple(r.text(0), r.text(1), r.text(2)); });
    db.execute("DELETE FROM temp.vector_changes");
    std::vector<VectorChange> out;
    for (auto& [type, id, model] : keys) {
        auto kind = parseEnum<SearchTargetKind>(type);
        if (!kind) continue;
        std::optional<std::vector<float>> vector;
        db.forEachRow("SELECT dimensions, vector FROM embeddings WHERE target_type = ? AND target_id = ? AND model_id = ?",
                      {type, id, model}, [&](const Row& r) {
                          std::vector<float> decoded;
                          if (VectorMath::appendDecoded(r.blobView(1), r.int64(0), decoded)) vector = std::move(decoded);
                      });
        out.push_back(VectorChange{SearchTarget::make(*kind, std::move(id)), std::move(model), std::move(vector)});
    }
    return out;
}

}  // namespace daxel::VectorChangeLog
