#include "DaxelAI/Services/Voice/VoiceContext.hpp"

#include <algorithm>
#include <cmath>

#include "DaxelAI/Services/PromptFormatting.hpp"
#include "DaxelCore/Voice/ExemplarSelector.hpp"
#include "DaxelCore/Voice/StyleFingerprintCalculator.hpp"
#include "DaxelCore/Voice/StyleProfile.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {

namespace {

constexpr double exemplarLambda = 0.7;
constexpr std::size_t maxCorrections = 3;
constexpr std::size_t corpusSize = 400;
constexpr std::size_t guideCharacters = 1200;
constexpr std::size_t correctionCharacters = 400;

/// The text cut to the limit, then kept from closing the element it stands in.
std::string element(std::string_view text, std::size_t maxCharacters) {
    return PromptFormatting::escapeClosingTags(PromptFormatting::truncated(text, maxCharacters));
}

}  // namespace

bool VoiceContext::isUsable() const {
    return !exemplars.empty() || fingerprint.messageCount >= StyleFingerprint::minimumReliableMessages;
}

std::string VoiceContext::whereLabel(const AuthoredSample& sample) const {
    std::vector<std::string> parts;
    if (!sample.app.name.empty()) parts.push_back(sample.app.name);
    if (sample.audience && *sample.audience != sample.app.name) parts.push_back("to " + *sample.audience);
    const double age = std::max(0.0, situation.now.secondsSince(sample.writtenAt));
    const auto days = static_cast<int64_t>(std::floor(age / 86400.0));
    parts.push_back(days == 0 ? std::string("today") : std::to_string(days) + "d ago");
    return PromptFormatting::joined(parts, ", ");
}

std::string VoiceContext::promptBlock() const {
    std::vector<std::string> lines;
    lines.push_back("HOW THE USER WRITES (measured from " + std::to_string(sampleCount) +
                    " of their own messages: " + scopeLabel + "):");
    if (rules.empty()) lines.emplace_back("- Not enough messages yet for firm rules; follow the real messages below.");
    for (const auto& rule : rules) lines.push_back("- " + rule);
    if (guide) {
        const std::string_view notes = Text::trimmingWhiteSpace(*guide);
        if (!notes.empty())
            lines.push_back("\nTheir own style notes (highest priority):\n" +
                            PromptFormatting::truncated(notes, guideCharacters));
    }
    if (!exemplars.empty()) {
        lines.emplace_back("\nREAL MESSAGES THEY WROTE (match this voice exactly; do not reuse their content):");
        const auto limit = static_cast<std::size_t>(std::max<int64_t>(maxExemplarCharacters, 0));
        for (const auto& sample : exemplars)
            lines.push_back("<message where=\"" + PromptFormatting::cleanedAttribute(whereLabel(sample)) + "\">\n" +
                            element(sample.text, limit) + "\n</message>");
    }
    std::vector<std::string> pairs;
    for (const auto& sample : corrections)
        if (const std::string* original = sample.origin.original())
            pairs.push_back("<before>\n" + element(*original, correctionCharacters) + "\n</before>\n<after>\n" +
                            element(sample.text, correctionCharacters) + "\n</after>");
    if (!pairs.empty()) {
        lines.emplace_back("\nTIMES THEY EDITED AN ASSISTANT'S DRAFT (write the \"after\" way):");
        lines.insert(lines.end(), pairs.begin(), pairs.end());
    }
    return PromptFormatting::joined(lines, "\n");
}

std::string VoiceContext::explanation() const {
    return "Written in your voice, from " + std::to_string(sampleCount) + " of " + scopeLabel + " (" +
           std::to_string(exemplars.size()) + " shown as examples).";
}

std::vector<TypedID<SourceRecord>> VoiceContext::exemplarSourceIDs() const {
    std::vector<TypedID<SourceRecord>> ids;
    for (const auto* list : {&exemplars, &corrections})
        for (const auto& sample : *list)
            if (sample.sourceRecordID) ids.push_back(*sample.sourceRecordID);
    return ids;
}

StyleConformance VoiceContext::conformance(const std::string& text) const {
    return StyleConformance::evaluate(text, fingerprint, corpus);
}

VoiceService::VoiceService(std::shared_ptr<VoiceStore> store, std::shared_ptr<StyleProfileStore> profiles,
                           Settings settings, int64_t maximumSamples)
    : store_(std::move(store)),
      profiles_(std::move(profiles)),
      settings_(std::move(settings)),
      maximumSamples_(maximumSamples) {}

std::optional<std::string> VoiceService::styleNotes(const VoiceSituation& situation) const {
    if (!profiles_) return std::nullopt;
    const auto latest = [&](const std::string& audience) -> std::optional<StyleProfile> {
        try {
            return profiles_->latestStyleProfile(audience);
        } catch (const std::exception&) {
            return std::nullopt;  // the notes only improve the prompt
        }
    };
    const std::string fallback(StyleProfile::defaultAudience);
    const std::string audience = situation.audience.value_or(fallback);
    std::optional<StyleProfile> profile = latest(audience);
    if (!profile && audience != fallback) profile = latest(fallback);
    if (!profile) return std::nullopt;
    return profile->instructions;
}

std::optional<VoiceContext> VoiceService::context(const VoiceSituation& situation) {
    const VoiceSettings voice = settings_().voice;
    if (!voice.writesInMyVoice) return std::nullopt;

    VoiceSampleQuery query;
    query.limit = maximumSamples_;
    std::vector<AuthoredSample> samples;
    try {
        samples = store_->samples(query);
    } catch (const std::exception&) {
        return std::nullopt;  // the caller writes without a voice
    }
    if (samples.empty()) return std::nullopt;

    VoiceScope scope = VoiceScope::select(samples, situation);
    VoiceContext context;
    context.fingerprint = StyleFingerprintCalculator::compute(scope.samples);

    const std::vector<AuthoredSample>& pool = scope.samples.size() > 5 ? scope.samples : samples;
    const int64_t cap = situation.register_ == WritingRegister::email ? 4 : 12;
    const int64_t count = std::min(cap, std::max<int64_t>(voice.maxExemplars, 3));
    VoiceSituation target = situation;
    if (!target.targetWords && context.fingerprint.messageCount >= StyleFingerprint::minimumReliableMessages)
        target.targetWords = std::max<int64_t>(1, static_cast<int64_t>(std::round(context.fingerprint.wordsMedian)));
    context.exemplars = ExemplarSelector::select(pool, target, count, exemplarLambda);

    for (const auto& sample : samples) {
        if (context.corrections.size() == maxCorrections) break;
        if (sample.origin.isCorrection()) context.corrections.push_back(sample);
    }
    context.guide = styleNotes(situation);
    context.rules = context.fingerprint.styleCard();
    context.scopeLabel = std::move(scope.label);
    context.level = scope.level;
    context.sampleCount = static_cast<int64_t>(scope.samples.size());
    context.situation = situation;
    context.maxExemplarCharacters = 500;
    // Last, since the exemplar pool may be the samples read: they move into the corpus.
    if (samples.size() > corpusSize) samples.resize(corpusSize);
    context.corpus = std::move(samples);
    return context;
}

}  // namespace daxel
