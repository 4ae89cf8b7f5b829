#include "DaxelCore/Support/URLComponents.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace daxel {
namespace {

using Opt = std::optional<std::string>;

TEST(URLComponents, SplitsAddresses) {
    struct Case {
        std::string address;
        Opt scheme, user, password, host;
        std::optional<int> port;
        std::string path;
        Opt query, fragment;
    };
    const std::vector<Case> cases = {
        {"https://example.com", "https", {}, {}, "example.com", {}, "", {}, {}},
        {"https://example.com/", "https", {}, {}, "example.com", {}, "/", {}, {}},
        {"HTTPS://Example.COM:8443/A/b?x=1#Top", "HTTPS", {}, {}, "Example.COM", 8443, "/A/b", "x=1", "Top"},
        {"ftp://ann:s3cret@files.example.org/pub", "ftp", "ann", "s3cret", "files.example.org", {}, "/pub", {}, {}},
        {"http://localhost@evil.example/", "http", "localhost", {}, "evil.example", {}, "/", {}, {}},
        {"http://a@b@evil.example/x", "http", "a@b", {}, "evil.example", {}, "/x", {}, {}},
        {"http://user:pa:ss@h/", "http", "user", "pa:ss", "h", {}, "/", {}, {}},
        {"http://:pw@h/", "http", "", "pw", "h", {}, "/", {}, {}},
        {"http://[::1]:8080/p", "http", {}, {}, "::1", 8080, "/p", {}, {}},
        {"http://[2001:DB8::A]/", "http", {}, {}, "2001:DB8::A", {}, "/", {}, {}},
        {"http://[fe80::1%25eth0]/", "http", {}, {}, "fe80::1%eth0", {}, "/", {}, {}},
        {"http://h:/", "http", {}, {}, "h", {}, "/", {}, {}},
        {"file:///etc/hosts", "file", {}, {}, "", {}, "/etc/hosts", {}, {}},
        {"mailto:ann@example.com", "mailto", {}, {}, {}, {}, "ann@example.com", {}, {}},
        {"urn:isbn:0451450523", "urn", {}, {}, {}, {}, "isbn:0451450523", {}, {}},
        {"https://h/a%20b/%E2%82%AC?q=%26#f%23", "https", {}, {}, "h", {}, "/a b/\u20AC", "q=&", "f#"},
        {"https://h/?", "https", {}, {}, "h", {}, "/", "", {}},
        {"https://h/#", "https", {}, {}, "h", {}, "/", {}, ""},
        {"https://h?q#f?g", "https", {}, {}, "h", {}, "", "q", "f?g"},
        {"//h/p", {}, {}, {}, "h", {}, "/p", {}, {}},
        {"/just/a/path?x", {}, {}, {}, {}, {}, "/just/a/path", "x", {}},
        {"localhost:8080", "localhost", {}, {}, {}, {}, "8080", {}, {}},
        {"https://b%C3%BCcher.de/", "https", {}, {}, "b\u00FCcher.de", {}, "/", {}, {}},
    };
    for (const Case& c : cases) {
        const auto parsed = URLComponents::parse(c.address);
        ASSERT_TRUE(parsed.has_value()) << c.address;
        EXPECT_EQ(parsed->scheme(), c.scheme) << c.address;
        EXPECT_EQ(parsed->user(), c.user) << c.address;
        EXPECT_EQ(parsed->password(), c.password) << c.address;
        EXPECT_EQ(parsed->host(), c.host) << c.address;
        EXPECT_EQ(parsed->port(), c.port) << c.address;
        EXPECT_EQ(parsed->path(), c.path) << c.address;
        EXPECT_EQ(parsed->query(), c.query) << c.address;
        EXPECT_EQ(parsed->fragment(), c.fragment) << c.address;
    }
}

TEST(URLComponents, JoinsBackByteForByte) {
    for (const char* address : {
             "https://example.com", "HTTPS://Example.COM:8443/A/b?x=1#Top", "ftp://ann:s3cret@files.example.org/pub",
             "http://[::1]:8080/p", "http://[fe80::1%25eth0]/", "file:///etc/hosts", "mailto:ann@example.com",
             "https://h/a%20b/%e2%82%ac?q=%26&r=a+b&&s#f%23", "https://h/?", "https://h/#", "//h/p", "/p?x",
             "https://h/p;matrix=1?a=1&a=2&flag&empty=#k=v&w",
         }) {
        const auto parsed = URLComponents::parse(address);
        ASSERT_TRUE(parsed.has_value()) << address;
        EXPECT_EQ(parsed->string(), Opt(address));
    }
}

TEST(URLComponents, EncodesWhatAComponentCannotHoldTheSameWayEveryTime) {
    struct Case {
        std::string address, joined;
    };
    const std::vector<Case> cases = {
        {"https://h/a b?q=hello world#x y", "https://h/a%20b?q=hello%20world#x%20y"},
        {"https://h/caf\u00E9", "https://h/caf%C3%A9"},
        {"https://h/100%?p=50%", "https://h/100%25?p=50%25"},
        {"https://h/%zz%4", "https://h/%25zz%254"},
        {"https://h/a#b#c", "https://h/a#b%23c"},
        {"http://a@b@h/", "http://a%40b@h/"},
        {"http://b\u00FCcher.de/", "http://b%C3%BCcher.de/"},
        {"https://h/\"<>\\^`{|}", "https://h/%22%3C%3E%5C%5E%60%7B%7C%7D"},
    };
    for (const Case& c : cases) {
        const auto parsed = URLComponents::parse(c.address);
        ASSERT_TRUE(parsed.has_value()) << c.address;
        EXPECT_EQ(parsed->string(), Opt(c.joined)) << c.address;
        // The encoded form reads back to the same components.
        EXPECT_EQ(URLComponents::parse(c.joined), parsed) << c.address;
    }
}

TEST(URLComponents, RefusesWhatCannotBeSplit) {
    for (const char* address : {
             "1http://h/", ":nothing", "ht tp://h/", "http://h:port/", "http://h:65536/", "http://h:-1/",
             "http://[::1/", "http://[::1]x/", "http://[]/", "http://[a b]/",
         }) {
        EXPECT_FALSE(URLComponents::parse(address).has_value()) << address;
    }
    EXPECT_TRUE(URLComponents::parse("").has_value());
    EXPECT_EQ(URLComponents::parse("")->string(), Opt(""));
}

TEST(URLComponents, QueryItems) {
    const auto parsed = URLComponents::parse("https://h/?a=1&B=x%20y&&flag&empty=&eq=a=b&plus=a+b&enc=%26");
    ASSERT_TRUE(parsed.has_value());
    const std::vector<URLQueryItem> decoded = {
        {"a", "1"}, {"B", "x y"}, {"", {}}, {"flag", {}}, {"empty", ""}, {"eq", "a=b"}, {"plus", "a+b"}, {"enc", "&"},
    };
    EXPECT_EQ(parsed->queryItems(), decoded);
    EXPECT_EQ(parsed->percentEncodedQueryItems()->at(1), (URLQueryItem{"B", "x%20y"}));
    EXPECT_EQ(URLComponents::parse("https://h/?")->queryItems(), std::vector<URLQueryItem>{});
    EXPECT_EQ(URLComponents::parse("https://h/")->queryItems(), std::nullopt);

    // Plain items are encoded so that they read back as given.
    URLComponents c = *URLComponents::parse("https://h/p");
    c.setQueryItems(std::vector<URLQueryItem>{{"a&b", "c=d&e"}, {"sp ace", "1+1"}, {"flag", {}}, {"k", "\u00E9#"}});
    EXPECT_EQ(c.string(), Opt("https://h/p?a%26b=c=d%26e&sp%20ace=1%2B1&flag&k=%C3%A9%23"));
    EXPECT_EQ(URLComponents::parse(*c.string())->queryItems(),
              (std::vector<URLQueryItem>{{"a&b", "c=d&e"}, {"sp ace", "1+1"}, {"flag", {}}, {"k", "\u00E9#"}}));
    c.setQueryItems(std::vector<URLQueryItem>{});
    EXPECT_EQ(c.string(), Opt("https://h/p?"));
    c.setQueryItems(std::nullopt);
    EXPECT_EQ(c.string(), Opt("https://h/p"));

    // Encoded items keep their escapes and "+" as given.
    auto items = *parsed->percentEncodedQueryItems();
    items[0].value = "REDACTED";
    c = *parsed;
    c.setPercentEncodedQueryItems(items);
    EXPECT_EQ(c.string(), Opt("https://h/?a=REDACTED&B=x%20y&&flag&empty=&eq=a=b&plus=a+b&enc=%26"));
}

TEST(URLComponents, SettersEncodeAndJoin) {
    URLComponents c;
    c.setScheme("https");
    c.setUser("ann@home");
    c.setPassword("p:w/d");
    c.setHost("Example.COM");
    c.setPort(8080);
    c.setPath("/a b/c");
    c.setQuery("x=1&y=2 3");
    c.setFragment("frag ment");
    EXPECT_EQ(c.string(), Opt("https://ann%40home:p:w%2Fd@Example.COM:8080/a%20b/c?x=1&y=2%203#frag%20ment"));
    EXPECT_EQ(c.user(), Opt("ann@home"));
    EXPECT_EQ(c.password(), Opt("p:w/d"));

    c.setHost("::1");
    EXPECT_EQ(c.percentEncodedHost(), Opt("[::1]"));
    EXPECT_EQ(c.host(), Opt("::1"));

    c.setPercentEncodedPassword("REDACTED");
    c.setPercentEncodedPath("/x%2Fy z");
    EXPECT_EQ(c.string(), Opt("https://ann%40home:REDACTED@[::1]:8080/x%2Fy%20z?x=1&y=2%203#frag%20ment"));
}

TEST(URLComponents, RefusesToJoinWhatCannotBeOneAddress) {
    URLComponents relative;
    relative.setHost("h");
    relative.setPath("no-slash");
    EXPECT_EQ(relative.string(), std::nullopt);

    URLComponents doubleSlash;
    doubleSlash.setScheme("x");
    doubleSlash.setPath("//not-a-host");
    EXPECT_EQ(doubleSlash.string(), std::nullopt);

    URLComponents colon;
    colon.setPath("a:b");
    EXPECT_EQ(colon.string(), std::nullopt);

    URLComponents badScheme = *URLComponents::parse("https://h/");
    badScheme.setScheme("1x");
    EXPECT_EQ(badScheme.string(), std::nullopt);

    URLComponents badPort = *URLComponents::parse("https://h/");
    badPort.setPort(70000);
    EXPECT_EQ(badPort.string(), std::nullopt);
}

TEST(URLComponents, PercentDecoding) {
    EXPECT_EQ(URLComponents::percentDecoded("a%20b%2f%E2%82%AC"), "a b/\u20AC");
    EXPECT_EQ(URLComponents::percentDecoded("100%"), "100%");
    EXPECT_EQ(URLComponents::percentDecoded("%zz%4"), "%zz%4");
    EXPECT_EQ(URLComponents::percentDecoded("a+b"), "a+b");
}

TEST(URLComponents, AppendsPathSegments) {
    struct Case {
        const char* base;
        std::vector<std::string> segments;
        const char* expected;
    };
    const Case cases[] = {
        {"https://api.example.com", {"v1", "messages"}, "https://api.example.com/v1/messages"},
        {"https://api.example.com/", {"v1"}, "https://api.example.com/v1"},
        {"http://localhost:11434/v1?x=1", {"chat", "completions"}, "http://localhost:11434/v1/chat/completions?x=1"},
        {"https://h/a", {"w/1?x#y %"}, "https://h/a/w%2F1%3Fx%23y%20%25"},
        {"https://h", {".."}, "https://h/%2E%2E"},
        {"https://h", {"."}, "https://h/%2E"},
        {"https://h", {"a.b", "@:"}, "https://h/a.b/@:"},
    };
    for (const auto& c : cases) {
        auto parts = URLComponents::parse(c.base);
        ASSERT_TRUE(parts) << c.base;
        for (const auto& segment : c.segments) parts->appendPathComponent(segment);
        EXPECT_EQ(parts->string(), c.expected) << c.base;
    }
}

}  // namespace
}  // namespace daxel
