#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinToneSandhi.hpp"

#include <optional>
#include <stdexcept>

namespace teglo {

using Syllable = MandarinPinyinNormalizer::Syllable;

namespace {

constexpr std::string_view erSuffix = "儿";
constexpr std::string_view erSuffixTraditional = "兒";

/// The tone of 一 before a syllable of `following` tone.
int yiSandhiTone(int following, int current) {
    if (following >= 1 && following <= 3) return 4;
    if (following == 4) return 2;
    return current;
}

std::string erhuaFolded(const std::vector<std::string_view>& characters) {
    std::string text;
    for (const std::string_view c : characters) text += c == erSuffixTraditional ? erSuffix : c;
    return text;
}

std::string erhuaLastCharacters(const std::vector<std::string_view>& characters, std::size_t count) {
    const std::size_t from = characters.size() > count ? characters.size() - count : 0;
    return erhuaFolded(std::vector<std::string_view>(characters.begin() + static_cast<std::ptrdiff_t>(from), characters.end()));
}

/// Every syllable but the last of each run of tone-3 syllables in [from, to) gets tone 2.
void sandhiThirdToneRuns(std::vector<Syllable>& syllables, std::size_t from, std::size_t to) {
    std::size_t i = from;
    while (i < to) {
        if (syllables[i].tone != 3) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < to && syllables[end].tone == 3) ++end;
        for (std::size_t k = i; k + 1 < end; ++k) syllables[k].tone = 2;
        i = end;
    }
}

}  // namespace

namespace MandarinErhua {

const std::unordered_set<std::string>& mustErhua() {
    static const std::unordered_set<std::string> words{"小院儿", "胡同儿", "范儿", "老汉儿",
                                                       "撒欢儿", "寻老礼儿", "妥妥儿", "媳妇儿"};
    return words;
}

const std::unordered_set<std::string>& notErhua() {
    static const std::unordered_set<std::string> words{
        "虐儿", "为儿", "护儿", "瞒儿", "救儿", "替儿", "有儿", "一儿", "我儿", "俺儿", "妻儿",
        "拐儿", "聋儿", "乞儿", "患儿", "幼儿", "孤儿", "婴儿", "婴幼儿", "连体儿", "脑瘫儿", "流浪儿",
        "体弱儿", "混血儿", "蜜雪儿", "舫儿", "祖儿", "美儿", "应采儿", "可儿", "侄儿", "孙儿", "侄孙儿",
        "女儿", "男儿", "红孩儿", "花儿", "虫儿", "马儿", "鸟儿", "猪儿", "猫儿", "狗儿", "少儿"};
    return words;
}

bool isSuffix(const std::vector<std::string_view>& word, const std::vector<std::string_view>& preceding) {
    if (word.empty() || (word.back() != erSuffix && word.back() != erSuffixTraditional)) return false;
    std::vector<std::string_view> judged;
    if (word.size() == 1) {
        if (preceding.empty()) return false;
        const std::size_t from = preceding.size() > 2 ? preceding.size() - 2 : 0;
        judged.assign(preceding.begin() + static_cast<std::ptrdiff_t>(from), preceding.end());
        judged.push_back(word.back());
    } else {
        judged = word;
    }
    const std::string text = erhuaFolded(judged);
    if (mustErhua().contains(text)) return true;
    if (notErhua().contains(text) || notErhua().contains(erhuaLastCharacters(judged, 2)) ||
        notErhua().contains(erhuaLastCharacters(judged, 3))) {
        return false;
    }
    return true;
}

void merge(std::vector<Syllable>& syllables) {
    if (syllables.size() < 2) return;
    std::size_t a = syllables.size() - 1;
    while (a >= 1) {
        Syllable& previous = syllables[a - 1];
        if (syllables[a].base == "er" && syllables[a].isErhuaSuffix && !previous.base.empty() && previous.base != "er") {
            previous.erhua = true;
            syllables.erase(syllables.begin() + static_cast<std::ptrdiff_t>(a));
            if (a < 2) break;
            a -= 2;
        } else {
            --a;
        }
    }
}

}  // namespace MandarinErhua

namespace MandarinToneSandhi {

void apply(std::vector<Syllable>& syllables) {
    if (syllables.size() < 2) return;
    for (std::size_t i = 0; i + 1 < syllables.size(); ++i) {
        Syllable& s = syllables[i];
        const int next = syllables[i + 1].tone;
        if (s.base == "bu" && s.tone == 4 && next == 4) s.tone = 2;
        else if (s.base == "yi" && s.tone == 1) s.tone = yiSandhiTone(next, s.tone);
    }
    sandhiThirdToneRuns(syllables, 0, syllables.size());
}

}  // namespace MandarinToneSandhi

namespace MandarinToneSandhiPOS {

namespace {

void applyBuYiSandhi(std::vector<Syllable>& syllables, const std::vector<WordRange>& words,
                     const std::vector<std::string>& tags) {
    std::vector<std::optional<std::size_t>> wordOf(syllables.size());
    for (std::size_t w = 0; w < words.size(); ++w) {
        for (std::size_t i = words[w].first; i < words[w].second && i < syllables.size(); ++i) wordOf[i] = w;
    }
    for (std::size_t i = 0; i + 1 < syllables.size(); ++i) {
        Syllable& s = syllables[i];
        const int next = syllables[i + 1].tone;
        if (s.base == "bu" && s.tone == 4 && next == 4) {
            const bool questionForm = i > 0 && syllables[i - 1].base == syllables[i + 1].base;
            if (!questionForm) s.tone = 2;
        } else if (s.base == "yi" && s.tone == 1) {
            const auto& w = wordOf[i];
            const bool numeral = w && words[*w].second - words[*w].first == 1 && tags[*w] == "m";
            if (!numeral) s.tone = yiSandhiTone(next, s.tone);
        }
    }
}

void applyThirdToneSandhi(std::vector<Syllable>& syllables, const std::vector<WordRange>& words) {
    for (const WordRange& w : words) sandhiThirdToneRuns(syllables, w.first, w.second);
    for (std::size_t w = 0; w + 1 < words.size(); ++w) {
        const WordRange& earlier = words[w];
        const WordRange& later = words[w + 1];
        if (earlier.first == earlier.second || later.first == later.second) continue;
        Syllable& last = syllables[earlier.second - 1];
        if (last.tone == 3 && syllables[later.first].tone == 3) last.tone = 2;
    }
}

}  // namespace

void apply(std::vector<Syllable>& syllables, const std::vector<WordRange>& words, const std::vector<std::string>& tags) {
    if (words.size() != tags.size()) throw std::invalid_argument("MandarinToneSandhiPOS: one tag per word is needed");
    for (const WordRange& w : words) {
        if (w.first > w.second || w.second > syllables.size()) {
            throw std::invalid_argument("MandarinToneSandhiPOS: a word range lies outside the syllables");
        }
    }
    if (syllables.size() <= 1) return;
    applyBuYiSandhi(syllables, words, tags);
    applyThirdToneSandhi(syllables, words);
}

}  // namespace MandarinToneSandhiPOS

}  // namespace teglo
