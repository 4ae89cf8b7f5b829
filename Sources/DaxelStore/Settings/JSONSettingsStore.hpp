#pragma once
// The settings document in "settings.json": read once over the complete default document,
// written whole on every change that changes something, followed through a change stream.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>

#include "DaxelCore/Protocols/SettingsStore.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/AsyncStreamBroadcaster.hpp"
#include "DaxelStore/Settings/DocumentFile.hpp"

namespace daxel {

class JSONSettingsStore final : public SettingsStore {
public:
    /// Loads the file: a missing, empty or unreadable file gives the defaults; a file that does
    /// not read as settings is set aside (and so is one that cannot be read at all). `clock`
    /// names set-aside files; the system clock when none is given.
    explicit JSONSettingsStore(std::filesystem::path fileURL, std::shared_ptr<const WallClock> clock = nullptr);

    const std::filesystem::path& fileURL() const noexcept { return file_.url(); }

    AppSettings current() override;
    /// Saves before it changes anything; fails with DaxelError.storage "Could not save
    /// settings: ..." and leaves the settings and the subscribers as they were.
    AppSettings update(const std::function<void(AppSettings&)>& change) override;
    AsyncStream<AppSettings> updates() override;

    /// The live subscribers of `updates()`.
    std::size_t subscriberCount() const { return subscribers_.subscriberCount(); }

    /// The stored value merged over the defaults: objects merge key by key, everything else is
    /// replaced whole by the stored value.
    static JSONValue mergedOver(const JSONValue& defaults, const JSONValue& stored);
    /// Settings from the bytes of a settings file, merged over the default document. Throws
    /// CodingError.
    static AppSettings decode(std::string_view bytes);

private:
    AppSettings load();
    void save(const AppSettings& settings);

    std::mutex operations_;  // one update at a time, its save included
    std::mutex state_;       // the current settings and the registration of subscribers
    DocumentFile file_;
    AppSettings settings_;
    AsyncStreamBroadcaster<AppSettings> subscribers_;
};

}  // namespace daxel
