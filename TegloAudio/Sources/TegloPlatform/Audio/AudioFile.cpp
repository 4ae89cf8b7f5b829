#include "TegloPlatform/Audio/AudioFile.hpp"

#include <sndfile.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace teglo {

namespace {

uint32_t littleEndian32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

/// For a RIFF WAVE file: the size its data chunk claims and the bytes after that chunk's
/// header. Reads only chunk headers, at most 64 of them.
std::optional<AudioFile::CutShort> riffDataShortfall(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::error_code error;
    const uint64_t fileSize = std::filesystem::file_size(path, error);
    if (!in || error) return std::nullopt;
    unsigned char head[12];
    if (!in.read(reinterpret_cast<char*>(head), 12) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return std::nullopt;
    uint64_t at = 12;
    for (int chunk = 0; chunk < 64 && at + 8 <= fileSize; ++chunk) {
        unsigned char header[8];
        in.seekg(static_cast<std::streamoff>(at));
        if (!in.read(reinterpret_cast<char*>(header), 8)) return std::nullopt;
        const uint64_t size = littleEndian32(header + 4);
        at += 8;
        if (std::memcmp(header, "data", 4) == 0) {
            const uint64_t present = fileSize - at;
            if (size > present) return AudioFile::CutShort{size, present};
            return std::nullopt;
        }
        at += size + (size & 1);
    }
    return std::nullopt;
}

}  // namespace

struct AudioFile::Handle {
    SNDFILE* file = nullptr;
    std::vector<float> interleaved;
    ~Handle() {
        if (file) sf_close(file);
    }
};

AudioFile::AudioFile(const std::string& path) : handle_(std::make_unique<Handle>()), path_(path) {
    SF_INFO info{};
    handle_->file = sf_open(path.c_str(), SFM_READ, &info);
    if (!handle_->file)
        throw AudioFileError("The file \"" + path + "\" couldn't be opened: " + sf_strerror(nullptr));
    if (info.channels < 1 || info.samplerate < 1) throw AudioFileError("The file \"" + path + "\" has no audio.");
    // Integer formats read as floats in [-1, 1]; floats are read as they are stored.
    sf_command(handle_->file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    format_ = AudioFormat::standard(info.samplerate, static_cast<uint32_t>(info.channels));
    length_ = info.frames < 0 ? 0 : info.frames;
    // The library reads what is there of a data chunk that claims more; the claim is kept so
    // that the reader can be told.
    const int major = info.format & SF_FORMAT_TYPEMASK;
    if (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX) cutShort_ = riffDataShortfall(path);
}

std::optional<std::string> AudioFile::cutShortWarning() const {
    if (!cutShort_) return std::nullopt;
    return "The audio file \"" + path_ + "\" is cut short: its header claims " + std::to_string(cutShort_->claimedBytes) +
           " bytes of audio, only " + std::to_string(cutShort_->presentBytes) + " are there; reading those (" +
           std::to_string(length_) + " frames).";
}

AudioFile::~AudioFile() = default;

void AudioFile::read(PCMBuffer& buffer, uint32_t frames) {
    if (!(buffer.format() == format_)) throw AudioFileError("The buffer is not in the file's processing format.");
    if (frames > buffer.frameCapacity()) frames = buffer.frameCapacity();
    const uint32_t channels = format_.channelCount;
    auto& scratch = handle_->interleaved;
    scratch.resize(size_t(frames) * channels);
    const sf_count_t got = frames == 0 ? 0 : sf_readf_float(handle_->file, scratch.data(), frames);
    if (got < 0 || (got == 0 && sf_error(handle_->file) != SF_ERR_NO_ERROR))
        throw AudioFileError(std::string("The file couldn't be read: ") + sf_strerror(handle_->file));
    for (uint32_t c = 0; c < channels; ++c) {
        float* out = buffer.floatChannelData(c);
        for (sf_count_t i = 0; i < got; ++i) out[i] = scratch[size_t(i) * channels + c];
    }
    buffer.setFrameLength(static_cast<uint32_t>(got));
    position_ += got;
    // A file that ends early (a truncated stream) ends here rather than reading nothing forever.
    if (got < static_cast<sf_count_t>(frames)) length_ = position_;
}

}  // namespace teglo
