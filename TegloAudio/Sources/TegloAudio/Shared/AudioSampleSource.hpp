#pragma once
// Random-access views of a mono float signal at one rate: an in-memory array, or a disk-backed
// source whose samples lie in a temporary raw float file mapped into memory. The factory makes
// the disk-backed kind from any audio file the reader accepts, converting while it streams, so a
// long recording is never decoded into memory as a whole.

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo {

class AudioSampleSource {
public:
    virtual ~AudioSampleSource() = default;
    virtual int sampleCount() const = 0;
    /// Copies min(count, sampleCount − offset) samples from `offset` (below 0 reads as 0) to the
    /// start of `destination`, which has room for `count` floats; slots past them are left as
    /// they were. Never fails: out-of-range requests copy fewer samples or none.
    virtual void copySamples(float* destination, int offset, int count) const = 0;
};

class ArrayAudioSampleSource final : public AudioSampleSource {
public:
    explicit ArrayAudioSampleSource(std::vector<float> samples) : samples(std::move(samples)) {}
    int sampleCount() const override { return static_cast<int>(samples.size()); }
    void copySamples(float* destination, int offset, int count) const override;

    std::vector<float> samples;
};

/// A file's bytes mapped read-only into memory (an empty file maps to no bytes).
class MappedBytes {
public:
    /// Throws std::system_error.
    explicit MappedBytes(const std::string& path);
    ~MappedBytes();
    MappedBytes(const MappedBytes&) = delete;
    MappedBytes& operator=(const MappedBytes&) = delete;
    const std::byte* data() const { return data_; }
    size_t size() const { return size_; }

private:
    std::byte* data_ = nullptr;
    size_t size_ = 0;
};

/// Copies share the same mapped bytes and the same file.
class DiskBackedAudioSampleSource final : public AudioSampleSource {
public:
    DiskBackedAudioSampleSource(std::shared_ptr<const MappedBytes> mappedData, std::string fileURL);

    int sampleCount() const override { return sampleCount_; }
    void copySamples(float* destination, int offset, int count) const override;
    /// Deletes the sample file; a failure (it is gone already) is ignored. The mapped samples stay readable.
    void cleanup() const;

    const std::string& fileURL() const { return fileURL_; }
    static constexpr int floatStride = 4;

private:
    std::shared_ptr<const MappedBytes> mappedData_;
    std::string fileURL_;
    int sampleCount_ = 0;
};

class AudioSourceError : public std::exception {
public:
    static AudioSourceError processingFailed(std::string message) { return AudioSourceError(std::move(message)); }
    /// "Failed to allocate <kind in lower case> buffer (<frames> frames)".
    static AudioSourceError failedToAllocateBuffer(const std::string& kind, long long requestedFrames);

    const std::string& message() const { return message_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    explicit AudioSourceError(std::string message)
        : message_(std::move(message)), description_("Processing failed: " + message_) {}
    std::string message_;
    std::string description_;
};

/// Where a live stream comes from.
enum class AudioSource { microphone, system };

class AudioSourceFactory {
public:
    struct Result {
        DiskBackedAudioSampleSource source;
        double loadDuration = 0;  ///< seconds
    };

    /// Converts the file at `path` to mono float at `targetSampleRate` into
    /// "$TMPDIR/tegloaudio-streaming-<UUID>.raw" (created 0600, removed again when this fails)
    /// and maps it. Throws AudioSourceError.
    Result makeDiskBackedSource(const std::string& path, int targetSampleRate) const;

private:
    AppLogger logger_{"AudioSourceFactory"};
};

}  // namespace teglo
