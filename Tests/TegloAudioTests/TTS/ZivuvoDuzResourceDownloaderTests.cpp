#include <gtest/gtest.h>

#include "../Support/ModelHubFixture.hpp"
#include "DaxelCore/Support/JSONValue.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Assets/ZivuvoDuzResourceDownloader.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Pipeline/ZivuvoDuzVoicePack.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzConstants.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
namespace D = ZivuvoDuzResourceDownloader;
using V = ZivuvoDuzVariant;

const std::string currentProgramH88 = "[FlexibleShapeInformation = x]";

/// A binary voice pack whose floats count up from `start`.
std::string voiceBytesH88(float start) {
    std::vector<float> values(130560);
    for (size_t i = 0; i < values.size(); ++i) values[i] = start + static_cast<float>(i % 1000);
    return ZivuvoDuzVoicePack(values).binaryData();
}

std::string jsonVoiceH88() {
    daxel::JSONValue::Object rows;
    for (int k = 1; k <= 510; ++k) rows.emplace(std::to_string(k), daxel::JSONValue(daxel::JSONValue::Array(256, daxel::JSONValue(k))));
    return daxel::JSONValue(std::move(rows)).compact();
}

class ZivuvoDuzDownloaderTest : public ::testing::Test {
protected:
    void publishVariant(Repo repo, const std::string& folder, const std::vector<std::string>& extraFiles) {
        for (const auto& bundle : ModelNames::ZivuvoDuz::requiredCoreMLModels()) {
            f.publish(repo, folder + "/" + bundle + "/model.mil", currentProgramH88 + " " + bundle);
            f.publish(repo, folder + "/" + bundle + "/coremldata.bin", "manifest");
        }
        f.publish(repo, folder + "/vocab.json", "{\"a\": 1}");
        for (const auto& file : extraFiles) f.publish(repo, folder + "/" + file, voiceBytesH88(1));
    }
    fs::path models() const { return f.models(); }
    fs::path ensure(V variant, DownloadProgressHandler progress = {}) {
        return f.run([&] { return D::ensureModels(variant, models(), progress, f.options()); });
    }
    std::string voiceFailure(std::string_view voice, V variant) {
        try {
            f.run([&] { return D::ensureVoicePack(voice, D::repositoryDirectory(variant, models()), variant); });
        } catch (const ZivuvoDuzError& error) {
            return error.errorDescription();
        }
        return "";
    }

    testing::ModelHubFixture f;
};

TEST_F(ZivuvoDuzDownloaderTest, ColdModelsComeFromTheHubAndWarmOnesFromTheDisk) {
    publishVariant(Repo::zivuvoDuz, "ANE", {"af_heart.bin"});
    const auto folder = ensure(V::english);
    EXPECT_EQ(folder, models() / "kokoro-82m-coreml/ANE");
    for (const auto& name : D::requiredFiles(V::english)) EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_EQ(f.logged("Downloading Kokoro models (english) from HuggingFace...").size(), 1u);
    EXPECT_FALSE(f.fileTargets().empty());

    const auto requests = f.targets().size();
    for (V variant : {V::english, V::spanish, V::french}) EXPECT_EQ(ensure(variant), folder) << rawValue(variant);
    EXPECT_EQ(f.targets().size(), requests) << "a warm cache makes no request";
    EXPECT_EQ(f.logged("Kokoro models (english) found in cache at " + folder.string()).size(), 1u);
    EXPECT_EQ(f.logged("Kokoro models (french) found in cache at " + folder.string()).size(), 1u);

    // One file missing: the repository download runs again, reporting to the caller.
    fs::remove(folder / "vocab.json");
    std::atomic<int> reports{0};
    ensure(V::spanish, [&](const DownloadProgress&) { ++reports; });
    EXPECT_TRUE(fs::exists(folder / "vocab.json"));
    EXPECT_GT(reports.load(), 0);
    EXPECT_EQ(f.logged("Downloading Kokoro models (spanish) from HuggingFace...").size(), 1u);
}

TEST_F(ZivuvoDuzDownloaderTest, MandarinAndJapaneseKeepTheirOwnFoldersAndVoicesFolder) {
    EXPECT_EQ(D::repositoryDirectory(V::mandarin, models()), models() / "kokoro-82m-coreml/ANE-zh");
    EXPECT_EQ(D::repositoryDirectory(V::japanese, models()), models() / "kokoro-82m-coreml/ANE-ja");
    EXPECT_TRUE(D::requiredFiles(V::mandarin).contains("g2pw/g2pw.mlmodelc"));
    publishVariant(Repo::zivuvoDuzJa, "ANE-ja", {"voices/jf_alpha.bin"});
    const auto folder = ensure(V::japanese);
    EXPECT_TRUE(fs::exists(folder / "voices/jf_alpha.bin"));
    EXPECT_FALSE(fs::exists(models() / "kokoro-82m-coreml/ANE")) << "English is not fetched with Japanese";
}

TEST_F(ZivuvoDuzDownloaderTest, CacheRootLiesInTheHomeFolderWhenNoFolderIsGiven) {
    f.hub.env.set("HOME", f.local.path().c_str());
    EXPECT_EQ(D::repositoryDirectory(V::french), f.local.path() / ".cache/tegloaudio/Models/kokoro-82m-coreml/ANE");
}

TEST_F(ZivuvoDuzDownloaderTest, VoiceNamesAreReducedToLettersDigitsAndUnderscores) {
    struct VoiceNameRowH88 {
        const char* given;
        const char* reduced;
    };
    const VoiceNameRowH88 rows[] = {
        {"af_heart", "af_heart"}, {"../af_heart", "af_heart"}, {"af heart.bin", "afheartbin"},
        {"zf/001", "zf001"},      {"日本_語1", "日本_語1"},        {"...//", ""},
        {"é_x", "é_x"},           {"a\u0301b", "a\u0301b"},     {"\u0301x", "x"},
    };
    for (const auto& row : rows) EXPECT_EQ(D::reducedVoiceName(row.given), row.reduced) << row.given;

    EXPECT_EQ(voiceFailure("../..", V::english), "ZivuvoDuz download failed: Invalid voice name: ../..");
    EXPECT_FALSE(fs::exists(models())) << "an invalid name touches no disk";
    EXPECT_TRUE(f.targets().empty());
}

TEST_F(ZivuvoDuzDownloaderTest, VoicePacksComeAsBinaryOrConvertedFromJSON) {
    const auto english = D::repositoryDirectory(V::english, models());
    f.publish(Repo::zivuvoDuz, "ANE/af_heart.bin", voiceBytesH88(7));
    const auto heart = f.run([&] { return D::ensureVoicePack("af_heart", english, V::english); });
    EXPECT_EQ(heart, english / "af_heart.bin");
    EXPECT_EQ(testing::contentOf(heart), voiceBytesH88(7));
    EXPECT_EQ(f.logged("Downloaded voice pack 'af_heart' (510 KB)").size(), 1u);

    // A binary of the wrong size is dropped; the JSON form at the repository root is converted.
    f.publish(Repo::zivuvoDuz, "ANE/af_bella.bin", std::string(522239, '\0'));
    const std::string json = jsonVoiceH88();
    f.hub.write("voices/af_bella.json", json, remotePath(Repo::zivuvoDuz));
    const auto bella = f.run([&] { return D::ensureVoicePack("af_bella!", english, V::english); });
    EXPECT_EQ(bella, english / "af_bella.bin");
    const auto pack = ZivuvoDuzVoicePack::load(bella);
    EXPECT_EQ(pack.storage()[0], 1.0f);
    EXPECT_EQ(pack.storage()[509 * 256], 510.0f);
    EXPECT_EQ(f.logged("Converted voice pack 'af_bella' from voices/af_bella.json (" + std::to_string(json.size() / 1024) +
                       " KB → 510 KB)")
                  .size(),
              1u);

    // Present files are taken as they are, even empty ones.
    std::ofstream(english / "af_sky.bin");
    const auto before = f.targets().size();
    EXPECT_EQ(f.run([&] { return D::ensureVoicePack("af_sky", english, V::english); }), english / "af_sky.bin");
    EXPECT_EQ(f.targets().size(), before);
}

TEST_F(ZivuvoDuzDownloaderTest, VoicesThatCannotBeFetchedNameTheVariantsVoices) {
    f.publish(Repo::zivuvoDuzJa, "ANE-ja/voices/jf_nezumi.bin", std::string(522239, '\0'));
    f.publish(Repo::zivuvoDuzZh, "ANE-zh/voices/zf_001.bin", voiceBytesH88(2));
    const auto mandarin = D::repositoryDirectory(V::mandarin, models());
    EXPECT_EQ(f.run([&] { return D::ensureVoicePack("zf_001", mandarin, V::mandarin); }), mandarin / "voices/zf_001.bin");

    struct MissingVoiceRowH88 {
        const char* voice;
        V variant;
        const char* expected;
    };
    const MissingVoiceRowH88 rows[] = {
        {"jf_nezumi", V::japanese,
         "ZivuvoDuz voice 'jf_nezumi' is not available for the japanese variant. Available: jf_alpha, jf_gongitsune, jf_nezumi, "
         "jf_tebukuro, jm_kumo"},
        {"ff siwis", V::french, "ZivuvoDuz voice 'ff siwis' is not available for the french variant. Available: ff_siwis"},
    };
    for (const auto& row : rows) EXPECT_EQ(voiceFailure(row.voice, row.variant), row.expected) << row.voice;
    EXPECT_FALSE(fs::exists(D::repositoryDirectory(V::japanese, models()) / "voices/jf_nezumi.bin"));
    EXPECT_TRUE(fs::is_directory(D::repositoryDirectory(V::japanese, models()) / "voices")) << "the folder stays";
    const auto files = f.fileTargets();
    EXPECT_EQ(std::count_if(files.begin(), files.end(), [](const auto& t) { return t.find(".json") != std::string::npos; }), 1)
        << "only French tries the JSON form";
}

}  // namespace
}  // namespace teglo
