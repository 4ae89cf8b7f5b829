#include "DaxelUI/MainWindow/Views/WindowMenuButtonAdapter.hpp"

#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/MainWindow/Navigation/MainWindowVocabulary.hpp"
#include "DaxelUI/MainWindow/Views/MainWindowBridge.hpp"

namespace daxel::ui {

namespace {
QString q(std::string_view text) { return displayQString(text); }
}  // namespace

WindowMenuButtonAdapter::WindowMenuButtonAdapter(std::vector<MainWindowSection> sections,
                                                 std::function<void(const WindowRequest&)> open, QObject* parent)
    : QObject(parent), items_(DaxelWindowMenuButton::menuItems(sections)), open_(std::move(open)) {}

QVariantList WindowMenuButtonAdapter::items() const {
    QVariantList list;
    for (auto s : items_) list.push_back(QVariantMap{{"title", q(title(s))}, {"glyph", symbolGlyph(symbolName(s))}});
    return list;
}

QString WindowMenuButtonAdapter::tooltip() const { return q(DaxelWindowMenuButton::tooltip); }
QString WindowMenuButtonAdapter::accessibilityLabel() const { return q(DaxelWindowMenuButton::accessibilityLabel); }
QString WindowMenuButtonAdapter::accessibilityHint() const { return q(DaxelWindowMenuButton::accessibilityHint); }

void WindowMenuButtonAdapter::setSections(std::vector<MainWindowSection> sections) {
    auto next = DaxelWindowMenuButton::menuItems(sections);
    if (next == items_) return;
    items_ = std::move(next);
    Q_EMIT itemsChanged();
}

void WindowMenuButtonAdapter::click() {
    if (open_) open_(DaxelWindowMenuButton::clickRequest());
}

void WindowMenuButtonAdapter::choose(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size() || !open_) return;
    open_(DaxelWindowMenuButton::request(items_[index]));
}

}  // namespace daxel::ui
