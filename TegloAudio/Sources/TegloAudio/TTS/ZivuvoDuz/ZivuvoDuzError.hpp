#pragma once
// The Kokoro engine's one error, also raised by the language front ends it drives. Every case
// carries its payload; the description is fixed per case.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "TegloAudio/TTS/Shared/DescribedError.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzVariant.hpp"

namespace teglo {

struct ZivuvoDuzErrorCases {
    struct ModelNotLoaded { std::string name; };
    struct DownloadFailed { std::string reason; };
    struct VocabMissing { std::filesystem::path url; };
    struct VocabParseFailed { std::filesystem::path url; std::string reason; };
    struct VoicePackMissing { std::filesystem::path url; };
    struct VoiceNotFound { std::string voice; ZivuvoDuzVariant variant; std::vector<std::string> available; };
    struct InvalidVoicePack { std::string reason; };
    struct PhonemeSequenceTooLong { int64_t count; };
    struct InputProcessingFailed { std::string reason; };
    struct AcousticFramesExceedCap { int64_t have; int64_t cap; };
    /// `underlying` is the model runtime's error, shared between copies.
    struct PredictionFailed { std::string stage; std::exception_ptr underlying; };
    struct UnexpectedOutputShape { std::string stage; std::string expected; std::string got; };
    struct NonFiniteModelOutput { std::string stage; std::string output; };
    struct AudioConversionFailed { std::string reason; };

    using Case = std::variant<ModelNotLoaded, DownloadFailed, VocabMissing, VocabParseFailed, VoicePackMissing,
                              VoiceNotFound, InvalidVoicePack, PhonemeSequenceTooLong, InputProcessingFailed,
                              AcousticFramesExceedCap, PredictionFailed, UnexpectedOutputShape,
                              NonFiniteModelOutput, AudioConversionFailed>;
};

class ZivuvoDuzError : public ZivuvoDuzErrorCases, public DescribedError<ZivuvoDuzErrorCases::Case> {
public:
    using Case = ZivuvoDuzErrorCases::Case;

    explicit ZivuvoDuzError(Case value);

    static ZivuvoDuzError modelNotLoaded(std::string name) { return ZivuvoDuzError(ModelNotLoaded{std::move(name)}); }
    static ZivuvoDuzError inputProcessingFailed(std::string reason) {
        return ZivuvoDuzError(InputProcessingFailed{std::move(reason)});
    }
};

}  // namespace teglo
