#include "DaxelUI/AppKit/StatusNotifierItem.hpp"

#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"

#include <QCoreApplication>
#include <QObject>
#include <QGuiApplication>
#include <QTimer>

#include <gio/gio.h>

#include <cstdint>

namespace daxel::ui {

namespace {

constexpr const char* watcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* itemPath = "/StatusNotifierItem";
constexpr const char* itemInterface = "org.kde.StatusNotifierItem";
constexpr const char* menuPath = "/MenuBar";
constexpr const char* menuInterface = "com.canonical.dbusmenu";

constexpr const char* introspection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/>
      <arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/>
      <arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/>
      <arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/>
      <arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/>
      <arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/>
      <arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/>
      <arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
    <signal name="ItemActivationRequested"><arg name="id" type="i"/><arg name="timestamp" type="u"/></signal>
  </interface>
</node>)xml";

GVariant* stringVariant(const QString& value) { return g_variant_new_string(value.toUtf8().constData()); }

/// The menu protocol marks a mnemonic with "_": a title's own underscores are doubled.
QString dbusMenuLabel(const std::string& title) { return displayQString(title).replace('_', QStringLiteral("__")); }

}  // namespace

std::string StatusNotifierItem::argbBytes(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    std::string out;
    out.reserve(static_cast<std::size_t>(argb.width()) * argb.height() * 4);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb pixel = argb.pixel(x, y);
            for (const int value : {qAlpha(pixel), qRed(pixel), qGreen(pixel), qBlue(pixel)})
                out.push_back(static_cast<char>(value));
        }
    return out;
}

struct StatusNotifierItem::Impl {
    Handlers handlers;
    /// What the calls leave to run after their replies; dropped with the item.
    QObject pending;
    GDBusConnection* bus = nullptr;
    GDBusNodeInfo* node = nullptr;
    guint itemObject = 0, menuObject = 0, nameWatch = 0;
    GCancellable* registering = nullptr;
    bool present = false;
    std::vector<QImage> pixmaps;
    std::string themedName;
    QString toolTip;
    std::vector<TrayMenuItem> items;
    bool filled = false;
    uint32_t revision = 1;

    void emit(const char* path, const char* interface, const char* signal, GVariant* parameters = nullptr) {
        if (bus) g_dbus_connection_emit_signal(bus, nullptr, path, interface, signal, parameters, nullptr);
    }

    GVariant* pixmapArray() const {
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
        for (const QImage& image : pixmaps) {
            const std::string bytes = argbBytes(image);
            g_variant_builder_add(&builder, "(ii@ay)", image.width(), image.height(),
                                  g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1));
        }
        return g_variant_builder_end(&builder);
    }
    static GVariant* noPixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

    GVariant* itemProperty(const char* name) const {
        const std::string_view n(name);
        if (n == "Category") return g_variant_new_string("ApplicationStatus");
        if (n == "Id") return stringVariant(QCoreApplication::applicationName());
        if (n == "Title") return stringVariant(QGuiApplication::applicationDisplayName());
        if (n == "Status") return g_variant_new_string("Active");
        if (n == "WindowId") return g_variant_new_int32(0);
        if (n == "IconName") return g_variant_new_string(themedName.c_str());
        if (n == "IconPixmap") return pixmapArray();
        if (n == "OverlayIconPixmap" || n == "AttentionIconPixmap") return noPixmaps();
        if (n == "ToolTip")
            return g_variant_new("(s@a(iiay)ss)", "", noPixmaps(), toolTip.toUtf8().constData(), "");
        if (n == "ItemIsMenu") return g_variant_new_boolean(FALSE);
        if (n == "Menu") return g_variant_new_object_path(menuPath);
        return g_variant_new_string("");  // the theme path, the overlay's and attention's names
    }

    GVariant* menuProperty(const char* name) const {
        const std::string_view n(name);
        if (n == "Version") return g_variant_new_uint32(3);
        if (n == "TextDirection") return g_variant_new_string(QGuiApplication::isRightToLeft() ? "rtl" : "ltr");
        if (n == "Status") return g_variant_new_string("normal");
        return g_variant_new_strv(nullptr, 0);
    }

    void fill() {
        auto menu = handlers.menu ? handlers.menu() : std::nullopt;
        items = menu ? std::move(*menu) : std::vector<TrayMenuItem>{};
        filled = true;
        ++revision;
    }

    /// The properties of the entry `id` (0 the menu itself, k the k-th item).
    GVariant* entryProperties(int id) const {
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
        if (id == 0) {
            g_variant_builder_add(&builder, "{sv}", "children-display", g_variant_new_string("submenu"));
        } else if (const TrayMenuItem& item = items[static_cast<std::size_t>(id - 1)]; item.isSeparator) {
            g_variant_builder_add(&builder, "{sv}", "type", g_variant_new_string("separator"));
        } else {
            g_variant_builder_add(&builder, "{sv}", "label", stringVariant(dbusMenuLabel(item.title)));
            g_variant_builder_add(&builder, "{sv}", "enabled", g_variant_new_boolean(item.enabled));
            if (!item.keyEquivalent.empty()) {
                const char* keys[] = {"Control", item.keyEquivalent.c_str(), nullptr};
                GVariant* chord = g_variant_new_strv(keys, 2);
                g_variant_builder_add(&builder, "{sv}", "shortcut", g_variant_new_array(G_VARIANT_TYPE("as"), &chord, 1));
            }
        }
        return g_variant_builder_end(&builder);
    }
    bool knows(int id) const { return id >= 0 && static_cast<std::size_t>(id) <= items.size(); }

    GVariant* layout(int id, int depth) const {
        GVariantBuilder children;
        g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
        if (id == 0 && depth != 0)
            for (std::size_t i = 0; i < items.size(); ++i)
                g_variant_builder_add(&children, "v", layout(static_cast<int>(i + 1), 0));
        return g_variant_new("(i@a{sv}@av)", id, entryProperties(id), g_variant_builder_end(&children));
    }

    void run(std::function<void()> action) {
        // After the reply is sent, on the GUI thread's own turn.
        if (action) QTimer::singleShot(0, &pending, std::move(action));
    }

    GVariant* menuCall(const char* method, GVariant* parameters) {
        const std::string_view m(method);
        if (m == "GetLayout") {
            gint32 parent = 0, depth = -1;
            g_variant_get(parameters, "(ii^a&s)", &parent, &depth, nullptr);
            if (!filled) fill();
            if (!knows(parent)) parent = 0;
            return g_variant_new("(u@(ia{sv}av))", revision, layout(parent, depth));
        }
        if (m == "AboutToShow") {
            gint32 id = 0;
            g_variant_get(parameters, "(i)", &id);
            if (id != 0) return g_variant_new("(b)", FALSE);
            fill();
            return g_variant_new("(b)", TRUE);
        }
        if (m == "AboutToShowGroup") {
            GVariantIter* ids = nullptr;
            g_variant_get(parameters, "(ai)", &ids);
            bool root = false;
            gint32 id = 0;
            while (g_variant_iter_next(ids, "i", &id)) root = root || id == 0;
            g_variant_iter_free(ids);
            if (root) fill();
            GVariantBuilder updates;
            g_variant_builder_init(&updates, G_VARIANT_TYPE("ai"));
            if (root) g_variant_builder_add(&updates, "i", 0);
            return g_variant_new("(@ai@ai)", g_variant_builder_end(&updates), g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0));
        }
        if (m == "GetGroupProperties") {
            GVariantIter* ids = nullptr;
            g_variant_get(parameters, "(ai^a&s)", &ids, nullptr);
            if (!filled) fill();
            GVariantBuilder out;
            g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
            gint32 id = 0;
            while (g_variant_iter_next(ids, "i", &id))
                if (knows(id)) g_variant_builder_add(&out, "(i@a{sv})", id, entryProperties(id));
            g_variant_iter_free(ids);
            return g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&out));
        }
        if (m == "GetProperty") {
            gint32 id = 0;
            const gchar* name = nullptr;
            g_variant_get(parameters, "(i&s)", &id, &name);
            if (!knows(id)) return nullptr;
            GVariant* properties = g_variant_ref_sink(entryProperties(id));
            GVariant* value = g_variant_lookup_value(properties, name, nullptr);
            g_variant_unref(properties);
            if (!value) return nullptr;
            GVariant* reply = g_variant_new("(v)", value);
            g_variant_unref(value);
            return reply;
        }
        if (m == "Event") {
            gint32 id = 0;
            const gchar* event = nullptr;
            g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
            if (g_str_equal(event, "clicked") && id > 0 && knows(id)) run(items[static_cast<std::size_t>(id - 1)].action);
            return g_variant_new("()");
        }
        if (m == "EventGroup") {
            GVariantIter* events = nullptr;
            g_variant_get(parameters, "(a(isvu))", &events);
            gint32 id = 0;
            const gchar* event = nullptr;
            while (g_variant_iter_next(events, "(i&svu)", &id, &event, nullptr, nullptr))
                if (g_str_equal(event, "clicked") && id > 0 && knows(id)) run(items[static_cast<std::size_t>(id - 1)].action);
            g_variant_iter_free(events);
            return g_variant_new("(@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0));
        }
        return nullptr;
    }

    static void onMethod(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* method,
                         GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        GVariant* reply = nullptr;
        if (g_str_equal(interface, itemInterface)) {
            if (g_str_equal(method, "Activate") || g_str_equal(method, "ContextMenu")) self->run(self->handlers.clicked);
            reply = g_variant_new("()");
        } else {
            reply = self->menuCall(method, parameters);
        }
        if (reply)
            g_dbus_method_invocation_return_value(invocation, reply);
        else
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs",
                                                       "No such menu entry or property");
    }
    static GVariant* onProperty(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* name,
                                GError**, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        return g_str_equal(interface, itemInterface) ? self->itemProperty(name) : self->menuProperty(name);
    }

    void registerWithWatcher() {
        if (registering) {
            g_cancellable_cancel(registering);
            g_object_unref(registering);
        }
        registering = g_cancellable_new();
        g_dbus_connection_call(bus, watcherName, "/StatusNotifierWatcher", watcherName, "RegisterStatusNotifierItem",
                               g_variant_new("(s)", g_dbus_connection_get_unique_name(bus)), nullptr,
                               G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, registering, &Impl::onRegistered, this);
    }
    static void onRegistered(GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (reply) g_variant_unref(reply);
        const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        if (error) g_error_free(error);
        if (cancelled) return;  // the item is gone, or registers again
        auto* self = static_cast<Impl*>(data);
        g_clear_object(&self->registering);
    }

    void watcherIs(bool now) {
        if (now) registerWithWatcher();
        if (now == present) return;
        present = now;
        if (handlers.watcherChanged) handlers.watcherChanged(now);
    }
    static void onAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
        static_cast<Impl*>(data)->watcherIs(true);
    }
    static void onVanished(GDBusConnection*, const gchar*, gpointer data) { static_cast<Impl*>(data)->watcherIs(false); }
};

StatusNotifierItem::StatusNotifierItem(Handlers handlers) : impl_(std::make_unique<Impl>()) {
    impl_->handlers = std::move(handlers);
    impl_->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!impl_->bus) return;
    impl_->node = g_dbus_node_info_new_for_xml(introspection, nullptr);
    static const GDBusInterfaceVTable vtable{&Impl::onMethod, &Impl::onProperty, nullptr, {}};
    impl_->itemObject = g_dbus_connection_register_object(impl_->bus, itemPath, impl_->node->interfaces[0], &vtable,
                                                          impl_.get(), nullptr, nullptr);
    impl_->menuObject = g_dbus_connection_register_object(impl_->bus, menuPath, impl_->node->interfaces[1], &vtable,
                                                          impl_.get(), nullptr, nullptr);
    // Whether a watcher is there now; from here on its name is followed, and each owner it gains
    // (the first one found included) is registered with.
    GVariant* owned = g_dbus_connection_call_sync(impl_->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", watcherName),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    if (owned) {
        gboolean has = FALSE;
        g_variant_get(owned, "(b)", &has);
        impl_->present = has != FALSE;
        g_variant_unref(owned);
    }
    impl_->nameWatch = g_bus_watch_name_on_connection(impl_->bus, watcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                      &Impl::onAppeared, &Impl::onVanished, impl_.get(), nullptr);
}

StatusNotifierItem::~StatusNotifierItem() {
    if (!impl_->bus) return;
    if (impl_->nameWatch) g_bus_unwatch_name(impl_->nameWatch);
    if (impl_->registering) {
        g_cancellable_cancel(impl_->registering);
        g_object_unref(impl_->registering);
    }
    if (impl_->itemObject) g_dbus_connection_unregister_object(impl_->bus, impl_->itemObject);
    if (impl_->menuObject) g_dbus_connection_unregister_object(impl_->bus, impl_->menuObject);
    if (impl_->node) g_dbus_node_info_unref(impl_->node);
    g_object_unref(impl_->bus);
}

bool StatusNotifierItem::watcherPresent() const { return impl_->present; }

bool StatusNotifierItem::exported() const { return impl_->itemObject != 0; }

void StatusNotifierItem::setIcon(const std::vector<QImage>& pixmaps, const std::string& themedName) {
    impl_->pixmaps = pixmaps;
    impl_->themedName = themedName;
    impl_->emit(itemPath, itemInterface, "NewIcon");
}

void StatusNotifierItem::setToolTip(const QString& text) {
    if (text == impl_->toolTip) return;
    impl_->toolTip = text;
    impl_->emit(itemPath, itemInterface, "NewToolTip");
}

}  // namespace daxel::ui
