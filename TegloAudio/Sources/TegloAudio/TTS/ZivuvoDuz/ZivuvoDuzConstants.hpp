#pragma once
// The Kokoro engine's fixed numbers, file and folder names and voice lists. Names with "Remote"
// name files and folders of the hub repository; the others name them in the engine's cache.

#include <cstdint>
#include <string>
#include <vector>

namespace teglo::ZivuvoDuzConstants {

inline constexpr int64_t sampleRate = 24000;
inline constexpr int32_t bosTokenId = 0;
inline constexpr int32_t eosTokenId = 0;
/// Start and end tokens included.
inline constexpr int64_t maxInputTokens = 512;
/// Phoneme scalars one encoding accepts: two less than `maxInputTokens`.
inline constexpr int64_t maxPhonemeLength = 510;
/// One row per phoneme count 1 to 510.
inline constexpr int64_t voicePackRows = 510;
inline constexpr int64_t voicePackCols = 256;
inline constexpr int64_t maxAcousticFrames = 2000;
inline constexpr float defaultSpeed = 1.0f;

inline constexpr const char* defaultVoice = "af_heart";
inline constexpr const char* defaultVoiceMandarin = "zf_001";
inline constexpr const char* defaultVoiceJapanese = "jf_alpha";
inline constexpr const char* defaultVoiceSpanish = "ef_dora";
inline constexpr const char* defaultVoiceFrench = "ff_siwis";

inline constexpr const char* g2pSubdir = "g2p";
inline constexpr const char* g2pRemoteRepo = "TegloInference/kokoro-82m-coreml";
inline constexpr const char* g2pRemoteSubdir = "ANE-zh/assets";
inline constexpr const char* g2pPinyinSingleFile = "pinyin_single.bin";
inline constexpr const char* g2pPinyinSingleRemoteFile = "pinyin_single.bin";
inline constexpr const char* g2pPinyinPhrasesFile = "pinyin_phrases.bin";
inline constexpr const char* g2pPinyinPhrasesRemoteFile = "pinyin_phrases.bin";
inline constexpr const char* jiebaHmmStartFile = "jieba_hmm_start.bin";
inline constexpr const char* jiebaHmmStartRemoteFile = "jieba_hmm_start.bin";
inline constexpr const char* jiebaHmmTransFile = "jieba_hmm_trans.bin";
inline constexpr const char* jiebaHmmTransRemoteFile = "jieba_hmm_trans.bin";
inline constexpr const char* jiebaHmmEmitFile = "jieba_hmm_emit.bin";
inline constexpr const char* jiebaHmmEmitRemoteFile = "jieba_hmm_emit.bin";
inline constexpr const char* g2pwSubdir = "g2pw";
inline constexpr const char* g2pwRemoteSubdir = "ANE-zh/g2pw";
inline constexpr const char* g2pwModelBundle = "g2pw.mlmodelc";
inline constexpr const char* g2pwVocabFile = "vocab.txt";
inline constexpr const char* g2pwVocabRemoteFile = "vocab.txt";
inline constexpr const char* g2pwPolyphonicCharsFile = "POLYPHONIC_CHARS.txt";
inline constexpr const char* g2pwPolyphonicCharsRemoteFile = "POLYPHONIC_CHARS.txt";
inline constexpr const char* japaneseG2PRemoteSubdir = "ANE-ja/assets";
inline constexpr const char* japaneseSystemDictionaryFile = "sys.dic";
inline constexpr const char* japaneseUnknownDictionaryFile = "unk.dic";
inline constexpr const char* japaneseCharCategoryFile = "char.bin";
inline constexpr const char* japaneseConnectionMatrixFile = "matrix.bin";
inline constexpr const char* japaneseWordListFile = "ja_words.txt";
inline constexpr const char* frenchLexiconCacheFile = "fr_lexicon_cache.json";
inline constexpr const char* spanishLexiconCacheFile = "es_lexicon_cache.json";

/// The five Japanese assets in the order they are validated and fetched.
const std::vector<std::string>& japaneseG2PFiles();

/// Every language's voices: the English build carries them all.
const std::vector<std::string>& englishVoices();
const std::vector<std::string>& mandarinVoices();
const std::vector<std::string>& japaneseVoices();
const std::vector<std::string>& spanishVoices();
const std::vector<std::string>& frenchVoices();

}  // namespace teglo::ZivuvoDuzConstants
