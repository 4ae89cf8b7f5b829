#pragma once
// The error of the v3 pipeline and its native harmonic source: a bad input or model output (a
// message), a model output a prediction did not return (its name), or a model that is not there
// (a stage key, a model file name, or "Static buckets"). The description is the carried text.

#include <string>
#include <variant>

#include "TegloAudio/TTS/Shared/DescribedError.hpp"

namespace teglo {

struct ZivuvoDuzV3ErrorCases {
    struct InvalidInput { std::string message; };
    struct MissingOutput { std::string name; };
    struct MissingModel { std::string name; };
    using Case = std::variant<InvalidInput, MissingOutput, MissingModel>;
};

class ZivuvoDuzV3Error : public ZivuvoDuzV3ErrorCases, public DescribedError<ZivuvoDuzV3ErrorCases::Case> {
public:
    using Case = ZivuvoDuzV3ErrorCases::Case;

    explicit ZivuvoDuzV3Error(Case value);

    static ZivuvoDuzV3Error invalidInput(std::string message) { return ZivuvoDuzV3Error(InvalidInput{std::move(message)}); }
    static ZivuvoDuzV3Error missingOutput(std::string name) { return ZivuvoDuzV3Error(MissingOutput{std::move(name)}); }
    static ZivuvoDuzV3Error missingModel(std::string name) { return ZivuvoDuzV3Error(MissingModel{std::move(name)}); }
};

}  // namespace teglo
