#include <gtest/gtest.h>

#include <optional>

#include "Support/SafetensorsFiles.hpp"
#include "TegloAudio/TTS/Shared/SafetensorsFile.hpp"

namespace teglo {
namespace {

using ParseKind = SafetensorsParseError::Kind;
using testing::safetensorsWithHeader;

TEST(SafetensorsFile, ReadsEntriesWithAbsoluteSpans) {
    const std::string header =
        R"({"__metadata__":{"a":"b"},"skip":3,"also":"x","t":{"dtype":"F32","shape":[2,3.7],"data_offsets":[4,12]}})";
    auto tensors = parseSafetensors(safetensorsWithHeader(header, std::string(12, '\0')));
    ASSERT_EQ(tensors.size(), 1u);
    const auto& t = tensors.at("t");
    EXPECT_EQ(t.dtype, "F32");
    EXPECT_EQ(t.shape, (std::vector<int64_t>{2, 3}));
    EXPECT_EQ(t.byteOffset, static_cast<int64_t>(8 + header.size() + 4));
    EXPECT_EQ(t.byteCount, 8);
    EXPECT_TRUE(parseSafetensors(safetensorsWithHeader("{}", "")).empty());
    EXPECT_EQ(bracketedList({2, 1, 10}), "[2, 1, 10]");
}

TEST(SafetensorsFile, RefusesEverySpanOutsideTheFile) {
    auto entry = [](const std::string& body) { return safetensorsWithHeader("{\"t\":{" + body + "}}", "12345678"); };
    const std::string dtypeShape = R"("dtype":"F32","shape":[2],)";
    std::string hugeLength(8, '\0');
    hugeLength[7] = '\x80';  // 2^63
    std::string oneBeyond = safetensorsWithHeader("{}", "");
    oneBeyond[0] = 3;
    struct Case { const char* name; std::string file; ParseKind kind; std::optional<std::pair<int64_t, int64_t>> sizes; };
    const Case cases[] = {
        {"seven bytes", std::string(7, '\0'), ParseKind::tooSmall, std::pair<int64_t, int64_t>{8, 7}},
        {"header of 2^63", hugeLength + "{}", ParseKind::headerTooLong, std::nullopt},
        {"header one beyond the file", oneBeyond, ParseKind::headerOverflow, std::pair<int64_t, int64_t>{10, 3}},
        {"header not JSON", safetensorsWithHeader("{", ""), ParseKind::headerJSON, std::nullopt},
        {"header an array", safetensorsWithHeader("[]", ""), ParseKind::headerNotObject, std::nullopt},
        {"three offsets", entry(dtypeShape + R"("data_offsets":[0,1,2])"), ParseKind::malformedEntry, std::nullopt},
        {"no dtype", entry(R"("shape":[2],"data_offsets":[0,8])"), ParseKind::malformedEntry, std::nullopt},
        {"shape of text", entry(R"("dtype":"F32","shape":["2"],"data_offsets":[0,8])"), ParseKind::badShape, std::nullopt},
        {"offset of text", entry(dtypeShape + R"("data_offsets":["0",8])"), ParseKind::badOffsets, std::nullopt},
        {"end before begin", entry(dtypeShape + R"("data_offsets":[6,2])"), ParseKind::negativeSpan,
         std::pair<int64_t, int64_t>{6, 2}},
        {"negative begin", entry(dtypeShape + R"("data_offsets":[-4,2])"), ParseKind::negativeBegin, std::nullopt},
        {"offset beyond 64 bits", entry(dtypeShape + R"("data_offsets":[0,1e30])"), ParseKind::offsetsOutOfRange,
         std::nullopt},
        {"end near the 64-bit limit", entry(dtypeShape + R"("data_offsets":[0,9223372036854775807])"),
         ParseKind::offsetsOutOfRange, std::nullopt},
        {"past the end", entry(dtypeShape + R"("data_offsets":[0,9])"), ParseKind::overflowsFile, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            parseSafetensors(c.file);
            ADD_FAILURE() << "parsed";
        } catch (const SafetensorsParseError& error) {
            EXPECT_EQ(error.kind, c.kind);
            if (c.sizes) {
                EXPECT_EQ(error.expected, c.sizes->first);
                EXPECT_EQ(error.actual, c.sizes->second);
            }
            if (c.kind == ParseKind::headerTooLong) {
                EXPECT_EQ(error.headerLength, 1ULL << 63);
            }
        }
    }
}

}  // namespace
}  // namespace teglo
