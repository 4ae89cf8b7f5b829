#pragma once
// The human-readable label of a text field: one candidate per source in a fixed order, cleaned,
// a candidate that only repeats the field's value rejected, rated by its source.

#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"
#include "DaxelCore/Support/Hashing.hpp"

#include <array>
#include <optional>
#include <string>
#include <utility>

namespace daxel {

struct FieldLabelSignals {
    std::optional<std::string> titleElement;
    std::optional<std::string> title;
    std::optional<std::string> axDescription;
    std::optional<std::string> placeholder;
    std::optional<std::string> help;
    std::optional<std::string> precedingText;
    std::optional<std::string> domIdentifier;
    std::optional<std::string> groupHeading;
    std::optional<std::string> currentValue;
    bool operator==(const FieldLabelSignals&) const = default;
};
DAXEL_HASHABLE(FieldLabelSignals, titleElement, title, axDescription, placeholder, help, precedingText, domIdentifier,
               groupHeading, currentValue)

struct InferredLabel {
    std::optional<std::string> text;
    FieldLabelSource source = FieldLabelSource::none;
    double confidence = 0;
    bool operator==(const InferredLabel&) const = default;
};

namespace FieldLabelInference {

/// The sources in the order they are tried, with their base confidence.
inline constexpr std::array<std::pair<FieldLabelSource, double>, 8> priority = {{
    {FieldLabelSource::titleElement, 0.95},
    {FieldLabelSource::title, 0.85},
    {FieldLabelSource::axDescription, 0.8},
    {FieldLabelSource::placeholder, 0.7},
    {FieldLabelSource::help, 0.55},
    {FieldLabelSource::precedingText, 0.5},
    {FieldLabelSource::domIdentifier, 0.4},
    {FieldLabelSource::groupHeading, 0.3},
}};

InferredLabel infer(const FieldLabelSignals& signals);

}  // namespace FieldLabelInference

}  // namespace daxel
