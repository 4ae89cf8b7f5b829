#include "TegloAudio/Shared/AudioSampleSource.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>

#include "DaxelCore/Support/UUID.hpp"
#include "TegloPlatform/Audio/AudioFile.hpp"
#include "TegloPlatform/Audio/PCMConverter.hpp"

namespace teglo {

namespace {

/// The span of a copy request that lies inside the source: (first sample, count), or none.
std::optional<std::pair<size_t, size_t>> clampedRange(int sampleCount, int offset, int count) {
    if (count <= 0 || sampleCount <= 0) return std::nullopt;
    const int from = std::max(offset, 0);
    if (from >= sampleCount) return std::nullopt;
    return std::pair<size_t, size_t>(size_t(from), size_t(std::min(count, sampleCount - from)));
}

[[noreturn]] void throwErrno() { throw std::system_error(errno, std::generic_category()); }

class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    void write(const void* bytes, size_t size) {
        auto* p = static_cast<const char*>(bytes);
        while (size > 0) {
            const ssize_t n = ::write(fd_, p, size);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throwErrno();
            p += n;
            size -= size_t(n);
        }
    }
    void synchronizeAndClose() {
        if (::fsync(fd_) != 0) throwErrno();
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) throwErrno();
    }

private:
    int fd_;
};

std::string temporaryDirectory() {
    const char* dir = std::getenv("TMPDIR");
    std::string path = dir && *dir ? dir : "/tmp";
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

void ArrayAudioSampleSource::copySamples(float* destination, int offset, int count) const {
    if (auto range = clampedRange(sampleCount(), offset, count))
        std::memmove(destination, samples.data() + range->first, range->second * sizeof(float));
}

MappedBytes::MappedBytes(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throwErrno();
    FileHandle handle(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) throwErrno();
    size_ = static_cast<size_t>(st.st_size);
    if (size_ == 0) return;
    void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) throwErrno();
    data_ = static_cast<std::byte*>(p);
}

MappedBytes::~MappedBytes() {
    if (data_) ::munmap(data_, size_);
}

DiskBackedAudioSampleSource::DiskBackedAudioSampleSource(std::shared_ptr<const MappedBytes> mappedData,
                                                         std::string fileURL)
    : mappedData_(std::move(mappedData)), fileURL_(std::move(fileURL)),
      sampleCount_(static_cast<int>(mappedData_->size() / floatStride)) {}

void DiskBackedAudioSampleSource::copySamples(float* destination, int offset, int count) const {
    if (auto range = clampedRange(sampleCount_, offset, count))
        std::memmove(destination, mappedData_->data() + range->first * floatStride, range->second * floatStride);
}

void DiskBackedAudioSampleSource::cleanup() const { ::unlink(fileURL_.c_str()); }

AudioSourceError AudioSourceError::failedToAllocateBuffer(const std::string& kind, long long requestedFrames) {
    std::string lower = kind;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return processingFailed("Failed to allocate " + lower + " buffer (" + std::to_string(requestedFrames) + " frames)");
}

namespace {

/// Converts the whole file into `out` block by block; the number of samples written.
long long streamConvert(AudioFile& file, PCMConverter& converter, FileHandle& out) {
    constexpr uint32_t inputFrames = 16384;
    auto input = PCMBuffer::make(converter.inputFormat(), inputFrames);
    if (!input) throw AudioSourceError::failedToAllocateBuffer("Input", inputFrames);
    const double wanted = std::ceil(converter.outputFormat().sampleRate * inputFrames / converter.inputFormat().sampleRate);
    auto output = PCMBuffer::make(converter.outputFormat(), static_cast<uint32_t>(std::max(1024.0, wanted)));
    if (!output) throw AudioSourceError::failedToAllocateBuffer("Output", static_cast<long long>(wanted));

    std::mutex cells;
    bool inputEnded = false;
    std::optional<std::string> readError;
    auto supplier = [&](uint32_t, ConverterInputStatus& status) -> const PCMBuffer* {
        {
            std::lock_guard lock(cells);
            if (inputEnded) {
                status = ConverterInputStatus::endOfStream;
                return nullptr;
            }
        }
        const int64_t remaining = std::max<int64_t>(0, file.length() - file.framePosition());
        input->setFrameLength(0);
        if (remaining > 0) {
            try {
                file.read(*input, static_cast<uint32_t>(std::min<int64_t>(inputFrames, remaining)));
            } catch (const std::exception& e) {
                std::lock_guard lock(cells);
                readError = e.what();
                input->setFrameLength(0);
            }
        }
        if (input->frameLength() > 0) {
            status = ConverterInputStatus::haveData;
            return &*input;
        }
        std::lock_guard lock(cells);
        inputEnded = true;
        status = ConverterInputStatus::endOfStream;
        return nullptr;
    };

    long long total = 0;
    for (;;) {
        output->setFrameLength(0);
        const auto result = converter.convert(*output, supplier);
        if (result.status == ConverterOutputStatus::error)
            throw AudioSourceError::processingFailed("Audio conversion failed: " + result.error.value_or("Unknown error"));
        {
            std::lock_guard lock(cells);
            if (readError) throw AudioSourceError::processingFailed("Failed while reading audio: " + *readError);
        }
        if (output->frameLength() > 0) {
            const float* samples = output->floatChannelData(0);
            if (!samples) throw AudioSourceError::processingFailed("Missing channel data during conversion");
            out.write(samples, size_t(output->frameLength()) * sizeof(float));
            total += output->frameLength();
        }
        if (result.status == ConverterOutputStatus::endOfStream) return total;
    }
}

}  // namespace

AudioSourceFactory::Result AudioSourceFactory::makeDiskBackedSource(const std::string& path, int targetSampleRate) const {
    const auto start = std::chrono::steady_clock::now();
    std::string tempPath;
    try {
        AudioFile file(path);
        if (auto warning = file.cutShortWarning()) logger_.warning(*warning);
        const AudioFormat inputFormat = file.processingFormat();
        const AudioFormat outputFormat = AudioFormat::standard(targetSampleRate, 1);

        tempPath = temporaryDirectory() + "/tegloaudio-streaming-" + daxel::UUID::make().uuidString() + ".raw";
        // Exclusive and private: the temporary folder is shared with every other user.
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            const std::string failed = tempPath;
            tempPath.clear();  // not ours to remove
            throw AudioSourceError::processingFailed("Failed to create temporary audio buffer at " + failed);
        }
        FileHandle handle(fd);

        auto converter = PCMConverter::make(inputFormat, outputFormat);
        if (!converter)
            throw AudioSourceError::processingFailed("Unsupported audio format " + inputFormat.description() +
                                                     "; failed to create converter");
        logger_.debug("Streaming conversion " + describeFloating(inputFormat.sampleRate) + "Hz×" +
                      std::to_string(inputFormat.channelCount) + "ch → " + describeFloating(outputFormat.sampleRate) +
                      "Hz×" + std::to_string(outputFormat.channelCount) + "ch");
        long long written = 0;
        try {
            written = streamConvert(file, *converter, handle);
        } catch (const std::exception& e) {
            logger_.error(std::string("Streaming conversion failed before file mapping: ") + e.what());
            throw;
        }
        handle.synchronizeAndClose();

        struct stat st {};
        if (::stat(tempPath.c_str(), &st) != 0) throwErrno();
        logger_.debug("Streaming audio temp file size=" + std::to_string(st.st_size) + " bytes");
        logger_.debug("Streaming audio total samples=" + std::to_string(written));

        DiskBackedAudioSampleSource source(std::make_shared<const MappedBytes>(tempPath), tempPath);
        if (source.sampleCount() != written)
            logger_.warning("Mapped sample count mismatch (reported=" + std::to_string(source.sampleCount()) +
                            ", tracked=" + std::to_string(written) + "); continuing");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return Result{std::move(source), seconds};
    } catch (const AudioSourceError&) {
        if (!tempPath.empty()) ::unlink(tempPath.c_str());
        throw;
    } catch (const std::exception& e) {
        if (!tempPath.empty()) ::unlink(tempPath.c_str());
        const auto* system = dynamic_cast<const std::system_error*>(&e);
        const std::string text =
            "Streaming audio source creation failed: " + (system ? system->code().message() : std::string(e.what()));
        logger_.error(text);
        throw AudioSourceError::processingFailed(text);
    }
}

}  // namespace teglo
