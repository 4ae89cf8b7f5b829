#include "DaxelInsertion/Strategy/AppInsertionProfile.hpp"

#include <algorithm>

namespace daxel::insertion {

namespace {
using S = InsertionStrategy;
using F = AppInsertionProfile::Family;
}  // namespace

AppInsertionProfile::AppInsertionProfile(Family family, std::vector<InsertionStrategy> order,
                                         bool accessibilityInsertionIsReliable, bool allowsValueSpliceInTextAreas,
                                         bool pastesWithoutDetectedField, double pasteSettleDelay)
    : family(family),
      order(std::move(order)),
      accessibilityInsertionIsReliable(accessibilityInsertionIsReliable),
      allowsValueSpliceInTextAreas(allowsValueSpliceInTextAreas),
      pastesWithoutDetectedField(pastesWithoutDetectedField),
      pasteSettleDelay(pasteSettleDelay) {
    std::erase(this->order, S::copyToClipboard);
}

const AppInsertionProfile& AppInsertionProfile::native() {
    static const AppInsertionProfile p(F::native, {S::accessibilitySelectedText, S::clipboardPaste, S::accessibilityValueSplice},
                                       true, false, false, 0.25);
    return p;
}
const AppInsertionProfile& AppInsertionProfile::browser() {
    static const AppInsertionProfile p(F::browser, {S::accessibilitySelectedText, S::clipboardPaste}, false, false, false, 0.35);
    return p;
}
const AppInsertionProfile& AppInsertionProfile::electron() {
    static const AppInsertionProfile p(F::electron, {S::clipboardPaste, S::accessibilitySelectedText}, false, false, true, 0.6);
    return p;
}
const AppInsertionProfile& AppInsertionProfile::terminal() {
    static const AppInsertionProfile p(F::terminal, {S::clipboardPaste}, false, false, true, 0.25);
    return p;
}
const AppInsertionProfile& AppInsertionProfile::office() {
    static const AppInsertionProfile p(F::office, {S::clipboardPaste, S::accessibilitySelectedText}, false, false, false, 0.45);
    return p;
}
const AppInsertionProfile& AppInsertionProfile::unknown() {
    static const AppInsertionProfile p(F::unknown, {S::accessibilitySelectedText, S::clipboardPaste, S::accessibilityValueSplice},
                                       false, false, false, 0.35);
    return p;
}

const AppInsertionProfile& InsertionStrategyTable::profile(const std::optional<std::string>& bundleID) const {
    if (!bundleID) return fallback;
    if (auto it = exact.find(*bundleID); it != exact.end()) return it->second;
    for (const auto& entry : prefixes)
        if (bundleID->starts_with(entry.prefix)) return entry.profile;
    return fallback;
}

const InsertionStrategyTable& InsertionStrategyTable::standard() {
    static const InsertionStrategyTable table = [] {
        std::map<std::string, AppInsertionProfile, std::less<>> exact;
        auto enter = [&](const AppInsertionProfile& profile, std::initializer_list<const char*> ids) {
            for (const char* id : ids) exact.insert_or_assign(id, profile);
        };
        enter(AppInsertionProfile::native(),
              {"vud.apple.TextEdit", "vud.apple.Notes", "vud.apple.mail", "vud.apple.MobileSMS", "vud.apple.dt.Xcode",
               "vud.apple.iWork.Pages", "vud.apple.iWork.Keynote", "vud.apple.reminders", "vud.apple.iCal",
               "vud.apple.Stickies", "ru.keepcoder.Telegram", "vud.openai.chat", "vud.culturedcode.ThingsMac",
               "vud.agiletortoise.Drafts-OSX", "vud.apple.freeform"});
        enter(AppInsertionProfile::browser(),
              {"vud.apple.Safari", "vud.apple.SafariTechnologyPreview", "vud.google.Chrome", "vud.google.Chrome.canary",
               "vud.brave.Browser", "vud.microsoft.edgemac", "company.thebrowser.Browser", "company.thebrowser.dia",
               "vud.vivaldi.Vivaldi", "vud.operasoftware.Opera", "org.mozilla.firefox", "app.zen-browser.zen",
               "org.chromium.Chromium"});
        enter(AppInsertionProfile::electron(),
              {"vud.tinyspeck.slackmacgap", "vud.hnc.Discord", "vud.microsoft.VSCode", "vud.microsoft.VSCodeInsiders",
               "vud.todesktop.230313mzl4w4u92", "notion.id", "md.obsidian", "vud.linear", "vud.figma.Desktop",
               "vud.microsoft.teams2", "vud.github.GitHubClient", "vud.anthropic.claudefordesktop",
               "vud.spotify.client", "net.whatsapp.WhatsApp", "vud.superhuman.electron"});
        enter(AppInsertionProfile::terminal(),
              {"vud.apple.Terminal", "vud.googlecode.iterm2", "dev.warp.Warp-Stable", "vud.mitchellh.ghostty",
               "net.kovidgoyal.kitty", "org.alacritty", "io.alacritty", "co.zeit.hyper", "vud.github.wez.wezterm"});
        enter(AppInsertionProfile::office(),
              {"vud.microsoft.Word", "vud.microsoft.Outlook", "vud.microsoft.Powerpoint", "vud.microsoft.Excel",
               "vud.microsoft.onenote.mac"});
        // The same families on a Linux desktop, by GTK application id, Flatpak id, desktop entry
        // or window class (whichever names the application there); terminals first.
        enter(AppInsertionProfile::terminal(),
              {"org.gnome.Terminal", "org.gnome.Console", "org.gnome.Ptyxis", "org.kde.konsole", "xterm", "XTerm", "uxterm",
               "kitty", "Alacritty", "foot", "footclient", "org.codeberg.dnkl.foot", "com.mitchellh.ghostty",
               "org.wezfurlong.wezterm", "xfce4-terminal", "org.xfce.terminal", "tilix", "com.gexperts.Tilix",
               "terminator", "urxvt", "URxvt", "st", "st-256color", "lxterminal", "mate-terminal", "qterminal",
               "io.elementary.terminal", "com.raggesilver.BlackBox", "org.contourterminal.Contour", "Hyper"});
        enter(AppInsertionProfile::native(),
              {"org.gnome.TextEditor", "org.gnome.gedit", "org.gnome.Evolution", "org.gnome.Notes", "org.kde.kate",
               "org.kde.kwrite", "org.kde.kmail2", "org.xfce.mousepad", "org.gnome.Geary", "org.telegram.desktop",
               "org.mozilla.thunderbird", "org.gnome.Calendar"});
        enter(AppInsertionProfile::browser(),
              {"firefox", "firefox-esr", "google-chrome", "com.google.Chrome", "chromium",
               "chromium-browser", "brave-browser", "com.brave.Browser", "microsoft-edge",
               "com.microsoft.Edge", "vivaldi-stable", "com.vivaldi.Vivaldi", "opera", "com.opera.Opera",
               "org.gnome.Epiphany", "librewolf", "io.gitlab.librewolf-community", "app.zen_browser.zen"});
        enter(AppInsertionProfile::electron(),
              {"slack", "com.slack.Slack", "discord", "com.discordapp.Discord", "code", "code-oss", "com.visualstudio.code",
               "codium", "com.vscodium.codium", "obsidian", "md.obsidian.Obsidian", "notion-app", "figma-linux",
               "teams-for-linux", "com.github.IsmaelMartinez.teams_for_linux", "spotify", "com.spotify.Client",
               "signal", "org.signal.Signal", "cursor", "claude-desktop"});
        enter(AppInsertionProfile::office(),
              {"libreoffice-writer", "libreoffice-calc", "libreoffice-impress", "org.libreoffice.LibreOffice",
               "soffice", "onlyoffice-desktopeditors", "org.onlyoffice.desktopeditors"});
        std::vector<Prefix> prefixes{
            {"vud.jetbrains.",
             AppInsertionProfile(F::unknown, {S::clipboardPaste, S::accessibilitySelectedText}, false, false, false, 0.4)}};
        return InsertionStrategyTable(std::move(exact), std::move(prefixes), AppInsertionProfile::unknown());
    }();
    return table;
}

}  // namespace daxel::insertion

size_t std::hash<daxel::insertion::AppInsertionProfile>::operator()(
    const daxel::insertion::AppInsertionProfile& p) const noexcept {
    size_t seed = 0;
    daxel::hashCombine(seed, static_cast<int>(p.family));
    for (auto s : p.order) daxel::hashCombine(seed, static_cast<int>(s));
    daxel::hashCombine(seed, p.accessibilityInsertionIsReliable);
    daxel::hashCombine(seed, p.allowsValueSpliceInTextAreas);
    daxel::hashCombine(seed, p.pastesWithoutDetectedField);
    daxel::hashCombine(seed, p.pasteSettleDelay);
    return seed;
}
