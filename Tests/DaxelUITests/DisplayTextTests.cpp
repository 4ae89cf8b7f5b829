#include "DaxelUI/Presentation/CoverageNote.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"
#include "DaxelUI/Presentation/FailureNotice.hpp"

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/DaxelError.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace daxel;
using namespace daxel::ui;

TEST(DisplayText, errorMessagesAndTheirRemedies) {
    using Remedy = FailureNotice::Remedy;
    struct Case {
        std::exception_ptr error;
        std::string message;
        std::optional<Remedy> remedy;
    };
    const Case cases[] = {
        {std::make_exception_ptr(CancellationError()), "Cancelled.", std::nullopt},
        {std::make_exception_ptr(std::runtime_error("Disk unplugged")), "Disk unplugged", std::nullopt},
        {std::make_exception_ptr(DaxelError::providerNotConfigured("x")),
         DaxelError::providerNotConfigured("x").errorDescription(), Remedy::settings(SettingsTab::models)},
        {std::make_exception_ptr(DaxelError::providerRejected("Anthropic", 401, "bad key")),
         DaxelError::providerRejected("Anthropic", 401, "bad key").errorDescription(), Remedy::settings(SettingsTab::models)},
        {std::make_exception_ptr(DaxelError::keychain(-25300)), DaxelError::keychain(-25300).errorDescription(),
         Remedy::settings(SettingsTab::models)},
        {std::make_exception_ptr(DaxelError::cloudSendBlocked("off")), DaxelError::cloudSendBlocked("off").errorDescription(),
         Remedy::settings(SettingsTab::privacy)},
        {std::make_exception_ptr(DaxelError::permissionRequired()), DaxelError::permissionRequired().errorDescription(),
         Remedy::grantAccessibility()},
        {std::make_exception_ptr(DaxelError::storage("full")), DaxelError::storage("full").errorDescription(), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DisplayText::errorMessage(c.error), c.message);
        EXPECT_EQ(FailureNotice::make(c.error), (FailureNotice{c.message, c.remedy})) << c.message;
    }
    EXPECT_EQ(Remedy::settings(SettingsTab::models).title(), "Open Models Settings");
    EXPECT_EQ(Remedy::settings(SettingsTab::privacy).title(), "Open Privacy Settings");
    EXPECT_EQ(Remedy::grantAccessibility().title(), "Allow Accessibility Access\u2026");
}

TEST(DisplayText, recallDegradations) {
    using R = RecallDegradation;
    const std::string tail = "Showing the closest matching captures.";
    struct Case {
        std::optional<R> degradation;
        std::string text;
        bool problem;
        std::optional<SettingsTab> tab;
    };
    const Case cases[] = {
        {std::nullopt, "No AI model is set up. " + tail, false, SettingsTab::models},
        {R::noProvider(), "No AI model is set up. " + tail, false, SettingsTab::models},
        {R::providerRejected("Anthropic", 403, "forbidden"), "Anthropic rejected the API key. " + tail, true, SettingsTab::models},
        {R::providerRejected("Anthropic", 401, "nope"), "Anthropic rejected the API key. " + tail, true, SettingsTab::models},
        {R::providerRejected("Anthropic", 500, "overloaded"), "Anthropic rejected the request (500): overloaded. " + tail, true,
         SettingsTab::models},
        {R::rateLimited("OpenAI"), "OpenAI is rate limiting requests; try again shortly. " + tail, true, std::nullopt},
        {R::providerUnavailable("Ollama", "connection refused"), "Ollama couldn't be reached. " + tail, true, std::nullopt},
        {R::other("odd"), "No answer: odd " + tail, true, std::nullopt},
        {R::cloudProcessingOff(), "Cloud processing is off. " + tail, false, SettingsTab::privacy},
        {R::sendDeclined(), "You chose not to send this. " + tail, false, std::nullopt},
        {R::unusableModelOutput(), "The model's reply couldn't be used. " + tail, true, std::nullopt},
        {R::evidenceExcluded(), "These captures are from apps or sites you excluded, so they weren't sent to the model. " + tail,
         false, SettingsTab::capture},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisplayText::recallDegradation(c.degradation), (DisplayText::Degradation{c.text, c.problem, c.tab}));
}

TEST(DisplayText, fixedWordings) {
    std::vector<std::string> purposes;
    for (auto p : allCases<LLMPurpose>()) purposes.push_back(DisplayText::purpose(p));
    EXPECT_EQ(purposes, (std::vector<std::string>{"Extraction", "Summary", "Recall", "Writing", "Style learning",
                                                  "Agent chat", "Rader Ivadev", "Reminders", "About you"}));
    std::vector<std::string> kinds;
    for (auto k : allCases<NodeKind>()) kinds.push_back(DisplayText::nodeKind(k));
    EXPECT_EQ(kinds, (std::vector<std::string>{"Person", "Organization", "Project", "Conversation", "Event", "Decision",
                                               "Commitment", "Preference", "Topic", "Document", "Website",
                                               "Style profile"}));
    std::vector<std::string> outcomes;
    for (auto o : allCases<TransmissionOutcome>()) outcomes.push_back(DisplayText::outcome(o));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"Sent, no reply recorded", "Sent", "Declined", "Blocked", "Failed"}));
    EXPECT_EQ(DisplayText::layer(MemoryLayer::evidence) + DisplayText::layer(MemoryLayer::extracted) +
                  DisplayText::layer(MemoryLayer::inferred),
              "EvidenceExtractedInferred");

    using I = InsertionOutcome;
    EXPECT_EQ(DisplayText::insertion(I::pastedViaClipboard(true)), "Pasted. Your clipboard was restored.");
    EXPECT_EQ(DisplayText::insertion(I::pastedViaClipboard(false)), "Pasted. Your previous clipboard could not be restored.");
    EXPECT_EQ(DisplayText::insertion(I::insertedViaAccessibility()), "Inserted.");
    EXPECT_EQ(DisplayText::insertion(I::pasteUnconfirmed()),
              "Pasted, but Daxel couldn't confirm it arrived. Check the field before pasting again; the text is still "
              "on your clipboard.");
    // The paste chord is named as this desktop's keys.
    EXPECT_EQ(DisplayText::insertion(I::copiedToClipboard()),
              "This app doesn't accept direct insertion. The text is on your clipboard; press Ctrl+V.");

    for (auto [value, text] : {std::pair{0.35, "35%"}, {1.0, "100%"}, {0.0, "0%"}, {0.005, "1%"}, {0.994, "99%"}})
        EXPECT_EQ(DisplayText::confidence(Confidence(value)), text);

    using H = ProviderHealth;
    struct HealthCase {
        ProviderHealth health;
        DisplayText::Health shown;
    };
    const HealthCase health[] = {
        {H::ok("gpt-4.1-mini", 0.2349), {"Connected to gpt-4.1-mini in 234 ms", true}},
        {H::unauthorized("bad key"), {"The key was rejected: bad key", false}},
        {H::modelUnavailable("m1", "no access"), {"m1 is not available to this key: no access", false}},
        {H::unreachable("timed out"), {"Could not reach the provider: timed out", false}},
        {H::missingKey(), {"No API key saved for this provider.", false}},
        {H::blockedByPrivacySettings(), {"Cloud processing is off, so no request was sent.", false}},
    };
    for (const auto& c : health) EXPECT_EQ(DisplayText::health(c.health), c.shown) << c.shown.text;
}

TEST(DisplayText, typedWebsitesAndApplicationIdentifiers) {
    struct Host {
        const char* typed;
        std::optional<std::string> host;
    };
    const Host hosts[] = {
        {"  WWW.Example.COM/path?q=1 \n", "example.com"},
        {"localhost:8080", "localhost"},
        {"intranet", std::nullopt},
        {"", std::nullopt},
        {" \t", std::nullopt},
        {"ftp://files.example.org/pub", "files.example.org"},
        {"https://www.news.example.co.uk", "news.example.co.uk"},
    };
    for (const auto& h : hosts) EXPECT_EQ(DisplayText::normalizedHost(h.typed), h.host) << h.typed;

    struct Bundle {
        const char* typed;
        bool plausible;
    };
    const Bundle bundles[] = {
        {"org.example.Editor", true}, {"  org.example.Editor\t", true}, {"org..Editor", false}, {"Editor", false},
        {".org.example", false},      {"org.example.", false},         {"org.example Editor.app", false},
    };
    for (const auto& b : bundles) EXPECT_EQ(DisplayText::isPlausibleBundleID(b.typed), b.plausible) << b.typed;

    EXPECT_EQ(DisplayText::plainSnippet("Met \u00ABAnna\u00BB about \u00ABbudget\u00BB."), "Met Anna about budget.");
}

TEST(DisplayText, timesAndSizesInAFixedLocale) {
    const Date now(800000000);
    struct Relative {
        double offset;
        std::string text;
    };
    const Relative relatives[] = {
        {-5, "5 sec. ago"},        {-150, "2 min. ago"},         {3 * 3600, "in 3 hr."},
        {-2 * 86400, "2 days ago"}, {-15 * 86400, "2 wk. ago"}, {-400 * 86400, "1 yr. ago"},
    };
    for (const auto& r : relatives) EXPECT_EQ(DisplayText::relative(now.adding(r.offset), now, "en_US"), r.text);
    // The age of a list row is never in the future: a row stamped ahead of the clock is "now".
    const Relative ages[] = {
        {0, "now"},           {0.004, "now"},          {3 * 3600, "now"},       {-0.5, "now"},
        {-1, "1 sec. ago"},   {-59, "59 sec. ago"},    {-60, "1 min. ago"},     {-2 * 86400, "2 days ago"},
    };
    for (const auto& r : ages) EXPECT_EQ(DisplayText::age(now.adding(r.offset), now, "en_US"), r.text) << r.offset;
    // The named, wide form of the graph's detail panel.
    const Relative named[] = {
        {0, "now"},           {-86400, "yesterday"},       {-3 * 3600 - 60, "3 hours ago"}, {2 * 86400, "in 2 days"},
        {-7 * 86400, "last week"}, {-150, "2 minutes ago"}, {-400 * 86400, "last year"},
    };
    for (const auto& r : named) EXPECT_EQ(DisplayText::relativeNamed(now.adding(r.offset), now, "en_US"), r.text);

    struct Size {
        int64_t bytes;
        std::string text;
    };
    const Size sizes[] = {
        {0, "Zero KB"},       {1, "1 byte"},          {999, "999 bytes"},       {1000, "1 KB"},
        {1499, "1 KB"},       {999'600, "1.0 MB"},    {1'250'000, "1.3 MB"},    {3'456'789'012, "3.46 GB"},
        {12'000'000'000'000, "12.00 TB"},
    };
    for (const auto& s : sizes) EXPECT_EQ(DisplayText::byteCount(s.bytes, "en_US"), s.text) << s.bytes;
    EXPECT_EQ(DisplayText::byteCount(1'250'000, "de_DE"), "1,3 MB");

    // 2026-12-17 10:31 UTC.
    const Date stamp = Date::fromUnixSeconds(1797503460);
    EXPECT_EQ(DisplayText::timestamp(stamp, "en_US", "UTC"), "Dec 17, 2026, 10:31\u202FAM");
    EXPECT_EQ(DisplayText::date(stamp, "en_US", "UTC"), "Dec 17, 2026");
    EXPECT_EQ(DisplayText::time(stamp, "en_US", "Asia/Tokyo"), "7:31\u202FPM") << "in the zone given";
    EXPECT_EQ(DisplayText::date(stamp, "de_DE", "UTC"), "17.12.2026");

    struct Count {
        int64_t value;
        const char* locale;
        const char* text;
    } counts[] = {{0, "en_US", "0"}, {999, "en_US", "999"}, {1234, "en_US", "1,234"},
                  {-1234567, "en_US", "-1,234,567"}, {1234567, "de_DE", "1.234.567"}};
    for (const auto& c : counts) EXPECT_EQ(DisplayText::integer(c.value, c.locale), c.text) << c.value;
}

TEST(CoverageNote, fromACoverageAndFromAStoredCapture) {
    const AppIdentity app{"org.example.Editor", "Editor", 1};
    EXPECT_EQ(CoverageNote::make(app, AccessibilityCoverage::full()), std::nullopt);
    EXPECT_EQ(CoverageNote::make(app, AccessibilityCoverage::partial("Canvas only")),
              (CoverageNote{"Editor: partly readable", "Canvas only"}));
    EXPECT_EQ(CoverageNote::make(app, AccessibilityCoverage::none("No text")), (CoverageNote{"Editor shares no text", "No text"}));

    struct Case {
        std::map<std::string, std::string> metadata;
        std::optional<CoverageNote> note;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{{"coverage_reason", "x"}}, std::nullopt},
        {{{"coverage", "full"}, {"coverage_reason", "x"}}, std::nullopt},
        {{{"coverage", "sideways"}}, std::nullopt},
        {{{"coverage", "partial"}}, CoverageNote{"Editor: partly readable", ""}},
        {{{"coverage", "none"}, {"coverage_reason", "Remote desktop"}}, CoverageNote{"Editor shares no text", "Remote desktop"}},
    };
    for (const auto& c : cases) {
        SourceRecord record;
        record.app = app;
        record.metadata = c.metadata;
        EXPECT_EQ(CoverageNote::make(record), c.note);
    }
}
