#pragma once
// Rows of `style_profiles`: one version of one audience's style profile, its body as JSON and
// its evidence (which includes the source of every example). The functions run inside the
// caller's access.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Voice/StyleProfile.hpp"
#include "DaxelStore/Database/RowCoding.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"

namespace daxel {

/// The JSON object stored in `body_json`.
struct StyleProfileBody {
    double formality = 0;
    std::vector<std::string> toneDescriptors;
    std::vector<std::string> typicalGreetings;
    std::vector<std::string> typicalSignOffs;
    std::optional<double> averageSentenceLength;
    bool usesEmoji = false;
    std::vector<StyleExample> examples;

    static StyleProfileBody of(const StyleProfile& profile);
    bool operator==(const StyleProfileBody&) const = default;
};
DAXEL_RECORD(StyleProfileBody, formality, toneDescriptors, typicalGreetings, typicalSignOffs, averageSentenceLength,
             usesEmoji, examples)

template <>
struct JSONColumnTypeName<StyleProfileBody> {
    static constexpr std::string_view value = "StyleProfileBody";
};

namespace StyleProfileRows {

inline constexpr std::string_view columnList =
    "id, audience, version, body_json, instructions, is_user_edited, provenance_json, created_at";

/// Runs a statement that selects the column list; the profiles in row order with their
/// evidence. A body or header that does not decode fails the whole read.
std::vector<StyleProfile> fetchAll(std::string_view sql, const StatementArguments& arguments, Database& db);
/// Writes the row and its evidence: the provenance's references, then one excerpt-less
/// reference per example that names a source record.
void insert(const StyleProfile& profile, Database& db);

}  // namespace StyleProfileRows
}  // namespace daxel
