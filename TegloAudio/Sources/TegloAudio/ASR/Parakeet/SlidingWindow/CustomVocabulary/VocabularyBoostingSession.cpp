#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/VocabularyBoostingSession.hpp"

#include <algorithm>
#include <set>

#include "DaxelCore/Support/Text.hpp"

namespace teglo {
namespace {

/// The terms with CTC ids, those lacking them spelled by the variant's tokenizer.
CustomVocabularyContext withCtcIds(const CustomVocabularyContext& vocabulary, const std::filesystem::path& folder,
                                   const AppLogger& logger) {
    const auto& terms = vocabulary.terms();
    const bool complete = std::all_of(terms.begin(), terms.end(), [](const auto& t) { return t.ctcTokenIds() && !t.ctcTokenIds()->empty(); });
    if (complete) return vocabulary;
    const auto tokenizer = CtcTokenizer::load(folder);
    std::vector<CustomVocabularyTerm> kept;
    std::vector<std::string> dropped;
    int count = 0;
    for (const auto& term : terms) {
        if (term.ctcTokenIds() && !term.ctcTokenIds()->empty()) {
            kept.push_back(term);
            continue;
        }
        auto ids = tokenizer->encode(term.text());
        if (ids.empty()) {
            dropped.push_back(term.text());
            continue;
        }
        kept.emplace_back(term.text(), term.weight(), term.aliases(), term.tokenIds(), std::move(ids), term.minSimilarity());
        ++count;
    }
    logger.info("Tokenized " + std::to_string(count) + " vocabulary term(s) with the CTC tokenizer");
    for (const auto& text : dropped) logger.warning("Vocabulary term '" + text + "' produced no CTC tokens; dropped");
    return CustomVocabularyContext(std::move(kept), vocabulary.alpha(), vocabulary.minCtcScore(), vocabulary.minSimilarity(),
                                   vocabulary.minCombinedConfidence(), vocabulary.minTermLength());
}

CustomVocabularyContext usableVocabulary(const CustomVocabularyContext& vocabulary, const CtcModels& models, const AppLogger& logger) {
    auto usable = withCtcIds(vocabulary, CtcModels::defaultCacheDirectory(models.variant), logger);
    if (usable.terms().empty()) logger.warning("Vocabulary boosting configured with no usable terms; rescoring will be a no-op");
    return usable;
}

}  // namespace

VocabularyBoostingSession::VocabularyBoostingSession(const CustomVocabularyContext& vocabulary, const CtcModels& ctcModels,
                                                     std::optional<VocabularyRescorer::Config> config)
    : vocabulary_(usableVocabulary(vocabulary, ctcModels, logger_)),
      spotter_(ctcModels, static_cast<int64_t>(ctcModels.vocabulary.size())),
      vocabSizeConfig_(ContextBiasingConstants::rescorerConfig(static_cast<int64_t>(vocabulary_.terms().size()))),
      rescorer_(VocabularyRescorer::create(spotter_, vocabulary_, config.value_or(VocabularyRescorer::Config::defaultConfig()),
                                           CtcModels::defaultCacheDirectory(ctcModels.variant))) {}

VocabularyRescorer::Config VocabularyBoostingSession::itnConfigFromEnvironment() {
    VocabularyRescorer::Config config = VocabularyRescorer::Config::fromEnvironment();
    config.spotterRescueMinSimilarity = 0.3f;
    config.spotterRescueMultiWordMinSimilarity = 0.5f;
    return config;
}

const VocabularyRescorer::Config& VocabularyBoostingSession::itnDefaultConfig() {
    static const VocabularyRescorer::Config config = itnConfigFromEnvironment();
    return config;
}

float VocabularyBoostingSession::similarityThreshold() const {
    return std::max(vocabulary_.minSimilarity(), vocabSizeConfig_.minSimilarity);
}

std::vector<std::string> VocabularyBoostingSession::detectedTermTexts(std::vector<CtcKeywordSpotter::KeywordDetection> detections) {
    std::stable_sort(detections.begin(), detections.end(), [](const auto& a, const auto& b) { return a.startTime < b.startTime; });
    std::vector<std::string> texts;
    std::set<std::string> seen;
    for (const auto& d : detections)
        if (seen.insert(daxel::Text::lowercased(d.term.text())).second) texts.push_back(d.term.text());
    return texts;
}

std::optional<VocabularyRescorer::RescoreOutput> VocabularyBoostingSession::rescore(const std::string& text,
                                                                                    const std::vector<TokenTiming>& tokenTimings,
                                                                                    const std::vector<float>& audioSamples) const {
    if (tokenTimings.empty() || audioSamples.empty()) return std::nullopt;
    CtcKeywordSpotter::SpotKeywordsResult spotted;
    try {
        spotted = spotter_.spotKeywordsWithLogProbs(audioSamples, vocabulary_, std::nullopt);
    } catch (const std::exception& e) {
        logger_.warning(std::string("Vocabulary rescoring failed: ") + e.what());
        return std::nullopt;
    }
    if (spotted.logProbs.empty()) {
        logger_.debug("Vocabulary rescoring skipped: no log probs from CTC");
        return std::nullopt;
    }
    const auto wordTimings = VocabularyRescorer::buildWordTimings(tokenTimings);
    std::optional<VocabularyRescorer::CandidateEvidenceCollector> none;
    const auto output =
        rescorer_.useBKTree
            ? rescorer_.rescoreWithConstrainedCTCWordCentric(text, wordTimings, spotted.logProbs, spotted.frameDuration,
                                                             vocabSizeConfig_.cbw, 0.5, similarityThreshold(), none)
            : rescorer_.rescoreWithConstrainedCTCTermCentric(text, wordTimings, spotted.logProbs, spotted.frameDuration,
                                                             vocabSizeConfig_.cbw, 0.5, similarityThreshold(), none);
    auto detected = detectedTermTexts(spotted.detections);
    if (output.wasModified) {
        logger_.info("Vocabulary rescoring applied " + std::to_string(output.replacements.size()) + " replacement(s)");
        for (const auto& r : output.replacements)
            if (r.shouldReplace)
                logger_.debug("  '" + r.originalWord + "' \u2192 '" + r.replacementWord.value_or("") + "'");
        return VocabularyRescorer::RescoreOutput{output.text, output.replacements, true, std::move(detected)};
    }
    if (!detected.empty()) return VocabularyRescorer::RescoreOutput{text, output.replacements, false, std::move(detected)};
    return std::nullopt;
}

}  // namespace teglo
