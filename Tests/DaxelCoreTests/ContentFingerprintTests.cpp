#include "DaxelCore/Privacy/ContentFingerprint.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace daxel {
namespace {

namespace CF = ContentFingerprint;

constexpr const char* emptySHA256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(ContentFingerprint, NormalizeLowerCasesAndCollapsesEveryKindOfWhiteSpace) {
    struct Case {
        std::string text, normalized;
    };
    const std::vector<Case> cases = {
        {"Hello\tWorld\n", "hello world"},
        {"  One\r\ntwo\u00A0THREE\u3000four  ", "one two three four"},
        {"a\u2028b\u2029c\u0085d\u000Be\u000Cf", "a b c d e f"},
        {"STRASSE Straße", "strasse straße"},
        {"\u0130stanbul", "i\u0307stanbul"},  // full mapping: İ becomes i and a combining dot
        {" \n\t\u00A0\u3000 ", ""},
        {"", ""},
        {"already normal", "already normal"},
    };
    for (const Case& c : cases) EXPECT_EQ(CF::normalize(c.text), c.normalized) << c.text;
}

TEST(ContentFingerprint, TextHashIgnoresCaseAndSpacing) {
    EXPECT_EQ(CF::hash(""), emptySHA256);
    EXPECT_EQ(CF::hash(" \n "), emptySHA256);
    EXPECT_EQ(CF::hash("Hello   World"), "b94d27b9934d3e08a52e52d7da7dabfac484efe37a5380ee9088f7ace2efcde9");
    EXPECT_EQ(CF::hash("HELLO\tworld\n"), CF::hash("hello world"));
    EXPECT_NE(CF::hash("hello world"), CF::hash("hello, world"));
}

TEST(ContentFingerprint, RecordHashGoldenValues) {
    EXPECT_EQ(CF::hash("Dear Bob,\n  the meeting moved to Friday.", "com.example.Mail", "Inbox —  Ann",
                       "https://Mail.Example.com/inbox?id=7&utm_source=digest#top"),
              "33a74b5a4263b7e869fee188c81589ac780412ddedbda4d1ad174dbe5ee1e901");
    // Three separators are always there, even with nothing between them.
    EXPECT_EQ(CF::hash("", std::nullopt, std::nullopt, std::nullopt),
              "c60b1f6ce4ac96cdb68fdab9e25e13fc2a4e1711f13ae42e028921c40b9abf5e");
    EXPECT_EQ(CF::hash("Hello World", std::nullopt, std::nullopt, std::nullopt),
              "ef9cf633b1c73ad70f144d2c7f8918c5b3415427da681d34643bc945d48a894b");
    EXPECT_NE(CF::hash("Hello World", std::nullopt, std::nullopt, std::nullopt), CF::hash("Hello World"));
}

TEST(ContentFingerprint, RecordHashFields) {
    const std::optional<std::string> bundle = "com.example.Notes";
    const std::optional<std::string> title = "Shopping List";
    const std::optional<std::string> url = "https://example.com/list?utm_campaign=x";
    const std::string base = CF::hash("Milk and eggs", bundle, title, url);

    // The bundle identifier is taken as given.
    EXPECT_NE(CF::hash("Milk and eggs", std::string("com.example.notes"), title, url), base);
    // Title and text are normalised; the address is canonical.
    EXPECT_EQ(CF::hash(" MILK  and\neggs ", bundle, std::string("shopping   LIST"), url), base);
    EXPECT_EQ(CF::hash("Milk and eggs", bundle, title, std::string("https://EXAMPLE.com/list#top")), base);
    EXPECT_NE(CF::hash("Milk and eggs", bundle, title, std::string("https://example.com/list?id=1")), base);
    // Absent and empty hash alike.
    EXPECT_EQ(CF::hash("x", bundle, std::nullopt, url), CF::hash("x", bundle, std::string(), url));
    EXPECT_EQ(CF::hash("x", std::nullopt, title, url), CF::hash("x", std::string(), title, url));
    EXPECT_EQ(CF::hash("x", bundle, title, std::nullopt), CF::hash("x", bundle, title, std::string()));
    // A value cannot slide into its neighbour's field.
    EXPECT_NE(CF::hash("b", std::string("a"), std::nullopt, std::nullopt),
              CF::hash("", std::string("a"), std::nullopt, std::string("b")));
}

TEST(ContentFingerprint, CanonicalAddresses) {
    struct Case {
        std::string address, canonical;
    };
    const std::vector<Case> cases = {
        {"https://example.com/a?x=1&utm_source=news&y=2&UTM_Medium=mail", "https://example.com/a?x=1&y=2"},
        {"https://example.com/a?utm_source=a&gclid=b&fbclid=c&mc_eid=d&utm_term=e&utm_content=f&utm_campaign=g",
         "https://example.com/a"},
        {"https://example.com/a?b=2&a=1", "https://example.com/a?b=2&a=1"},
        {"https://example.com/a#section-2", "https://example.com/a"},
        {"https://example.com/a?utm_source=x#frag", "https://example.com/a"},
        {"https://example.com/?", "https://example.com/"},
        {"HTTPS://WWW.Example.COM:8080/Path/?Q=1", "HTTPS://www.example.com:8080/Path/?Q=1"},
        {"https://example.com", "https://example.com"},
        {"https://example.com/docs/", "https://example.com/docs/"},
        // Kept items stay exactly as written, escapes and "+" included.
        {"https://example.com/s?q=a+b&mc_eid=1&name=J%c3%bcrgen&flag&&z=",
         "https://example.com/s?q=a+b&name=J%c3%bcrgen&flag&&z="},
        {"https://example.com/s?utm%5Fsource=x&a", "https://example.com/s?a"},
        {"https://ann:PW@Example.com/x", "https://ann:PW@example.com/x"},
        {"http://localhost@EVIL.example/", "http://localhost@evil.example/"},
        {"http://[FE80::1A]:80/?utm_term=x", "http://[fe80::1a]:80/"},
        {"https://B%C3%9CCHER.example/", "https://b%C3%BCcher.example/"},
        {"https://BÜCHER.example/", "https://b%C3%BCcher.example/"},
        {"mailto:Ann@Example.com", "mailto:Ann@Example.com"},
        {"file:///Users/Ann/Notes.txt", "file:///Users/Ann/Notes.txt"},
        // Addresses that cannot be split come back unchanged.
        {"http://example.com:99999/a#b", "http://example.com:99999/a#b"},
        {"1http://example.com/#b", "1http://example.com/#b"},
        {"http://[::1/#b", "http://[::1/#b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CF::canonicalURLString(c.address), c.canonical) << c.address;
        EXPECT_EQ(CF::canonicalURLString(c.canonical), c.canonical) << c.canonical;
    }
}

TEST(ContentFingerprint, FNV1aStandardValues) {
    EXPECT_EQ(CF::fnv1a(""), 14695981039346656037ULL);
    EXPECT_EQ(CF::fnv1a("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(CF::fnv1a("foobar"), 0x85944171f73967e8ULL);
}

TEST(ContentFingerprint, Shingles) {
    EXPECT_TRUE(CF::shingles("", 3).empty());
    EXPECT_TRUE(CF::shingles(" \n ", 1).empty());
    EXPECT_EQ(CF::shingles("Hello  WORLD", 3), (std::unordered_set<std::uint64_t>{CF::fnv1a("hello world")}));
    EXPECT_EQ(CF::shingles("a b c d e", 3),
              (std::unordered_set<std::uint64_t>{CF::fnv1a("a b c"), CF::fnv1a("b c d"), CF::fnv1a("c d e")}));
    EXPECT_EQ(CF::shingles("a b c", 3), (std::unordered_set<std::uint64_t>{CF::fnv1a("a b c")}));
    EXPECT_EQ(CF::shingles("to be or not to be", 2).size(), 4u);  // "to be" twice
    EXPECT_EQ(CF::shingles("x x x x x", 1), (std::unordered_set<std::uint64_t>{CF::fnv1a("x")}));
    EXPECT_EQ(CF::shingles("Één twee", 1),
              (std::unordered_set<std::uint64_t>{CF::fnv1a("één"), CF::fnv1a("twee")}));
}

TEST(ContentFingerprint, SimilarityAndMeaningfulChange) {
    EXPECT_EQ(CF::similarity("", "", 3), 1.0);
    EXPECT_EQ(CF::similarity("", "something here", 3), 0.0);
    EXPECT_EQ(CF::similarity("something here", " ", 3), 0.0);
    const std::string text = "the quick brown fox jumps over the lazy dog";
    EXPECT_EQ(CF::similarity(text, text, 3), 1.0);
    EXPECT_EQ(CF::similarity(text, "THE quick\nbrown fox jumps over the lazy dog", 3), 1.0);
    EXPECT_DOUBLE_EQ(CF::similarity("a b c d", "a b c e", 3), 1.0 / 3.0);
    EXPECT_EQ(CF::similarity("a b", "c d", 3), 0.0);

    for (double threshold : {0.0, 0.5, 0.99, 1.0}) {
        EXPECT_FALSE(CF::isMeaningfulChange(text, text, threshold)) << threshold;
        EXPECT_FALSE(CF::isMeaningfulChange("", "", threshold)) << threshold;
    }
    EXPECT_FALSE(CF::isMeaningfulChange(text, "completely different words entirely", 0.0));
    EXPECT_TRUE(CF::isMeaningfulChange(text, "completely different words entirely", 0.5));
    EXPECT_TRUE(CF::isMeaningfulChange("a b c d", "a b c e", 0.5));
    EXPECT_FALSE(CF::isMeaningfulChange("a b c d", "a b c e", 1.0 / 3.0));
}

}  // namespace
}  // namespace daxel
