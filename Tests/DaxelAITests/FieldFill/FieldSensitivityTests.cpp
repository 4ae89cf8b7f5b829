// Secret-looking fields and the cache key of a field.

#include <gtest/gtest.h>

#include "DaxelAI/Services/FieldFill/FieldFillCacheKey.hpp"
#include "DaxelAI/Services/FieldFill/FieldSensitivity.hpp"
#include "DaxelAITests/FieldFill/FieldFillTestSupport.hpp"

namespace daxel {
namespace sensitivitytest {

using namespace fieldfilltest;
using std::nullopt;

TEST(FieldSensitivity, LooksSecret) {
    struct Case {
        Opt label;
        Opt domID;
        Opt roleDescription;
        bool secret;
    } cases[] = {
        {"PIN", nullopt, nullopt, true},
        {"PIN code", nullopt, nullopt, false},
        {"Pincode", nullopt, nullopt, false},
        {nullopt, "confirmPassword", nullopt, true},
        {nullopt, "otp_code", nullopt, true},
        {nullopt, "card-number", nullopt, true},
        {nullopt, nullopt, "card verification value (CVV)", true},
        {"API key", nullopt, nullopt, true},
        {"Spinach", nullopt, nullopt, false},
        {"Email", nullopt, nullopt, false},
        {nullopt, nullopt, nullopt, false},
        // Unmarked password and card-code fields the page leaves to their names.
        {"passwd", nullopt, nullopt, true},
        {nullopt, "user_passwd", nullopt, true},
        {"CVV2", nullopt, nullopt, true},
        {"CVC2", nullopt, nullopt, true},
        {"csc2", nullopt, nullopt, true},
        {"CVV22", nullopt, nullopt, false},
    };
    for (const auto& c : cases) {
        FieldDescriptor f = textField(c.label);
        f.domIdentifier = c.domID;
        f.roleDescription = c.roleDescription;
        EXPECT_EQ(FieldSensitivity::looksSecret(f), c.secret) << c.label.value_or("-") << " " << c.domID.value_or("-");
    }
}

TEST(FieldFillCacheKey, NamesTheSameFieldInTheSameState) {
    FieldDescriptor f = textField("Email");
    f.url = "https://shop.example.com/checkout/step%201?x=1#top";
    f.currentText = "ana";
    const FieldFillCacheKey key(f, FieldInputType::email);
    EXPECT_EQ(key.bundleID, "com.example.forms");
    EXPECT_EQ(key.host, "shop.example.com");
    EXPECT_EQ(key.path, "/checkout/step 1");

    FieldDescriptor reread = f;
    reread.id = TypedID<FieldDescriptor>("field-2");
    reread.frame = ScreenRect{1, 2, 3, 4};
    reread.observedAt = Date(99);
    reread.help = "changed help";
    EXPECT_EQ(FieldFillCacheKey(reread, FieldInputType::email), key);
    EXPECT_EQ(std::hash<FieldFillCacheKey>{}(FieldFillCacheKey(reread, FieldInputType::email)),
              std::hash<FieldFillCacheKey>{}(key));

    FieldDescriptor typed = f;
    typed.currentText = "anb";
    EXPECT_NE(FieldFillCacheKey(typed, FieldInputType::email), key);
    FieldDescriptor moved = f;
    moved.url = "https://shop.example.com/account";
    EXPECT_NE(FieldFillCacheKey(moved, FieldInputType::email), key);
    EXPECT_NE(FieldFillCacheKey(f, FieldInputType::singleLineText), key);

    FieldDescriptor local = textField("Email");
    local.app = AppIdentity{nullopt, "Notes", nullopt};
    const FieldFillCacheKey named(local, FieldInputType::email);
    EXPECT_EQ(named.bundleID, "Notes");
    EXPECT_FALSE(named.host);
    EXPECT_FALSE(named.path);
}

}  // namespace sensitivitytest
}  // namespace daxel
