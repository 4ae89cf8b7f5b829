#include "DaxelAI/Embeddings/SentenceEmbedding.hpp"

#include <cmath>

#include "DaxelCore/Privacy/ContentFingerprint.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {

std::shared_ptr<const SentenceEmbedding> SentenceEmbedding::forLanguage(std::string_view languageCode) {
    if (languageCode != "en") return nullptr;
    static const auto english = std::make_shared<const HashedSentenceEmbedding>();
    return english;
}

namespace {

/// Adds a feature: its hash picks the dimension, the hash's top bit the sign.
void add(std::vector<double>& v, std::string_view feature, double weight) {
    const std::uint64_t h = ContentFingerprint::fnv1a(feature);
    const auto index = static_cast<std::size_t>(h % static_cast<std::uint64_t>(v.size()));
    v[index] += (h >> 63) != 0 ? -weight : weight;
}

}  // namespace

std::optional<std::vector<double>> HashedSentenceEmbedding::vector(std::string_view text) const {
    std::vector<std::string> words;
    for (std::string_view word : Text::words(text)) {
        std::string folded = Text::lowercased(Text::caseFolded(Text::foldingDiacritics(word)));
        if (!folded.empty()) words.push_back(std::move(folded));
    }
    if (words.empty()) return std::nullopt;

    std::vector<double> v(static_cast<std::size_t>(dimensions), 0.0);
    for (std::size_t i = 0; i < words.size(); ++i) {
        add(v, "w:" + words[i], 1.0);
        if (i + 1 < words.size()) add(v, "p:" + words[i] + " " + words[i + 1], 0.7);
        const std::string marked = "^" + words[i] + "$";
        const auto characters = Text::graphemes(marked);
        for (std::size_t k = 0; k + 3 <= characters.size(); ++k) {
            std::string trigram = "t:";
            for (std::size_t j = k; j < k + 3; ++j) trigram.append(characters[j]);
            add(v, trigram, 0.4);
        }
    }
    double sum = 0;
    for (double x : v) sum += x * x;
    if (!(sum > 0)) return std::nullopt;
    const double length = std::sqrt(sum);
    for (double& x : v) x /= length;
    return v;
}

}  // namespace daxel
