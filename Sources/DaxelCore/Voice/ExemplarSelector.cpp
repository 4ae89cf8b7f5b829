#include "DaxelCore/Voice/ExemplarSelector.hpp"

#include <algorithm>
#include <cmath>

#include "DaxelCore/Voice/StyleFingerprintCalculator.hpp"
#include "DaxelCore/Voice/VoiceText.hpp"

namespace daxel::ExemplarSelector {
namespace {

/// The topic's words without stop words.
VoiceText::WordSet topicWords(const VoiceSituation& s) {
    VoiceText::WordSet words = VoiceText::wordSet(s.topicText);
    std::erase_if(words, [](const std::string& w) { return StyleFingerprintCalculator::stopwords().contains(w); });
    return words;
}

double relevance(const AuthoredSample& c, const VoiceText::WordSet& words, const VoiceSituation& s,
                 const VoiceText::WordSet& topic) {
    double match = 0.04;
    if (s.audience && c.audience && *s.audience == *c.audience) match = 0.4;
    else if (s.appBundleID && c.app.bundleID && *s.appBundleID == *c.app.bundleID) match = 0.24;
    else if (s.host && c.host && *s.host == *c.host) match = 0.24;
    else if (s.register_ && *s.register_ == c.register_) match = 0.16;

    double topicShare = 0;
    if (!topic.empty()) {
        std::size_t shared = 0;
        for (const auto& w : topic)
            if (words.contains(w)) ++shared;
        auto q = static_cast<double>(std::clamp<std::size_t>(topic.size(), 3, 8));
        topicShare = 0.2 * std::min(1.0, static_cast<double>(shared) / q);
    }

    double ageDays = std::max(0.0, s.now.secondsSince(c.writtenAt) / 86400);
    double recency = 0.2 * std::exp2(-ageDays / 60);

    double length = 0.1;
    if (s.targetWords && *s.targetWords > 0) {
        constexpr double ln4 = 1.3862943611198906;
        double w = static_cast<double>(std::max<int64_t>(1, c.wordCount));
        double t = static_cast<double>(*s.targetWords);
        length = 0.2 * (1 - std::min(1.0, std::abs(std::log(w / t)) / ln4));
    }

    double r = match + topicShare + recency + length;
    return c.origin.isCorrection() ? r * 1.35 : r;
}

}  // namespace

double relevance(const AuthoredSample& sample, const VoiceSituation& situation) {
    return relevance(sample, VoiceText::wordSet(sample.text), situation, topicWords(situation));
}

std::vector<AuthoredSample> select(const std::vector<AuthoredSample>& samples, const VoiceSituation& situation,
                                   int64_t count, double lambda) {
    struct Candidate {
        const AuthoredSample* sample;
        VoiceText::WordSet words;
        double relevance;
        double nearest;  ///< the largest Jaccard with a chosen sample so far
    };
    std::vector<Candidate> remaining;
    for (const auto& sample : samples)
        if (!sample.isExcluded && sample.wordCount >= 1) remaining.push_back({&sample, {}, 0, 0});
    if (count <= 0 || remaining.empty()) return {};

    const VoiceText::WordSet topic = topicWords(situation);
    for (auto& c : remaining) {
        c.words = VoiceText::wordSet(c.sample->text);
        c.relevance = relevance(*c.sample, c.words, situation, topic);
    }

    const auto k = std::min(remaining.size(), static_cast<std::size_t>(count));
    std::vector<AuthoredSample> chosen;
    while (chosen.size() < k && !remaining.empty()) {
        std::size_t best = 0;
        double bestValue = 0;
        for (std::size_t i = 0; i < remaining.size(); ++i) {
            const Candidate& c = remaining[i];
            double value = lambda * c.relevance - (1 - lambda) * c.nearest;
            if (i == 0 || value > bestValue ||
                (value == bestValue && c.sample->writtenAt > remaining[best].sample->writtenAt)) {
                best = i;
                bestValue = value;
            }
        }
        Candidate picked = std::move(remaining[best]);
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(best));
        // Only the newly chosen sample can raise a candidate's largest similarity to the chosen ones.
        for (auto& c : remaining) c.nearest = std::max(c.nearest, VoiceText::jaccard(c.words, picked.words));
        chosen.push_back(*picked.sample);
    }
    return chosen;
}

}  // namespace daxel::ExemplarSelector
