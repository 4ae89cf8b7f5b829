#include "TegloPlatform/Audio/AudioFile.hpp"

#include <sndfile.h>

#include <vector>

namespace teglo {

struct AudioFile::Handle {
    SNDFILE* file = nullptr;
    std::vector<float> interleaved;
    ~Handle() {
        if (file) sf_close(file);
    }
};

AudioFile::AudioFile(const std::string& path) : handle_(std::make_unique<Handle>()) {
    SF_INFO info{};
    handle_->file = sf_open(path.c_str(), SFM_READ, &info);
    if (!handle_->file)
        throw AudioFileError("The file \"" + path + "\" couldn't be opened: " + sf_strerror(nullptr));
    if (info.channels < 1 || info.samplerate < 1) throw AudioFileError("The file \"" + path + "\" has no audio.");
    // Integer formats read as floats in [-1, 1]; floats are read as they are stored.
    sf_command(handle_->file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    format_ = AudioFormat::standard(info.samplerate, static_cast<uint32_t>(info.channels));
    length_ = info.frames < 0 ? 0 : info.frames;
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
