#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>
#include <iterator>

#include "../TegloAudioTests/Support/ScopedEnvironment.hpp"
#include "../TegloAudioTests/Support/TemporaryFolder.hpp"
#include "Support/TorchScriptChatterbox.hpp"
#include "Support/TorchScriptChatterboxNano.hpp"
#include "Support/TorchScriptSupertonic3.hpp"
#include "Support/TorchScriptLuxTts.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"
#include "Support/TorchScriptNeuTts.hpp"

namespace teglo {
namespace {

struct WavX5 {
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bits = 0;
    std::vector<int16_t> samples;
};

WavX5 readWavX5(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WavX5 wav;
    if (bytes.size() < 44) return wav;
    std::memcpy(&wav.channels, bytes.data() + 22, 2);
    std::memcpy(&wav.sampleRate, bytes.data() + 24, 4);
    std::memcpy(&wav.bits, bytes.data() + 34, 2);
    wav.samples.resize((bytes.size() - 44) / 2);
    std::memcpy(wav.samples.data(), bytes.data() + 44, wav.samples.size() * 2);
    return wav;
}

/// Upward zero crossings per second.
double crossingRateX5(const std::vector<int16_t>& samples) {
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) crossings += samples[i - 1] < 0 && samples[i] >= 0;
    return crossings / (static_cast<double>(samples.size()) / 24000);
}

std::pair<int, std::string> runTtsDemoX5(const std::string& arguments) {
    FILE* pipe = ::popen((std::string(TTS_DEMO) + " " + arguments + " 2>&1").c_str(), "r");
    std::string out;
    char block[4096];
    while (size_t n = std::fread(block, 1, sizeof block, pipe)) out.append(block, n);
    return {::pclose(pipe), out};
}

/// Each run of the arguments (with `out`) fails and prints its message.
void expectRefusedX5(const std::vector<std::pair<std::string, std::string>>& refused, const std::string& out) {
    for (const auto& [arguments, message] : refused) {
        const auto [status, printed] = runTtsDemoX5(arguments + out);
        EXPECT_NE(status, 0) << arguments;
        EXPECT_NE(printed.find(message), std::string::npos) << arguments << "\n" << printed;
    }
}

template <std::size_t N>
void expectRefusedX5(const std::pair<const char*, const char*> (&refused)[N], const std::string& out) {
    expectRefusedX5(std::vector<std::pair<std::string, std::string>>(std::begin(refused), std::end(refused)), out);
}

TEST(TtsDemoTest, SpeaksSyntheticTestSignalsWithoutWeights) {
    testing::TemporaryFolder home("tts-demo-home");
    testing::ScopedEnvironment environment;
    environment.set("HOME", home.path.c_str());
    const auto out = home.path / "hello.wav";
    for (const char* extra : {"--text \"Hello there.\"", "--text \"Hello there.\" --variant spanish",
                              "--text \"Hello there.\" --version v3", "--text \"Hello there.\" --phonemes",
                              "--text \"Les amis sont ici.\" --variant french", "--text 你好，你好。 --variant mandarin",
                              "--text 日本銀行に住んで遊んでいる。 --variant japanese"}) {
        std::filesystem::remove(out);
        const auto [status, printed] = runTtsDemoX5(std::string(extra) + " --out '" + out.string() + "'");
        EXPECT_EQ(status, 0) << extra << "\n" << printed;
        EXPECT_NE(printed.find("synthetic networks"), std::string::npos) << extra;
        EXPECT_NE(printed.find("phonemes: "), std::string::npos) << extra;
        EXPECT_NE(printed.find("timings (ms):"), std::string::npos) << extra;
        const auto wav = readWavX5(out);
        EXPECT_EQ(wav.channels, 1) << extra;
        EXPECT_EQ(wav.sampleRate, 24000u) << extra;
        EXPECT_EQ(wav.bits, 16) << extra;
        EXPECT_NEAR(crossingRateX5(wav.samples), 200, 3) << extra;
    }
    const auto [status, printed] = runTtsDemoX5("--engine pockettts --text hi --out '" + out.string() + "'");
    EXPECT_NE(status, 0);
    EXPECT_NE(printed.find("Unknown engine 'pockettts'; built engines: kokoro, chatterbox, supertonic3, kestrin, pocket-tts, styletts2, morvane, luxtts, neutts, chatterbox-nano"), std::string::npos) << printed;
}

TEST(TtsDemoTest, SpeaksOrdinaryEnglishWithoutWeightsFromTheDictionary) {
    testing::TemporaryFolder home("tts-demo-home");
    testing::ScopedEnvironment environment;
    environment.set("HOME", home.path.c_str());
    // Eight sentences a run (each run loads the whole lexicon); every word must be said.
    const std::vector<std::vector<std::string>> runs = {
        {"The cat sat on the mat.", "The council approved the new budget on Tuesday evening.",
         "Heavy rain is expected across the northern counties this weekend.",
         "Shares in the airline fell sharply after the announcement.",
         "The minister said the talks had been constructive.", "Police are asking witnesses to come forward.",
         "The museum will reopen to visitors next month.", "Scientists have discovered a new species of frog."},
        {"Margaret Thompson won the election in Boston.", "Doctor Patel will see you in the morning.",
         "Michael and Sarah flew from Chicago to London.", "The letter was signed by Elizabeth Warren.",
         "Jennifer Lopez performed at the stadium last night.", "David Richardson joined the company in March.",
         "Our guide in Paris was called Pierre.", "The quick brown fox joins the engineering meeting."},
        {"The train leaves at 7:45 from platform 3.", "Prices rose by 4 percent in the last quarter.",
         "The bridge is 1200 meters long.", "She was born on 12 June 1984.",
         "The team scored 21 points in the first half.", "About 350 people attended the concert.",
         "The temperature dropped to 5 degrees overnight.", "Flight 209 to Denver has been delayed."},
        {"Please remember to close the window before you leave.", "I would like a cup of coffee with milk.",
         "We are going to the beach tomorrow if the weather is nice.", "Can you tell me where the station is?",
         "The children played in the garden all afternoon.", "He read the report and then wrote a reply.",
         "They live in a small house near the river.", "Thank you very much for your help."},
        {"The company reported strong profits for the year.", "Engineers are testing the new software update.",
         "The hospital has opened a second emergency ward.", "Farmers are worried about the dry summer.",
         "The festival attracts thousands of visitors every year.", "Local schools will close early on Friday.",
         "The court will announce its decision next week.", "A lot of people use public transport in the city."},
    };
    std::size_t sentences = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto text = home.path / ("sentences-" + std::to_string(i) + ".txt");
        std::ofstream(text) << [&] {
            std::string joined;
            for (const auto& sentence : runs[i]) joined += sentence + "\n";
            return joined;
        }();
        sentences += runs[i].size();
        const auto out = home.path / ("sentences-" + std::to_string(i) + ".wav");
        const auto [status, printed] = runTtsDemoX5("--file '" + text.string() + "' --out '" + out.string() + "'");
        EXPECT_EQ(status, 0) << printed;
        EXPECT_EQ(printed.find("G2P"), std::string::npos) << "no word went to the G2P network\n" << printed;
        EXPECT_GT(readWavX5(out).samples.size(), 24000u) << printed;
        if (i == 1) {
            // Known words come from the lexicon; the one name it lacks is spelled.
            EXPECT_NE(printed.find("kwˈɪk bɹˈaʊn fˈɑːks ʤˈɔɪnz"), std::string::npos) << printed;
            EXPECT_NE(printed.find("ˌɛnʤənˈɪɹɪŋ mˈiːTɪŋ"), std::string::npos) << printed;
        }
    }
    EXPECT_EQ(sentences, 40u);
    // A word outside the dictionary is spelled by its letters' names.
    const auto out = home.path / "spelled.wav";
    const auto [status, printed] = runTtsDemoX5("--text \"The Zqx arrived.\" --out '" + out.string() + "'");
    EXPECT_EQ(status, 0) << printed;
    EXPECT_NE(printed.find("zˈiː kjˈuː ˈɛks"), std::string::npos) << printed;
}

TEST(TtsDemoTest, FrenchWithoutWeightsSpeaksEverySentenceAndSaysHowItReadsUnknownWords) {
    testing::TemporaryFolder home("tts-demo-home");
    testing::ScopedEnvironment environment;
    environment.set("HOME", home.path.c_str());
    // Statements, questions, exclamations, elision, numbers, names and words far from the small
    // lexicon: each is spoken, none fails for want of the grapheme-to-phoneme model.
    const auto text = home.path / "french.txt";
    std::ofstream(text) << "Le chat est noir.\n"
                           "Le comité a approuvé le budget jeudi.\n"
                           "Quelle heure est-il ?\n"
                           "L'équipe municipale a gagné le championnat !\n"
                           "Nous avons visité la bibliothèque hier soir avec Camille.\n"
                           "Les enfants jouent dans le jardin depuis 3 heures.\n";
    const auto out = home.path / "french.wav";
    const auto [status, printed] =
        runTtsDemoX5("--variant french --file '" + text.string() + "' --out '" + out.string() + "'");
    EXPECT_EQ(status, 0) << printed;
    EXPECT_GT(readWavX5(out).samples.size(), 24000u) << printed;
    EXPECT_NE(printed.find("bydʒˈɛ"), std::string::npos) << printed;
    EXPECT_NE(printed.find("are read by French spelling rules"), std::string::npos) << printed;
    EXPECT_NE(printed.find("MultilingualG2PDecoder.mlmodelc"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("offline mode"), std::string::npos) << printed;
    // Said once, however many words it reads so.
    EXPECT_EQ(printed.find("spelling rules"), printed.rfind("spelling rules")) << printed;
}

TEST(TtsDemoTest, EnglishReadsTheArticleAAsAWord) {
    testing::TemporaryFolder home("tts-demo-home");
    testing::ScopedEnvironment environment;
    environment.set("HOME", home.path.c_str());
    const auto out = home.path / "article.wav";
    const auto [status, printed] =
        runTtsDemoX5("--text \"A cat sat in a box.\" --out '" + out.string() + "'");
    EXPECT_EQ(status, 0) << printed;
    EXPECT_NE(printed.find("phonemes: ɐ kˈæt sˈæt ˈɪn ɐ bˈɑːks."), std::string::npos) << printed;
}

/// The "phonemes: " line tts-demo prints for the text, spoken by Kokoro's `variant`.
std::string kokoroPhonemesX5(const std::filesystem::path& folder, const std::string& variant, const std::string& text) {
    const auto file = folder / "text.txt";
    std::ofstream(file) << text << "\n";
    const auto [status, printed] =
        runTtsDemoX5("--variant " + variant + " --file '" + file.string() + "' --out '" + (folder / "out.wav").string() + "'");
    EXPECT_EQ(status, 0) << variant << ": " << text << "\n" << printed;
    const auto at = printed.find("phonemes: ");
    return at == std::string::npos ? "<none>\n" + printed : printed.substr(at, printed.find('\n', at) - at);
}

TEST(TtsDemoTest, KokoroFrontEndsSayNumbersInTheirLanguagesWords) {
    // The front end's text goes through the language's spoken-form grammars first: a number
    // is phonemised as its words are.
    testing::TemporaryFolder home("tts-demo-numbers");
    testing::ScopedEnvironment environment;
    environment.set("HOME", home.path.c_str());
    struct Case {
        const char* variant;
        const char* digits;
        const char* words;
    };
    const Case cases[] = {
        {"english", "On 21st May 2100 it cost $5.50 at 3:05 PM.",
         "On the twenty first of may twenty one hundred it cost five dollars fifty cents at three oh five PM."},
        {"spanish", "Tengo 3 gatos y 25 perros.", "Tengo tres gatos y veinticinco perros."},
        {"french", "J'ai 3 chats et 21 chiens.", "J'ai trois chats et vingt et un chiens."},
        {"japanese", "\u732B\u304C3\u5339\u3044\u307E\u3059\u3002", "\u732B\u304C\u4E09\u5339\u3044\u307E\u3059\u3002"},
        {"mandarin", "\u6211\u67093\u53EA\u732B\u3002", "\u6211\u6709\u4E09\u53EA\u732B\u3002"},
    };
    for (const Case& c : cases) {
        const std::string spoken = kokoroPhonemesX5(home.path, c.variant, c.digits);
        EXPECT_EQ(spoken, kokoroPhonemesX5(home.path, c.variant, c.words)) << c.variant << ": " << c.digits;
    }
    // English phonemes hold no digit once the number is said.
    const std::string english = kokoroPhonemesX5(home.path, "english", cases[0].digits);
    EXPECT_EQ(english.find_first_of("0123456789"), std::string::npos) << english;
}

TEST(TtsDemoTest, HelpSaysWhatEachEnginesModelsFolderHolds) {
    const auto [status, printed] = runTtsDemoX5("--help");
    EXPECT_EQ(status, 0) << printed;
    for (const char* line : {"usage: tts-demo", "kokoro english: DIR/kokoro-82m-coreml/ANE with KokoroAlbert.mlmodelc",
                             "kokoro japanese: DIR/kokoro-82m-coreml/ANE-ja with", "asset root DIR/kokoro-82m-coreml/ANE-v3,",
                             "styletts2: DIR/styletts2 with bert_fp16.mlmodelc", "morvane micro: DIR/morvane-v2-coreml/micro with",
                             "morvane nano: DIR/morvane-v2-coreml/nano with", "not a repository itself"})
        EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
}

TEST(TtsDemoTest, PocketTtsTakesItsOwnOptionsOnly) {
    testing::TemporaryFolder home("tts-demo-pocket");
    const std::string out = " --out '" + (home.path / "refused.wav").string() + "'";
    const std::pair<const char*, const char*> refused[] = {
        {"--engine pocket-tts --language klingon --text hi", "PocketTTS language 'klingon' is not supported"},
        {"--engine pocket-tts --language English --text hi", "PocketTTS language 'English' is not supported"},
        {"--engine pocket-tts --phonemes --text hi", "--phonemes does not apply to the pocket-tts engine"},
        {"--engine pocket-tts --top-p 1 --text hi", "--top-p does not apply to the pocket-tts engine"},
        {"--engine pocket-tts --variant spanish --text hi", "--variant does not apply to the pocket-tts engine"},
        {"--engine pocket-tts --seed -1 --text hi", "usage: tts-demo"},
    };
    expectRefusedX5(refused, out);
    EXPECT_FALSE(std::filesystem::exists(home.path / "refused.wav"));
}

// Full size: each run holds the synthetic decode network's 252 MB of caches (about 1 GB at its peak).
TEST(TtsDemoTest, ChatterboxFullSizeSpeaksTheSyntheticSetWithItsSeedAndSettings) {
    TorchScript::install();
    testing::TemporaryFolder home("tts-demo-chatterbox");
    testing::ScopedEnvironment environment;
    environment.set("HOME", home.path.c_str());
    environment.set("REGISTRY_URL", "http://127.0.0.1:9");
    testing::TorchScriptChatterbox::writeRepository(home.path / ".cache/tegloaudio/Models/chatterbox-multilingual");
    const auto speak = [&](const std::string& name, const std::string& extra) {
        const auto file = home.path / name;
        const auto [status, printed] =
            runTtsDemoX5("--engine chatterbox --text \"Hello world\" --out '" + file.string() + "' " + extra);
        EXPECT_EQ(status, 0) << extra << "\n" << printed;
        EXPECT_NE(printed.find("duration: 0.48 s at 24000 Hz (11520 samples)"), std::string::npos) << printed;
        return readWavX5(file);
    };
    const auto first = speak("a.wav", "--language en --seed 7");
    EXPECT_EQ(first.channels, 1);
    EXPECT_EQ(first.sampleRate, 24000u);
    EXPECT_EQ(first.bits, 16);
    ASSERT_EQ(first.samples.size(), 960u * 12);
    for (std::size_t i = 0; i <= 480; ++i) ASSERT_EQ(first.samples[i], 0) << i;
    EXPECT_NE(first.samples[1000], 0);
    // The sampling settings at their defaults speak what none given speaks; another seed differs.
    EXPECT_EQ(speak("b.wav", "--language EN --seed 7 --cfg-weight 0.5 --temperature 0.8 --repetition-penalty 2 "
                             "--min-p 0.05 --top-p 1")
                  .samples,
              first.samples);
    EXPECT_NE(speak("c.wav", "--seed 8").samples, first.samples);

    const std::string out = " --out '" + (home.path / "refused.wav").string() + "'";
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"--engine chatterbox --language zh --text hi", "Chatterbox language 'zh' is not supported"},
        {"--engine chatterbox --phonemes --text hi", "--phonemes does not apply to the chatterbox engine"},
        {"--engine chatterbox --models /tmp --text hi", "--models does not apply to the chatterbox engine"},
        {"--engine kokoro --seed 3 --text hi", "--seed does not apply to the kokoro engine"},
        {"--engine chatterbox --top-p high --text hi", "usage: tts-demo"},
    };
    expectRefusedX5(refused, out);
}

TEST(TtsDemoTest, KestrinSpeaksTextAndPhonemesOfEitherVariantWithItsSeed) {
    testing::TemporaryFolder home("tts-demo-kestrin");
    testing::ScopedEnvironment environment;
    environment.set("HOME", home.path.c_str());
    const auto speak = [&](const std::string& name, const std::string& extra) {
        const auto file = home.path / name;
        const auto [status, printed] = runTtsDemoX5("--engine kestrin --out '" + file.string() + "' " + extra);
        EXPECT_EQ(status, 0) << extra << "\n" << printed;
        EXPECT_NE(printed.find("synthetic networks"), std::string::npos) << extra;
        return std::make_pair(readWavX5(file), printed);
    };
    // "hello there." is 14 ids of two frames each in one chunk.
    const auto [text, printed] = speak("text.wav", "--text \"Hello there.\" --seed 5");
    EXPECT_NE(printed.find("phonemes: həlˈoʊ ðˈɛɹ."), std::string::npos) << printed;
    EXPECT_NE(printed.find("variant: int8, seed: 5"), std::string::npos) << printed;
    EXPECT_EQ(text.channels, 1);
    EXPECT_EQ(text.sampleRate, 24000u);
    EXPECT_EQ(text.samples.size(), 14u * 2 * 600);
    EXPECT_EQ(speak("phonemes.wav", "--phonemes --text \"həlˈoʊ ðˈɛɹ.\" --seed 5 --variant fp32")
                  .first.samples,
              text.samples);
    EXPECT_NE(speak("other.wav", "--text \"Hello there.\" --seed 6").first.samples, text.samples);
    EXPECT_EQ(speak("fast.wav", "--text \"Hello there.\" --speed 2").first.samples.size(), 14u * 600);

    const std::string out = " --out '" + (home.path / "refused.wav").string() + "'";
    const std::pair<const char*, const char*> refused[] = {
        {"--engine kestrin --voice af_heart --text hi", "--voice does not apply to the kestrin engine"},
        {"--engine kestrin --language en --text hi", "--language does not apply to the kestrin engine"},
        {"--engine kestrin --variant english --text hi", "usage: tts-demo"},
        {"--engine kokoro --variant int8 --text hi", "usage: tts-demo"},
    };
    expectRefusedX5(refused, out);
}

}  // namespace
}  // namespace teglo

namespace teglo {
namespace {

TEST(TtsDemoTest, Supertonic3SpeaksTheSyntheticSetWithItsVoiceStepsAndSpeed) {
    TorchScript::install();
    testing::TemporaryFolder home("tts-demo-supertonic3");
    testing::ScopedEnvironment environment;
    environment.set("HOME", home.path.c_str());
    environment.set("REGISTRY_URL", "http://127.0.0.1:9");
    testing::TorchScriptSupertonic3::writeRepository(home.path / ".cache/tegloaudio/Models/supertonic-3");
    const auto file = home.path / "s.wav";
    const auto [status, printed] = runTtsDemoX5("--engine supertonic3 --text \"Hello world\" --voice m1 --language en "
                                                "--steps 4 --speed 1 --out '" + file.string() + "'");
    ASSERT_EQ(status, 0) << printed;
    EXPECT_NE(printed.find("voice: M1, language: en, steps: 4, speed 1.00"), std::string::npos) << printed;
    const auto wav = readWavX5(file);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.sampleRate, 44100u);
    EXPECT_EQ(wav.bits, 16);
    // «<en>Hello world.</en>» is 2.1 s on the synthetic predictor; every sample is the full 1.0.
    EXPECT_NEAR(static_cast<double>(wav.samples.size()), 2.1 * 44100, 1);
    ASSERT_FALSE(wav.samples.empty());
    EXPECT_EQ(wav.samples[1000], 32767);

    const std::string out = " --out '" + (home.path / "refused.wav").string() + "'";
    const std::pair<const char*, const char*> refused[] = {
        {"--engine supertonic3 --voice x9 --text hi", "Supertonic-3 has no voice 'x9'"},
        {"--engine supertonic3 --seed 3 --text hi", "--seed does not apply to the supertonic3 engine"},
        {"--engine supertonic3 --variant french --text hi", "--variant does not apply to the supertonic3 engine"},
        {"--engine kokoro --steps 3 --text hi", "--steps does not apply to the kokoro engine"},
        {"--engine supertonic3 --steps many --text hi", "usage: tts-demo"},
        {"--engine supertonic3 --language xx --text hi", "Supertonic3 unsupported language 'xx'"},
        {"--engine supertonic3 --steps -1 --text hi", "totalSteps must not be negative (got -1)"},
    };
    expectRefusedX5(refused, out);
}

/// An empty home and a hub that refuses every connection: no weights and nowhere to fetch them.
struct OfflineHome {
    testing::TemporaryFolder home{"tts-demo-offline"};
    testing::ScopedEnvironment environment;
    std::string out = " --out '" + (home.path / "out.wav").string() + "'";
    OfflineHome() {
        environment.set("HOME", home.path.c_str());
        environment.set("REGISTRY_URL", "http://127.0.0.1:9");
    }
};

TEST(TtsDemoTest, StyleTTS2AndMorvaneTakeTheirOwnOptionsAndReportAFailedDownload) {
    const OfflineHome offline;
    const auto& home = offline.home;
    const auto& out = offline.out;
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"--engine styletts2 --text hi", "--reference is needed by the styletts2 engine"},
        {"--engine styletts2 --reference v.wav --variant micro --text hi", "--variant does not apply to the styletts2 engine"},
        {"--engine styletts2 --reference v.wav --alpha much --text hi", "usage: tts-demo"},
        {"--engine morvane --reference v.wav --text hi", "--reference does not apply to the morvane engine"},
        {"--engine morvane --beta 0.5 --text hi", "--beta does not apply to the morvane engine"},
        {"--engine morvane --variant Micro --text hi", "usage: tts-demo"},
        {"--engine kokoro --alpha 0.5 --text hi", "--alpha does not apply to the kokoro engine"},
        {"--engine chatterbox --variant nano --text hi", "--variant does not apply to the chatterbox engine"},
        // No weights in the cache and no hub to fetch them from.
        {"--engine styletts2 --reference v.wav --alpha 0.2 --beta 0.9 --seed 4 --text hi", "tts-demo: StyleTTS2 download failed: "},
        {"--engine morvane --variant nano --seed 4 --phonemes --text hə", "tts-demo: Morvane model download failed: "},
    };
    expectRefusedX5(refused, out);
    EXPECT_FALSE(std::filesystem::exists(home.path / "out.wav"));
}

// Without weights and without a hub, every engine that must download says which engine failed,
// which repository it asked for and why, in words.
TEST(TtsDemoTest, AFailedDownloadNamesTheEngineAndTheRepository) {
    const OfflineHome offline;
    const auto& home = offline.home;
    const auto& out = offline.out;
    const std::string why = ": no network connection to 127.0.0.1 (it refused the connection)";
    const auto listing = [&](const char* engine, const char* repository) {
        return std::string("tts-demo: ") + engine + "Failed to download the file list of TegloInference/" + repository + why;
    };
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"--engine chatterbox --text hi", listing("Chatterbox: ", "chatterbox-multilingual-coreml")},
        {"--engine chatterbox-nano --text hi", listing("Chatterbox Nano: ", "chatterbox-nano-coreml")},
        {"--engine neutts --text hi", listing("NeuTTS: ", "neutts-2e-coreml")},
        {"--engine pocket-tts --text hi", listing("PocketTTS: ", "pocket-tts-coreml")},
        {"--engine supertonic3 --text hi", listing("Supertonic3 download failed: ", "supertonic-3-coreml")},
        {"--engine luxtts --prompt p.wav --prompt-text hi --text hi", listing("LuxTTS model download failed: ", "luxtts-coreml")},
    };
    expectRefusedX5(refused, out);
    EXPECT_FALSE(std::filesystem::exists(home.path / "out.wav"));
}

TEST(TtsDemoTest, LuxTtsSpeaksTheSyntheticSetInThePromptsVoice) {
    testing::TemporaryFolder home("tts-demo-luxtts-set");
    testing::ScopedEnvironment environment;
    environment.set("HOME", home.path.c_str());
    environment.set("REGISTRY_URL", "http://127.0.0.1:9");
    environment.set("TEGLOAUDIO_LUXTTS_VARIANT", nullptr);
    testing::TorchScriptLuxTts::writeRepository(home.path / ".cache/tegloaudio/Models/luxtts", "gpu");
    std::vector<float> tone(24000);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.3f * std::sin(0.3f * static_cast<float>(i));
    const auto bytes = AudioWAV::data(tone, 24000, false);
    std::ofstream(home.path / "prompt.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const auto out = home.path / "lux.wav";
    const auto [status, printed] =
        runTtsDemoX5("--engine luxtts --text \"Hello, world. The quick brown fox joins the engineering meeting.\" --prompt '" +
                     (home.path / "prompt.wav").string() +
                     "' --prompt-text \"Hello world.\" --seed 3 --speed 1 --out '" + out.string() + "'");
    EXPECT_EQ(status, 0) << printed;
    // Every word from the lexicon, none spelled; a sentence follows the one before without a space.
    EXPECT_NE(printed.find("phonemes: h\u0259l\u02C8o\u028A, w\u02C8\u025C\u02D0ld."
                           "ðə kwˈɪk bɹˈaʊn fˈɑːks dʒˈɔɪnz ðɪ ˌɛndʒənˈɪɹɪŋ mˈiːɾɪŋ."),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("variant: gpu, speed 1.00, seed 3"), std::string::npos) << printed;
    EXPECT_NE(printed.find(" at 48000 Hz ("), std::string::npos) << printed;
    const auto wav = readWavX5(out);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.sampleRate, 48000u);
    EXPECT_GT(wav.samples.size(), 0u);
}

TEST(TtsDemoTest, LuxTtsNeedsAPromptAndTakesOnlyItsOptions) {
    testing::TemporaryFolder home("tts-demo-luxtts");
    const std::string out = " --out '" + (home.path / "refused.wav").string() + "'";
    const std::pair<const char*, const char*> refused[] = {
        {"--engine luxtts --text hi", "the luxtts engine needs --prompt and --prompt-text"},
        {"--engine luxtts --text hi --prompt p.wav", "the luxtts engine needs --prompt and --prompt-text"},
        {"--engine luxtts --voice af --text hi", "--voice does not apply to the luxtts engine"},
        {"--engine luxtts --language en --text hi", "--language does not apply to the luxtts engine"},
        {"--engine kokoro --prompt p.wav --text hi", "--prompt does not apply to the kokoro engine"},
        {"--engine chatterbox --prompt-text hi --text hi", "--prompt-text does not apply to the chatterbox engine"},
    };
    for (const auto& [arguments, message] : refused) {
        const auto [status, printed] = runTtsDemoX5(arguments + out);
        EXPECT_NE(status, 0) << arguments;
        EXPECT_NE(printed.find(message), std::string::npos) << arguments << "\n" << printed;
    }
}

TEST(TtsDemoTest, NeuTtsFullSizeSpeaksTheSyntheticSetWithItsVoiceEmotionAndSeed) {
    TorchScript::install();
    testing::TemporaryFolder home("tts-demo-neutts");
    testing::ScopedEnvironment environment;
    environment.set("HOME", home.path.c_str());
    environment.set("REGISTRY_URL", "http://127.0.0.1:9");
    testing::TorchScriptNeuTts::writeRepository(home.path / ".cache/tegloaudio/Models/neutts-2e");
    const auto speak = [&](const std::string& name, const std::string& extra) {
        const auto file = home.path / name;
        const auto [status, printed] = runTtsDemoX5("--engine neutts --text world --out '" + file.string() + "' " + extra);
        EXPECT_EQ(status, 0) << extra << "\n" << printed;
        EXPECT_NE(printed.find("duration: 1.20 s at 24000 Hz (28800 samples)"), std::string::npos) << printed;
        return readWavX5(file);
    };
    const auto first = speak("a.wav", "");
    EXPECT_EQ(first.sampleRate, 24000u);
    ASSERT_EQ(first.samples.size(), 60u * 480);
    EXPECT_EQ(first.samples[0], static_cast<int16_t>(9.0 / 64 * 32767));
    // A voice and an emotion change the prompt: Paul's happy one is 14 long.
    EXPECT_EQ(speak("b.wav", "--voice paul --emotion happy --seed 3 --temperature 1 --top-k 50").samples[0], static_cast<int16_t>(14.0 / 64 * 32767));

    const std::string out = " --out '" + (home.path / "refused.wav").string() + "'";
    const std::pair<const char*, const char*> refused[] = {
        {"--engine neutts --voice Emily --text hi", "Unknown speaker 'Emily'. Available: emily, paul, sophie, steven"},
        {"--engine neutts --emotion calm --text hi", "Unknown emotion 'calm'"},
        {"--engine neutts --top-k 0 --text hi", "Top-k must be at least 1, got 0"},
        {"--engine neutts --language en --text hi", "--language does not apply to the neutts engine"},
        {"--engine neutts --speed 2 --text hi", "--speed does not apply to the neutts engine"},
        {"--engine chatterbox --emotion sad --text hi", "--emotion does not apply to the chatterbox engine"},
        {"--engine kokoro --top-k 3 --text hi", "--top-k does not apply to the kokoro engine"},
        {"--engine neutts --top-k many --text hi", "usage: tts-demo"},
    };
    for (const auto& [arguments, message] : refused) {
        const auto [status, printed] = runTtsDemoX5(arguments + out);
        EXPECT_NE(status, 0) << arguments;
        EXPECT_NE(printed.find(message), std::string::npos) << arguments << "\n" << printed;
    }
}

// Full size: each run holds the synthetic decode network's 56 MB of state and the 77 MB text table.
TEST(TtsDemoTest, ChatterboxNanoFullSizeSpeaksAtEitherCapacityWithItsSeedAndSettings) {
    TorchScript::install();
    testing::TemporaryFolder home("tts-demo-chatterbox-nano");
    testing::ScopedEnvironment environment;
    environment.set("HOME", home.path.c_str());
    environment.set("REGISTRY_URL", "http://127.0.0.1:9");
    testing::TorchScriptChatterboxNano::writeRepository(home.path / ".cache/tegloaudio/Models/chatterbox-nano");
    const auto speak = [&](const std::string& name, const std::string& extra, const std::string& settings) {
        const auto file = home.path / name;
        const auto [status, printed] =
            runTtsDemoX5("--engine chatterbox-nano --text \"Hello world\" --out '" + file.string() + "' " + extra);
        EXPECT_EQ(status, 0) << extra << "\n" << printed;
        EXPECT_NE(printed.find(settings), std::string::npos) << printed;
        // "Hello world." is 12 byte tokens: 24 speech tokens and 3 silence tokens, 54 mel frames.
        EXPECT_NE(printed.find("duration: 1.08 s at 24000 Hz (25920 samples)"), std::string::npos) << printed;
        return readWavX5(file);
    };
    const auto first = speak("a.wav", "", "capacity: standard, seed: 0, temperature 0.80, top-k 1000, top-p 0.95, repetition penalty 1.20");
    EXPECT_EQ(first.sampleRate, 24000u);
    EXPECT_EQ(speak("b.wav", "--seed 0", "seed: 0").samples, first.samples);
    EXPECT_NE(speak("c.wav", "--seed 3", "seed: 3").samples, first.samples);
    speak("d.wav", "--capacity extended --seed 3 --temperature 1 --top-k 5 --top-p 1 --repetition-penalty 1",
          "capacity: extended, seed: 3, temperature 1.00, top-k 5, top-p 1.00, repetition penalty 1.00");

    const std::string out = " --out '" + (home.path / "refused.wav").string() + "'";
    const std::pair<const char*, const char*> refused[] = {
        {"--engine chatterbox-nano --capacity Extended --text hi", "usage: tts-demo"},
        {"--engine chatterbox-nano --language en --text hi", "--language does not apply to the chatterbox-nano engine"},
        {"--engine chatterbox-nano --min-p 0.1 --text hi", "--min-p does not apply to the chatterbox-nano engine"},
        {"--engine chatterbox --capacity extended --text hi", "--capacity does not apply to the chatterbox engine"},
    };
    expectRefusedX5(refused, out);
    EXPECT_FALSE(std::filesystem::exists(home.path / "refused.wav"));
}

}  // namespace
}  // namespace teglo
