#include "DaxelInsertion/Strategy/InsertionStrategyMemory.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "DaxelStore/Database/FileProtection.hpp"

namespace daxel::insertion {

LearnedStrategyStats LearnedAppStrategy::operator[](InsertionStrategy strategy) const {
    auto it = stats.find(std::string(enumText(strategy)));
    return it == stats.end() ? LearnedStrategyStats{} : it->second;
}

LearnedStrategyStats& LearnedAppStrategy::operator[](InsertionStrategy strategy) {
    return stats[std::string(enumText(strategy))];
}

namespace {

std::runtime_error damaged(const std::string& what) { return std::runtime_error("insertion statistics: " + what); }

int64_t count(const JSONValue& record, std::string_view key) {
    const JSONValue* v = record.find(key);
    auto n = v && v->isNumber() ? v->int64Value() : std::nullopt;
    if (!n) throw damaged(std::string(key) + " must be an integer");
    return *n;
}

std::optional<Date> date(const JSONValue& record, std::string_view key) {
    const JSONValue* v = record.find(key);
    if (!v || v->isNull()) return std::nullopt;
    const std::string* text = v->stringValue();
    auto parsed = text && text->ends_with("Z") ? DateText::parseISO8601(*text) : std::nullopt;
    if (!parsed) throw damaged(std::string(key) + " must be an ISO 8601 date");
    return parsed;
}

}  // namespace

std::string PersistentInsertionStrategyMemory::encode(const std::map<std::string, LearnedAppStrategy>& apps) {
    JSONValue::Object root;
    for (const auto& [bundleID, app] : apps) {
        JSONValue::Object stats;
        for (const auto& [key, s] : app.stats) {
            JSONValue::Object record{{"successes", JSONValue(s.successes)},
                                     {"failures", JSONValue(s.failures)},
                                     {"consecutiveFailures", JSONValue(s.consecutiveFailures)}};
            if (s.lastSuccessAt) record["lastSuccessAt"] = JSONValue(DateText::iso8601(*s.lastSuccessAt));
            if (s.lastFailureAt) record["lastFailureAt"] = JSONValue(DateText::iso8601(*s.lastFailureAt));
            stats[key] = JSONValue(std::move(record));
        }
        root[bundleID] = JSONValue(JSONValue::Object{{"stats", JSONValue(std::move(stats))}});
    }
    JSONWriteOptions options;
    options.prettyPrinted = true;
    options.sortedKeys = true;
    return JSONValue(std::move(root)).serialized(options);
}

std::map<std::string, LearnedAppStrategy> PersistentInsertionStrategyMemory::decode(std::string_view bytes) {
    const JSONValue root = JSONValue::parse(bytes);
    if (!root.objectValue()) throw damaged("the file must hold an object");
    std::map<std::string, LearnedAppStrategy> apps;
    for (const auto& [bundleID, app] : *root.objectValue()) {
        const JSONValue* stats = app.objectValue() ? app.find("stats") : nullptr;
        if (!stats || !stats->objectValue()) throw damaged("an application needs \"stats\"");
        LearnedAppStrategy learned;
        for (const auto& [key, record] : *stats->objectValue()) {
            if (!record.objectValue()) throw damaged("a record must be an object");
            learned.stats[key] = LearnedStrategyStats{count(record, "successes"), count(record, "failures"),
                                                      count(record, "consecutiveFailures"),
                                                      date(record, "lastSuccessAt"), date(record, "lastFailureAt")};
        }
        apps[bundleID] = std::move(learned);
    }
    return apps;
}

PersistentInsertionStrategyMemory::PersistentInsertionStrategyMemory(std::optional<std::filesystem::path> fileURL)
    : fileURL_(std::move(fileURL)) {
    if (!fileURL_) return;
    std::ifstream in(*fileURL_, std::ios::binary);
    if (!in) return;
    std::stringstream bytes;
    bytes << in.rdbuf();
    try {
        apps_ = decode(bytes.str());
    } catch (const std::exception&) {
        apps_.clear();  // a damaged file starts empty; it is replaced at the next write
    }
}

PersistentInsertionStrategyMemory::PersistentInsertionStrategyMemory(PersistentInsertionStrategyMemory&& other) noexcept
    : fileURL_(std::move(other.fileURL_)), apps_(std::move(other.apps_)) {}

PersistentInsertionStrategyMemory PersistentInsertionStrategyMemory::inDataDirectory(const std::filesystem::path& folder) {
    return PersistentInsertionStrategyMemory(folder / fileName);
}

std::optional<LearnedAppStrategy> PersistentInsertionStrategyMemory::history(const std::string& bundleID) {
    std::lock_guard lock(mutex_);
    auto it = apps_.find(bundleID);
    if (it == apps_.end()) return std::nullopt;
    return it->second;
}

void PersistentInsertionStrategyMemory::noteSuccess(InsertionStrategy strategy, const std::string& bundleID, Date at) {
    std::lock_guard lock(mutex_);
    auto& record = apps_[bundleID][strategy];
    ++record.successes;
    record.consecutiveFailures = 0;
    record.lastSuccessAt = at;
    persistLocked();
}

void PersistentInsertionStrategyMemory::noteFailure(InsertionStrategy strategy, const std::string& bundleID, Date at) {
    std::lock_guard lock(mutex_);
    auto& record = apps_[bundleID][strategy];
    ++record.failures;
    ++record.consecutiveFailures;
    record.lastFailureAt = at;
    persistLocked();
}

void PersistentInsertionStrategyMemory::forget(const std::string& bundleID) {
    std::lock_guard lock(mutex_);
    apps_.erase(bundleID);
    persistLocked();
}

void PersistentInsertionStrategyMemory::reset() {
    std::lock_guard lock(mutex_);
    apps_.clear();
    persistLocked();
}

void PersistentInsertionStrategyMemory::persistLocked() {
    if (!fileURL_) return;
    try {
        FileProtection::createDirectoryIfMissing(fileURL_->parent_path());
    } catch (const std::exception&) {
        return;
    }
    try {
        FileProtection::writeAtomically(*fileURL_, encode(apps_));
    } catch (const std::exception&) {
        // The statistics live on in memory; the next write that succeeds stores them all.
    }
}

}  // namespace daxel::insertion
