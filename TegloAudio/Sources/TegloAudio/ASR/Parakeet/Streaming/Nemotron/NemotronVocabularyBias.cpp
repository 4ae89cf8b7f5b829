#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/NemotronVocabularyBias.hpp"

#include "DaxelCore/Support/Text.hpp"

namespace teglo {

namespace Text = daxel::Text;

namespace {

constexpr char32_t biasWordMarker = U'\u2581';

bool biasIsCJK(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF);
}

bool biasIsWhiteSpaceCharacter(std::string_view grapheme) {
    size_t offset = 0;
    return !grapheme.empty() && Text::isWhiteSpace(Text::decodeCodePoint(grapheme, offset));
}

std::u32string biasNormalizedScalars(std::string_view text) {
    return Text::codePoints(Text::normalized(Text::lowercased(text), Text::NormalizationForm::nfc));
}

}  // namespace

NemotronVocabularyBias::~NemotronVocabularyBias() = default;

float NemotronVocabularyBias::boost(const CustomVocabularyTerm& term, float defaultBoost) {
    const auto& weight = term.weight();
    return weight && *weight <= 6.0f ? *weight : defaultBoost;
}

std::vector<std::string> NemotronVocabularyBias::usableSurfaces(const CustomVocabularyTerm& term, float defaultBoost) {
    const float termBoost = boost(term, defaultBoost);
    if (!(termBoost > 0)) return {};
    std::vector<std::string> surfaces{term.text()};
    if (term.aliases()) surfaces.insert(surfaces.end(), term.aliases()->begin(), term.aliases()->end());
    std::vector<std::string> usable;
    for (auto& surface : surfaces) {
        size_t characters = 0;
        for (std::string_view grapheme : Text::graphemes(surface))
            if (!biasIsWhiteSpaceCharacter(grapheme)) ++characters;
        bool cjk = false;
        for (char32_t c : Text::codePoints(surface)) cjk = cjk || biasIsCJK(c);
        if (characters >= (cjk ? 2u : 3u)) usable.push_back(std::move(surface));
    }
    return usable;
}

std::u32string NemotronVocabularyBias::pieceForm(const std::string& surface) {
    const std::string normal = Text::normalized(Text::lowercased(surface), Text::NormalizationForm::nfc);
    size_t first = 0;
    const bool markers = normal.empty() || !biasIsCJK(Text::decodeCodePoint(normal, first));
    std::u32string form;
    bool afterSpace = true;
    for (std::string_view grapheme : Text::graphemes(normal)) {
        if (biasIsWhiteSpaceCharacter(grapheme)) {
            afterSpace = true;
            continue;
        }
        if (afterSpace && markers) form.push_back(biasWordMarker);
        afterSpace = false;
        form += Text::codePoints(grapheme);
    }
    return form;
}

std::unique_ptr<NemotronVocabularyBias> NemotronVocabularyBias::make(const std::vector<CustomVocabularyTerm>& terms,
                                                                     const std::map<int64_t, std::string>& pieces, float defaultBoost) {
    std::unique_ptr<NemotronVocabularyBias> bias(new NemotronVocabularyBias());
    for (const auto& term : terms) {
        const float termBoost = boost(term, defaultBoost);
        for (const auto& surface : usableSurfaces(term, defaultBoost)) {
            bias->entries_.push_back({pieceForm(surface), termBoost});
            bias->tailCap_ = std::max(bias->tailCap_, bias->entries_.back().pieceForm.size());
        }
    }
    if (bias->entries_.empty()) return nullptr;
    for (const auto& [id, piece] : pieces) {
        // Special and language-tag pieces are never proposed nor matched.
        if (piece.size() >= 2 && piece.front() == '<' && piece.back() == '>') continue;
        std::u32string normal = biasNormalizedScalars(piece);
        bias->idsByPiece_[normal].push_back(id);
        bias->pieceById_.emplace(id, std::move(normal));
    }
    for (size_t k = 0; k < bias->entries_.size(); ++k) {
        TrieNode* node = &bias->trieRoot_;
        for (char32_t c : bias->entries_[k].pieceForm) {
            auto& child = node->children[c];
            if (!child) child = std::make_unique<TrieNode>();
            child->entryIndices.push_back(k);
            node = child.get();
        }
    }
    for (const auto& entry : bias->entries_) accumulate(entry, 0, bias->idsByPiece_, bias->freshStartCandidates_);
    for (const auto& [id, value] : bias->freshStartCandidates_) bias->freshStartList_.push_back({id, value});
    return bias;
}

void NemotronVocabularyBias::accumulate(const Entry& entry, size_t offset, const IdsByPiece& idsByPiece, std::map<int64_t, float>& into) {
    const std::u32string& form = entry.pieceForm;
    if (offset >= form.size()) return;
    const bool wordInitialStart = offset == 0 && form.front() == biasWordMarker;
    std::u32string piece;
    size_t letters = 0;
    for (size_t i = offset; i < form.size(); ++i) {
        piece.push_back(form[i]);
        if (form[i] != biasWordMarker) ++letters;
        if (piece.size() == 1 && piece.front() == biasWordMarker) continue;
        auto found = idsByPiece.find(piece);
        if (found == idsByPiece.end()) continue;
        // A fresh start is never proposed from a one-letter word-initial piece ("▁n").
        if (wordInitialStart && letters < 2) continue;
        for (int64_t id : found->second) {
            auto [slot, inserted] = into.try_emplace(id, entry.boost);
            if (!inserted && entry.boost > slot->second) slot->second = entry.boost;
        }
    }
}

void NemotronVocabularyBias::observe(int64_t tokenId) {
    auto found = pieceById_.find(tokenId);
    if (found == pieceById_.end()) return;
    tail_ += found->second;
    if (tail_.size() > tailCap_) tail_.erase(0, tail_.size() - tailCap_);
    cached_.reset();
}

void NemotronVocabularyBias::resetMatchState() {
    tail_.clear();
    cached_.reset();
}

const std::vector<NemotronVocabularyBias::Candidate>& NemotronVocabularyBias::candidates() {
    if (cached_) return *cached_;
    // The tokens that continue a begun term, merged into the fresh starts (both by ascending id).
    std::map<int64_t, float> continuing;
    const size_t n = tail_.size();
    for (size_t i = n - std::min(tailCap_, n); i < n; ++i) {
        const TrieNode* node = &trieRoot_;
        for (size_t j = i; j < n && node; ++j) {
            auto child = node->children.find(tail_[j]);
            node = child == node->children.end() ? nullptr : child->second.get();
        }
        if (!node) continue;
        for (size_t k : node->entryIndices) accumulate(entries_[k], n - i, idsByPiece_, continuing);
    }
    std::vector<Candidate> list;
    list.reserve(freshStartList_.size() + continuing.size());
    auto extra = continuing.begin();
    for (const auto& fresh : freshStartList_) {
        for (; extra != continuing.end() && extra->first < fresh.tokenId; ++extra) list.push_back({extra->first, extra->second});
        if (extra != continuing.end() && extra->first == fresh.tokenId) {
            list.push_back({fresh.tokenId, std::max(fresh.boost, extra->second)});
            ++extra;
        } else {
            list.push_back(fresh);
        }
    }
    for (; extra != continuing.end(); ++extra) list.push_back({extra->first, extra->second});
    cached_ = std::move(list);
    return *cached_;
}

}  // namespace teglo
