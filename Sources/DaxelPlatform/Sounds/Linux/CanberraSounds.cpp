#include "DaxelPlatform/Sounds/Linux/CanberraSounds.hpp"

#include <canberra.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace daxel::platform {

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

/// The clip with its samples scaled by `volume` when it is 16-bit PCM (format 1) WAV, which the
/// sound server then plays as it is: libcanberra's ALSA backend ignores the volume property.
/// None for anything else, which is played with that property.
std::optional<std::vector<std::uint8_t>> scaledClip(const std::vector<std::uint8_t>& bytes, float volume) {
    const auto word = [&](std::size_t at) { return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8; };
    const auto dword = [&](std::size_t at) { return word(at) | word(at + 2) << 16; };
    const auto tagAt = [&](std::size_t at, const char* tag) { return std::equal(tag, tag + 4, bytes.begin() + at); };
    if (bytes.size() < 12 || !tagAt(0, "RIFF") || !tagAt(8, "WAVE")) return std::nullopt;
    bool pcm16 = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::size_t size = dword(at + 4), body = at + 8;
        if (size > bytes.size() - body) return std::nullopt;
        if (tagAt(at, "fmt ")) pcm16 = size >= 16 && word(body) == 1 && word(body + 14) == 16;
        if (tagAt(at, "data")) {
            if (!pcm16) return std::nullopt;
            std::vector<std::uint8_t> scaled = bytes;
            for (std::size_t i = body; i + 1 < body + size; i += 2) {
                const auto sample = static_cast<std::int16_t>(word(i));
                const auto value = static_cast<std::int16_t>(std::lround(double(sample) * double(volume)));
                scaled[i] = static_cast<std::uint8_t>(std::uint16_t(value) & 0xFF);
                scaled[i + 1] = static_cast<std::uint8_t>(std::uint16_t(value) >> 8);
            }
            return scaled;
        }
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

}  // namespace

/// The process's one libcanberra context, made at the first use and never destroyed.
/// Destroying a context unloads its driver, and libcanberra's ALSA driver lets the thread of a
/// sound that just ended go on returning through the driver's code after the destroy has seen it
/// finish: unloaded under it, that thread crashes the program (at exit, most often). The sounds of
/// an owner that goes away are cancelled instead, and the process's exit ends the rest.
struct CanberraSounds::SharedContext {
    std::mutex mutex;
    ca_context* context = nullptr;
    std::uint32_t nextID = 1;

    static SharedContext& instance() {
        // Kept reachable from here for the whole run, on purpose: see above.
        static SharedContext* const shared = [] {
            auto* made = new SharedContext;
            if (ca_context_create(&made->context) != CA_SUCCESS) made->context = nullptr;
            if (made->context)
                ca_context_change_props(made->context, CA_PROP_APPLICATION_NAME, "corvan-daxel", nullptr);
            return made;
        }();
        return *shared;
    }
};

/// One owner's part of the shared context: the clips it wrote and the clip playbacks it started.
/// Everything here is guarded by the shared context's mutex.
struct CanberraSounds::Context {
    SharedContext& shared = SharedContext::instance();
    struct File {
        std::shared_ptr<const std::vector<std::uint8_t>> bytes;
        std::optional<float> scaledBy;  ///< the volume its samples carry; none when they are the clip's
        std::string path;
    };
    // Clips already written, by their bytes and volume.
    std::vector<File> files;
    // The clip playbacks started, some perhaps still playing.
    std::vector<std::uint32_t> playbacks;

    ~Context() {
        std::lock_guard lock(shared.mutex);
        if (shared.context)
            for (const auto id : playbacks) ca_context_cancel(shared.context, id);
        for (const auto& file : files) ::unlink(file.path.c_str());
    }

    /// Forgets the playbacks that have ended, so that the list holds only those still playing.
    void forgetEnded() {
        std::erase_if(playbacks, [&](std::uint32_t id) {
            int playing = 0;
            return ca_context_playing(shared.context, id, &playing) != CA_SUCCESS || !playing;
        });
    }

    /// The file of the clip at `volume` and the volume still to ask of the sound server (1 when
    /// the samples carry it).
    std::pair<std::string, float> fileFor(const std::shared_ptr<const std::vector<std::uint8_t>>& wav, float volume) {
        for (const auto& file : files)
            if ((file.bytes == wav || *file.bytes == *wav) && (!file.scaledBy || *file.scaledBy == volume))
                return {file.path, file.scaledBy ? 1.0f : volume};
        const auto scaled = scaledClip(*wav, volume);
        auto path = writeClip(scaled ? *scaled : *wav);
        if (path.empty()) return {};
        files.push_back({wav, scaled ? std::optional<float>(volume) : std::nullopt, path});
        return {path, scaled ? 1.0f : volume};
    }
};

namespace {

class CanberraPlayback final : public SoundPlayback {
public:
    CanberraPlayback(std::shared_ptr<CanberraSounds::Context> context, std::uint32_t id)
        : context_(std::move(context)), id_(id) {}
    void stop() override {
        if (!context_) return;
        std::lock_guard lock(context_->shared.mutex);
        if (context_->shared.context) ca_context_cancel(context_->shared.context, id_);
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

CanberraSounds::CanberraSounds() : context_(std::make_shared<Context>()) {}

CanberraSounds::~CanberraSounds() = default;

void CanberraSounds::play(const std::string& name) {
    const auto event = eventID(name);
    auto& shared = context_->shared;
    std::lock_guard lock(shared.mutex);
    if (!event || !shared.context) return;
    const std::string id(*event);
    ca_context_play(shared.context, 0, CA_PROP_EVENT_ID, id.c_str(), CA_PROP_EVENT_DESCRIPTION, name.c_str(),
                    nullptr);
}

std::unique_ptr<SoundPlayback> CanberraSounds::playClip(std::shared_ptr<const std::vector<std::uint8_t>> wav,
                                                        float volume) {
    auto& shared = context_->shared;
    std::lock_guard lock(shared.mutex);
    if (!wav || wav->empty() || !shared.context || !(volume > 0))
        return std::make_unique<CanberraPlayback>(nullptr, 0);
    const auto [path, remaining] = context_->fileFor(wav, volume);
    if (path.empty()) return std::make_unique<CanberraPlayback>(nullptr, 0);
    const auto id = shared.nextID++;
    // Locale-independent text: the sound server reads a dot as the decimal separator.
    char db[32] = {};
    std::to_chars(db, db + sizeof db - 1, decibels(remaining), std::chars_format::fixed, 2);
    context_->forgetEnded();
    if (ca_context_play(shared.context, id, CA_PROP_MEDIA_FILENAME, path.c_str(), CA_PROP_CANBERRA_VOLUME, db,
                        CA_PROP_CANBERRA_CACHE_CONTROL, "never", nullptr) == CA_SUCCESS)
        context_->playbacks.push_back(id);
    return std::make_unique<CanberraPlayback>(context_, id);
}

}  // namespace daxel::platform
