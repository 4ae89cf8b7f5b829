#include "DaxelCore/Privacy/SHA256Digest.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace daxel {
namespace {

struct Vector {
    const char* name;
    std::string message;
    const char* hex;
};

std::vector<Vector> standardVectors() {
    return {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"896 bits",
         "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrs"
         "mnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {"a million a", std::string(1'000'000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // The padding boundaries: the length field fits after 55 bytes, not after 56.
        {"55 bytes", std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {"56 bytes", std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {"63 bytes", std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {"64 bytes", std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {"65 bytes", std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
    };
}

std::string hexOf(const SHA256Digest::Digest& digest) {
    std::string hex;
    char byte[3];
    for (std::uint8_t b : digest) {
        std::snprintf(byte, sizeof byte, "%02x", b);
        hex += byte;
    }
    return hex;
}

TEST(SHA256DigestTest, StandardVectorsAsTextAndAsBytes) {
    for (const Vector& v : standardVectors()) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(SHA256Digest::hexString(v.message), v.hex);
        const std::vector<std::uint8_t> bytes(v.message.begin(), v.message.end());
        EXPECT_EQ(hexOf(SHA256Digest::hash(bytes)), v.hex);
    }
}

TEST(SHA256DigestTest, HexFormIsSixtyFourLowerCaseDigitsWithLeadingZeros) {
    // The digest of "abc" holds the byte 0x01, which must be written "01".
    const std::string hex = SHA256Digest::hexString("abc");
    EXPECT_NE(hex.find("8f01cf"), std::string::npos);
    for (const Vector& v : standardVectors()) {
        const std::string h = SHA256Digest::hexString(v.message);
        ASSERT_EQ(h.size(), 64u);
        EXPECT_EQ(h.find_first_not_of("0123456789abcdef"), std::string::npos) << h;
    }
}

TEST(SHA256DigestTest, BytesOutsideAsciiAndNulAreHashedAsGiven) {
    // Precomposed "é" against "e" with a combining acute: different bytes, different digests.
    EXPECT_EQ(SHA256Digest::hexString("\xc3\xa9"),
              "4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c");
    EXPECT_EQ(SHA256Digest::hexString("e\xcc\x81"),
              "bf12767b0f2a56b2190075bae8169f656e3ce8d6357d4aff184bc6c7ea48f9f6");
    // An embedded NUL is part of the message, not its end.
    EXPECT_NE(SHA256Digest::hexString(std::string("a\0b", 3)), SHA256Digest::hexString("a"));
}

}  // namespace
}  // namespace daxel
