// The authored sample operations of the store: samples kept once per words, application,
// audience and day, listed, excluded, deleted and summarised.

#include <cmath>

#include "DaxelCore/Privacy/SHA256Digest.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Voice/VoiceText.hpp"
#include "DaxelStore/Database/RowCoding.hpp"
#include "DaxelStore/Records/VoiceRows.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace daxel {

namespace {
std::string selectSamples(std::string_view rest) {
    return "SELECT " + std::string(VoiceRows::columnList) + " FROM authored_samples " + std::string(rest);
}
}  // namespace

std::string SQLiteMemoryStore::sampleHash(const AuthoredSample& sample) {
    std::string words;
    for (const auto& word : VoiceText::lowercasedWords(sample.text)) {
        if (!words.empty()) words += ' ';
        words += word;
    }
    const std::string& app = sample.app.bundleID ? *sample.app.bundleID : sample.app.name;
    const auto day = static_cast<int64_t>(std::trunc(sample.writtenAt.unixSeconds() / 86400));
    return SHA256Digest::hexString(words + "|" + app + "|" + sample.audience.value_or("") + "|" + std::to_string(day));
}

bool SQLiteMemoryStore::addSample(const AuthoredSample& sample) {
    const std::string hash = sampleHash(sample);
    const Date now = clock_->now();
    return write([&](Database& db) {
        if (db.fetchInt64("SELECT EXISTS (SELECT 1 FROM authored_samples WHERE content_hash = ?)", {hash}).value_or(0))
            return false;
        const std::string origin = JSONColumn::encode(sample.origin);
        db.execute(
            "INSERT INTO authored_samples (id, source_record_id, text, content_hash, app_bundle_id, app_name, category, "
            "register, audience, host,\n"
            "  window_title, written_at, word_count, origin_json, is_excluded, created_at)\n"
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {sample.id, sample.sourceRecordID, sample.text, hash, sample.app.bundleID, sample.app.name, sample.category,
             sample.register_, sample.audience, sample.host, sample.windowTitle, sample.writtenAt, sample.wordCount,
             origin, sample.isExcluded, now});
        return true;
    });
}

std::optional<AuthoredSample> SQLiteMemoryStore::sample(const TypedID<AuthoredSample>& id) {
    return read([&](Database& db) { return db.fetchOne(selectSamples("WHERE id = ?"), {id}, VoiceRows::sample); });
}

std::vector<AuthoredSample> SQLiteMemoryStore::samples(const VoiceSampleQuery& query) {
    if (query.limit < 1) return {};
    std::vector<std::string> conditions;
    StatementArguments values;
    if (!query.includeExcluded) conditions.push_back("is_excluded = 0");
    if (query.register_) {
        conditions.push_back("register = ?");
        values.emplace_back(*query.register_);
    }
    if (query.audience) {
        conditions.push_back("audience = ?");
        values.emplace_back(*query.audience);
    }
    if (query.appBundleID) {
        conditions.push_back("app_bundle_id = ?");
        values.emplace_back(*query.appBundleID);
    }
    if (query.since) {
        conditions.push_back("written_at >= ?");
        values.emplace_back(*query.since);
    }
    if (query.containing) {
        std::string_view trimmed = Text::trimmingWhiteSpace(*query.containing);
        if (!trimmed.empty()) {
            conditions.push_back("text LIKE ? ESCAPE '\\'");
            std::string pattern = "%";
            pattern += LikePattern::escape(trimmed);
            pattern += '%';
            values.emplace_back(std::move(pattern));
        }
    }
    std::string filter;
    for (size_t i = 0; i < conditions.size(); ++i) filter += (i ? " AND " : "WHERE ") + conditions[i];
    values.emplace_back(query.limit);
    const std::string sql = selectSamples(filter + " ORDER BY written_at DESC LIMIT ?");
    return read([&](Database& db) { return db.fetchAll(sql, values, VoiceRows::sample); });
}

void SQLiteMemoryStore::setSampleExcluded(const TypedID<AuthoredSample>& id, bool excluded) {
    write([&](Database& db) { db.execute("UPDATE authored_samples SET is_excluded = ? WHERE id = ?", {excluded, id}); });
}

void SQLiteMemoryStore::deleteSample(const TypedID<AuthoredSample>& id) {
    write([&](Database& db) { db.execute("DELETE FROM authored_samples WHERE id = ?", {id}); });
}

int64_t SQLiteMemoryStore::deleteSamples(AppCategory category) {
    return write([&](Database& db) {
        db.execute("DELETE FROM authored_samples WHERE category = ?", {category});
        return db.changes();
    });
}

int64_t SQLiteMemoryStore::deleteAllSamples() {
    return write([](Database& db) {
        db.execute("DELETE FROM authored_samples");
        return db.changes();
    });
}

VoiceCorpusSummary SQLiteMemoryStore::voiceSummary() {
    return read([](Database& db) {
        VoiceCorpusSummary s;
        s.total = db.fetchInt64("SELECT COUNT(*) FROM authored_samples").value_or(0);
        s.included = db.fetchInt64("SELECT COUNT(*) FROM authored_samples WHERE is_excluded = 0").value_or(0);
        s.corrections =
            db.fetchInt64("SELECT COUNT(*) FROM authored_samples WHERE origin_json LIKE '%editedFromAI%'").value_or(0);
        db.forEachRow("SELECT register, COUNT(*) AS n FROM authored_samples WHERE is_excluded = 0 GROUP BY register", {},
                      [&](const Row& row) {
                          if (auto r = parseEnum<WritingRegister>(row.textView(0))) s.byRegister[*r] = row.int64(1);
                      });
        db.forEachRow(
            "SELECT app_name, COUNT(*) AS n FROM authored_samples WHERE is_excluded = 0 GROUP BY app_name ORDER BY n "
            "DESC LIMIT 12",
            {}, [&](const Row& row) { s.byApp[row.text(0)] = row.int64(1); });
        auto date = [&](std::string_view sql) {
            return db.fetchOne(sql, {}, [](const Row& row) { return row.optionalDate(0); }).value_or(std::nullopt);
        };
        s.oldest = date("SELECT MIN(written_at) FROM authored_samples");
        s.newest = date("SELECT MAX(written_at) FROM authored_samples");
        return s;
    });
}

}  // namespace daxel
