#include "DaxelCore/Privacy/SensitiveDefaults.hpp"

namespace daxel::SensitiveDefaults {

namespace {
bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}
}  // namespace

const std::set<std::string>& hosts() {
    static const std::set<std::string> shared{
        // Sign-in pages of identity providers.
        "accounts.google.com", "login.microsoftonline.com", "appleid.apple.com", "idmsa.apple.com",
        // Password managers.
        "1password.com", "bitwarden.com", "lastpass.com", "dashlane.com",
        // Online payment, card acceptance and money transfer.
        "paypal.com", "stripe.com", "squareup.com", "venmo.com", "wise.com",
        // A cryptocurrency exchange.
        "coinbase.com",
        // United States banks, card issuers and brokerages.
        "chase.com", "bankofamerica.com", "wellsfargo.com", "citi.com", "capitalone.com", "americanexpress.com",
        "discover.com", "schwab.com", "fidelity.com",
        // British and European banks.
        "barclays.co.uk", "hsbc.co.uk", "lloydsbank.com", "natwest.com", "revolut.com", "n26.com",
        // Indian banks, payment services and a share-trading broker.
        "hdfcbank.com", "icicibank.com", "axisbank.com", "kotak.com", "pnbindia.in", "paytm.com", "phonepe.com",
        "razorpay.com", "zerodha.com"};
    return shared;
}

namespace {

template <class Entries>
bool matchesPrefixEntry(std::string_view bundleID, const Entries& entries) {
    for (std::string_view entry : entries) {
        if (entry.back() == '.') {
            if (bundleID.starts_with(entry)) return true;
        } else if (bundleID.starts_with(entry) &&
                   (bundleID.size() == entry.size() || bundleID[entry.size()] == '.')) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool isSensitiveBundleID(std::string_view bundleID) {
    return matchesPrefixEntry(bundleID, bundleIDPrefixes) || matchesPrefixEntry(bundleID, linuxBundleIDPrefixes);
}

bool isSensitiveHost(std::string_view host) {
    const std::string lower = Text::lowercased(host);
    for (std::string_view suffix : hostSuffixes)
        if (endsWith(lower, suffix)) return true;
    return hostMatches(lower, hosts());
}

bool hostMatchesEntry(std::string_view lowercasedHost, std::string_view entry) {
    const std::string lowerEntry = Text::lowercased(entry);
    if (lowercasedHost == lowerEntry) return true;
    return lowercasedHost.size() > lowerEntry.size() && endsWith(lowercasedHost, lowerEntry) &&
           lowercasedHost[lowercasedHost.size() - lowerEntry.size() - 1] == '.';
}

}  // namespace daxel::SensitiveDefaults
