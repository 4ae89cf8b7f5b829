// What a field asks for: effective types, fact kinds and grounding, names around the field,
// whose field it is, vague fields and the composed queries.

#include <gtest/gtest.h>

#include "DaxelAITests/FieldFill/FieldFillTestSupport.hpp"

namespace daxel {
namespace plantest {

using namespace fieldfilltest;
using std::nullopt;

TEST(FieldQueryBuilder, ThePlansOfTheThreeExamples) {
    FieldDescriptor work = textField("Work email");
    const FieldQueryPlan plain = planFor(work);
    EXPECT_EQ(plain.inputType, FieldInputType::email);
    EXPECT_EQ(plain.fact, FieldFactKind::email);
    EXPECT_TRUE(plain.aboutUser);
    EXPECT_EQ(plain.query.text, "Work email address");
    EXPECT_EQ(plain.grounding, FieldGrounding::verbatim);
    EXPECT_EQ(plain.need, "your email address");
    EXPECT_FALSE(plain.appScopedQuery);
    EXPECT_EQ(plain.query.limit, 12);
    EXPECT_EQ(plain.query.graphDepth, 1);
    EXPECT_EQ(plain.query.graphNodeBudget, 30);
    EXPECT_EQ(plain.query.filters, SearchFilters::unfiltered());

    EXPECT_EQ(planFor(work, "  Jane Doe ").query.text, "Jane Doe Work email address");

    FieldDescriptor message = textField("Message", FieldInputType::multilineText);
    message.isMultiline = true;
    message.app = AppIdentity{"com.example.mail", "Mail", 7};
    message.windowTitle = "Re: Launch plan";
    message.currentText = "";
    const FieldQueryPlan writing = planFor(message);
    EXPECT_EQ(writing.inputType, FieldInputType::message);
    EXPECT_FALSE(writing.fact);
    EXPECT_EQ(writing.grounding, FieldGrounding::prose);
    EXPECT_EQ(writing.need, "a message");
    EXPECT_TRUE(writing.mentionedEntities.empty());
    EXPECT_EQ(writing.query.text, "Message Re Launch plan");
    ASSERT_TRUE(writing.appScopedQuery);
    EXPECT_EQ(writing.appScopedQuery->text, "Message Re Launch plan");
    EXPECT_EQ(writing.appScopedQuery->limit, 4);
    EXPECT_EQ(writing.appScopedQuery->graphDepth, 0);
    EXPECT_EQ(writing.appScopedQuery->filters.appBundleIDs, (std::set<std::string>{"com.example.mail"}));
    EXPECT_FALSE(writing.isShortValue());
    EXPECT_TRUE(writing.usesStyleProfile());

    message.app.bundleID = nullopt;
    EXPECT_FALSE(planFor(message).appScopedQuery);  // no application to scope to
}

TEST(FieldQueryBuilder, EffectiveTypes) {
    struct Case {
        FieldInputType declared;
        Opt label;
        Opt placeholder;
        Opt domID;
        Opt window;
        bool multiline;
        FieldInputType expected;
    } cases[] = {
        {FieldInputType::email, "Company", nullopt, nullopt, nullopt, false, FieldInputType::email},  // declared wins
        {FieldInputType::unknown, "Favourite colour", nullopt, nullopt, nullopt, true, FieldInputType::multilineText},
        {FieldInputType::unknown, "Favourite colour", nullopt, nullopt, nullopt, false, FieldInputType::unknown},
        {FieldInputType::singleLineText, "Title", nullopt, nullopt, "New Message", false, FieldInputType::subject},
        {FieldInputType::singleLineText, "Title", nullopt, nullopt, "Settings", false, FieldInputType::singleLineText},
        {FieldInputType::singleLineText, "Email address", nullopt, nullopt, nullopt, false, FieldInputType::email},
        {FieldInputType::singleLineText, "Company name", nullopt, nullopt, nullopt, false, FieldInputType::organization},
        {FieldInputType::singleLineText, nullopt, nullopt, "billing_address[zip]", nullopt, false, FieldInputType::postalCode},
        {FieldInputType::singleLineText, nullopt, "Mobile", nullopt, nullopt, false, FieldInputType::phone},
        {FieldInputType::singleLineText, "PIN code", nullopt, nullopt, nullopt, false, FieldInputType::postalCode},
        {FieldInputType::multilineText, "Leave a comment", nullopt, nullopt, nullopt, true, FieldInputType::message},
        {FieldInputType::singleLineText, "Find people", nullopt, nullopt, nullopt, false, FieldInputType::search},
        {FieldInputType::singleLineText, nullopt, nullopt, "firstName", nullopt, false, FieldInputType::personName},
        {FieldInputType::singleLineText, "Emailing list", nullopt, nullopt, nullopt, false, FieldInputType::singleLineText},
    };
    for (const auto& c : cases) {
        FieldDescriptor f = textField(c.label, c.declared);
        f.placeholder = c.placeholder;
        f.domIdentifier = c.domID;
        f.windowTitle = c.window;
        f.isMultiline = c.multiline;
        EXPECT_EQ(FieldQueryBuilder::effectiveType(f), c.expected) << c.label.value_or("-") << " " << c.domID.value_or("-");
    }
}

TEST(FieldQueryBuilder, IdentifiersWordsAndComposedQueries) {
    EXPECT_EQ(FieldQueryBuilder::tokenizeIdentifier("firstName"), "first name");
    EXPECT_EQ(FieldQueryBuilder::tokenizeIdentifier("billing_address[zip]"), "billing address zip");
    EXPECT_EQ(FieldQueryBuilder::tokenizeIdentifier("ZIPCode"), "zipcode");
    EXPECT_EQ(FieldQueryBuilder::tokenizeIdentifier("--user.Email--"), "user email");

    EXPECT_EQ(FieldQueryBuilder::words("Mail jane@acme.io, now... (ok)"),
              (std::vector<std::string>{"Mail", "jane@acme.io", "now", "ok"}));

    EXPECT_EQ(FieldQueryBuilder::compose({"2", "a", "x", "Today", "Chrome", "Untitled", "email", "Email", "Re"}, 12),
              "2 email Re");
    std::vector<std::string> many;
    for (int i = 1; i <= 13; ++i) many.push_back("word" + std::to_string(i));
    EXPECT_EQ(FieldQueryBuilder::compose(many, 12).find("word13"), std::string::npos);
    EXPECT_EQ(FieldQueryBuilder::compose({"the", "of"}, 12), "");
}

TEST(FieldQueryBuilder, NamesAndAddressesAroundTheField) {
    EXPECT_EQ(FieldQueryBuilder::properNames("Invite Jane Doe"), (std::vector<std::string>{"Jane Doe"}));
    EXPECT_EQ(FieldQueryBuilder::properNames("Meeting with Jane Doe"), (std::vector<std::string>{"Jane Doe"}));
    EXPECT_EQ(FieldQueryBuilder::properNames("Scheduling Ana Maria Lopez Garcia"),
              (std::vector<std::string>{"Ana Maria Lopez"}));  // lead word dropped, first three kept
    EXPECT_TRUE(FieldQueryBuilder::properNames("Launch").empty());
    EXPECT_TRUE(FieldQueryBuilder::properNames("Re Launch").empty());  // form vocabulary ends the run
    EXPECT_EQ(FieldQueryBuilder::properNames("Ann Lee, Bo Chen"), (std::vector<std::string>{"Ann Lee Bo"}));

    FieldDescriptor f = textField("Email");
    f.surroundingText = "Send to Jane Doe and John Smith bob@example.org";
    EXPECT_EQ(FieldQueryBuilder::mentionedEntities(f),
              (std::vector<std::string>{"bob@example.org", "Jane Doe", "John Smith"}));

    f.windowTitle = "JANE DOE";  // a case variant seen first wins
    f.groupHeading = "Ann Lee and Bo Chen";  // punctuation alone does not end a run
    f.surroundingText = "Jane Doe and Cy Dunn and Di Ford";
    EXPECT_EQ(FieldQueryBuilder::mentionedEntities(f),
              (std::vector<std::string>{"JANE DOE", "Ann Lee", "Bo Chen", "Cy Dunn"}));

    FieldDescriptor labelled = textField("Acme Corp");
    labelled.surroundingText = "Acme Corp and Jo Vance";
    const auto entities = FieldQueryBuilder::mentionedEntities(labelled);
    EXPECT_EQ(entities, (std::vector<std::string>{"Acme Corp", "Jo Vance"}));  // whole label words only
    labelled.label = "Write to BOB@example.org";  // an address that is a label word is the field's own
    labelled.surroundingText = "bob@example.org ann@x.io";
    EXPECT_EQ(FieldQueryBuilder::mentionedEntities(labelled), (std::vector<std::string>{"ann@x.io"}));
}

TEST(FieldQueryBuilder, WhoseFieldAndVagueFields) {
    struct Whose {
        Opt label;
        bool aboutUser;
    } whose[] = {
        {"Your manager's email", true}, {"Manager email", false}, {"Recipient", false},
        {"Email", true},                {nullopt, true},          {"Referral name", false},
    };
    for (const auto& c : whose)
        EXPECT_EQ(FieldQueryBuilder::asksAboutUser(textField(c.label), FieldInputType::email, {}), c.aboutUser)
            << c.label.value_or("-");

    FieldDescriptor blank = textField(nullopt);
    EXPECT_TRUE(planFor(blank).isUnclear);
    EXPECT_FALSE(planFor(blank, nullopt, "say thanks").isUnclear);
    EXPECT_TRUE(planFor(blank, nullopt, "  ").isUnclear);
    blank.isMultiline = true;
    blank.inputType = FieldInputType::multilineText;
    EXPECT_FALSE(planFor(blank).isUnclear);

    FieldDescriptor guessed = textField("Ref");
    guessed.labelConfidence = 0.3;
    guessed.placeholder = "";
    EXPECT_FALSE(planFor(guessed).isUnclear);  // an empty placeholder still counts as one
    guessed.placeholder = nullopt;
    EXPECT_TRUE(planFor(guessed).isUnclear);
    EXPECT_EQ(planFor(guessed).need, "ref");
    EXPECT_EQ(planFor(textField(nullopt)).need, "single line text");
}

TEST(FieldQueryBuilder, QueryWordsBySubjectAndCurrentText) {
    FieldDescriptor other = textField("Email", FieldInputType::email);
    other.label = "Guest email";
    other.surroundingText = "Ana Ruiz and Ben Ode and Cal Mey";
    const auto plan = planFor(other, "Jane Doe");
    EXPECT_FALSE(plan.aboutUser);
    EXPECT_EQ(plan.query.text, "Ana Ruiz Ben Ode Guest email address");  // the first two entities
    EXPECT_EQ(plan.need, "the email address");

    FieldDescriptor mine = textField("Email", FieldInputType::email);
    EXPECT_EQ(planFor(mine).query.text, "Email address");  // no display name, no entities

    FieldDescriptor note = textField("Notes", FieldInputType::multilineText);
    note.isMultiline = true;
    note.currentText = std::string(300, 'x') + " tail words";
    EXPECT_NE(planFor(note).query.text.find("tail"), std::string::npos);
    EXPECT_EQ(planFor(note).query.text.find("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                                            "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                                            "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"),
              std::string::npos);  // only the last 200 characters
    note.isSecure = true;
    EXPECT_EQ(planFor(note).query.text.find("tail"), std::string::npos);
}

}  // namespace plantest
}  // namespace daxel
