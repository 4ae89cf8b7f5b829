#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>

#include <sys/stat.h>

#include "../Support/ModelHubFixture.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/JSONValue.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/V3/ZivuvoDuzV3Assets.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"
#include "TegloPlatform/Crypto/IncrementalDigest.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
namespace AV3 = ZivuvoDuzV3Assets;
using V = ZivuvoDuzVariant;

std::string sha256OfTestH88(std::string_view bytes) { return IncrementalDigest::hex(IncrementalDigest::Algorithm::sha256, bytes); }

template <class Body>
std::string v3FailureH88(Body&& body) {
    try {
        body();
    } catch (const ZivuvoDuzError& error) {
        return error.errorDescription();
    }
    return "";
}

TEST(ZivuvoDuzV3RulesTest, PathRuleRefusesInOrder) {
    for (const char* safe : {"vocab.json", "fast/KokoroAlbert_32.mlpackage/Data/vud.apple.CoreML/weights/weight.bin", "a.b/c"})
        EXPECT_NO_THROW(AV3::validatePath(safe)) << safe;
    for (const char* unsafe : {"", "/etc/passwd", "a//b", "a/", "./a", "a/../b", "a/.", "a\\b", "a?b", "a#b", "a%20b", ".."})
        EXPECT_EQ(v3FailureH88([&] { AV3::validatePath(unsafe); }), std::string("ZivuvoDuz download failed: Unsafe asset path: ") + unsafe)
            << unsafe;
}

AV3::Manifest manifestOfPathsH88(const std::vector<std::string>& paths, int64_t schema = 1) {
    AV3::Manifest m;
    m.schemaVersion = schema;
    for (const auto& p : paths) m.files.push_back({p, 1, std::string(64, 'a')});
    return m;
}

std::vector<std::string> requiredV3PathsH88() {
    return {"fast/native-source.json",
            "fast/KokoroAlbert_32.mlpackage/Manifest.json",
            "fast/KokoroAlbert_64.mlpackage/Manifest.json",
            "fast/KokoroSourceGenerator.mlpackage/Manifest.json",
            "decoder/KokoroDecoderPre_120.mlpackage/Manifest.json",
            "decoder/KokoroDecoderPre_200.mlpackage/Manifest.json"};
}

TEST(ZivuvoDuzV3RulesTest, SelectionKeepsPipelineFilesAndRefusesIncompleteManifests) {
    auto paths = requiredV3PathsH88();
    for (const char* extra : {"vocab.json", "extra.bin", "voices/af_heart.bin", "fast/Other.mlmodelc/model.mil", "README.md",
                              "fast/KokoroAlbert_32.mlpackage/Data/w.bin"})
        paths.push_back(extra);
    std::vector<std::string> selected;
    for (const auto& f : AV3::selectedFiles(manifestOfPathsH88(paths))) selected.push_back(f.path);
    auto expected = requiredV3PathsH88();
    for (const char* kept : {"vocab.json", "extra.bin", "fast/KokoroAlbert_32.mlpackage/Data/w.bin"}) expected.push_back(kept);
    EXPECT_EQ(selected, expected);

    struct ManifestRowH88 {
        const char* what;
        AV3::Manifest manifest;
        const char* message;
    };
    auto twice = requiredV3PathsH88();
    twice.push_back("vocab.json");
    twice.push_back("vocab.json");
    auto lacking = requiredV3PathsH88();
    lacking.erase(lacking.begin() + 2);
    auto unsafe = requiredV3PathsH88();
    unsafe.push_back("docs/../../x.txt");
    const ManifestRowH88 rows[] = {
        {"schema 2", manifestOfPathsH88(requiredV3PathsH88(), 2), "Unsupported v3 manifest"},
        {"a path twice", manifestOfPathsH88(twice), "Incomplete v3 manifest"},
        {"no KokoroAlbert_64", manifestOfPathsH88(lacking), "Incomplete v3 manifest"},
        {"unsafe unselected path", manifestOfPathsH88(unsafe), "Unsafe asset path: docs/../../x.txt"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(v3FailureH88([&] { AV3::selectedFiles(row.manifest); }), std::string("ZivuvoDuz download failed: ") + row.message)
            << row.what;
}

TEST(ZivuvoDuzV3RulesTest, HubEntriesMatchBySizeThenDigestOrGitBlob) {
    // git hash-object of "abc": SHA-1 of "blob 3", NUL, "abc".
    const std::string blobAbc = "f2ba8f84ab5c1bce84a7b441cb1959cfc7093b7f";
    const std::string shaAbc = sha256OfTestH88("abc");
    struct TreeRowH88 {
        const char* what;
        AV3::TreeFile entry;
        bool matches;
    };
    const TreeRowH88 rows[] = {
        {"git blob", {"file", "p", 3, blobAbc, std::nullopt}, true},
        {"lfs digest", {"file", "p", 3, std::string("0"), AV3::TreeFile::LFS{shaAbc}}, true},
        {"lfs wins over oid", {"file", "p", 3, blobAbc, AV3::TreeFile::LFS{std::string(64, '0')}}, false},
        {"no size", {"file", "p", std::nullopt, blobAbc, std::nullopt}, false},
        {"other size", {"file", "p", 4, blobAbc, std::nullopt}, false},
        {"no oid", {"file", "p", 3, std::nullopt, std::nullopt}, false},
    };
    for (const auto& row : rows) EXPECT_EQ(AV3::matches("abc", row.entry), row.matches) << row.what;
    EXPECT_TRUE(AV3::matches("abc", AV3::File{"p", 3, shaAbc}));
    EXPECT_FALSE(AV3::matches("abd", AV3::File{"p", 3, shaAbc}));
    EXPECT_FALSE(AV3::matches("abc", AV3::File{"p", 4, shaAbc}));
    // Absent fields are left out of the encoded listing.
    EXPECT_EQ(daxel::encodeToJSON(AV3::TreeFile{"file", "ANE/x", 3, std::nullopt, std::nullopt}).compact(),
              R"({"path":"ANE/x","size":3,"type":"file"})");
}

TEST(ZivuvoDuzV3RulesTest, PackagePrefixesAndVoiceNames) {
    EXPECT_EQ(AV3::packagePrefix("KokoroProsody", "ANE"), "ANE/KokoroProsody_v2.mlmodelc/");
    EXPECT_EQ(AV3::packagePrefix("KokoroTail", "ANE-zh"), "ANE-zh/KokoroTail_v2.mlmodelc/");
    EXPECT_EQ(AV3::packagePrefix("KokoroNoise_v2", "ANE"), "ANE/KokoroNoise_v2.mlpackage/");
    EXPECT_EQ(AV3::packagePrefix("KokoroNoise_v2", "ANE-zh"), "ANE-zh/KokoroNoise_v2.mlmodelc/");
    EXPECT_EQ(AV3::packagePrefix("KokoroAlbert", "ANE-zh"), "ANE-zh/KokoroAlbert.mlpackage/");
    EXPECT_EQ(AV3::prefix(V::english), "ANE-v3");
    EXPECT_EQ(AV3::prefix(V::mandarin), "ANE-v3/zh");

    struct VoiceRowH88 {
        const char* voice;
        V variant;
        const char* message;  // "" when accepted
    };
    const VoiceRowH88 rows[] = {
        {"af_heart", V::english, ""},
        {"bm_x_9_long_name_without_limit", V::english, ""},
        {"zf_001", V::japanese, "Voice 'zf_001' does not belong to japanese"},
        {"af_Heart", V::english, "Voice 'af_Heart' does not belong to english"},
        {"af-heart", V::english, "Voice 'af-heart' does not belong to english"},
        {"af_heart.bin", V::english, "Voice 'af_heart.bin' does not belong to english"},
        {"ef_dora", V::english, "Voice 'ef_dora' does not belong to english"},
        {"zm_100", V::mandarin, ""},
        {"jm_kumo", V::japanese, ""},
        {"ef_dora", V::spanish, "Unsupported ANE-v3 language"},
        {"ff_siwis", V::french, "Unsupported ANE-v3 language"},
    };
    for (const auto& row : rows) {
        const std::string expected = *row.message ? std::string("ZivuvoDuz voice pack is invalid: ") + row.message : "";
        EXPECT_EQ(v3FailureH88([&] { AV3::validateVoice(row.voice, row.variant); }), expected) << row.voice;
    }
}

daxel::JSONValue englishVoiceJSONH88(int rows) {
    daxel::JSONValue::Object object;
    for (int k = 1; k <= rows; ++k) object.emplace(std::to_string(k), daxel::JSONValue(daxel::JSONValue::Array(256, daxel::JSONValue(k * 0.5))));
    return daxel::JSONValue(std::move(object));
}

TEST(ZivuvoDuzV3RulesTest, EnglishVoicesConvertRowByRow) {
    const auto bytes = AV3::decodeEnglishVoice(englishVoiceJSONH88(511).compact());
    ASSERT_EQ(bytes.size(), 522240u);
    float last;
    std::memcpy(&last, bytes.data() + bytes.size() - 4, 4);
    EXPECT_EQ(last, 255.0f);
    EXPECT_TRUE(AV3::isValidVoiceFile(bytes));

    auto lacking = englishVoiceJSONH88(510);
    lacking.mutableObject()->erase("17");
    auto short1 = englishVoiceJSONH88(510);
    (*short1.mutableObject())["1"].mutableArray()->pop_back();
    EXPECT_EQ(v3FailureH88([&] { AV3::decodeEnglishVoice(lacking.compact()); }), "ZivuvoDuz voice pack is invalid: Invalid English voice row 17");
    EXPECT_EQ(v3FailureH88([&] { AV3::decodeEnglishVoice(short1.compact()); }), "ZivuvoDuz voice pack is invalid: Invalid English voice row 1");

    std::string withNaN = bytes;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(withNaN.data() + 4000, &nan, 4);
    EXPECT_FALSE(AV3::isValidVoiceFile(withNaN));
    EXPECT_FALSE(AV3::isValidVoiceFile(bytes.substr(4)));
}

/// The inode of every file under `root`, by path relative to it.
std::map<std::string, ino_t> fileIdentitiesH88(const fs::path& root) {
    std::map<std::string, ino_t> identities;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        struct stat status {};
        if (::stat(entry.path().c_str(), &status) == 0) identities[fs::relative(entry.path(), root).string()] = status.st_ino;
    }
    return identities;
}

/// A fixture hub with the v3 trees of three languages, their base packages, vocabulary and
/// default voices, and pins computed from them.
class ZivuvoDuzV3EnsureTest : public ::testing::Test {
protected:
    ZivuvoDuzV3EnsureTest() {
        pins.assetRevision = std::string(40, 'a');
        pins.baseRevision = std::string(40, 'b');
        publishBase("ANE");
        publishBase("ANE-zh");
        std::string vocab = "{\"a\": 1, \"b\": 2}";
        vocab += std::string(AV3::englishVocabBytes - vocab.size(), ' ');
        publish("ANE/vocab.json", vocab);
        pinnedVocab = vocab;
        pins.englishVocabSha256 = sha256OfTestH88(vocab);
        publish("ANE/af_heart.bin", voiceH88(1));
        publish("ANE-zh/voices/zf_001.bin", voiceH88(2));
        publish("ANE-ja/voices/jf_alpha.bin", voiceH88(3));
        pins.englishManifestSha256 = publishV3("ANE-v3", "en", "ANE");
        pins.mandarinManifestSha256 = publishV3("ANE-v3/zh", "zh", "ANE-zh");
        pins.japaneseManifestSha256 = publishV3("ANE-v3/ja", "ja", "ANE");
        ZivuvoDuzV3Pins::install(pins);
    }
    ~ZivuvoDuzV3EnsureTest() override { ZivuvoDuzV3Pins::install(std::nullopt); }

    static std::string voiceH88(float start) {
        std::vector<float> values(130560, start);
        return std::string(reinterpret_cast<const char*>(values.data()), values.size() * 4);
    }
    void publish(const std::string& path, const std::string& content) { f.publish(Repo::kokoro, path, content); }
    void publishBase(const std::string& directory) {
        for (const auto& model : AV3::originalBaseModels()) {
            const std::string p = AV3::packagePrefix(model, directory);
            if (p.ends_with(".mlmodelc/"))
                for (const char* file : {"coremldata.bin", "model.mil", "weights/weight.bin"}) publish(p + file, p + file);
            else
                for (const char* file : {"Manifest.json", "Data/vud.apple.CoreML/model.mlmodel", "Data/vud.apple.CoreML/weights/weight.bin"})
                    publish(p + file, p + file);
        }
    }
    /// Publishes a v3 tree under `hubPrefix` and its manifest; returns the manifest's digest.
    std::string publishV3(const std::string& hubPrefix, const std::string& language, const std::string& baseDirectory) {
        daxel::JSONValue::Array files;
        auto paths = requiredV3PathsH88();
        paths.push_back("vocab.json");
        paths.push_back("fast/KokoroAlbert_32.mlpackage/Data/weight.bin");
        for (const auto& path : paths) {
            // The English tree carries the pinned vocabulary, as the hosted one does.
            const std::string content = language == "en" && path == "vocab.json" ? pinnedVocab : language + " " + path;
            publish(hubPrefix + "/" + path, content);
            files.push_back(daxel::JSONValue::object({{"path", path}, {"bytes", static_cast<int64_t>(content.size())},
                                                      {"sha256", sha256OfTestH88(content)}}));
        }
        daxel::JSONValue::Array models;
        for (const auto& m : AV3::originalBaseModels()) models.emplace_back(m);
        const auto manifest = daxel::JSONValue::object(
            {{"schema_version", 1},
             {"language", language},
             {"base", daxel::JSONValue::object({{"repo_id", AV3::repositoryId},
                                                {"revision", pins.baseRevision},
                                                {"directory", baseDirectory},
                                                {"models", daxel::JSONValue(models)}})},
             {"files", daxel::JSONValue(files)}});
        const std::string bytes = manifest.compact();
        publish(hubPrefix + "/manifest.json", bytes);
        return sha256OfTestH88(bytes);
    }
    fs::path ensure(V variant, HubCallOptions options = {}) {
        options.scheduler = &f.scheduler;
        return f.run([&] { return AV3::ensure(variant, f.models(), options); });
    }
    std::string ensureFailure(V variant) {
        try {
            ensure(variant);
        } catch (const ZivuvoDuzError& error) {
            return error.errorDescription();
        }
        return "";
    }
    fs::path root(V variant) const { return AV3::cacheDirectory(variant, f.models()); }

    testing::ModelHubFixture f;
    ZivuvoDuzV3Pins pins;
    std::string pinnedVocab;
};

TEST_F(ZivuvoDuzV3EnsureTest, BuildsCompleteRootsAndASecondRunDownloadsNothing) {
    struct LanguageRowH88 {
        V variant;
        const char* code;
        const char* voice;
        const char* baseFile;
    };
    const LanguageRowH88 rows[] = {
        {V::english, "en", "voices/af_heart.bin", "base/KokoroNoise_v2.mlpackage/Manifest.json"},
        {V::mandarin, "zh", "voices/zf_001.bin", "base/KokoroNoise_v2.mlmodelc/model.mil"},
        {V::japanese, "ja", "voices/jf_alpha.bin", "base/KokoroTail_v2.mlmodelc/weights/weight.bin"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        const auto folder = ensure(row.variant);
        EXPECT_EQ(folder, f.models() / "kokoro-82m-coreml/ANE-v3" / pins.assetRevision / row.code);
        for (const auto& path : requiredV3PathsH88())
            EXPECT_EQ(testing::contentOf(folder / path), std::string(row.code) + " " + path);
        EXPECT_TRUE(fs::exists(folder / row.voice));
        EXPECT_TRUE(fs::exists(folder / row.baseFile));
        EXPECT_TRUE(fs::exists(folder / "manifest.json"));
        EXPECT_TRUE(fs::exists(folder / "base-index-v3.json"));
        const auto before = f.fileTargets().size();
        const auto filesBefore = fileIdentitiesH88(folder);
        ensure(row.variant);
        EXPECT_EQ(f.fileTargets().size(), before) << "a complete root downloads nothing";
        // An atomic write replaces the file: only the manifest and the base index are new files.
        const auto filesAfter = fileIdentitiesH88(folder);
        ASSERT_EQ(filesAfter.size(), filesBefore.size());
        for (const auto& [path, identity] : filesAfter) {
            const bool rewritten = path == "manifest.json" || path == "base-index-v3.json";
            EXPECT_EQ(filesBefore.at(path) != identity, rewritten) << path;
        }
    }
    // English takes the pinned vocabulary over the manifest's.
    EXPECT_EQ(testing::contentOf(root(V::english) / "vocab.json").size(), 1416u);
    EXPECT_EQ(testing::contentOf(root(V::japanese) / "vocab.json"), "ja vocab.json");
}

TEST_F(ZivuvoDuzV3EnsureTest, TamperedFilesAreFetchedAgainAndTamperedHubFilesRefused) {
    const auto folder = ensure(V::english);
    const std::string path = "fast/KokoroAlbert_64.mlpackage/Manifest.json";
    std::ofstream(folder / path) << "en fast/KokoroAlbert_64.mlpackage/Manifest.jsoX";  // same size
    std::ofstream(folder / "base/KokoroTail_v2.mlmodelc/model.mil") << "changed";
    ensure(V::english);
    EXPECT_EQ(testing::contentOf(folder / path), "en " + path);
    EXPECT_EQ(testing::contentOf(folder / "base/KokoroTail_v2.mlmodelc/model.mil"), "ANE/KokoroTail_v2.mlmodelc/model.mil");

    std::ofstream(folder / path) << "local copy";
    publish("ANE-v3/" + path, "en fast/KokoroAlbert_64.mlpackage/Manifest.jsoY");
    EXPECT_EQ(ensureFailure(V::english), "ZivuvoDuz download failed: Checksum mismatch: " + path);
    EXPECT_EQ(testing::contentOf(folder / path), "local copy") << "the old copy is kept";
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        EXPECT_FALSE(entry.path().filename().string().ends_with(".download")) << entry.path() << " left behind";

    // A one-byte change of the local manifest is ignored: the pinned one comes from the hub.
    publish("ANE-v3/" + path, "en " + path);
    std::ofstream(folder / "manifest.json", std::ios::app) << " ";
    ensure(V::english);
    EXPECT_EQ(sha256OfTestH88(testing::contentOf(folder / "manifest.json")), pins.englishManifestSha256);
}

TEST_F(ZivuvoDuzV3EnsureTest, RefusalsOfLanguagesListingsAndPins) {
    EXPECT_EQ(ensureFailure(V::spanish), "ZivuvoDuz input processing failed: ANE-v3 currently supports English, Japanese and Mandarin");
    EXPECT_FALSE(fs::exists(f.models()));

    f.hub.hub.setPageSize(5);
    f.hub.hub.setRepeatingCursor(true);
    EXPECT_EQ(ensureFailure(V::japanese), "ZivuvoDuz download failed: Repeated asset listing page");
    EXPECT_FALSE(fs::exists(root(V::japanese) / "base-index-v3.json"));
    EXPECT_FALSE(fs::exists(root(V::japanese) / "manifest.json"));
    f.hub.hub.setRepeatingCursor(false);
    ensure(V::japanese);  // pages of five are followed to the end
    EXPECT_TRUE(fs::exists(root(V::japanese) / "manifest.json"));

    auto wrongVocab = pins;
    wrongVocab.englishVocabSha256 = std::string(64, 'f');
    ZivuvoDuzV3Pins::install(wrongVocab);
    EXPECT_EQ(ensureFailure(V::english), "ZivuvoDuz download failed: Invalid English vocab checksum");

    auto otherBase = pins;
    otherBase.baseRevision = std::string(40, 'c');
    ZivuvoDuzV3Pins::install(otherBase);
    EXPECT_EQ(ensureFailure(V::mandarin), "ZivuvoDuz download failed: Unexpected v3 checkpoint dependencies");

    ZivuvoDuzV3Pins::install(std::nullopt);
    EXPECT_EQ(ensureFailure(V::english), "ZivuvoDuz download failed: Invalid pinned v3 manifest checksum");
}

TEST_F(ZivuvoDuzV3EnsureTest, CancellationStopsBeforeTheFirstFile) {
    // Over a complete root the manifest is local, so the stop is met before the first file.
    ensure(V::mandarin);
    std::stop_source stopped;
    stopped.request_stop();
    HubCallOptions stoppedOptions;
    stoppedOptions.token = stopped.get_token();
    EXPECT_THROW(ensure(V::mandarin, stoppedOptions), daxel::CancellationError);

    std::stop_source stop;
    stop.request_stop();
    HubCallOptions options;
    options.token = stop.get_token();
    try {
        ensure(V::english, options);
        ADD_FAILURE() << "no error";
    } catch (const daxel::CancellationError&) {
    } catch (const std::exception& e) {
        ADD_FAILURE() << typeid(e).name() << " " << e.what();
    }
    EXPECT_FALSE(fs::exists(root(V::english) / "fast/native-source.json"));
    EXPECT_FALSE(fs::exists(root(V::english) / "manifest.json"));
}

TEST_F(ZivuvoDuzV3EnsureTest, BaseListingsMustBeWholeAndStayOnTheRepository) {
    // A malformed cached listing is silently replaced by the hub's.
    const auto folder = root(V::english);
    fs::create_directories(folder);
    std::ofstream(folder / "base-index-v3.json") << "[{\"type\": 3}]";
    ensure(V::english);
    const auto listing = daxel::decodeFromJSON<std::vector<AV3::TreeFile>>(
        daxel::JSONValue::parse(testing::contentOf(folder / "base-index-v3.json")));
    EXPECT_EQ(listing.size(), 21u) << "three files in each of seven packages";
    for (const auto& entry : listing) EXPECT_TRUE(entry.size.has_value()) << entry.path;

    struct ListingRowH88 {
        const char* what;
        std::function<void()> fault;
        const char* message;
    };
    const ListingRowH88 rows[] = {
        {"a page answered 304", [&] { f.hub.hub.server().enqueue(daxel::testsupport::ScriptedReply::json(304, "")); },
         "Unable to list pinned base packages"},
        {"a next link to another host",
         [&] {
             f.hub.hub.server().enqueue(daxel::testsupport::ScriptedReply::json(
                 200, "[]", {{"Link", "<http://127.0.0.2:1/api/models/TegloInference/kokoro-82m-coreml/tree/x?cursor=1>; rel=\"next\""}}));
         },
         "Invalid pagination URL"},
        {"a next link to another repository",
         [&] {
             f.hub.hub.server().enqueue(daxel::testsupport::ScriptedReply::json(
                 200, "[]", {{"Link", "<" + f.hub.hub.baseURL() + "/api/models/Other/repo/tree/x?cursor=1>; rel=\"next\""}}));
         },
         "Invalid pagination URL"},
        {"a package without its program",
         [&] { fs::remove(f.hubRepository(Repo::kokoro) / "ANE/KokoroTail_v2.mlmodelc/model.mil"); },
         "Pinned base packages are incomplete"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The pinned manifest and the v3 files are local, so the listing is the first request.
        fs::remove(folder / "base-index-v3.json");
        row.fault();
        EXPECT_EQ(ensureFailure(V::english), std::string("ZivuvoDuz download failed: ") + row.message);
        EXPECT_FALSE(fs::exists(folder / "base-index-v3.json")) << "nothing is written on a failed check";
    }
}

TEST_F(ZivuvoDuzV3EnsureTest, VoicesAreCheckedByContentAndConvertedFromJSON) {
    const auto folder = ensure(V::english);
    // A NaN in the asset root's copy passes it over for the valid one in "voices/".
    std::string broken = voiceH88(9);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(broken.data() + 400, &nan, 4);
    std::ofstream(folder / "af_heart.bin", std::ios::binary) << broken;
    EXPECT_EQ(f.run([&] { return AV3::ensureVoice("af_heart", V::english, folder); }), folder / "voices/af_heart.bin");

    publish("voices/af_sky.json", englishVoiceJSONH88(510).compact());
    const auto sky = f.run([&] { return AV3::ensureVoice("af_sky", V::english, folder); });
    EXPECT_EQ(sky, folder / "voices/af_sky.bin");
    EXPECT_TRUE(AV3::isValidVoiceFile(testing::contentOf(sky)));

    struct BadVoiceRowH88 {
        const char* voice;
        V variant;
        std::string hubPath;
        std::string content;
    };
    std::string infinite = voiceH88(1);
    const float inf = std::numeric_limits<float>::infinity();
    std::memcpy(infinite.data() + 8, &inf, 4);
    const BadVoiceRowH88 rows[] = {
        {"zm_010", V::mandarin, "ANE-zh/voices/zm_010.bin", voiceH88(1).substr(4)},
        {"jm_kumo", V::japanese, "ANE-ja/voices/jm_kumo.bin", infinite},
    };
    for (const auto& row : rows) {
        publish(row.hubPath, row.content);
        const auto languageRoot = root(row.variant);
        EXPECT_EQ(v3FailureH88([&] { f.run([&] { return AV3::ensureVoice(row.voice, row.variant, languageRoot); }); }),
                  "ZivuvoDuz voice pack is invalid: Invalid downloaded voice size")
            << row.voice;
        EXPECT_FALSE(fs::exists(languageRoot / "voices" / (std::string(row.voice) + ".bin")));
    }
}

TEST_F(ZivuvoDuzV3EnsureTest, AnEndlessBaseListingEndsAfterItsPageBound) {
    // Every page links a page never seen before: the listing gives up at its bound.
    const auto folder = root(V::english);
    ensure(V::english);
    fs::remove(folder / "base-index-v3.json");
    std::atomic<int> pages{0};
    auto& server = f.hub.hub.server();
    server.setFallback([&](const daxel::testsupport::RecordedRequest& request) {
        if (request.target.starts_with("/api/models/")) {
            const int page = ++pages;
            return daxel::testsupport::ScriptedReply::json(
                200, "[]", {{"Link", "<" + f.hub.hub.baseURL() + "/api/models/" + AV3::repositoryId + "/tree/x?cursor=" +
                                         std::to_string(page) + ">; rel=\"next\""}});
        }
        return f.hub.hub.answer(request);
    });
    EXPECT_EQ(ensureFailure(V::english),
              "ZivuvoDuz download failed: The asset listing has more than " + std::to_string(AV3::maxListingPages) + " pages");
    EXPECT_EQ(pages.load(), static_cast<int>(AV3::maxListingPages));
    EXPECT_FALSE(fs::exists(folder / "base-index-v3.json"));
}

TEST_F(ZivuvoDuzV3EnsureTest, AFileLargerThanItsPinIsCutAtTheBoundAndNotKept) {
    // The vocabulary is pinned at 1,416 bytes by the manifest; a hub that answers megabytes is
    // cut near there, once (another attempt would bring the same), and nothing is written.
    const auto folder = root(V::english);
    ensure(V::english);
    fs::remove(folder / "vocab.json");
    publish("ANE-v3/vocab.json", std::string(4 << 20, 'x'));
    const auto before = f.targets("/" + std::string(AV3::repositoryId) + "/resolve/").size();
    try {
        ensure(V::english);
        ADD_FAILURE() << "accepted";
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.errorDescription(), "Failed to download Kokoro ANE-v3 ANE-v3/vocab.json (" + std::string(AV3::repositoryId) +
                                            "/ANE-v3/vocab.json): the file is larger than expected");
    }
    EXPECT_EQ(f.targets("/" + std::string(AV3::repositoryId) + "/resolve/").size(), before + 1);
    EXPECT_FALSE(fs::exists(folder / "vocab.json"));
    EXPECT_FALSE(fs::exists(folder / ".vocab.json.download"));
}

}  // namespace
}  // namespace teglo
