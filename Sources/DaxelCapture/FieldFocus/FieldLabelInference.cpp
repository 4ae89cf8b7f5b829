#include "DaxelCapture/FieldFocus/FieldLabelInference.hpp"

#include "DaxelCapture/FieldFocus/FieldText.hpp"
#include "DaxelCore/Support/Text.hpp"

#include <algorithm>

namespace daxel::FieldLabelInference {

namespace {

const std::optional<std::string>& signal(const FieldLabelSignals& s, FieldLabelSource source) {
    static const std::optional<std::string> none;
    switch (source) {
        case FieldLabelSource::titleElement: return s.titleElement;
        case FieldLabelSource::title: return s.title;
        case FieldLabelSource::axDescription: return s.axDescription;
        case FieldLabelSource::placeholder: return s.placeholder;
        case FieldLabelSource::help: return s.help;
        case FieldLabelSource::precedingText: return s.precedingText;
        case FieldLabelSource::domIdentifier: return s.domIdentifier;
        case FieldLabelSource::groupHeading: return s.groupHeading;
        case FieldLabelSource::none: return none;
    }
    return none;
}

}  // namespace

InferredLabel infer(const FieldLabelSignals& signals) {
    const auto placeholder = FieldText::cleanLabel(signals.placeholder);
    const std::optional<std::string> placeholderLower = placeholder ? std::optional(Text::lowercased(*placeholder)) : std::nullopt;
    std::optional<std::string> value;
    if (signals.currentValue) value = Text::lowercased(FieldText::collapseWhitespace(*signals.currentValue));
    for (const auto& [source, base] : priority) {
        const auto& raw = signal(signals, source);
        if (!raw) continue;
        auto candidate = source == FieldLabelSource::domIdentifier ? FieldText::labelFromIdentifier(raw)
                                                                   : FieldText::cleanLabel(raw);
        if (!candidate) continue;
        const std::string lower = Text::lowercased(*candidate);
        if (value && !value->empty() && lower == *value) continue;  // it only repeats the value
        double confidence = base;
        if (source != FieldLabelSource::placeholder && placeholderLower && *placeholderLower == lower)
            confidence = std::min(confidence, 0.7);
        return {std::move(candidate), source, confidence};
    }
    return {};
}

}  // namespace daxel::FieldLabelInference
