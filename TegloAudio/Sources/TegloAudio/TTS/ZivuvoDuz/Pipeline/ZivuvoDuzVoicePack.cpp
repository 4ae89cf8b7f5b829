#include "TegloAudio/TTS/ZivuvoDuz/Pipeline/ZivuvoDuzVoicePack.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <bit>
#include <cstring>

#include "DaxelCore/Support/JSONValue.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzConstants.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

static_assert(std::endian::native == std::endian::little, "voice packs are read as native little-endian floats");

namespace teglo {

namespace {

constexpr int64_t voicePackElements = ZivuvoDuzConstants::voicePackRows * ZivuvoDuzConstants::voicePackCols;

ZivuvoDuzError invalidVoicePackH88(std::string reason) {
    return ZivuvoDuzError(ZivuvoDuzError::InvalidVoicePack{std::move(reason)});
}

}  // namespace

ZivuvoDuzVoicePack::ZivuvoDuzVoicePack(std::vector<float> storage) : storage_(std::move(storage)) {
    if (static_cast<int64_t>(storage_.size()) != voicePackElements)
        throw invalidVoicePackH88("expected " + std::to_string(voicePackElements) + " fp32 elements, got " +
                                  std::to_string(storage_.size()));
}

ZivuvoDuzVoicePack ZivuvoDuzVoicePack::load(const std::filesystem::path& url) {
    if (!FileManager::fileExists(url)) throw ZivuvoDuzError(ZivuvoDuzError::VoicePackMissing{url});
    // One pass straight into the floats: no intermediate copy of the bytes.
    const int fd = ::open(url.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileManager::error(errno, FileManager::Access::read, url, "open");
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int code = errno;
        ::close(fd);
        throw FileManager::error(code, FileManager::Access::read, url, "read");
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size % sizeof(float) != 0) {
        ::close(fd);
        throw invalidVoicePackH88("file size " + std::to_string(size) + " is not a multiple of sizeof(Float)=" +
                                  std::to_string(sizeof(float)));
    }
    std::vector<float> storage(size / sizeof(float));
    auto* into = reinterpret_cast<char*>(storage.data());
    for (std::size_t done = 0; done < size;) {
        const ssize_t got = ::read(fd, into + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            const int code = got < 0 ? errno : EIO;
            ::close(fd);
            throw FileManager::error(code, FileManager::Access::read, url, "read");
        }
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return ZivuvoDuzVoicePack(std::move(storage));
}

ZivuvoDuzVoicePack ZivuvoDuzVoicePack::loadFromJSON(std::string_view json) {
    const auto top = daxel::JSONValue::parse(json);
    if (!top.isObject()) throw invalidVoicePackH88("JSON voice pack is not an object");
    const auto cols = static_cast<std::size_t>(ZivuvoDuzConstants::voicePackCols);
    std::vector<float> storage;
    storage.reserve(static_cast<std::size_t>(voicePackElements));
    for (int64_t k = 1; k <= ZivuvoDuzConstants::voicePackRows; ++k) {
        const auto* member = top.find(std::to_string(k));
        const auto* row = member != nullptr ? member->arrayValue() : nullptr;
        const bool numbers =
            row != nullptr && row->size() == cols &&
            std::all_of(row->begin(), row->end(), [](const daxel::JSONValue& v) { return v.isNumber(); });
        if (!numbers)
            throw invalidVoicePackH88("JSON voice pack row " + std::to_string(k) + " missing or not " +
                                      std::to_string(cols) + " numbers");
        for (const auto& value : *row) storage.push_back(static_cast<float>(*value.doubleValue()));
    }
    return ZivuvoDuzVoicePack(std::move(storage));
}

std::string ZivuvoDuzVoicePack::binaryData() const {
    std::string bytes(storage_.size() * sizeof(float), '\0');
    std::memcpy(bytes.data(), storage_.data(), bytes.size());
    return bytes;
}

ZivuvoDuzStyleSlice ZivuvoDuzVoicePack::slice(int64_t tokenCount) const {
    const int64_t row = std::clamp<int64_t>(tokenCount - 1, 0, ZivuvoDuzConstants::voicePackRows - 1);
    const auto begin = storage_.begin() + row * ZivuvoDuzConstants::voicePackCols;
    const auto half = ZivuvoDuzConstants::voicePackCols / 2;
    return {std::vector<float>(begin + half, begin + 2 * half), std::vector<float>(begin, begin + half)};
}

}  // namespace teglo
