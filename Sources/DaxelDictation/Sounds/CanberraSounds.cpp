#include "DaxelDictation/Sounds/CanberraSounds.hpp"

#include <canberra.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

namespace daxel::dictation {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 2> table{{
    {"Pop", "message-new-instant"},
    {"Tink", "complete"},
}};

/// Writes the clip to a new file only this user can read; empty on failure.
std::string writeClip(const std::vector<std::uint8_t>& bytes) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return {};
    std::string path = std::string(runtime) + "/corvan-daxel-clip-XXXXXX.wav";
    const int fd = ::mkstemps(path.data(), 4);  // created with mode 0600
    if (fd < 0) return {};
    std::size_t written = 0;
    while (written < bytes.size()) {
        const auto n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (written != bytes.size()) {
        ::unlink(path.c_str());
        return {};
    }
    return path;
}

}  // namespace

struct CanberraSounds::Context {
    std::mutex mutex;
    ca_context* context = nullptr;
    std::uint32_t nextID = 1;
    // Clips already written, by their bytes.
    std::vector<std::pair<std::shared_ptr<const std::vector<std::uint8_t>>, std::string>> files;

    ~Context() {
        if (context) ca_context_destroy(context);
        for (const auto& [bytes, path] : files) ::unlink(path.c_str());
    }

    std::string fileFor(const std::shared_ptr<const std::vector<std::uint8_t>>& wav) {
        for (const auto& [bytes, path] : files)
            if (bytes == wav || *bytes == *wav) return path;
        auto path = writeClip(*wav);
        if (!path.empty()) files.emplace_back(wav, path);
        return path;
    }
};

namespace {

class CanberraPlayback final : public SoundPlayback {
public:
    CanberraPlayback(std::shared_ptr<CanberraSounds::Context> context, std::uint32_t id)
        : context_(std::move(context)), id_(id) {}
    void stop() override {
        if (!context_) return;
        std::lock_guard lock(context_->mutex);
        if (context_->context) ca_context_cancel(context_->context, id_);
    }

private:
    std::shared_ptr<CanberraSounds::Context> context_;
    std::uint32_t id_;
};

}  // namespace

std::optional<std::string_view> CanberraSounds::eventID(std::string_view name) {
    for (const auto& [sound, event] : table)
        if (sound == name) return event;
    return std::nullopt;
}

double CanberraSounds::decibels(float volume) { return 20.0 * std::log10(static_cast<double>(volume)); }

CanberraSounds::CanberraSounds() : context_(std::make_shared<Context>()) {
    if (ca_context_create(&context_->context) != CA_SUCCESS) context_->context = nullptr;
    if (context_->context)
        ca_context_change_props(context_->context, CA_PROP_APPLICATION_NAME, "corvan-daxel", nullptr);
}

CanberraSounds::~CanberraSounds() = default;

void CanberraSounds::play(const std::string& name) {
    const auto event = eventID(name);
    std::lock_guard lock(context_->mutex);
    if (!event || !context_->context) return;
    const std::string id(*event);
    ca_context_play(context_->context, 0, CA_PROP_EVENT_ID, id.c_str(), CA_PROP_EVENT_DESCRIPTION, name.c_str(),
                    nullptr);
}

std::unique_ptr<SoundPlayback> CanberraSounds::playClip(std::shared_ptr<const std::vector<std::uint8_t>> wav,
                                                        float volume) {
    std::lock_guard lock(context_->mutex);
    if (!wav || wav->empty() || !context_->context || !(volume > 0))
        return std::make_unique<CanberraPlayback>(nullptr, 0);
    const auto path = context_->fileFor(wav);
    if (path.empty()) return std::make_unique<CanberraPlayback>(nullptr, 0);
    const auto id = context_->nextID++;
    // Locale-independent text: the sound server reads a dot as the decimal separator.
    char db[32] = {};
    std::to_chars(db, db + sizeof db - 1, decibels(volume), std::chars_format::fixed, 2);
    ca_context_play(context_->context, id, CA_PROP_MEDIA_FILENAME, path.c_str(), CA_PROP_CANBERRA_VOLUME, db,
                    CA_PROP_CANBERRA_CACHE_CONTROL, "never", nullptr);
    return std::make_unique<CanberraPlayback>(context_, id);
}

}  // namespace daxel::dictation
