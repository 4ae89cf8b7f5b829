#pragma once
// How one kind of application takes inserted text: the strategies to try in order, a few
// capability flags and the pause after a paste; and the table that maps a bundle identifier to
// its profile (exact identifier, then prefix, then a fallback).

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DaxelCore/Models/Insertion/InsertionPlacement.hpp"
#include "DaxelCore/Support/Hashing.hpp"

namespace daxel::insertion {

/// The kind of application a profile describes.
enum class AppInsertionFamily { native, browser, electron, terminal, office, unknown };
DAXEL_ENUM(AppInsertionFamily, (native, "native"), (browser, "browser"), (electron, "electron"),
           (terminal, "terminal"), (office, "office"), (unknown, "unknown"))

struct AppInsertionProfile {
    using Family = AppInsertionFamily;

    Family family = Family::unknown;
    std::vector<InsertionStrategy> order;  ///< never holds copyToClipboard
    bool accessibilityInsertionIsReliable = false;
    bool allowsValueSpliceInTextAreas = false;
    bool pastesWithoutDetectedField = false;
    double pasteSettleDelay = 0;  ///< seconds

    /// Drops every copyToClipboard entry of `order`, keeping the rest in order.
    AppInsertionProfile(Family family, std::vector<InsertionStrategy> order, bool accessibilityInsertionIsReliable,
                        bool allowsValueSpliceInTextAreas, bool pastesWithoutDetectedField, double pasteSettleDelay);

    bool isTerminal() const noexcept { return family == Family::terminal; }

    static const AppInsertionProfile& native();
    static const AppInsertionProfile& browser();
    static const AppInsertionProfile& electron();
    static const AppInsertionProfile& terminal();
    static const AppInsertionProfile& office();
    static const AppInsertionProfile& unknown();

    bool operator==(const AppInsertionProfile&) const = default;
};

struct InsertionStrategyTable {
    struct Prefix {
        std::string prefix;
        AppInsertionProfile profile;
    };
    std::map<std::string, AppInsertionProfile, std::less<>> exact;
    std::vector<Prefix> prefixes;
    AppInsertionProfile fallback;

    InsertionStrategyTable(std::map<std::string, AppInsertionProfile, std::less<>> exact, std::vector<Prefix> prefixes,
                           AppInsertionProfile fallback)
        : exact(std::move(exact)), prefixes(std::move(prefixes)), fallback(std::move(fallback)) {}

    const AppInsertionProfile& profile(const std::optional<std::string>& bundleID) const;
    static const InsertionStrategyTable& standard();
};

}  // namespace daxel::insertion

template <>
struct std::hash<daxel::insertion::AppInsertionProfile> {
    size_t operator()(const daxel::insertion::AppInsertionProfile& p) const noexcept;
};
