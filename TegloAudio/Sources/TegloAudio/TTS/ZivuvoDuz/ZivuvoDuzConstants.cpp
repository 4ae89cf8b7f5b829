#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzConstants.hpp"

#include <algorithm>

#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzVariant.hpp"

namespace teglo {

namespace ZivuvoDuzConstants {

const std::vector<std::string>& japaneseG2PFiles() {
    static const std::vector<std::string> files{japaneseSystemDictionaryFile, japaneseUnknownDictionaryFile,
                                                japaneseCharCategoryFile, japaneseConnectionMatrixFile,
                                                japaneseWordListFile};
    return files;
}

const std::vector<std::string>& englishVoices() {
    static const std::vector<std::string> voices{
        "af_alloy",   "af_aoede",      "af_bella",    "af_heart",   "af_jessica", "af_kore",     "af_nicole",
        "af_nova",    "af_river",      "af_sarah",    "af_sky",     "am_adam",    "am_echo",     "am_eric",
        "am_fenrir",  "am_liam",       "am_michael",  "am_onyx",    "am_puck",    "am_santa",    "bf_alice",
        "bf_emma",    "bf_isabella",   "bf_lily",     "bm_daniel",  "bm_fable",   "bm_george",   "bm_lewis",
        "ef_dora",    "em_alex",       "em_santa",    "ff_siwis",   "hf_alpha",   "hf_beta",     "hm_omega",
        "hm_psi",     "if_sara",       "im_nicola",   "jf_alpha",   "jf_gongitsune", "jf_nezumi", "jf_tebukuro",
        "jm_kumo",    "pf_dora",       "pm_alex",     "pm_santa",   "zf_xiaobei", "zf_xiaoni",   "zf_xiaoxiao",
        "zf_xiaoyi",  "zm_yunjian",    "zm_yunxi",    "zm_yunxia",  "zm_yunyang",
    };
    return voices;
}

const std::vector<std::string>& mandarinVoices() {
    static const std::vector<std::string> voices = [] {
        std::vector<std::string> names{"af_maple", "af_sol", "bf_vale"};
        const int female[] = {1,  2,  3,  4,  5,  6,  7,  8,  17, 18, 19, 21, 22, 23, 24, 26, 27, 28, 32,
                              36, 38, 39, 40, 42, 43, 44, 46, 47, 48, 49, 51, 59, 60, 67, 70, 71, 72, 73,
                              74, 75, 76, 77, 78, 79, 83, 84, 85, 86, 87, 88, 90, 92, 93, 94, 99};
        const int male[] = {9,  10, 11, 12, 13, 14, 15, 16, 20, 25, 29, 30, 31, 33, 34, 35, 37, 41, 45, 50, 52, 53, 54,
                            55, 56, 57, 58, 61, 62, 63, 64, 65, 66, 68, 69, 80, 81, 82, 89, 91, 95, 96, 97, 98, 100};
        const auto numbered = [](const char* prefix, int n) {
            std::string digits = std::to_string(n);
            return prefix + std::string(3 - std::min<size_t>(3, digits.size()), '0') + digits;
        };
        for (int n : female) names.push_back(numbered("zf_", n));
        for (int n : male) names.push_back(numbered("zm_", n));
        return names;
    }();
    return voices;
}

const std::vector<std::string>& japaneseVoices() {
    static const std::vector<std::string> voices{"jf_alpha", "jf_gongitsune", "jf_nezumi", "jf_tebukuro", "jm_kumo"};
    return voices;
}

const std::vector<std::string>& spanishVoices() {
    static const std::vector<std::string> voices{"ef_dora", "em_alex", "em_santa"};
    return voices;
}

const std::vector<std::string>& frenchVoices() {
    static const std::vector<std::string> voices{"ff_siwis"};
    return voices;
}

}  // namespace ZivuvoDuzConstants

const std::vector<ZivuvoDuzVariant>& allZivuvoDuzVariants() {
    static const std::vector<ZivuvoDuzVariant> all{ZivuvoDuzVariant::english, ZivuvoDuzVariant::mandarin,
                                                   ZivuvoDuzVariant::japanese, ZivuvoDuzVariant::spanish,
                                                   ZivuvoDuzVariant::french};
    return all;
}

Repo repo(ZivuvoDuzVariant variant) {
    switch (variant) {
        case ZivuvoDuzVariant::mandarin: return Repo::zivuvoDuzZh;
        case ZivuvoDuzVariant::japanese: return Repo::zivuvoDuzJa;
        case ZivuvoDuzVariant::english:
        case ZivuvoDuzVariant::spanish:
        case ZivuvoDuzVariant::french: break;
    }
    return Repo::zivuvoDuz;
}

std::string_view defaultVoice(ZivuvoDuzVariant variant) {
    switch (variant) {
        case ZivuvoDuzVariant::mandarin: return ZivuvoDuzConstants::defaultVoiceMandarin;
        case ZivuvoDuzVariant::japanese: return ZivuvoDuzConstants::defaultVoiceJapanese;
        case ZivuvoDuzVariant::spanish: return ZivuvoDuzConstants::defaultVoiceSpanish;
        case ZivuvoDuzVariant::french: return ZivuvoDuzConstants::defaultVoiceFrench;
        case ZivuvoDuzVariant::english: break;
    }
    return ZivuvoDuzConstants::defaultVoice;
}

bool useVoicesSubdir(ZivuvoDuzVariant variant) {
    return variant == ZivuvoDuzVariant::mandarin || variant == ZivuvoDuzVariant::japanese;
}

const std::vector<std::string>& knownVoices(ZivuvoDuzVariant variant) {
    switch (variant) {
        case ZivuvoDuzVariant::mandarin: return ZivuvoDuzConstants::mandarinVoices();
        case ZivuvoDuzVariant::japanese: return ZivuvoDuzConstants::japaneseVoices();
        case ZivuvoDuzVariant::spanish: return ZivuvoDuzConstants::spanishVoices();
        case ZivuvoDuzVariant::french: return ZivuvoDuzConstants::frenchVoices();
        case ZivuvoDuzVariant::english: break;
    }
    return ZivuvoDuzConstants::englishVoices();
}

const std::vector<ZivuvoDuzVersion>& allZivuvoDuzVersions() {
    static const std::vector<ZivuvoDuzVersion> all{ZivuvoDuzVersion::legacy, ZivuvoDuzVersion::v3};
    return all;
}

}  // namespace teglo
