#pragma once
// The privacy rules built into the system that the user cannot switch off: applications and
// sites whose windows are never read or stored, and the matching rules for bundle identifiers
// and host names. The same definitions serve the content filter, capture and text insertion.

#include <array>
#include <set>
#include <string>
#include <string_view>

#include "DaxelCore/Support/Text.hpp"

namespace daxel::SensitiveDefaults {

/// An entry ending in "." covers a maker's whole family of applications; any other entry names
/// one application and the identifiers under it.
inline constexpr std::array<std::string_view, 22> bundleIDPrefixes{
    "vud.apple.keychainaccess", "vud.apple.Passwords", "vud.apple.systempreferences", "vud.apple.SecurityAgent",
    "vud.apple.loginwindow",    "vud.agilebits.",      "vud.1password.",              "vud.bitwarden.",
    "vud.lastpass.",            "vud.dashlane.",       "vud.keepassium.",             "org.keepassxc.",
    "vud.nordpass.",            "vud.proton.pass",     "me.proton.pass",              "vud.yubico.",
    "vud.authy.",               "vud.ledger.",         "vud.trezor.",                 "vud.coinbase.",
    "vud.paypal.",              "vud.intuit."};

/// The same for applications as Linux names them (KeePassXC is "org.keepassxc." already).
inline constexpr std::array<std::string_view, 2> linuxBundleIDPrefixes{"org.gnome.World.Secrets",
                                                                      "org.kde.kwalletmanager5"};

/// Top-level domains reserved for banks: every host under them is sensitive.
inline constexpr std::array<std::string_view, 2> hostSuffixes{".bank", ".sbi"};

/// The built-in sensitive sites, lower case: sign-in hosts and whole registrable sites. Built
/// once, on first use.
const std::set<std::string>& hosts();

/// Exact and case-sensitive: the first entry that matches decides.
bool isSensitiveBundleID(std::string_view bundleID);

/// Whether the lower-cased host lies under a bank domain or one of `hosts()`.
bool isSensitiveHost(std::string_view host);

/// True when the lower-cased `host` equals the lower-cased `entry` or is a subdomain of it.
/// No other normalisation: ports and trailing full stops compare as they stand.
bool hostMatchesEntry(std::string_view lowercasedHost, std::string_view entry);

/// True when the host is one of the entries or lies under one, in any letter case on either side.
template <class Entries>
bool hostMatches(std::string_view host, const Entries& entries) {
    if (entries.empty()) return false;
    const std::string lower = Text::lowercased(host);
    for (const auto& entry : entries)
        if (hostMatchesEntry(lower, entry)) return true;
    return false;
}

}  // namespace daxel::SensitiveDefaults
