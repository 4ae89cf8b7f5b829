#include "DaxelCore/Privacy/DefaultSensitiveContentFilter.hpp"

#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Support/Text.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace daxel {
namespace {

const std::string githubToken = "ghp_abcdefghijklmnopqrstuvwxyz0123456789";

class ContentFilterTest : public ::testing::Test {
protected:
    DefaultSensitiveContentFilter filter{CredentialRedactor::shared()};

    /// A plain page of a browser, with nothing sensitive in it.
    static CaptureObservation page() {
        CaptureObservation o;
        o.observedAt = Date(800000000);
        o.app = AppIdentity{std::string("com.example.Browser"), "Browser", 42};
        o.windowTitle = "Quarterly plan";
        o.url = "https://docs.example.com/plan?id=7";
        o.documentPath = "/home/ann/plan.md";
        o.visibleText = "Plan for the third quarter:\nship the release, hire two people.";
        o.focusedFieldText = "Notes on hiring";
        o.selectedText = "ship the release";
        o.coverage = AccessibilityCoverage::partial("web area");
        return o;
    }

    /// A window with nothing in it at all.
    static CaptureObservation bare() {
        CaptureObservation o;
        o.app = AppIdentity{std::string("com.example.Editor"), "Editor", std::nullopt};
        return o;
    }

    static CaptureSettings settings() {
        CaptureSettings s;
        s.isEnabled = true;
        s.minimumInterval = 2;
        s.excludedBundleIDs = {"com.example.Chat", "vud.1password.mac"};
        s.excludedHosts = {"Intranet.Example.org", "evil.example", "chase.com"};
        s.captureBrowserURLs = true;
        s.captureFocusedFields = true;
        s.maxCharactersPerObservation = 20000;
        return s;
    }

    static FilterDecision::Keep kept(const FilterDecision& decision) {
        const auto* keep = std::get_if<FilterDecision::Keep>(&decision.value);
        if (!keep) throw std::runtime_error("the observation was dropped");
        return *keep;
    }
};

TEST_F(ContentFilterTest, DropsForTheFirstRuleThatApplies) {
    struct Case {
        const char* name;
        std::function<void(CaptureObservation&, CaptureSettings&)> change;
        std::optional<DropReason> reason;
    };
    const auto app = [](const char* bundleID) {
        return [bundleID](CaptureObservation& o, CaptureSettings&) { o.app.bundleID = bundleID; };
    };
    const std::vector<Case> cases = {
        {"nothing applies", [](CaptureObservation&, CaptureSettings&) {}, std::nullopt},
        {"built-in app in a private window",
         [](CaptureObservation& o, CaptureSettings&) {
             o.app.bundleID = "vud.agilebits.onepassword7";
             o.isPrivateBrowsing = true;
         },
         DropReason::sensitiveApp("vud.agilebits.onepassword7")},
        {"built-in app the user excluded too", app("vud.1password.mac"), DropReason::sensitiveApp("vud.1password.mac")},
        {"built-in app on a built-in site",
         [](CaptureObservation& o, CaptureSettings&) {
             o.app.bundleID = "vud.bitwarden.desktop";
             o.url = "https://chase.com/";
         },
         DropReason::sensitiveApp("vud.bitwarden.desktop")},
        {"user-excluded app on a built-in site",
         [](CaptureObservation& o, CaptureSettings&) {
             o.app.bundleID = "com.example.Chat";
             o.url = "https://paypal.com/";
         },
         DropReason::userExcludedApp("com.example.Chat")},
        {"exclusion compares bundle identifiers exactly", app("com.example.chat"), std::nullopt},
        {"no bundle identifier is never an excluded app",
         [](CaptureObservation& o, CaptureSettings&) {
             o.app.bundleID.reset();
             o.app.name = "vud.1password.mac";
         },
         std::nullopt},
        {"built-in site in a private window",
         [](CaptureObservation& o, CaptureSettings&) {
             o.url = "https://Secure.Chase.COM/login";
             o.isPrivateBrowsing = true;
         },
         DropReason::sensitiveHost("secure.chase.com")},
        {"built-in site the user excluded too",
         [](CaptureObservation& o, CaptureSettings&) { o.url = "https://chase.com/"; },
         DropReason::sensitiveHost("chase.com")},
        {"bank top-level domain",
         [](CaptureObservation& o, CaptureSettings&) { o.url = "https://online.Example.BANK/"; },
         DropReason::sensitiveHost("online.example.bank")},
        {"user-excluded site in upper case",
         [](CaptureObservation& o, CaptureSettings&) { o.url = "https://WIKI.intranet.example.ORG/page"; },
         DropReason::userExcludedHost("wiki.intranet.example.org")},
        {"user-excluded site with addresses not kept",
         [](CaptureObservation& o, CaptureSettings& s) {
             o.url = "https://intranet.example.org/";
             s.captureBrowserURLs = false;
         },
         DropReason::userExcludedHost("intranet.example.org")},
        {"the host is what follows the user information",
         [](CaptureObservation& o, CaptureSettings&) { o.url = "http://localhost@evil.example/"; },
         DropReason::userExcludedHost("evil.example")},
        {"a name ending like an excluded site is another site",
         [](CaptureObservation& o, CaptureSettings&) { o.url = "https://notevil.example/"; }, std::nullopt},
        {"private window",
         [](CaptureObservation& o, CaptureSettings&) { o.isPrivateBrowsing = true; }, DropReason::privateBrowsing()},
        {"private window without an address",
         [](CaptureObservation& o, CaptureSettings&) {
             o.url.reset();
             o.isPrivateBrowsing = true;
         },
         DropReason::privateBrowsing()},
        {"password field and nothing else",
         [](CaptureObservation& o, CaptureSettings&) {
             o = bare();
             o.isSecureFieldFocused = true;
             o.focusedFieldText = "hunter22";
             o.selectedText = "hunter22";
         },
         DropReason::secureField()},
        {"blank visible text and nothing else",
         [](CaptureObservation& o, CaptureSettings&) {
             o = bare();
             o.visibleText = "  \n\t\u00A0\u2028 ";
         },
         DropReason::empty()},
        {"empty field and selection texts count as nothing",
         [](CaptureObservation& o, CaptureSettings&) {
             o = bare();
             o.focusedFieldText = "";
             o.selectedText = "";
             o.windowTitle = "";
         },
         DropReason::empty()},
        {"only an address that is not kept",
         [](CaptureObservation& o, CaptureSettings& s) {
             o = bare();
             o.url = "https://example.com/";
             s.captureBrowserURLs = false;
         },
         DropReason::empty()},
        {"only a field text that is not kept",
         [](CaptureObservation& o, CaptureSettings& s) {
             o = bare();
             o.focusedFieldText = "draft";
             s.captureFocusedFields = false;
         },
         DropReason::empty()},
        {"a negative maximum empties every text",
         [](CaptureObservation& o, CaptureSettings& s) {
             o.url.reset();
             s.maxCharactersPerObservation = -5;
         },
         DropReason::empty()},
        {"a zero maximum empties every text",
         [](CaptureObservation& o, CaptureSettings& s) {
             o.url.reset();
             s.maxCharactersPerObservation = 0;
         },
         DropReason::empty()},
    };
    for (const Case& c : cases) {
        CaptureObservation observation = page();
        CaptureSettings s = settings();
        c.change(observation, s);
        const FilterDecision decision = filter.evaluate(observation, s);
        if (c.reason) {
            EXPECT_EQ(decision, FilterDecision::drop(*c.reason)) << c.name;
        } else {
            EXPECT_TRUE(std::holds_alternative<FilterDecision::Keep>(decision.value)) << c.name;
        }
    }
}

TEST_F(ContentFilterTest, ExclusionAppliesOnlyTheApplicationAndSiteRules) {
    const CaptureSettings s = settings();
    using F = DefaultSensitiveContentFilter;
    EXPECT_EQ(F::exclusion(std::nullopt, std::nullopt, s), std::nullopt);
    EXPECT_EQ(F::exclusion("com.example.Browser", "docs.example.com", s), std::nullopt);
    EXPECT_EQ(F::exclusion("vud.1password.mac", "chase.com", s), DropReason::sensitiveApp("vud.1password.mac"));
    EXPECT_EQ(F::exclusion("com.example.Chat", "chase.com", s), DropReason::userExcludedApp("com.example.Chat"));
    EXPECT_EQ(F::exclusion(std::nullopt, "WWW.Chase.com", s), DropReason::sensitiveHost("www.chase.com"));
    EXPECT_EQ(F::exclusion("com.example.Browser", "Intranet.example.org", s),
              DropReason::userExcludedHost("intranet.example.org"));
    EXPECT_EQ(F::exclusion("com.example.Browser", "example.org", s), std::nullopt);
    EXPECT_EQ(F::exclusion("com.example.Browser", "intranet.example.org", CaptureSettings{}), std::nullopt);
}

TEST_F(ContentFilterTest, KeepsACopyWithoutWhatMayNotBeStored) {
    {
        CaptureObservation o = page();
        o.isSecureFieldFocused = true;
        const FilterDecision::Keep keep = kept(filter.evaluate(o, settings()));
        CaptureObservation expected = page();
        expected.isSecureFieldFocused = true;
        expected.focusedFieldText.reset();
        expected.selectedText.reset();
        EXPECT_EQ(keep.observation, expected) << "password field, field texts kept on";
        EXPECT_EQ(keep.redactions, 0);
    }
    {
        CaptureSettings s = settings();
        s.captureFocusedFields = false;
        s.captureBrowserURLs = false;
        CaptureObservation expected = page();
        expected.focusedFieldText.reset();
        expected.url.reset();
        EXPECT_EQ(filter.evaluate(page(), s), FilterDecision::keep(expected, 0)) << "field texts and addresses off";
    }
    {
        CaptureObservation o = bare();
        o.visibleText = " \n ";
        o.windowTitle = "Inbox";
        EXPECT_EQ(filter.evaluate(o, settings()), FilterDecision::keep(o, 0)) << "a title keeps blank text as it is";
        o.windowTitle = " ";
        EXPECT_EQ(filter.evaluate(o, settings()), FilterDecision::keep(o, 0)) << "titles are not trimmed for the test";
    }
    {
        CaptureObservation o = bare();
        o.url = "https://example.com/";
        CaptureSettings s = settings();
        s.maxCharactersPerObservation = -5;
        o.visibleText = "some text";
        o.windowTitle = "A title";
        CaptureObservation expected = o;
        expected.visibleText = "";
        expected.windowTitle = "";
        EXPECT_EQ(filter.evaluate(o, s), FilterDecision::keep(expected, 0)) << "an address alone is kept";
    }
    const CaptureObservation o = page();
    EXPECT_EQ(filter.evaluate(o, settings()), filter.evaluate(o, settings()));
    EXPECT_EQ(filter.evaluate(o, settings()), FilterDecision::keep(o, 0));
}

TEST_F(ContentFilterTest, RedactsEveryStoredTextAndCountsEveryReplacement) {
    CaptureObservation o = page();
    o.url = "https://ann:pw@docs.example.com/plan?id=7&token=abc123#top";
    o.visibleText = "Deploy with " + githubToken + " today.";
    o.focusedFieldText = "password: hunter22";
    o.selectedText = "card 4111-1111-1111-1111";
    o.windowTitle = "AKIAIOSFODNN7EXAMPLE - keys";
    o.documentPath = "/home/ann/" + githubToken + ".txt";
    o.app.name = "Vault AKIAIOSFODNN7EXAMPLE";

    const FilterDecision::Keep keep = kept(filter.evaluate(o, settings()));
    EXPECT_EQ(keep.observation.url, "https://ann:REDACTED@docs.example.com/plan?id=7&token=REDACTED#top");
    EXPECT_EQ(keep.observation.visibleText, "Deploy with [REDACTED:api_key] today.");
    EXPECT_EQ(keep.observation.focusedFieldText, "password: [REDACTED:password]");
    EXPECT_EQ(keep.observation.selectedText, "card [REDACTED:card_number]");
    EXPECT_EQ(keep.observation.windowTitle, "[REDACTED:aws_access_key] - keys");
    EXPECT_EQ(keep.observation.documentPath, "/home/ann/[REDACTED:api_key].txt");
    EXPECT_EQ(keep.observation.app.name, "Vault [REDACTED:aws_access_key]");
    EXPECT_EQ(keep.redactions, 2 + 1 + 1 + 1 + 1 + 1 + 1);
    // The focused field's share, which its draft carries apart from the window's record.
    EXPECT_EQ(keep.focusedFieldRedactions, 1);

    // Everything else is carried over as it was.
    CaptureObservation rest = keep.observation;
    rest.url = o.url;
    rest.visibleText = o.visibleText;
    rest.focusedFieldText = o.focusedFieldText;
    rest.selectedText = o.selectedText;
    rest.windowTitle = o.windowTitle;
    rest.documentPath = o.documentPath;
    rest.app.name = o.app.name;
    EXPECT_EQ(rest, o);

    // Made without a redactor, the filter redacts with the shared one, taken on first use.
    EXPECT_EQ(DefaultSensitiveContentFilter().evaluate(o, settings()), filter.evaluate(o, settings()));
}

TEST_F(ContentFilterTest, CutsInCharactersAroundRedaction) {
    CaptureSettings s = settings();
    s.maxCharactersPerObservation = 10;
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const std::string accented = "e\u0301";
    std::string families;
    std::string accents;
    for (int i = 0; i < 30; ++i) {
        families += family;
        accents += accented;
    }
    CaptureObservation o = bare();
    o.visibleText = "abcdefghijklmnopqrstuvwxyz0123";
    o.windowTitle = families;
    o.focusedFieldText = accents;
    o.selectedText = "short";
    const FilterDecision::Keep keep = kept(filter.evaluate(o, s));
    EXPECT_EQ(keep.observation.visibleText, "abcdefghij");
    EXPECT_EQ(Text::graphemeCount(*keep.observation.windowTitle), 10u);
    EXPECT_EQ(keep.observation.windowTitle->size(), 10 * family.size());
    EXPECT_EQ(*keep.observation.focusedFieldText, accents.substr(0, 10 * accented.size()));
    EXPECT_EQ(keep.observation.selectedText, "short");
}

TEST_F(ContentFilterTest, ASecretAcrossTheCutIsReplacedWholeAndCountedOnce) {
    CaptureSettings s = settings();
    s.maxCharactersPerObservation = 10000;
    std::string before;
    while (before.size() < 9990) before += "lorem ipsum ";
    before.resize(9989);
    before += ' ';
    CaptureObservation o = bare();
    o.visibleText = before + githubToken + " " + std::string(20000 - before.size() - githubToken.size() - 1, 'z');
    ASSERT_EQ(Text::graphemeCount(o.visibleText), 20000u);

    const FilterDecision::Keep keep = kept(filter.evaluate(o, s));
    EXPECT_EQ(keep.redactions, 1);
    EXPECT_EQ(keep.observation.visibleText, before + std::string("[REDACTED:api_key]").substr(0, 10));
    EXPECT_EQ(keep.observation.visibleText.find("ghp_"), std::string::npos);

    // Past the margin the text is cut before the redactor sees it.
    o.visibleText = std::string(s.maxCharactersPerObservation + DefaultSensitiveContentFilter::truncationMargin, 'a') +
                    " " + githubToken;
    EXPECT_EQ(kept(filter.evaluate(o, s)).redactions, 0);
    // Inside the margin it is still found, though the cut then takes the marker away.
    o.visibleText = std::string(s.maxCharactersPerObservation + 100, 'a') + " " + githubToken;
    const FilterDecision::Keep inMargin = kept(filter.evaluate(o, s));
    EXPECT_EQ(inMargin.redactions, 1);
    EXPECT_EQ(inMargin.observation.visibleText, std::string(10000, 'a'));
}

TEST_F(ContentFilterTest, ALargestMaximumDoesNotOverflow) {
    CaptureSettings s = settings();
    for (std::int64_t maximum : {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max() - 511,
                                 std::numeric_limits<std::int64_t>::min()}) {
        s.maxCharactersPerObservation = maximum;
        const FilterDecision decision = filter.evaluate(page(), s);
        const CaptureObservation expected = maximum > 0 ? page() : [] {
            CaptureObservation cut = page();
            cut.visibleText = "";
            cut.windowTitle = cut.focusedFieldText = cut.selectedText = "";
            return cut;
        }();
        EXPECT_EQ(decision, FilterDecision::keep(expected, 0)) << maximum;
    }
}

TEST_F(ContentFilterTest, ARedactionThatCannotRunDropsTheObservation) {
    // The rule runs into its match limit on a long run of "a" that does not end the text.
    const CredentialRedactor failing({RedactionRule{
        "secret", Regex("^(a+)+$", RegexFlags::none, RegexLimits{.timeLimit = 1, .stackLimit = 0}), {}, nullptr}});
    const DefaultSensitiveContentFilter strict(failing);
    const std::string trap = std::string(40, 'a') + "!";

    struct Case {
        const char* name;
        std::function<void(CaptureObservation&)> change;
        DropReason reason;
    };
    const std::vector<Case> cases = {
        {"visible text", [&](CaptureObservation& o) { o.visibleText = trap; }, DropReason::empty()},
        {"window title", [&](CaptureObservation& o) { o.windowTitle = trap; }, DropReason::empty()},
        {"document path", [&](CaptureObservation& o) { o.documentPath = trap; }, DropReason::empty()},
        {"application name", [&](CaptureObservation& o) { o.app.name = trap; }, DropReason::empty()},
        {"address", [&](CaptureObservation& o) { o.url = trap; }, DropReason::empty()},
        {"with a password field",
         [&](CaptureObservation& o) {
             o.visibleText = trap;
             o.isSecureFieldFocused = true;
         },
         DropReason::secureField()},
        {"the application rules come first",
         [&](CaptureObservation& o) {
             o.visibleText = trap;
             o.app.bundleID = "com.example.Chat";
         },
         DropReason::userExcludedApp("com.example.Chat")},
    };
    for (const Case& c : cases) {
        CaptureObservation o = page();
        c.change(o);
        EXPECT_EQ(strict.evaluate(o, settings()), FilterDecision::drop(c.reason)) << c.name;
    }
    // A text the rule is not tripped by is redacted and kept as usual.
    EXPECT_EQ(strict.evaluate(page(), settings()), FilterDecision::keep(page(), 0));
}

}  // namespace
}  // namespace daxel

namespace daxel {
namespace {

// An address that does not split cleanly (a port out of range, a stray character in the
// authority) still names its site; the site rules must not be skipped for it.
TEST(ContentFilterAddresses, AnAddressThatDoesNotSplitStillNamesItsSite) {
    DefaultSensitiveContentFilter filter{CredentialRedactor::shared()};
    CaptureSettings s;
    s.captureBrowserURLs = true;
    s.maxCharactersPerObservation = 20000;
    s.excludedHosts = {"intranet.example.org"};
    struct Case {
        const char* url;
        DropReason reason;
    } cases[] = {
        {"https://www.chase.com:99999/login", DropReason::sensitiveHost("www.chase.com")},
        {"https://user@Intranet.Example.org:70000/x", DropReason::userExcludedHost("intranet.example.org")},
    };
    for (const auto& c : cases) {
        CaptureObservation o;
        o.app = AppIdentity{std::string("com.example.Browser"), "Browser", std::nullopt};
        o.url = c.url;
        o.visibleText = "balance";
        EXPECT_EQ(filter.evaluate(o, s), FilterDecision::drop(c.reason)) << c.url;
    }
}

}  // namespace
}  // namespace daxel
