#include <gtest/gtest.h>

#include "Support/SentencePieceModels.hpp"
#include "TegloAudio/TTS/PocketTTS/Tokenizer/SentencePieceTokenizer.hpp"

namespace teglo {
namespace {

using testing::sentencePieceModel;
using ParseCase = SentencePieceProto::ParseError::Case;

// ids: 0 "▁", 1 "a", 2 "b", 3 "▁a", 4 "é", 5.. the byte pieces (byte b has id 5 + b)
const std::vector<std::pair<std::string, float>> kPieces = {
    {"\u2581", -1.0f}, {"a", -2.0f}, {"b", -2.5f}, {"\u2581a", -3.0f}, {"\u00e9", -4.0f}};

TEST(SentencePieceTokenizer, EncodesThroughWordMarksWithTheTieGoingToTheLongerPiece) {
    SentencePieceTokenizer tokenizer(sentencePieceModel(kPieces, true));
    EXPECT_EQ(tokenizer.pieces().size(), 5u + 256u);
    EXPECT_EQ(tokenizer.maxPieceLength(), 6);  // "<0x00>"
    EXPECT_TRUE(tokenizer.encode("").empty());
    // "▁a" (−3) equals "▁" + "a" (−1 − 2): the single longer piece wins.
    EXPECT_EQ(tokenizer.encode("a"), (std::vector<int>{3}));
    EXPECT_EQ(tokenizer.encode("a b"), (std::vector<int>{3, 0, 2}));
    // Repeated spaces give repeated marks; no other normalisation.
    EXPECT_EQ(tokenizer.encode("b  b"), (std::vector<int>{0, 2, 0, 0, 2}));
    // A decomposed é matches the composed piece.
    EXPECT_EQ(tokenizer.encode("e\u0301"), (std::vector<int>{0, 4}));
    EXPECT_EQ(tokenizer.pieceToId("e\u0301"), 4);
}

TEST(SentencePieceTokenizer, FallsBackToBytePiecesOrLeavesTheCharacterOut) {
    const std::vector<std::pair<std::string, float>> plain = {{"\u2581", -1.0f}, {"a", -2.0f}};
    SentencePieceTokenizer withBytes(sentencePieceModel(plain, true));
    EXPECT_EQ(withBytes.byteToId(0xC3), 2 + 0xC3);
    EXPECT_EQ(withBytes.encode("a\u00e9a"), (std::vector<int>{0, 1, 2 + 0xC3, 2 + 0xA9, 1}));
    EXPECT_EQ(withBytes.encode("\n"), (std::vector<int>{0, 2 + 0x0A}));

    SentencePieceTokenizer withoutBytes(sentencePieceModel(plain, false));
    EXPECT_FALSE(withoutBytes.byteToId(0xC3).has_value());
    EXPECT_EQ(withoutBytes.encode("a\u00e9a"), (std::vector<int>{0, 1, 1}));
    // Lower-case hexadecimal names are not byte pieces.
    SentencePieceTokenizer lowerCase(sentencePieceModel({{"<0xc3>", 0.0f}}, false));
    EXPECT_FALSE(lowerCase.byteToId(0xC3).has_value());
}

TEST(SentencePieceTokenizer, UnknownScoreDuplicatesAndMissingFields) {
    struct Case { std::vector<std::pair<std::string, float>> pieces; float unknown; };
    const Case cases[] = {
        {{{"a", 1.0f}, {"b", 2.0f}}, -10.0f},
        {{{"a", -12.5f}, {"b", -1.0f}}, -22.5f},
        {{}, -10.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(SentencePieceTokenizer(sentencePieceModel(c.pieces, false)).unknownScore(), c.unknown);

    SentencePieceTokenizer duplicate(sentencePieceModel({{"\u2581", -1.0f}, {"a", -1.0f}, {"a", -5.0f}}, false));
    EXPECT_EQ(duplicate.pieceToId("a"), 2);
    EXPECT_EQ(duplicate.encode("a"), (std::vector<int>{0, 2}));

    // A piece without a score scores 0; one without a text is empty and never matches.
    auto pieces = SentencePieceProto::parse(testing::sentencePieceModel(
        std::vector<testing::SentencePieceEntry>{{std::string("x"), std::nullopt}, {std::nullopt, -3.0f}}));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], (SentencePieceProto::Piece{"x", 0.0f}));
    EXPECT_EQ(pieces[1], (SentencePieceProto::Piece{"", -3.0f}));
}

TEST(SentencePieceTokenizer, EmptyFileGivesATokenizerWithoutPieces) {
    SentencePieceTokenizer tokenizer("");
    EXPECT_TRUE(tokenizer.pieces().empty());
    EXPECT_EQ(tokenizer.maxPieceLength(), 0);
    EXPECT_TRUE(tokenizer.encode("anything at all").empty());
}

TEST(SentencePieceTokenizer, MalformedFilesFailWithTheirCase) {
    using testing::appendVarint;
    std::string piece = testing::sentencePieceMessage({std::string("ab"), -1.0f});
    std::string good;
    testing::appendLengthDelimited(good, 1, piece);
    std::string tenByteVarint = "\x08" + std::string(9, '\x80') + "\x01";   // wire 0, a 10-byte value: fine
    std::string elevenByteVarint = "\x08" + std::string(10, '\x80') + "\x01";
    std::string longLength = "\x0a" + std::string(9, '\xff') + "\x01";      // length of 2^64 − 1
    std::string innerOverrun;  // a piece of 3 bytes whose text claims 5
    testing::appendLengthDelimited(innerOverrun, 1, std::string("\x0a\x05" "a", 3));
    std::string badUtf8;
    testing::appendLengthDelimited(badUtf8, 1, testing::sentencePieceMessage({std::string("a\xff"), 0.0f}));
    struct Case { const char* name; std::string data; std::optional<ParseCase> error; };
    const Case cases[] = {
        {"whole file", good, std::nullopt},
        {"ten-byte varint", tenByteVarint, std::nullopt},
        {"skipped 64-bit and 32-bit fields", std::string("\x11" "12345678" "\x1d" "1234", 14), std::nullopt},
        {"cut inside a varint", "\x08\x80", ParseCase::unexpectedEnd},
        {"cut inside a key", "\x80", ParseCase::unexpectedEnd},
        {"cut inside the piece", good.substr(0, good.size() - 1), ParseCase::unexpectedEnd},
        {"cut inside a 64-bit field", "\x11" "1234", ParseCase::unexpectedEnd},
        {"cut inside a 32-bit field", "\x1d" "12", ParseCase::unexpectedEnd},
        {"length too large", longLength, ParseCase::unexpectedEnd},
        {"inner field past the piece", innerOverrun + good, ParseCase::unexpectedEnd},
        {"varint over ten bytes", elevenByteVarint, ParseCase::invalidData},
        {"wire type 3", "\x0b", ParseCase::invalidData},
        {"wire type 4", "\x0c", ParseCase::invalidData},
        {"wire type 6", "\x0e", ParseCase::invalidData},
        {"wire type 7", "\x0f", ParseCase::invalidData},
        {"wire type 3 inside a piece", std::string("\x0a\x01\x0b", 3), ParseCase::invalidData},
        {"text with 0xFF", badUtf8, ParseCase::invalidUtf8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            SentencePieceTokenizer tokenizer(c.data);
            EXPECT_FALSE(c.error.has_value()) << "no error thrown";
        } catch (const SentencePieceProto::ParseError& error) {
            ASSERT_TRUE(c.error.has_value()) << error.what();
            EXPECT_EQ(error.value, *c.error) << error.what();
        }
    }
}

}  // namespace
}  // namespace teglo
