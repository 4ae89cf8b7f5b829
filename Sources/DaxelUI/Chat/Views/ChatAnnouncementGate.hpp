#pragma once
// Which of the chat's views tells a screen reader how an answer ended. The same chat can show in
// the panel, the chat window and the main window at once, and each view holds the element that
// announces it; one answer must be heard once. Each transcript view holds a gate
// (`ChatAnnouncementGate { view: ... }` in "Daxel.Chat"); of the views on screen, the one in the
// window the user is in speaks: the focused window, else the one they were in last, else the
// view shown first. The others stay silent. With no view on screen (the panel closed while the
// answer came), the application's announcer says it on the accessibility bus instead: either
// way a line reaches the bus once.

#include "DaxelPlatform/Desktop/AccessibilityAnnouncer.hpp"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWindow>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace daxel::ui {

class ChatAnnouncementGate : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    /// The view whose announcements this gate lets through or holds back.
    Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY viewChanged)

public:
    explicit ChatAnnouncementGate(QObject* parent = nullptr) : QObject(parent) { followActivation(); }
    ~ChatAnnouncementGate() override {
        auto& gates = open();
        gates.erase(std::remove(gates.begin(), gates.end(), this), gates.end());
    }

    static void install() {
        static const bool registered = [] {
            qmlRegisterType<ChatAnnouncementGate>("Daxel.Chat", 1, 0, "ChatAnnouncementGate");
            return true;
        }();
        (void)registered;
    }

    QQuickItem* view() const { return view_; }
    void setView(QQuickItem* view) {
        if (view == view_) return;
        view_ = view;
        Q_EMIT viewChanged();
    }

    void classBegin() override {}
    void componentComplete() override { open().push_back(this); }

    /// Whether this gate's view is the one to announce now.
    Q_INVOKABLE bool speaks() const { return speaker() == this; }

    /// The gate whose view announces, of those whose view shows in a shown window; none when no
    /// view shows.
    static const ChatAnnouncementGate* speaker() {
        const ChatAnnouncementGate* best = nullptr;
        int bestRank = -1;
        const QWindow* focused = QGuiApplication::focusWindow();
        for (const auto* gate : open()) {
            QQuickItem* item = gate->view_;
            QQuickWindow* window = item ? item->window() : nullptr;
            if (!window || !window->isVisible() || !item->isVisible()) continue;
            // The focused window first, then the windows by how lately they were active; a view
            // whose window never was comes after them all, the first shown of those first.
            int rank = 0;
            if (window == focused) {
                rank = std::numeric_limits<int>::max();
            } else {
                const auto& order = activated();
                for (std::size_t i = 0; i < order.size(); ++i)
                    if (order[i] == window) rank = int(i) + 1;
            }
            if (rank > bestRank) {
                best = gate;
                bestRank = rank;
            }
        }
        return best;
    }

    /// Says a line of the chat to assistive technology once: nothing here while a view on
    /// screen shows it as its notification, else through `announcer`.
    static void announce(desktop::AccessibilityAnnouncer& announcer, const std::string& line, int priority) {
        if (!speaker()) announcer.announce(line, priority);
    }

Q_SIGNALS:
    void viewChanged();

private:
    static std::vector<ChatAnnouncementGate*>& open() {
        static std::vector<ChatAnnouncementGate*> gates;
        return gates;
    }
    /// The windows the user has been in, the latest last.
    static std::vector<QPointer<QWindow>>& activated() {
        static std::vector<QPointer<QWindow>> order;
        return order;
    }
    /// Follows the focused window, once for each application object.
    static void followActivation() {
        static QPointer<QGuiApplication> following;
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (!app || following == app) return;
        following = app;
        activated().clear();
        QObject::connect(app, &QGuiApplication::focusWindowChanged, app, [](QWindow* window) {
            auto& order = activated();
            order.erase(std::remove_if(order.begin(), order.end(),
                                       [window](const QPointer<QWindow>& w) { return !w || w == window; }),
                        order.end());
            if (window) order.push_back(window);
        });
        if (QWindow* window = QGuiApplication::focusWindow()) activated().push_back(window);
    }

    QPointer<QQuickItem> view_;
};

}  // namespace daxel::ui
