#include "DaxelStore/Records/VoiceRows.hpp"

#include "DaxelStore/Database/RowCoding.hpp"

namespace daxel {

namespace VoiceRows {

AuthoredSample sample(const Row& row) {
    AuthoredSample s;
    s.id = TypedID<AuthoredSample>(row.text("id"));
    if (auto source = row.optionalText("source_record_id")) s.sourceRecordID = TypedID<SourceRecord>(std::move(*source));
    s.text = row.text("text");
    s.app = AppIdentity{row.optionalText("app_bundle_id"), row.text("app_name"), std::nullopt};
    s.category = parseEnum<AppCategory>(row.textView("category")).value_or(AppCategory::other);
    s.register_ = parseEnum<WritingRegister>(row.textView("register")).value_or(WritingRegister::other);
    s.audience = row.optionalText("audience");
    s.host = row.optionalText("host");
    s.windowTitle = row.optionalText("window_title");
    s.writtenAt = row.date("written_at");
    s.wordCount = row.int64("word_count");
    s.origin = JSONColumn::decode<AuthoredSample::Origin>(row.textView("origin_json"));
    s.isExcluded = row.boolean("is_excluded");
    return s;
}

}  // namespace VoiceRows
}  // namespace daxel
