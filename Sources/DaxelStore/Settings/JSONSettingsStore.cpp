#include "DaxelStore/Settings/JSONSettingsStore.hpp"

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelStore/Database/FileProtection.hpp"
#include "DaxelStore/Settings/DocumentCoding.hpp"

namespace daxel {

namespace fs = std::filesystem;

JSONSettingsStore::JSONSettingsStore(fs::path fileURL, std::shared_ptr<const WallClock> clock)
    : file_(std::move(fileURL), std::move(clock)), subscribers_(BufferingPolicy::bufferingNewest(1)) {
    settings_ = load();
}

JSONValue JSONSettingsStore::mergedOver(const JSONValue& defaults, const JSONValue& stored) {
    const auto* base = defaults.objectValue();
    const auto* overlay = stored.objectValue();
    if (!base || !overlay) return stored;
    JSONValue::Object out = *base;
    for (const auto& [key, value] : *overlay) {
        auto it = base->find(key);
        out.insert_or_assign(key, it == base->end() ? value : mergedOver(it->second, value));
    }
    return JSONValue(std::move(out));
}

namespace {

/// The document's JSON. Bytes that are not UTF-8 inside a string value (a name saved by another
/// program in another encoding) read as U+FFFD, one per ill-formed sequence; anything else that
/// does not parse still fails.
JSONValue parsedRepairingText(std::string_view bytes) {
    try {
        return JSONValue::parse(bytes);
    } catch (const CodingError&) {
        if (Text::isValidUTF8(bytes)) throw;
    }
    return JSONValue::parse(Text::repairingUTF8(bytes));
}

}  // namespace

AppSettings JSONSettingsStore::decode(std::string_view bytes) {
    // Numbers keep their exact integer through the tree, so every integer the store writes
    // reads back as the same value.
    JSONValue stored = parsedRepairingText(bytes);
    JSONValue defaults = encodeToJSON(AppSettings::defaults());
    return decodeFromJSON<AppSettings>(mergedOver(defaults, stored));
}

AppSettings JSONSettingsStore::load() {
    auto bytes = file_.read();
    if (!bytes || bytes->empty()) return AppSettings::defaults();
    try {
        return decode(*bytes);
    } catch (const CodingError&) {
        file_.setAside();
        return AppSettings::defaults();
    }
}

void JSONSettingsStore::save(const AppSettings& settings) {
    try {
        FileProtection::prepareDirectory(file_.url().parent_path().empty() ? fs::path(".") : file_.url().parent_path());
        std::string bytes = DocumentCoding::encode(settings);
        file_.prepareForWrite();
        FileProtection::writeAtomically(file_.url(), bytes);
        FileProtection::setPermissions(file_.url(), 0600);
    } catch (const std::exception& e) {
        throw DaxelError::storage("Could not save settings: " + describeFailure(e));
    }
}

AppSettings JSONSettingsStore::current() {
    std::lock_guard lock(state_);
    return settings_;
}

AppSettings JSONSettingsStore::update(const std::function<void(AppSettings&)>& change) {
    std::lock_guard operation(operations_);
    const AppSettings before = current();
    AppSettings changed = before;
    change(changed);
    if (changed == before) return before;
    save(changed);
    std::lock_guard lock(state_);
    settings_ = changed;
    subscribers_.yield(settings_);
    return settings_;
}

AsyncStream<AppSettings> JSONSettingsStore::updates() {
    std::lock_guard lock(state_);
    return subscribers_.subscribe(settings_);
}

}  // namespace daxel
