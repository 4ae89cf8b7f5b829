#pragma once
// Rows of `authored_samples`, the user's own writing kept for learning the user's voice.

#include <string_view>

#include "DaxelCore/Voice/AuthoredSample.hpp"
#include "DaxelStore/Database/RowCoding.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"

namespace daxel {

template <>
struct JSONColumnTypeName<AuthoredSample::Origin> {
    static constexpr std::string_view value = "Origin";
};

namespace VoiceRows {

/// The fourteen columns every read selects (never the content hash or the creation time).
inline constexpr std::string_view columnList =
    "id, source_record_id, text, app_bundle_id, app_name, category, register, audience, host, window_title, "
    "written_at, word_count, origin_json, is_excluded";

/// One row selected with the column list; a category or register outside its list reads as
/// other, an unreadable origin fails.
AuthoredSample sample(const Row& row);

}  // namespace VoiceRows
}  // namespace daxel
