#include "DaxelPlatform/Notifications/DesktopNotifications.hpp"

#include "DaxelPlatform/Desktop/Linux/GLibLoopThread.hpp"

#include <gio/gio.h>

namespace daxel::platform {

namespace {

constexpr const char* kNotificationsName = "org.freedesktop.Notifications";
constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";
constexpr int kCallTimeoutMs = 3000;

}  // namespace

struct FreedesktopNotifications::Impl {
    FreedesktopNotifications* owner = nullptr;
    GDBusConnection* bus = nullptr;
    // The signals' thread. Its loop is stopped by a call queued on its own context, so a stop
    // asked before the loop has started running is never lost.
    std::unique_ptr<desktop::linux_desktop::GLibLoopThread> thread;
    guint actionSubscription = 0;
    guint closedSubscription = 0;

    static void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                         GVariant* parameters, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        if (g_strcmp0(signal, "ActionInvoked") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
            guint32 id = 0;
            const gchar* key = nullptr;
            g_variant_get(parameters, "(u&s)", &id, &key);
            self->owner->actionInvoked(id, key ? key : "");
        } else if (g_strcmp0(signal, "NotificationClosed") == 0 &&
                   g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
            guint32 id = 0, reason = 0;
            g_variant_get(parameters, "(uu)", &id, &reason);
            self->owner->notificationClosed(id, static_cast<NotificationClosed>(reason));
        }
    }
};

FreedesktopNotifications::FreedesktopNotifications() : impl_(std::make_unique<Impl>()) {
    impl_->owner = this;
    impl_->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!impl_->bus) return;
    // The subscriptions are made on the thread, whose context is then their callbacks' own.
    impl_->thread = std::make_unique<desktop::linux_desktop::GLibLoopThread>([impl = impl_.get()] {
        for (const char* member : {"ActionInvoked", "NotificationClosed"}) {
            const guint id = g_dbus_connection_signal_subscribe(impl->bus, nullptr, kNotificationsName, member,
                                                                kNotificationsPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                                &Impl::onSignal, impl, nullptr);
            (g_strcmp0(member, "ActionInvoked") == 0 ? impl->actionSubscription : impl->closedSubscription) = id;
        }
    });
}

FreedesktopNotifications::~FreedesktopNotifications() {
    // The thread drains its context after the loop stops, so the unsubscriptions' pending
    // callbacks go before it does.
    if (impl_->thread)
        impl_->thread->stop([impl = impl_.get()] {
            g_dbus_connection_signal_unsubscribe(impl->bus, impl->actionSubscription);
            g_dbus_connection_signal_unsubscribe(impl->bus, impl->closedSubscription);
        });
    impl_->thread.reset();
    if (impl_->bus) g_object_unref(impl_->bus);
}

std::vector<std::string> FreedesktopNotifications::capabilities() {
    std::vector<std::string> result;
    if (!impl_->bus) return result;
    GVariant* reply = g_dbus_connection_call_sync(impl_->bus, kNotificationsName, kNotificationsPath,
                                                  kNotificationsName, "GetCapabilities", nullptr,
                                                  G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs,
                                                  nullptr, nullptr);
    if (!reply) return result;
    GVariantIter* iter = nullptr;
    g_variant_get(reply, "(as)", &iter);
    const gchar* capability = nullptr;
    while (g_variant_iter_next(iter, "&s", &capability)) result.emplace_back(capability);
    g_variant_iter_free(iter);
    g_variant_unref(reply);
    return result;
}

uint32_t FreedesktopNotifications::notify(const NotificationRequest& request) {
    if (!impl_->bus) return 0;
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    for (const auto& [key, label] : request.actions) {
        g_variant_builder_add(&actions, "s", key.c_str());
        g_variant_builder_add(&actions, "s", label.c_str());
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    if (request.critical) g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(2));
    if (request.suppressSound) g_variant_builder_add(&hints, "{sv}", "suppress-sound", g_variant_new_boolean(TRUE));
    GVariant* parameters = g_variant_new("(susssasa{sv}i)", "corvan-daxel", request.replacesID, "",
                                         request.summary.c_str(), request.body.c_str(), &actions, &hints,
                                         request.expireTimeout);
    GVariant* reply = g_dbus_connection_call_sync(impl_->bus, kNotificationsName, kNotificationsPath,
                                                  kNotificationsName, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, nullptr);
    if (!reply) return 0;
    guint32 id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    return id;
}

void FreedesktopNotifications::close(uint32_t id) {
    if (!impl_->bus || id == 0) return;
    GVariant* reply = g_dbus_connection_call_sync(impl_->bus, kNotificationsName, kNotificationsPath,
                                                  kNotificationsName, "CloseNotification", g_variant_new("(u)", id),
                                                  nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
}

}  // namespace daxel::platform
