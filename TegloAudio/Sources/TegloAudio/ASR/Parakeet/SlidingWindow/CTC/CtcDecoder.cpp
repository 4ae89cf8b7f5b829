#include "TegloAudio/ASR/Parakeet/SlidingWindow/CTC/CtcDecoder.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

namespace teglo {
namespace {

constexpr float negInf = -std::numeric_limits<float>::infinity();
const std::string wordStart = "\xE2\x96\x81";  // U+2581

struct PrefixHash {
    size_t operator()(const std::vector<int>& prefix) const noexcept {
        size_t h = prefix.size();
        for (int id : prefix) h ^= std::hash<int>()(id) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h;
    }
};

/// The next frame's beams in the order they were first reached, found by prefix.
class BeamMap {
public:
    /// The entry for `prefix`, made from `fresh` when missing; `isNew` tells which.
    CtcBeam& entry(const std::vector<int>& prefix, const CtcBeam& fresh, bool& isNew) {
        const auto [it, inserted] = index_.emplace(prefix, beams_.size());
        isNew = inserted;
        if (inserted) beams_.push_back(fresh);
        return beams_[it->second];
    }
    std::vector<CtcBeam> take() { return std::move(beams_); }

private:
    std::unordered_map<std::vector<int>, size_t, PrefixHash> index_;
    std::vector<CtcBeam> beams_;
};

std::string joined(const std::vector<std::string>& pieces) {
    std::string out;
    for (const auto& p : pieces) out += p;
    return out;
}

bool isHorizontalSpace(unsigned char c) { return c == ' ' || c == '\t'; }

/// Length in bytes of a leading horizontal white-space character other than space and tab
/// (no-break space, the U+2000 spaces, narrow no-break, medium mathematical and ideographic).
size_t unicodeSpaceAt(const std::string& s, size_t i) {
    static const char* const spaces[] = {"\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
                                         "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
                                         "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
                                         "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
    for (const char* sp : spaces) {
        const std::string_view v(sp);
        if (s.compare(i, v.size(), v) == 0) return v.size();
    }
    return 0;
}

std::string trimmedHorizontally(const std::string& s) {
    size_t b = 0;
    for (;;) {
        if (b < s.size() && isHorizontalSpace(static_cast<unsigned char>(s[b]))) ++b;
        else if (const size_t n = b < s.size() ? unicodeSpaceAt(s, b) : 0) b += n;
        else break;
    }
    size_t e = s.size();
    for (;;) {
        if (e > b && isHorizontalSpace(static_cast<unsigned char>(s[e - 1]))) {
            --e;
            continue;
        }
        bool found = false;
        for (size_t len = 2; len <= 3 && !found; ++len)
            if (e >= b + len && unicodeSpaceAt(s, e - len) == len) {
                e -= len;
                found = true;
            }
        if (!found) break;
    }
    return s.substr(b, e - b);
}

std::string pieceOf(const CtcVocabulary& vocabulary, int id) {
    const auto it = vocabulary.find(id);
    return it == vocabulary.end() ? std::string() : it->second;
}

/// The word step of one candidate: the score δ and the beam's word state after the piece.
struct WordStep {
    float delta = 0;
    std::vector<std::string> wordPieces;
    std::optional<std::string> prevWord;
};

WordStep wordStep(const CtcBeam& beam, const std::string& piece, const ARPALanguageModel& lm, float lmWeight,
                  float wordBonus) {
    WordStep step{0, beam.wordPieces, beam.prevWord};
    if (piece.starts_with(wordStart)) {
        const std::string word = joined(beam.wordPieces);
        if (!word.empty()) {
            step.delta = wordBonus + lmWeight * lm.score(word, beam.prevWord);
            step.prevWord = word;
        }
        step.wordPieces.clear();
        const std::string rest = piece.substr(wordStart.size());
        if (!rest.empty()) step.wordPieces.push_back(rest);
    } else {
        step.wordPieces.push_back(piece);
    }
    return step;
}

std::vector<std::vector<float>> nested(const MLMultiArray& array) {
    const auto& shape = array.shape();
    if (shape.size() < 3) return {};
    const auto T = static_cast<size_t>(shape[1]);
    const auto V = static_cast<size_t>(shape[2]);
    const auto* data = static_cast<const float*>(array.dataPointer());
    std::vector<std::vector<float>> out(T, std::vector<float>(V));
    for (size_t t = 0; t < T; ++t) std::copy(data + t * V, data + (t + 1) * V, out[t].begin());
    return out;
}

}  // namespace

float logAddExp(float a, float b) {
    if (a == negInf) return b;
    if (b == negInf) return a;
    const float m = a <= b ? b : a;
    return m + std::log(std::exp(a - m) + std::exp(b - m));
}

float CtcBeam::totalAcoustic() const { return logAddExp(pBlank, pNonBlank); }

std::string decodeCtcTokenIds(const std::vector<int>& ids, const CtcVocabulary& vocabulary) {
    std::string text;
    for (int id : ids) text += pieceOf(vocabulary, id);
    std::string spaced;
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, wordStart.size(), wordStart) == 0) {
            spaced += ' ';
            i += wordStart.size();
        } else {
            spaced += text[i++];
        }
    }
    return trimmedHorizontally(spaced);
}

std::string ctcGreedyDecode(const std::vector<std::vector<float>>& logProbs, const CtcVocabulary& vocabulary,
                            int blankId) {
    std::vector<int> ids;
    std::optional<int> previous;
    for (const auto& frame : logProbs) {
        if (frame.empty()) continue;
        int best = 0;
        for (size_t v = 1; v < frame.size(); ++v)
            if (frame[v] > frame[static_cast<size_t>(best)]) best = static_cast<int>(v);
        if (best != blankId && best != previous) ids.push_back(best);
        previous = best;
    }
    return decodeCtcTokenIds(ids, vocabulary);
}

std::string ctcGreedyDecode(const MLMultiArray& logProbs, const CtcVocabulary& vocabulary, int blankId) {
    const auto& shape = logProbs.shape();
    if (shape.size() < 3) return "";
    const auto T = shape[1];
    const auto V = shape[2];
    const auto* data = static_cast<const float*>(logProbs.dataPointer());
    std::vector<int> ids;
    std::optional<int> previous;
    for (int64_t t = 0; t < T; ++t) {
        float bestValue = negInf;
        int best = 0;
        for (int64_t v = 0; v < V; ++v)
            if (data[t * V + v] > bestValue) {
                bestValue = data[t * V + v];
                best = static_cast<int>(v);
            }
        if (best != blankId && best != previous) ids.push_back(best);
        previous = best;
    }
    return decodeCtcTokenIds(ids, vocabulary);
}

std::vector<CtcBeam> ctcBeamSearchBeams(const std::vector<std::vector<float>>& logProbs,
                                        const CtcVocabulary& vocabulary, const ARPALanguageModel* lm, int beamWidth,
                                        float lmWeight, float wordBonus, int blankId, int tokenCandidates) {
    if (logProbs.empty() || logProbs.front().empty()) return {};
    const size_t V = logProbs.front().size();
    std::vector<CtcBeam> beams{CtcBeam{{}, 0, negInf, 0, {}, std::nullopt}};
    std::vector<int> order(V);

    for (const auto& lp : logProbs) {
        const float blank =
            blankId >= 0 && static_cast<size_t>(blankId) < lp.size() ? lp[static_cast<size_t>(blankId)] : negInf;
        order.resize(V);
        std::iota(order.begin(), order.end(), 0);
        std::erase(order, blankId);
        const size_t candidates = std::min(order.size(), static_cast<size_t>(std::max(0, tokenCandidates)));
        // Only the first `candidates` of the order (value descending, then id ascending) are used.
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(candidates), order.end(),
                          [&](int a, int b) {
                              const float x = lp[static_cast<size_t>(a)], y = lp[static_cast<size_t>(b)];
                              return x > y || (x == y && a < b);
                          });

        BeamMap next;
        bool isNew = false;
        for (const CtcBeam& beam : beams) {
            const float A = beam.totalAcoustic();
            {
                CtcBeam fresh{beam.prefix, blank + A, negInf, beam.lmScore, beam.wordPieces, beam.prevWord};
                CtcBeam& e = next.entry(beam.prefix, fresh, isNew);
                if (!isNew) e.pBlank = logAddExp(e.pBlank, blank + A);
            }
            for (size_t k = 0; k < candidates; ++k) {
                const int c = order[k];
                const float s = lp[static_cast<size_t>(c)];
                WordStep step{0, beam.wordPieces, beam.prevWord};
                if (lm) step = wordStep(beam, pieceOf(vocabulary, c), *lm, lmWeight, wordBonus);
                float e = A + s;
                if (!beam.prefix.empty() && beam.prefix.back() == c) {
                    CtcBeam fresh{beam.prefix, negInf, beam.pNonBlank + s, beam.lmScore, beam.wordPieces,
                                  beam.prevWord};
                    CtcBeam& same = next.entry(beam.prefix, fresh, isNew);
                    if (!isNew) same.pNonBlank = logAddExp(same.pNonBlank, beam.pNonBlank + s);
                    e = beam.pBlank + s;
                }
                std::vector<int> extended = beam.prefix;
                extended.push_back(c);
                CtcBeam fresh{extended, negInf, e, beam.lmScore + step.delta, std::move(step.wordPieces),
                              std::move(step.prevWord)};
                CtcBeam& grown = next.entry(extended, fresh, isNew);
                if (!isNew) grown.pNonBlank = logAddExp(grown.pNonBlank, e);
            }
        }
        beams = next.take();
        std::stable_sort(beams.begin(), beams.end(),
                         [](const CtcBeam& a, const CtcBeam& b) { return a.total() > b.total(); });
        if (beams.size() > static_cast<size_t>(std::max(0, beamWidth))) beams.resize(static_cast<size_t>(std::max(0, beamWidth)));
    }

    if (lm) {
        for (CtcBeam& beam : beams) {
            const std::string word = joined(beam.wordPieces);
            if (!word.empty()) beam.lmScore += wordBonus + lmWeight * lm->score(word, beam.prevWord);
        }
    }
    std::stable_sort(beams.begin(), beams.end(),
                     [](const CtcBeam& a, const CtcBeam& b) { return a.total() > b.total(); });
    return beams;
}

std::string ctcBeamSearch(const std::vector<std::vector<float>>& logProbs, const CtcVocabulary& vocabulary,
                          const ARPALanguageModel* lm, int beamWidth, float lmWeight, float wordBonus, int blankId,
                          int tokenCandidates) {
    const auto beams =
        ctcBeamSearchBeams(logProbs, vocabulary, lm, beamWidth, lmWeight, wordBonus, blankId, tokenCandidates);
    return beams.empty() ? std::string() : decodeCtcTokenIds(beams.front().prefix, vocabulary);
}

std::string ctcBeamSearch(const MLMultiArray& logProbs, const CtcVocabulary& vocabulary,
                          const ARPALanguageModel* lm, int beamWidth, float lmWeight, float wordBonus, int blankId,
                          int tokenCandidates) {
    return ctcBeamSearch(nested(logProbs), vocabulary, lm, beamWidth, lmWeight, wordBonus, blankId, tokenCandidates);
}

}  // namespace teglo
