#include "DaxelCore/Voice/VoiceAppClassifier.hpp"

#include <algorithm>

#include "DaxelCore/Support/DaxelPaths.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLComponents.hpp"
#include "DaxelCore/Voice/VoicePattern.hpp"
#include "DaxelCore/Voice/VoiceText.hpp"

namespace daxel::VoiceAppClassifier {

const std::array<std::string_view, 19> chatBundles = {
    "vud.tinyspeck.slackmacgap", "net.whatsapp.whatsapp", "whatsapp",
    "vud.apple.mobilesms",       "vud.apple.imessage",    "ru.keepcoder.telegram",
    "org.telegram.desktop",      "vud.hnc.discord",       "vud.microsoft.teams",
    "vud.microsoft.teams2",      "vud.facebook.archon",   "vud.apple.ichat",
    "im.riot.app",               "org.whispersystems.signal-desktop",
    "vud.skype.skype",           "vud.google.chat",       "us.zoom.xos",
    "jp.naver.line",             "vud.tencent.xinwechat",
};
const std::array<std::string_view, 8> emailBundles = {
    "vud.apple.mail",         "vud.microsoft.outlook",   "vud.readdle.smartemail-mac", "vud.superhuman.electron",
    "vud.freron.messagemac",  "vud.airmailapp.airmail2", "ch.protonmail.desktop",      "it.bloop.airmail2",
};
const std::array<std::string_view, 13> notesBundles = {
    "vud.apple.notes",       "notion.id",          "md.obsidian",        "vud.apple.textedit",
    "net.shinyfrog.bear",    "vud.culturedcode.thingsmac", "vud.apple.iwork.pages", "vud.microsoft.word",
    "vud.evernote.evernote", "vud.craftdocs.craft", "vud.lukilabs.lukiapp", "abnerworks.typora",
    "vud.agiletortoise.drafts-osx",
};
const std::array<std::string_view, 9> terminalBundles = {
    "vud.apple.terminal",    "vud.googlecode.iterm2", "dev.warp.warp-stable",
    "vud.mitchellh.ghostty", "net.kovidgoyal.kitty",  "co.zeit.hyper",
    "org.alacritty",         "vud.github.wez.wezterm", "io.alacritty",
};
const std::array<std::string_view, 10> browserBundles = {
    "vud.google.chrome",       "vud.apple.safari",        "company.thebrowser.browser", "vud.brave.browser",
    "vud.microsoft.edgemac",   "org.mozilla.firefox",     "vud.vivaldi.vivaldi",        "vud.operasoftware.opera",
    "vud.google.chrome.canary", "company.thebrowser.dia",
};
const std::array<std::string_view, 2> linuxEmailBundles = {"thunderbird", "org.gnome.evolution"};
const std::array<std::string_view, 24> linuxTerminalBundles = {
    "org.gnome.terminal", "gnome-terminal", "org.gnome.console", "kgx",          "org.gnome.ptyxis",
    "org.kde.konsole",    "konsole",        "org.kde.yakuake",   "xterm",        "uxterm",
    "kitty",              "alacritty",      "xfce4-terminal",    "com.gexperts.tilix", "tilix",
    "terminator",         "mate-terminal",  "lxterminal",        "qterminal",    "org.wezfurlong.wezterm",
    "foot",               "urxvt",          "guake",             "com.mitchellh.ghostty",
};
const std::array<std::string_view, 6> linuxBrowserBundles = {
    "firefox-esr", "firefox", "chromium", "google-chrome", "brave-browser", "org.gnome.epiphany",
};
const std::array<std::string_view, 10> codePrefixes = {
    "vud.microsoft.vscode", "vud.todesktop.",  "vud.apple.dt.xcode", "vud.jetbrains.", "vud.sublimetext.",
    "dev.zed.",             "vud.panic.nova",  "vud.github.atom",    "org.vim.",       "vud.googlecode.iterm2.editor",
};

const std::array<std::string_view, 12> aiHosts = {
    "chatgpt.com",       "chat.openai.com",    "claude.ai", "gemini.google.com", "copilot.microsoft.com",
    "perplexity.ai",     "poe.com",            "chat.mistral.ai", "chat.deepseek.com", "grok.com",
    "pi.ai",             "character.ai",
};
const std::array<std::string_view, 9> chatHosts = {
    "web.whatsapp.com", "app.slack.com",      "discord.com", "web.telegram.org",    "messenger.com",
    "teams.microsoft.com", "chat.google.com", "web.skype.com", "messages.google.com",
};
const std::array<std::string_view, 9> emailHosts = {
    "mail.google.com", "outlook.live.com", "outlook.office.com", "outlook.office365.com", "mail.yahoo.com",
    "mail.proton.me",  "app.fastmail.com", "mail.zoho.com",      "mail.aol.com",
};
const std::array<std::string_view, 6> notesHosts = {
    "docs.google.com", "notion.so", "coda.io", "paper.dropbox.com", "workflowy.com", "dynalist.io",
};
const std::array<std::string_view, 11> socialHosts = {
    "twitter.com", "x.com",      "facebook.com", "instagram.com",         "linkedin.com",     "reddit.com",
    "threads.net", "bsky.app",   "medium.com",   "news.ycombinator.com",  "stackoverflow.com",
};
const std::string_view federatedSocialPrefix = "mastodon.";
const std::array<std::string_view, 5> codeHostFragments = {
    "github.com", "gitlab.com", "bitbucket.org", "codepen", "codesandbox",
};

namespace {

template <std::size_t N>
bool containsExactly(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

/// The host is an entry of the list or a subdomain of one.
template <std::size_t N>
bool hostMatches(std::string_view host, const std::array<std::string_view, N>& list) {
    return std::any_of(list.begin(), list.end(), [&](std::string_view entry) {
        return host == entry ||
               (host.size() > entry.size() && host.ends_with(entry) && host[host.size() - entry.size() - 1] == '.');
    });
}

std::string_view trimmingDots(std::string_view s) {
    while (!s.empty() && s.front() == '.') s.remove_prefix(1);
    while (!s.empty() && s.back() == '.') s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<std::string> pageHost(const std::optional<std::string>& url) {
    if (!url) return std::nullopt;
    auto components = URLComponents::parse(*url);
    if (!components) return std::nullopt;
    auto host = components->host();
    if (!host || host->empty()) return std::nullopt;
    return Text::lowercased(*host);
}

AppCategory category(const std::optional<std::string>& bundleID, const std::optional<std::string>& host,
                     std::string_view appName) {
    const std::string b = bundleID ? Text::lowercased(*bundleID) : std::string();
    const std::string h = host ? std::string(trimmingDots(Text::lowercased(*host))) : std::string();

    if (b == DaxelPaths::bundleIdentifier) return AppCategory::ownApp;
    if (containsExactly(terminalBundles, b) || containsExactly(linuxTerminalBundles, b)) return AppCategory::terminal;
    for (std::string_view prefix : codePrefixes)
        if (b.starts_with(prefix)) return AppCategory::code;
    if (containsExactly(chatBundles, b)) return AppCategory::chat;
    if (containsExactly(emailBundles, b) || containsExactly(linuxEmailBundles, b)) return AppCategory::email;
    if (containsExactly(notesBundles, b)) return AppCategory::notes;
    if (!h.empty()) {
        if (hostMatches(h, aiHosts)) return AppCategory::aiAssistant;
        if (hostMatches(h, chatHosts)) return AppCategory::chat;
        if (hostMatches(h, emailHosts)) return AppCategory::email;
        if (hostMatches(h, notesHosts)) return AppCategory::notes;
        if (hostMatches(h, socialHosts)) return AppCategory::social;
        if (h.starts_with(federatedSocialPrefix)) return AppCategory::social;
        for (std::string_view fragment : codeHostFragments)
            if (h.find(fragment) != std::string::npos) return AppCategory::code;
    }
    if (containsExactly(browserBundles, b) || containsExactly(linuxBrowserBundles, b)) return AppCategory::browser;
    const std::string name = Text::lowercased(appName);
    if (name.find("terminal") != std::string::npos || name.find("iterm") != std::string::npos)
        return AppCategory::terminal;
    return AppCategory::other;
}

std::optional<std::string> audience(AppCategory category, std::string_view appName,
                                    const std::optional<std::string>& windowTitle,
                                    const std::optional<std::string>& host) {
    switch (category) {
        case AppCategory::chat:
            if (auto title = cleanedTitle(windowTitle, appName)) return title;
            if (host) return host;
            return std::string(appName);
        case AppCategory::email:
            if (host) return host;
            return std::string(appName);
        case AppCategory::social:
        case AppCategory::browser: return host;
        case AppCategory::notes:
        case AppCategory::other:
            if (appName.empty()) return std::nullopt;
            return std::string(appName);
        case AppCategory::code:
        case AppCategory::terminal:
        case AppCategory::aiAssistant:
        case AppCategory::ownApp: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> cleanedTitle(const std::optional<std::string>& title, std::string_view appName) {
    static const VoicePattern parenthesisedCounter(R"(^\(\d+\)\s*)");
    static const VoicePattern bracketedCounter(R"(^\[\d+\]\s*)");
    static const VoicePattern conversationMarker(R"(\s*\((DM|dm|Direct message|Channel)\)\s*$)");
    static constexpr std::array<std::string_view, 5> separators = {" | ", " - ", " \u2014 ", " \u2013 ",
                                                                   " \u00B7 "};
    if (!title) return std::nullopt;
    std::string t(Text::trimmingWhiteSpace(*title));
    if (t.empty()) return std::nullopt;
    t = bracketedCounter.removing(parenthesisedCounter.removing(t));
    for (std::string_view separator : separators)
        if (auto at = t.find(separator); at != std::string::npos) t.resize(at);
    t = conversationMarker.removing(t);
    t = std::string(Text::trimmingWhiteSpace(t));
    if (t.empty()) return std::nullopt;
    if (VoiceText::characterCount(t) > 60) return std::nullopt;
    if (Text::caseFolded(t) == Text::caseFolded(appName)) return std::nullopt;
    return t;
}

}  // namespace daxel::VoiceAppClassifier
