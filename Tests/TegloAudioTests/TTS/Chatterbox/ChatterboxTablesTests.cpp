#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "Support/SafetensorsFiles.hpp"
#include "../../Support/TemporaryFolder.hpp"
#include "TegloAudio/TTS/Chatterbox/Assets/ChatterboxTables.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxError.hpp"
#include "TegloPlatform/Accelerate/Float16.hpp"

namespace teglo {
namespace chatterbox_tables_tests {

using testing::bytesOf;
using testing::safetensorsFile;
using testing::safetensorsWithHeader;
using Table = ChatterboxTables::Table;

/// "malformed: <message>" for the engine's error, "other" for any other error, "ok" otherwise.
std::string outcome(const std::function<void()>& body) {
    try {
        body();
    } catch (const ChatterboxError& error) {
        const auto* malformed = error.as<ChatterboxError::MalformedAsset>();
        return malformed ? "malformed: " + malformed->message : error.errorDescription();
    } catch (const std::exception&) {
        return "other";
    }
    return "ok";
}

class ChatterboxTablesTest : public ::testing::Test {
protected:
    std::filesystem::path write(const std::string& bytes, const std::string& name = "t.safetensors") {
        const auto path = folder.path / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string open(const std::string& bytes) {
        return outcome([&] { SafetensorsFile file(write(bytes)); });
    }
    testing::TemporaryFolder folder{"chatterbox-tables"};
};

std::string lengthPrefix(uint64_t n) {
    std::string out;
    for (int k = 0; k < 8; ++k) out.push_back(static_cast<char>((n >> (8 * k)) & 0xFF));
    return out;
}

TEST_F(ChatterboxTablesTest, HeaderFailures) {
    struct Case { std::string bytes; std::string expected; };
    const std::vector<Case> cases{
        {std::string(7, '\0'), "malformed: t.safetensors: truncated header"},
        {lengthPrefix(0), "other"},  // an empty header is not JSON: the parser's error
        {lengthPrefix(uint64_t{1} << 63) + "{}", "malformed: t.safetensors: bad JSON header"},
        {lengthPrefix(10) + "{}", "malformed: t.safetensors: bad JSON header"},
        {safetensorsWithHeader("[1, 2]", ""), "malformed: t.safetensors: bad JSON header"},
        {safetensorsWithHeader("not json", ""), "other"},
        {safetensorsWithHeader(R"({"__metadata__":"x","a":{"dtype":"F32","shape":[1],"data_offsets":[0,4]}})", "1234"), "ok"},
        {safetensorsWithHeader(R"({"__metadata__":7})", ""), "ok"},
        {safetensorsWithHeader(R"({"__metadata__":{"k":"v"}})", ""), "ok"},
        {safetensorsWithHeader(R"({"a":{}})", ""), "malformed: t.safetensors: entry a"},
        {safetensorsWithHeader(R"({"a":"F32"})", ""), "malformed: t.safetensors: entry a"},
        {safetensorsWithHeader(R"({"a":{"dtype":"F32","shape":[2,-1],"data_offsets":[0,0]}})", ""),
         "malformed: t.safetensors: entry a"},
        {safetensorsWithHeader(R"({"a":{"dtype":"F32","shape":[2],"data_offsets":[0,8,16]}})", std::string(16, 'x')),
         "malformed: t.safetensors: entry a"},
        {safetensorsWithHeader(R"({"a":{"dtype":"F32","shape":[1],"data_offsets":[8,4]}})", std::string(8, 'x')),
         "malformed: t.safetensors: entry a"},
        {safetensorsWithHeader(R"({"a":{"dtype":"F32","shape":[2],"data_offsets":[0,9]}})", std::string(8, 'x')),
         "malformed: t.safetensors: entry a"},
        {safetensorsWithHeader(R"({"a":{"dtype":"F32","shape":[2],"data_offsets":[0,8]}})", std::string(8, 'x')), "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(open(c.bytes), c.expected) << c.bytes.substr(8);
}

TEST_F(ChatterboxTablesTest, TensorReadsAndTheirMessages) {
    std::vector<uint16_t> halves(6);
    const std::vector<float> widened{0.5f, -1.0f, 2.0f, 3.5f, -0.25f, 1024.0f};
    vector::convertToHalf(widened.data(), halves.data(), 6);
    const auto path = write(safetensorsFile({
        {"half", "F16", {2, 3}, bytesOf(halves)},
        {"short_half", "F16", {2, 3}, bytesOf(halves).substr(0, 10)},
        {"bf_even", "BF16", {2}, std::string(4, '\0')},
        {"bf_odd", "BF16", {2}, std::string(3, '\0')},
        {"prompt_token", "F32", {2}, bytesOf(std::vector<float>{1, 2})},
        {"ints", "I32", {3}, bytesOf(std::vector<int32_t>{7, -8, 9})},
        {"odd_ints", "I32", {1}, std::string(6, '\0')},
        {"deep", "F32", {1, 3, 2}, bytesOf(std::vector<float>(6, 1))},
        {"flat", "F32", {4}, bytesOf(std::vector<float>(4, 1))},
        {"column", "F32", {5, 1}, bytesOf(std::vector<float>(5, 1))},
        {"scalar", "F32", {}, bytesOf(std::vector<float>{1})},
        {"ones", "F32", {1, 1}, bytesOf(std::vector<float>{1})},
        {"huge", "F32", {4294967296, 4294967296, 4}, ""},
    }));
    const SafetensorsFile file(path);
    EXPECT_EQ(file.table("half"), (Table{2, 3, widened}));
    EXPECT_EQ(file.int32Values("ints"), (std::vector<int32_t>{7, -8, 9}));
    struct Shape { std::string name; int64_t rows, cols; };
    for (const auto& s : std::vector<Shape>{{"deep", 3, 2}, {"flat", 1, 4}, {"column", 5, 1}, {"scalar", 1, 1}, {"ones", 1, 1}}) {
        const auto table = file.table(s.name);
        EXPECT_EQ(table.rows, s.rows) << s.name;
        EXPECT_EQ(table.cols, s.cols) << s.name;
    }
    struct Case { std::function<void()> read; std::string expected; };
    const std::vector<Case> cases{
        {[&] { file.table("short_half"); }, "malformed: tensor 'short_half' shape/data mismatch"},
        {[&] { file.floatValues("bf_even"); }, "malformed: tensor 'bf_even': unsupported dtype BF16"},
        {[&] { file.floatValues("bf_odd"); }, "malformed: tensor 'bf_odd': 3 bytes not 2-aligned"},
        {[&] { file.int32Values("prompt_token"); }, "malformed: tensor 'prompt_token': expected I32, got F32"},
        {[&] { file.int32Values("odd_ints"); }, "malformed: tensor 'odd_ints': 6 bytes not 4-aligned"},
        {[&] { file.table("absent"); }, "malformed: missing tensor 'absent'"},
        {[&] { file.table("huge"); }, "malformed: tensor 'huge': shape overflow"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(c.read), c.expected);
}

Table sized(int64_t rows, int64_t cols) { return Table{rows, cols, {}}; }

ChatterboxTables soundTables() {
    return {sized(2454, 1024), sized(8194, 1024), sized(256, 1024), sized(1024, 1024)};
}

ChatterboxTables::Voice voiceWith(int64_t featRows, std::size_t tokens, std::size_t embedding = 192) {
    return {sized(34, 1024), std::vector<int32_t>(tokens), sized(featRows, 80), std::vector<float>(embedding)};
}

TEST(ChatterboxTablesValidation, TablesAreCheckedBeforeTheVoice) {
    struct Case { ChatterboxTables tables; ChatterboxTables::Voice voice; std::string expected; };
    auto shortText = soundTables();
    shortText.textEmb.rows = 2453;
    auto narrowPos = soundTables();
    narrowPos.speechPos.cols = 512;
    auto wideVoice = voiceWith(2, 1);
    wideVoice.condEmb.cols = 768;
    const std::vector<Case> cases{
        {soundTables(), voiceWith(1000, 500), "ok"},
        {soundTables(), voiceWith(0, 0), "ok"},
        {soundTables(), voiceWith(1002, 501), "malformed: voice dimensions mismatch"},
        {soundTables(), voiceWith(10, 4), "malformed: voice dimensions mismatch"},
        {soundTables(), voiceWith(10, 5, 191), "malformed: voice dimensions mismatch"},
        {soundTables(), wideVoice, "malformed: voice dimensions mismatch"},
        {shortText, voiceWith(1002, 501), "malformed: tables dimensions mismatch"},
        {narrowPos, voiceWith(10, 5), "malformed: tables dimensions mismatch"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome([&] { ChatterboxTables::validate(c.tables, c.voice); }), c.expected);

    ChatterboxTables::Nano nano{sized(50276, 768), sized(6563, 768)};
    auto nanoVoice = voiceWith(4, 2);
    nanoVoice.condEmb.cols = 768;
    EXPECT_EQ(outcome([&] { ChatterboxTables::validateNano(nano, nanoVoice); }), "ok");
    nano.speechEmb.rows = 6562;
    EXPECT_EQ(outcome([&] { ChatterboxTables::validateNano(nano, nanoVoice); }), "malformed: tables dimensions mismatch");
}

TEST_F(ChatterboxTablesTest, VoiceKeepsOnlyTheEmbeddingValuesWhateverItsShape) {
    for (const std::vector<int64_t>& shape : {std::vector<int64_t>{1, 192}, {192}, {2, 96}}) {
        const auto path = write(safetensorsFile({
            {"t3_cond_emb", "F32", {1, 2, 1024}, bytesOf(std::vector<float>(2048, 0.5f))},
            {"prompt_feat", "F32", {1, 4, 80}, bytesOf(std::vector<float>(320, 1.0f))},
            {"prompt_token", "I32", {1, 2}, bytesOf(std::vector<int32_t>{11, 12})},
            {"embedding", "F32", shape, bytesOf(std::vector<float>(192, 0.25f))},
        }), "voice.safetensors");
        const auto voice = ChatterboxTables::loadVoice(path);
        EXPECT_EQ(voice.condEmb.rows, 2);
        EXPECT_EQ(voice.promptFeat.rows, 4);
        EXPECT_EQ(voice.promptTokens, (std::vector<int32_t>{11, 12}));
        EXPECT_EQ(voice.embedding.size(), 192u);
        EXPECT_EQ(outcome([&] { ChatterboxTables::validate(soundTables(), voice); }), "ok");
    }
}

}  // namespace chatterbox_tables_tests
}  // namespace teglo
