#include "DaxelPlatform/Desktop/Linux/SessionServices.hpp"

#include "DaxelPlatform/Desktop/Linux/GLibLoopThread.hpp"

#include <gio/gio.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace daxel::desktop::linux_desktop {

namespace {

constexpr int callTimeoutMs = 1000;
constexpr const char* a11yBus = "org.a11y.Bus";
constexpr const char* a11yPath = "/org/a11y/bus";
constexpr const char* logind = "org.freedesktop.login1";
constexpr const char* powerProfiles = "net.hadess.PowerProfiles";
constexpr const char* powerProfilesPath = "/net/hadess/PowerProfiles";

}  // namespace

struct SessionServices::Impl {
    Callbacks callbacks;
    std::unique_ptr<GLibLoopThread> thread;
    GDBusConnection* session = nullptr;
    GDBusConnection* system = nullptr;
    std::vector<std::pair<GDBusConnection*, guint>> subscriptions;
    guint powerWatch = 0;
    std::atomic<bool> powerSaver{false};

    void subscribe(GDBusConnection* bus, const char* sender, const char* interface, const char* member,
                   const char* path, GDBusSignalCallback callback) {
        if (!bus) return;
        subscriptions.emplace_back(bus, g_dbus_connection_signal_subscribe(bus, sender, interface, member, path, nullptr,
                                                                           G_DBUS_SIGNAL_FLAGS_NONE, callback, this,
                                                                           nullptr));
    }

    void readPowerProfile() {
        GVariant* answer = g_dbus_connection_call_sync(
            system, powerProfiles, powerProfilesPath, "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", powerProfiles, "ActiveProfile"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
            callTimeoutMs, nullptr, nullptr);
        if (!answer) {
            powerSaver = false;
            return;
        }
        GVariant* boxed = nullptr;
        g_variant_get(answer, "(v)", &boxed);
        powerSaver = boxed && g_variant_is_of_type(boxed, G_VARIANT_TYPE_STRING) &&
                     std::string(g_variant_get_string(boxed, nullptr)) == "power-saver";
        if (boxed) g_variant_unref(boxed);
        g_variant_unref(answer);
    }

    void start() {
        session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        system = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);

        subscribe(system, logind, "org.freedesktop.login1.Manager", "PrepareForSleep", "/org/freedesktop/login1",
                  [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                     gpointer data) {
                      auto* self = static_cast<Impl*>(data);
                      gboolean sleeping = FALSE;
                      if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) g_variant_get(parameters, "(b)", &sleeping);
                      if (self->callbacks.prepareForSleep) self->callbacks.prepareForSleep(sleeping);
                  });

        if (system) {
            const char* id = std::getenv("XDG_SESSION_ID");
            GVariant* answer = g_dbus_connection_call_sync(
                system, logind, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "GetSession",
                g_variant_new("(s)", id && *id ? id : "auto"), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE,
                callTimeoutMs, nullptr, nullptr);
            if (answer) {
                const char* path = nullptr;
                g_variant_get(answer, "(&o)", &path);
                subscribe(system, logind, "org.freedesktop.DBus.Properties", "PropertiesChanged", path,
                          [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                             gpointer data) {
                              auto* self = static_cast<Impl*>(data);
                              const char* interface = nullptr;
                              GVariant* changed = nullptr;
                              GVariant* invalidated = nullptr;
                              if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
                              g_variant_get(parameters, "(&s@a{sv}@as)", &interface, &changed, &invalidated);
                              gboolean value = FALSE;
                              if (std::string(interface) == "org.freedesktop.login1.Session" &&
                                  self->callbacks.sessionLocked) {
                                  if (g_variant_lookup(changed, "LockedHint", "b", &value))
                                      self->callbacks.sessionLocked(value);
                                  if (g_variant_lookup(changed, "Active", "b", &value))
                                      self->callbacks.sessionLocked(!value);
                              }
                              g_variant_unref(changed);
                              g_variant_unref(invalidated);
                          });
                g_variant_unref(answer);
            }
        }

        subscribe(session, nullptr, "org.freedesktop.ScreenSaver", "ActiveChanged", nullptr,
                  [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                     gpointer data) {
                      auto* self = static_cast<Impl*>(data);
                      gboolean active = FALSE;
                      if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) g_variant_get(parameters, "(b)", &active);
                      if (self->callbacks.screenSaverActive) self->callbacks.screenSaverActive(active);
                  });

        subscribe(system, powerProfiles, "org.freedesktop.DBus.Properties", "PropertiesChanged", powerProfilesPath,
                  [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                     gpointer data) {
                      auto* self = static_cast<Impl*>(data);
                      if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
                      GVariant* changed = nullptr;
                      g_variant_get(parameters, "(&s@a{sv}@as)", nullptr, &changed, nullptr);
                      const char* profile = nullptr;
                      if (g_variant_lookup(changed, "ActiveProfile", "&s", &profile))
                          self->powerSaver = std::string(profile) == "power-saver";
                      g_variant_unref(changed);
                  });
        if (system)
            powerWatch = g_bus_watch_name_on_connection(
                system, powerProfiles, G_BUS_NAME_WATCHER_FLAGS_NONE,
                [](GDBusConnection*, const char*, const char*, gpointer data) { static_cast<Impl*>(data)->readPowerProfile(); },
                [](GDBusConnection*, const char*, gpointer data) { static_cast<Impl*>(data)->powerSaver = false; }, this,
                nullptr);
        // The match rules go to the bus daemon asynchronously; one round trip on each bus, sent
        // after them, returns only once the daemon has them, so no signal sent after start-up is
        // missed.
        for (GDBusConnection* bus : {session, system}) {
            if (!bus) continue;
            GVariant* id = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                       "org.freedesktop.DBus", "GetId", nullptr, G_VARIANT_TYPE("(s)"),
                                                       G_DBUS_CALL_FLAGS_NONE, callTimeoutMs, nullptr, nullptr);
            if (id) g_variant_unref(id);
        }
    }

    void stop() {
        for (auto& [bus, id] : subscriptions) g_dbus_connection_signal_unsubscribe(bus, id);
        subscriptions.clear();
        if (powerWatch) g_bus_unwatch_name(powerWatch);
        if (session) g_object_unref(session);
        if (system) g_object_unref(system);
        session = system = nullptr;
    }
};

SessionServices::SessionServices(Callbacks callbacks) : impl_(std::make_shared<Impl>()) {
    impl_->callbacks = std::move(callbacks);
    Impl* raw = impl_.get();
    impl_->thread = std::make_unique<GLibLoopThread>([raw] { raw->start(); });
}

SessionServices::~SessionServices() {
    Impl* raw = impl_.get();
    impl_->thread->stop([raw] { raw->stop(); });
}

bool SessionServices::sessionBusReachable() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    g_object_unref(bus);
    return true;
}

bool SessionServices::isAccessibilityEnabled() {
    GDBusConnection* bus = impl_->session;
    if (!bus) return false;
    GVariant* address = g_dbus_connection_call_sync(bus, a11yBus, a11yPath, a11yBus, "GetAddress", nullptr,
                                                    G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, callTimeoutMs,
                                                    nullptr, nullptr);
    if (!address) return false;
    g_variant_unref(address);
    GVariant* answer = g_dbus_connection_call_sync(bus, a11yBus, a11yPath, "org.freedesktop.DBus.Properties", "Get",
                                                   g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"),
                                                   G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, callTimeoutMs,
                                                   nullptr, nullptr);
    if (!answer) return false;
    GVariant* boxed = nullptr;
    g_variant_get(answer, "(v)", &boxed);
    const bool enabled = boxed && g_variant_is_of_type(boxed, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(boxed);
    if (boxed) g_variant_unref(boxed);
    g_variant_unref(answer);
    return enabled;
}

void SessionServices::enableAccessibility() {
    GDBusConnection* bus = impl_->session;
    if (!bus) return;
    GVariant* answer = g_dbus_connection_call_sync(
        bus, a11yBus, a11yPath, "org.freedesktop.DBus.Properties", "Set",
        g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(TRUE)), nullptr,
        G_DBUS_CALL_FLAGS_NONE, callTimeoutMs, nullptr, nullptr);
    if (answer) g_variant_unref(answer);
}

bool SessionServices::isPowerSaver() const { return impl_->powerSaver; }

}  // namespace daxel::desktop::linux_desktop
