// The style profile operations of the store: every save adds the audience's next version.

#include "DaxelCore/Support/Text.hpp"
#include "DaxelStore/Records/StyleProfileRows.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace daxel {

namespace {
std::string selectProfiles(std::string_view rest) {
    return "SELECT " + std::string(StyleProfileRows::columnList) + " FROM style_profiles " + std::string(rest);
}
}  // namespace

std::optional<StyleProfile> SQLiteMemoryStore::latestStyleProfile(const std::string& audience) {
    auto found = read([&](Database& db) {
        return StyleProfileRows::fetchAll(selectProfiles("WHERE audience = ? ORDER BY version DESC LIMIT 1"),
                                          {audience}, db);
    });
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

std::vector<StyleProfile> SQLiteMemoryStore::styleProfileHistory(const std::string& audience) {
    return read([&](Database& db) {
        return StyleProfileRows::fetchAll(selectProfiles("WHERE audience = ? ORDER BY version"), {audience}, db);
    });
}

std::vector<std::string> SQLiteMemoryStore::styleProfileAudiences() {
    return read([](Database& db) { return db.fetchTexts("SELECT DISTINCT audience FROM style_profiles ORDER BY audience"); });
}

StyleProfile SQLiteMemoryStore::saveStyleProfile(const StyleProfile& profile) {
    const std::string audience(Text::trimmingWhiteSpace(profile.audience));
    if (audience.empty()) throw DaxelError::invalidInput("A style profile needs an audience.");
    return write([&](Database& db) {
        const int64_t latest =
            db.fetchInt64("SELECT MAX(version) FROM style_profiles WHERE audience = ?", {audience}).value_or(0);
        StyleProfile copy = profile;
        copy.id = TypedID<StyleProfile>::make();
        copy.audience = audience;
        copy.version = latest + 1;
        StyleProfileRows::insert(copy, db);
        auto stored = StyleProfileRows::fetchAll(selectProfiles("WHERE id = ?"), {copy.id}, db);
        if (stored.empty()) throw DaxelError::storage("Style profile " + copy.id.rawValue + " vanished during save.");
        return std::move(stored.front());
    });
}

}  // namespace daxel
