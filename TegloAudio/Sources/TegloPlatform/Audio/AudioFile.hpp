#pragma once
// An audio file opened for reading with libsndfile (WAV, AIFF, FLAC, Ogg Vorbis and Opus, MP3
// and the other formats libsndfile reads; not AAC or M4A). Blocks are read in the processing
// format: the file's rate and channel count, 32-bit float, one block per channel.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "TegloPlatform/Audio/AudioFormat.hpp"

namespace teglo {

/// A file that cannot be opened or read; what() is the readable description.
class AudioFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AudioFile {
public:
    /// Opens the file; throws AudioFileError.
    explicit AudioFile(const std::string& path);
    ~AudioFile();
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    const AudioFormat& processingFormat() const { return format_; }
    /// Frames in the file: those that are there, whatever its header claims.
    int64_t length() const { return length_; }

    /// A WAV file whose data chunk claims more bytes than the file holds after it: how many
    /// it claims and how many are there. The frames that are there read as usual.
    struct CutShort {
        uint64_t claimedBytes = 0;
        uint64_t presentBytes = 0;
        bool operator==(const CutShort&) const = default;
    };
    const std::optional<CutShort>& cutShort() const { return cutShort_; }
    /// The warning for a file cut short, naming it and how much of it is there; none otherwise.
    std::optional<std::string> cutShortWarning() const;
    /// The next frame a read returns.
    int64_t framePosition() const { return position_; }

    /// Reads up to min(frames, the buffer's capacity) frames into `buffer` (which must be in the
    /// processing format) and sets its frame length; 0 at the end. Throws AudioFileError.
    void read(PCMBuffer& buffer, uint32_t frames);

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    std::string path_;
    std::optional<CutShort> cutShort_;
    AudioFormat format_;
    int64_t length_ = 0;
    int64_t position_ = 0;
};

}  // namespace teglo
