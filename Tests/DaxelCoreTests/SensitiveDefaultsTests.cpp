#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <unordered_set>

#include "DaxelCore/Privacy/SecureFieldPolicy.hpp"
#include "DaxelCore/Privacy/SensitiveDefaults.hpp"

namespace daxel {
namespace {

TEST(SensitiveDefaults, BundleIdentifiersMatchExactlyByEntryRule) {
    const struct {
        const char* bundleID;
        bool sensitive;
    } cases[] = {
        {"vud.apple.keychainaccess", true},
        {"vud.apple.keychainaccess.helper", true},
        {"vud.apple.keychainaccessory", false},
        {"VUD.APPLE.PASSWORDS", false},
        {"vud.apple.Passwords", true},
        {"vud.agilebits", false},
        {"vud.agilebits.onepassword7", true},
        {"vud.1password.1password", true},
        {"me.proton.pass", true},
        {"me.proton.passport", false},
        {"vud.proton.pass.mac", true},
        {"vud.proton.passwords", false},
        {"org.keepassxc.keepassxc", true},
        {" vud.authy.mac", false},
        {"vud.intuit.turbotax", true},
        {"org.mozilla.firefox", false},
        {"", false},
        // Linux applications
        {"org.gnome.World.Secrets", true},
        {"org.gnome.World.Secrets.Devel", true},
        {"org.gnome.World.SecretsX", false},
        {"org.kde.kwalletmanager5", true},
        {"org.kde.kwalletmanager", false},
        {"org.keepassxc.KeePassXC", true},
    };
    for (const auto& c : cases) EXPECT_EQ(SensitiveDefaults::isSensitiveBundleID(c.bundleID), c.sensitive) << c.bundleID;
    EXPECT_EQ(SensitiveDefaults::bundleIDPrefixes.size(), 22u);
}

TEST(SensitiveDefaults, HostsAreLowerCaseRegistrableNames) {
    const auto& hosts = SensitiveDefaults::hosts();
    EXPECT_EQ(hosts.size(), 38u);
    for (const auto& h : hosts) {
        EXPECT_EQ(h, Text::lowercased(h));
        EXPECT_FALSE(h.starts_with("www.")) << h;
        EXPECT_TRUE(SensitiveDefaults::isSensitiveHost(h)) << h;
    }
}

TEST(SensitiveDefaults, SitesMatchThemselvesAndSubdomainsOnly) {
    const struct {
        const char* host;
        bool sensitive;
    } cases[] = {
        {"PAYPAL.COM", true},
        {"www.paypal.com", true},
        {"secure.Chase.com", true},
        {"notpaypal.com", false},
        {"paypal.com.evil.net", false},
        {"apple.com", false},  // the parent of a sign-in host
        {"appleid.apple.com", true},
        {"paypal.com.", false},  // a trailing full stop is compared as it stands
        {"paypal.com:443", false},
        {"mybank.bank", true},
        {"online.FIRST.BANK", true},
        {"bank", false},
        {"foodbank", false},
        {"citybank.org", false},
        {"onlinesbi.sbi", true},
        {"example.com", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(SensitiveDefaults::isSensitiveHost(c.host), c.sensitive) << c.host;
}

TEST(SensitiveDefaults, HostMatchingOfTheUsersList) {
    EXPECT_FALSE(SensitiveDefaults::hostMatches("example.com", std::set<std::string>{}));
    const std::set<std::string> upper{"Example.COM"};
    EXPECT_TRUE(SensitiveDefaults::hostMatches("example.com", upper));
    EXPECT_TRUE(SensitiveDefaults::hostMatches("docs.EXAMPLE.com", upper));
    EXPECT_FALSE(SensitiveDefaults::hostMatches("myexample.com", upper));
    const std::unordered_set<std::string> labelled{"www.example.com"};
    EXPECT_TRUE(SensitiveDefaults::hostMatches("a.www.example.com", labelled));
    EXPECT_FALSE(SensitiveDefaults::hostMatches("example.com", labelled));
    EXPECT_TRUE(SensitiveDefaults::hostMatches("ÉCOLE.fr", std::set<std::string>{"école.fr"}));
}

TEST(SecureFieldPolicy, RoleSubroleAndDescription) {
    using O = std::optional<std::string_view>;
    const struct {
        O role, subrole, description;
        bool secure;
    } cases[] = {
        {"AXSecureTextField", O{}, O{}, true},
        {"AXSecureTextField", "AXSearchField", "search", true},
        {"AXTextField", "AXSecureTextField", O{}, true},
        {"AXTextField", O{}, "Secure Text Field", true},
        {"AXTextField", O{}, "enter your PASSWORD here", true},
        {"AXTextField", O{}, "passwords", true},
        {"AXTextField", O{}, "champ de mot de passe", false},
        {O{}, O{}, O{}, false},
        {"axsecuretextfield", O{}, O{}, false},
        {"AXTextField", O{}, "text field", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SecureFieldPolicy::isSecure(c.role, c.subrole, c.description), c.secure)
            << c.role.value_or("-") << " / " << c.description.value_or("-");
    const std::optional<std::string> owned = "Password";
    EXPECT_TRUE(SecureFieldPolicy::isSecure(std::nullopt, std::nullopt, owned));
}

}  // namespace
}  // namespace daxel
