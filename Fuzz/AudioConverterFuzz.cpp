// Audio files of any content through the converter: each converts to mono samples at 16 kHz or
// is refused with the reader's or the converter's error, within the fuzzer's memory and time
// limits (a header claiming an absurd rate is refused, not expanded into gigabytes).

#include <filesystem>
#include <fstream>

#include "FuzzCheck.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloPlatform/Audio/AudioFile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = daxel::fuzz::temporaryFolder("daxel-fuzz-audio") / "input.wav";
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        (void)teglo::AudioConverter().resampleAudioFile(file.string());
    } catch (const teglo::AudioFileError&) {
    } catch (const teglo::AudioConverterError&) {
    }
    return 0;
}
