#pragma once
// Places an application (and the page it shows) in an app category, names the audience of a
// piece of writing, and cleans window titles down to the conversation or document they name.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "DaxelCore/Voice/AppCategory.hpp"

namespace daxel::VoiceAppClassifier {

// Bundle lists, all lower case, matched on the whole identifier.
extern const std::array<std::string_view, 19> chatBundles;
extern const std::array<std::string_view, 8> emailBundles;
extern const std::array<std::string_view, 13> notesBundles;
extern const std::array<std::string_view, 9> terminalBundles;
extern const std::array<std::string_view, 10> browserBundles;
// The same categories as Linux names the applications (desktop entries and application ids).
extern const std::array<std::string_view, 2> linuxEmailBundles;
extern const std::array<std::string_view, 24> linuxTerminalBundles;
extern const std::array<std::string_view, 6> linuxBrowserBundles;
/// Identifier prefixes of code editors, in the order they are tried.
extern const std::array<std::string_view, 10> codePrefixes;

// Host lists: a host matches an entry when it equals it or is a subdomain of it.
extern const std::array<std::string_view, 12> aiHosts;
extern const std::array<std::string_view, 9> chatHosts;
extern const std::array<std::string_view, 9> emailHosts;
extern const std::array<std::string_view, 6> notesHosts;
extern const std::array<std::string_view, 11> socialHosts;
/// Hosts that begin with this are servers of a federated social network.
extern const std::string_view federatedSocialPrefix;
/// Hosts that contain one of these belong to code hosting or online code playground sites.
extern const std::array<std::string_view, 5> codeHostFragments;

/// The host of a page address in lower case; none without an address or without a host in it.
std::optional<std::string> pageHost(const std::optional<std::string>& url);

/// The category of an application from its bundle identifier, the host of its page and its name.
AppCategory category(const std::optional<std::string>& bundleID, const std::optional<std::string>& host,
                     std::string_view appName);

/// Who a piece of writing is addressed to, or where it is posted.
std::optional<std::string> audience(AppCategory category, std::string_view appName,
                                    const std::optional<std::string>& windowTitle,
                                    const std::optional<std::string>& host);

/// The part of a window title that names a conversation, page or document, without unread
/// counters, app or workspace names after a separator and conversation markers; none when
/// nothing useful is left, when it is over 60 characters or when it is the application's name.
std::optional<std::string> cleanedTitle(const std::optional<std::string>& title, std::string_view appName);

}  // namespace daxel::VoiceAppClassifier
