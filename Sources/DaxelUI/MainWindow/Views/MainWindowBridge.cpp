#include "DaxelUI/MainWindow/Views/MainWindowBridge.hpp"

#include "DaxelUI/AboutYou/AboutYouPageAdapter.hpp"
#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/Input/ShortcutFormatter.hpp"
#include "DaxelPlatform/Account/UserAccount.hpp"
#include "DaxelUI/MainWindow/Explorer/ActivitySectionAdapter.hpp"
#include "DaxelUI/MainWindow/Explorer/MemorySectionAdapter.hpp"
#include "DaxelUI/MainWindow/Navigation/MainWindowVocabulary.hpp"
#include "DaxelUI/MainWindow/Privacy/PrivacySectionAdapter.hpp"
#include "DaxelUI/MainWindow/Settings/SettingsSectionAdapter.hpp"
#include "DaxelUI/MainWindow/Views/SidebarContent.hpp"
#include "DaxelUI/MainWindow/Wiki/WikiSectionAdapter.hpp"
#include "DaxelUI/MainWindow/Writing/WritingSectionAdapter.hpp"
#include "DaxelUI/MainWindow/Dashboard/DashboardSectionAdapter.hpp"
#include "DaxelUI/Reminders/ReminderEngine.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"

#include <QMetaObject>

#include <cctype>
#include <cstdlib>
#include <map>
#include <utility>

namespace daxel::ui {

namespace {

QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

/// The system's own texts go through the platform's wording; what the user wrote does not.
QString shown(std::string_view text) { return displayQString(text); }

/// A menu's or item's title as Qt shows it: a lone "&" would mark the next letter as the
/// mnemonic and vanish ("Privacy & Data" reading "Privacy _Data"), so each is doubled.
QString menuTitle(std::string_view text) { return shown(text).replace(u'&', QStringLiteral("&&")); }

QString kindHeading(PaletteItem::Kind kind) {
    switch (kind) {
        case PaletteItem::Kind::section: return "Go to";
        case PaletteItem::Kind::action: return "Actions";
        case PaletteItem::Kind::conversation: return "Conversations";
        case PaletteItem::Kind::entity: return "People, projects & topics";
        case PaletteItem::Kind::memory: break;
    }
    return "Memories";
}

/// A key equivalent as a key press: Ctrl for ⌘, Alt for ⌥, Shift, Meta (Super) for ⌃.
QKeySequence sequence(const MenuItemDescription& item) {
    int key = 0;
    if (item.key.size() >= 2 && item.key[0] == 'F') {
        // A function key, by its name.
        const int number = std::atoi(item.key.c_str() + 1);
        if (number < 1 || number > 12 || item.key != "F" + std::to_string(number)) return {};
        key = Qt::Key_F1 + (number - 1);
    } else if (item.key.size() == 1) {
        const char c = item.key[0];
        if (c >= 'a' && c <= 'z') key = Qt::Key_A + (c - 'a');
        else if (c >= '0' && c <= '9') key = Qt::Key_0 + (c - '0');
        else if (c == ',') key = Qt::Key_Comma;
        else if (c == '[') key = Qt::Key_BracketLeft;
        else if (c == ']') key = Qt::Key_BracketRight;
        else if (c == '/') key = Qt::Key_Slash;
    }
    if (!key) return {};
    Qt::KeyboardModifiers modifiers;
    if (item.modifiers.contains(KeyModifiers::command)) modifiers |= Qt::ControlModifier;
    if (item.modifiers.contains(KeyModifiers::option)) modifiers |= Qt::AltModifier;
    if (item.modifiers.contains(KeyModifiers::shift)) modifiers |= Qt::ShiftModifier;
    if (item.modifiers.contains(KeyModifiers::control)) modifiers |= Qt::MetaModifier;
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
}

/// What a menu item's key reads as, as every chord is written on this desktop: "Ctrl+Super+S".
QString keyText(const MenuItemDescription& item) {
    if (sequence(item).isEmpty()) return {};
    std::string key = item.key;
    key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    return QString::fromStdString(ShortcutFormatter::modifierPrefix(ShortcutFormatter::carbonModifiers(item.modifiers)) + key);
}

}  // namespace

QString symbolGlyph(std::string_view name) {
    static const std::map<std::string_view, const char*> glyphs = {
        {"square.grid.2x2", "▦"}, {"bubble.left.and.text.bubble.right", "✉"}, {"brain", "✺"},
        {"point.3.connected.trianglepath.dotted", "⁂"}, {"clock.arrow.circlepath", "↺"}, {"text.quote", "❝"},
        {"person.text.rectangle", "☺"}, {"book", "▤"}, {"character.cursor.ibeam", "⌶"}, {"hand.raised", "☝"},
        {"gearshape", "⚙"}, {"cpu", "▣"}, {"keyboard", "⌨"}, {"mic", "♪"}, {"circle.lefthalf.filled", "◐"},
        {"info.circle", "ℹ"}, {"text.viewfinder", "⊡"}, {"lock.shield", "⚷"}, {"arrow.up.arrow.down", "⇅"},
        {"externaldrive", "⛁"}, {"square.and.pencil", "✎"}, {"macwindow", "❐"}, {"pause.circle", "‖"},
        {"square.and.arrow.up", "⇪"}, {"questionmark.circle", "?"}, {"bubble.left", "❞"}, {"text.alignleft", "≡"},
        {"person", "☺"}, {"building.2", "▥"}, {"folder", "▰"}, {"bubble.left.and.bubble.right", "❞"},
        {"calendar", "▦"}, {"checkmark.seal", "✓"}, {"flag", "⚑"}, {"heart", "♥"}, {"number", "#"},
        {"doc.text", "▤"}, {"globe", "◍"}, {"magnifyingglass", "⌕"}, {"chevron.left", "‹"}, {"chevron.right", "›"},
        {"ellipsis", "…"}, {"exclamationmark.triangle", "⚠"}, {"checkmark.circle", "✓"},
        {"circle.dashed", "◌"}, {"circle.inset.filled", "◉"}, {"exclamationmark.circle", "!"},
        {"sparkle", "✦"}, {"pencil", "✎"}, {"arrow.uturn.backward", "↶"},
        {"checkmark", "✓"}, {"xmark", "✗"}, {"desktopcomputer", "◫"}, {"cloud", "☁"}, {"lock", "⚷"},
        {"checkmark.shield", "✓"},
        {"xmark.circle.fill", "⊗"}, {"list.bullet", "☰"}, {"eye", "⊙"}, {"text.append", "¶"},
        {"trash", "⌫"}, {"eye.slash", "⊘"}, {"tray", "⊔"}, {"person.2", "☺"}, {"clock", "◷"},
        {"doc.text.magnifyingglass", "⌕"}, {"arrow.turn.down.right", "↳"},
        {"arrow.clockwise", "↻"}, {"text.badge.minus", "⊖"}, {"text.badge.plus", "⊕"}, {"text.insert", "↧"},
        {"text.cursor", "⌶"}, {"power", "⊘"},
    };
    auto it = glyphs.find(name);
    return it == glyphs.end() ? QString("•") : QString::fromUtf8(it->second);
}

MainWindowBridge::MainWindowBridge(MainWindowScene& scene, std::shared_ptr<UserDefaults> defaults, QObject* parent)
    : QObject(parent), scene_(scene), sidebar_(std::move(defaults)) {
    auto& m = scene_.model;
    observations_.push_back(m.destination.observe([this](const auto&) {
        Q_EMIT destinationChanged();
        rebuildContent();
        revalidateMenus();
    }));
    observations_.push_back(m.serial.observe([this](const auto&) { rebuildContent(); }));
    observations_.push_back(m.newChatRequests.observe([this](const auto&) { rebuildContent(); }));
    observations_.push_back(m.canGoBack.observe([this](bool) {
        Q_EMIT historyChanged();
        revalidateMenus();
    }));
    observations_.push_back(m.canGoForward.observe([this](bool) {
        Q_EMIT historyChanged();
        revalidateMenus();
    }));
    observations_.push_back(m.availability.observe([this](const auto&) {
        Q_EMIT availabilityChanged();
        rebuildContent();
        revalidateMenus();
    }));
    observations_.push_back(m.isPaletteVisible.observe([this](bool) { Q_EMIT paletteVisibleChanged(); }));
    auto& p = scene_.palette();
    observations_.push_back(p.query().observe([this](const auto&) { Q_EMIT queryChanged(); }));
    observations_.push_back(p.items().observe([this](const auto&) { Q_EMIT paletteRowsChanged(); }));
    observations_.push_back(p.selectedIndex().observe([this](const auto&) { Q_EMIT selectedIndexChanged(); }));
    observations_.push_back(p.isSearching().observe([this](const auto&) { Q_EMIT isSearchingChanged(); }));
    if (const auto& status = scene_.status) {
        observations_.push_back(status->captureState().observe([this](const auto&) { Q_EMIT captureChanged(); }));
        observations_.push_back(status->settings().observe([this](const auto&) { Q_EMIT captureChanged(); }));
        observations_.push_back(status->pipeline().observe([this](const auto&) { Q_EMIT captureChanged(); }));
    }
    if (scene_.settingsPanes.appearance) appearance_ = scene_.settingsPanes.appearance();
    if (appearance_) {
        appearanceValues_ = appearance_->current();
        appearance_->onChange([this](const AppearanceValues& values) {
            if (values == appearanceValues_) return;
            appearanceValues_ = values;
            Q_EMIT appearanceChanged();
        });
    }
    rebuildContent();
    followAccount();
}

MainWindowBridge::~MainWindowBridge() {
    accountTask_.request_stop();
    if (accountTask_.joinable()) accountTask_.join();
}

QString MainWindowBridge::section() const { return q(enumText(scene_.model.section())); }
QString MainWindowBridge::title() const { return shown(ui::title(scene_.model.section())); }
QString MainWindowBridge::subtitle() const { return shown(MainWindowRootView::subtitle(*scene_.model.destination)); }
QString MainWindowBridge::backHelp() const { return shown(MainWindowRootView::backHelp); }
QString MainWindowBridge::forwardHelp() const { return shown(MainWindowRootView::forwardHelp); }
QString MainWindowBridge::paletteHelp() const { return shown(MainWindowRootView::paletteHelp); }

QVariantList MainWindowBridge::sidebarGroups() const {
    QVariantList groups;
    for (const auto& g : SidebarContent::groups(*scene_.model.availability)) {
        QVariantList rows;
        for (const auto& r : g.rows)
            rows.push_back(QVariantMap{{"section", q(enumText(r.section))},
                                       {"title", shown(r.title)},
                                       {"glyph", symbolGlyph(r.symbolName)},
                                       {"help", shown(r.help)}});
        groups.push_back(QVariantMap{{"header", g.header ? shown(*g.header) : QString()}, {"rows", rows}});
    }
    return groups;
}

QVariantMap MainWindowBridge::account() const {
    const auto row = AccountRowText::of(user_);
    return {{"initial", q(row.initial)},
            {"name", q(row.name)},
            {"email", row.email ? q(*row.email) : QString()},
            {"label", q(row.accessibilityLabel)}};
}

QString MainWindowBridge::captureTitle() const {
    return scene_.status ? shown(scene_.status->presentation().title) : QString();
}
QString MainWindowBridge::captureToggleTitle() const {
    return scene_.status ? shown(scene_.status->presentation().toggleTitle) : QString();
}

QString MainWindowBridge::query() const { return q(*scene_.palette().query()); }
void MainWindowBridge::setQuery(const QString& text) { scene_.palette().setQuery(text.toStdString()); }
int MainWindowBridge::selectedIndex() const { return static_cast<int>(*scene_.palette().selectedIndex()); }
bool MainWindowBridge::isSearching() const { return *scene_.palette().isSearching(); }

QVariantList MainWindowBridge::paletteRows() const {
    QVariantList rows;
    const auto& items = *scene_.palette().items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        const bool startsRun = i == 0 || items[i - 1].kind != item.kind;
        // Sections and actions are named by the system; the other rows show what was stored.
        const bool ownWords = item.kind == PaletteItem::Kind::section || item.kind == PaletteItem::Kind::action;
        auto text = [ownWords](const std::string& value) { return ownWords ? shown(value) : q(value); };
        rows.push_back(QVariantMap{{"id", q(item.id)},
                                   {"heading", startsRun ? kindHeading(item.kind) : QString()},
                                   {"title", text(item.title)},
                                   {"subtitle", item.subtitle ? text(*item.subtitle) : QString()},
                                   {"glyph", symbolGlyph(item.symbolName)},
                                   {"shortcut", item.shortcut ? shown(*item.shortcut) : QString()}});
    }
    return rows;
}

void MainWindowBridge::select(const QString& section) {
    if (auto s = parseEnum<MainWindowSection>(section.toStdString())) scene_.model.select(*s);
}

void MainWindowBridge::toggleCapture() {
    if (scene_.status) scene_.status->toggleCapture();
}

void MainWindowBridge::signOut() {
    if (auto account = scene_.services.account)
        std::thread([account] {
            try {
                account->signOut();
            } catch (...) {
            }
        }).detach();
}

void MainWindowBridge::moveSelection(int delta) { scene_.palette().moveSelection(delta); }

void MainWindowBridge::chooseSelected() {
    auto item = scene_.palette().selectedItem();
    if (!item) return;
    scene_.model.isPaletteVisible.set(false);
    if (auto* c = std::get_if<PaletteAction::Command>(&item->action.value)) scene_.run(c->command);
    else if (auto* n = std::get_if<PaletteAction::Navigate>(&item->action.value)) scene_.model.navigate(n->destination);
}

void MainWindowBridge::clickRow(int index) {
    const auto& items = *scene_.palette().items();
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return;
    scene_.palette().select(items[index]);
    chooseSelected();
}

void MainWindowBridge::rebuildContent() {
    using D = NavigationDestination;
    const auto& d = *scene_.model.destination;
    const MainWindowSection section = d.section();
    const bool entered = shownSection_ != section;
    // Leaving the Dashboard stops its refreshes; coming back makes the page anew.
    if (entered && shownSection_ == MainWindowSection::dashboard && scene_.hasDashboard())
        scene_.dashboard().disappeared();
    shownSection_ = section;
    std::shared_ptr<QObject> nextEmbed;
    auto embedded = [&nextEmbed](const EmbeddedView& view) {
        nextEmbed = view.model;
        return QVariantMap{{"kind", "embed"},
                           {"component", q(view.component)},
                           {"model", QVariant::fromValue(view.model.get())}};
    };
    QVariantMap next;
    if (auto* chat = d.as<D::Chat>()) {
        if (!scene_.embeds.chat) {
            next = {{"kind", "empty"}};
        } else {
            ChatSectionRequest request{chat->conversationID, *scene_.model.newChatRequests};
            // The section works on a request once, when shown and when the request changes.
            if (!entered && shownChatRequest_ == request) return;
            shownChatRequest_ = request;
            next = embedded(scene_.embeds.chat(scene_.embedContext(), request));
        }
    } else if (auto* graph = d.as<D::Graph>()) {
        if (!scene_.embeds.graph) {
            next = {{"kind", "empty"}};
        } else {
            GraphSectionRequest request{graph->focus, *scene_.model.serial};
            if (!entered && shownGraphRequest_ == request) return;
            shownGraphRequest_ = request;
            next = embedded(scene_.embeds.graph(scene_.embedContext(), request));
        }
    } else if (d.as<D::FieldAssist>()) {
        if (!entered && content_.value("kind") == "embed") return;
        next = scene_.embeds.fieldAssist ? embedded(scene_.embeds.fieldAssist(scene_.embedContext()))
                                         : QVariantMap{{"kind", "empty"}};
    } else if (auto* settings = d.as<D::Settings>(); settings && scene_.status) {
        // One load each time the section comes on screen; a pane change only redraws it.
        if (entered || !settingsSection_) {
            settingsSection_ = std::make_unique<SettingsSectionAdapter>(
                scene_.settings(), scene_.services.usesManagedModels,
                [this](const NavigationDestination& to) { scene_.model.navigate(to); },
                SettingsPaneSources{scene_.services, scene_.status, scene_.actions.showOnboarding,
                                    &scene_.mainActor(), &scene_.scheduler(), scene_.settingsPanes});
        }
        settingsSection_->show(settings->pane);
        next = {{"kind", "embed"},
                {"component", "qrc:/DaxelUI/MainWindow/qml/SettingsSection.qml"},
                {"model", QVariant::fromValue(static_cast<QObject*>(settingsSection_.get()))}};
    } else if (auto* privacy = d.as<D::Privacy>(); privacy && scene_.status) {
        // As for Settings: one load each time the section comes on screen.
        if (entered || !privacySection_) {
            privacySection_ = std::make_unique<PrivacySectionAdapter>(
                PrivacySectionSources{&scene_.settings(), &scene_.ledger(), scene_.actions.requestAccessibilityAccess,
                                      scene_.services.clock, scene_.settingsPanes},
                [this](const NavigationDestination& to) { scene_.model.navigate(to); });
        }
        privacySection_->show(privacy->pane);
        next = {{"kind", "embed"},
                {"component", "qrc:/DaxelUI/MainWindow/qml/PrivacySection.qml"},
                {"model", QVariant::fromValue(static_cast<QObject*>(privacySection_.get()))}};
    } else if (section == MainWindowSection::dashboard) {
        if (entered || !dashboardSection_)
            dashboardSection_ = std::make_unique<DashboardSectionAdapter>(
                scene_.dashboard(), scene_.reminders,
                std::make_shared<const GregorianCalendar>(GregorianCalendar::current()), platform::fullUserName(),
                [this](const NavigationDestination& to) { scene_.model.navigate(to); });
        next = {{"kind", "embed"},
                {"component", "qrc:/DaxelUI/MainWindow/Dashboard/qml/DashboardView.qml"},
                {"model", QVariant::fromValue(static_cast<QObject*>(dashboardSection_.get()))}};
    } else if (section == MainWindowSection::wiki) {
        if (entered || !wikiSection_)
            wikiSection_ = std::make_unique<WikiSectionAdapter>(
                scene_.wiki(), scene_.services.clock, [this](const NavigationDestination& to) { scene_.model.navigate(to); });
        next = {{"kind", "embed"},
                {"component", "qrc:/DaxelUI/MainWindow/Wiki/qml/WikiView.qml"},
                {"model", QVariant::fromValue(static_cast<QObject*>(wikiSection_.get()))}};
    } else if (auto* writing = d.as<D::Writing>()) {
        // One load each time the section comes on screen; a new audience in the destination
        // selects it.
        if (entered || !writingSection_)
            writingSection_ = std::make_unique<WritingSectionAdapter>(
                scene_.writing(), scene_.voice(), scene_.model,
                WritingSectionSources{scene_.services.clock, scene_.pasteboard, &scene_.mainActor(), &scene_.scheduler()});
        else writingSection_->apply(writing->audience);
        next = {{"kind", "embed"},
                {"component", "qrc:/DaxelUI/MainWindow/Writing/qml/WritingSectionView.qml"},
                {"model", QVariant::fromValue(static_cast<QObject*>(writingSection_.get()))}};
    } else if (section == MainWindowSection::memory) {
        if (entered || !memorySection_) memorySection_ = std::make_unique<MemorySectionAdapter>(scene_.memory(), scene_.model);
        else memorySection_->apply(d);
        next = {{"kind", "embed"},
                {"component", "qrc:/DaxelUI/MainWindow/Explorer/qml/MemorySectionView.qml"},
                {"model", QVariant::fromValue(static_cast<QObject*>(memorySection_.get()))}};
    } else if (section == MainWindowSection::activity) {
        if (entered || !activitySection_)
            activitySection_ = std::make_unique<ActivitySectionAdapter>(scene_.activity(), scene_.model);
        else activitySection_->apply(d);
        next = {{"kind", "embed"},
                {"component", "qrc:/DaxelUI/MainWindow/Explorer/qml/ActivitySectionView.qml"},
                {"model", QVariant::fromValue(static_cast<QObject*>(activitySection_.get()))}};
    } else if (section == MainWindowSection::aboutYou && scene_.aboutYou) {
        // The page's typing and dialogs start afresh each time the section comes on screen.
        if (entered || !aboutYouSection_)
            aboutYouSection_ = std::make_unique<AboutYouPageAdapter>(scene_.aboutYou, scene_.services.clock);
        next = {{"kind", "embed"},
                {"component", "qrc:/DaxelUI/AboutYou/qml/AboutYouView.qml"},
                {"model", QVariant::fromValue(static_cast<QObject*>(aboutYouSection_.get()))}};
    } else {
        // A section whose service is absent (the graph without a graph store) shows its title.
        next = {{"kind", "placeholder"}, {"name", shown(ui::title(section))}, {"detail", q(ui::title(d))}};
    }
    if (next == content_) return;
    content_ = next;
    // The previous section's object is let go only once its screen has been told of the next.
    std::swap(shownEmbed_, nextEmbed);
    Q_EMIT contentChanged();
}

void MainWindowBridge::followAccount() {
    auto account = scene_.services.account;
    if (!account) return;
    // The thread ends before this object does (the destructor stops and joins it); what it
    // queued for an object that is gone is dropped with it.
    accountTask_ = std::jthread([account, this](std::stop_token stop) {
        AsyncStream<AccountState> states = account->stateUpdates();
        while (auto state = states.next(stop))
            QMetaObject::invokeMethod(this, [this, state = *state] { accountStateReceived(state); },
                                      Qt::QueuedConnection);
    });
}

void MainWindowBridge::accountStateReceived(const AccountState& state) {
    auto user = state.user();
    if (user == user_) return;
    user_ = std::move(user);
    Q_EMIT accountChanged();
}

void MainWindowBridge::setMenus(std::vector<MenuDescription> menus, MenuAction perform,
                                std::function<MenuValidationContext()> validationContext) {
    menuDescriptions_ = MainMenu::shownOnThisDesktop(std::move(menus));
    performMenu_ = std::move(perform);
    validationContext_ = std::move(validationContext);
    shortcuts_.clear();
    for (std::size_t m = 0; m < menuDescriptions_.size(); ++m) {
        const auto& items = menuDescriptions_[m].items;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (!items[i].key.empty())
                shortcuts_.push_back({sequence(items[i]), static_cast<int>(m), static_cast<int>(i), false});
    }
    Q_EMIT menuShortcutsChanged();
    menus_.clear();
    revalidateMenus();
}

void MainWindowBridge::revalidateMenus() {
    if (!validationContext_) return;
    const MenuValidationContext context = validationContext_();
    QVariantList menus;
    for (std::size_t m = 0; m < menuDescriptions_.size(); ++m) {
        const auto& menu = menuDescriptions_[m];
        QVariantList items;
        for (const auto& item : menu.items) {
            const auto state = MainMenu::validateMenuItem(item, context);
            items.push_back(QVariantMap{{"title", menuTitle(item.title)},
                                        {"separator", item.isSeparator()},
                                        {"shortcut", keyText(item)},
                                        {"enabled", state.enabled},
                                        {"checkable", state.checked.has_value()},
                                        {"checked", state.checked.value_or(false)}});
        }
        menus.push_back(QVariantMap{{"title", menuTitle(menu.title)}, {"items", items}});
    }
    bool shortcutsChanged = false;
    for (auto& s : shortcuts_) {
        const bool enabled = MainMenu::validateMenuItem(menuDescriptions_[s.menu].items[s.item], context).enabled;
        shortcutsChanged |= std::exchange(s.enabled, enabled) != enabled;
    }
    if (shortcutsChanged) Q_EMIT menuShortcutsEnabledChanged();
    if (menus == menus_) return;
    menus_ = menus;
    Q_EMIT menusChanged();
}

QVariantList MainWindowBridge::menuShortcutList() const {
    QVariantList list;
    for (const auto& s : shortcuts_)
        list.push_back(QVariantMap{
            {"sequence", s.sequence.toString(QKeySequence::PortableText)}, {"menu", s.menu}, {"item", s.item}});
    return list;
}

QVariantList MainWindowBridge::menuShortcutsEnabled() const {
    QVariantList list;
    for (const auto& s : shortcuts_) list.push_back(s.enabled);
    return list;
}

void MainWindowBridge::triggerMenuItem(int menu, int item) {
    if (menu < 0 || static_cast<std::size_t>(menu) >= menuDescriptions_.size()) return;
    const auto& items = menuDescriptions_[menu].items;
    if (item < 0 || static_cast<std::size_t>(item) >= items.size()) return;
    // Checked again: a shortcut may fire while its item is disabled.
    if (validationContext_ && !MainMenu::validateMenuItem(items[item], validationContext_()).enabled) return;
    if (performMenu_) performMenu_(items[item]);
}

}  // namespace daxel::ui
