#include "DaxelPlatform/Desktop/SystemAppearance.hpp"

#include <gio/gio.h>

#include <cstring>
#include <optional>
#include <vector>

namespace daxel {

namespace {

constexpr const char* interfaceSchema = "org.gnome.desktop.interface";
constexpr const char* a11ySchema = "org.gnome.desktop.a11y.interface";

// The settings of an installed schema holding `key`; none when either is missing (creating
// GSettings for a missing schema would abort the program).
GSettings* appearanceSettings(const char* schemaID, const char* key) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return nullptr;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaID, TRUE);
    if (!schema) return nullptr;
    GSettings* settings = g_settings_schema_has_key(schema, key) ? g_settings_new_full(schema, nullptr, nullptr) : nullptr;
    g_settings_schema_unref(schema);
    return settings;
}

}  // namespace

struct SystemAppearance::Watch {
    SystemAppearance* owner = nullptr;
    GSettings* interface = nullptr;  // holds "color-scheme" and "enable-animations" when installed
    bool hasColorScheme = false;
    bool hasAnimations = false;
    GSettings* a11y = nullptr;
    std::vector<std::pair<GSettings*, gulong>> handlers;
    std::function<void(const AppearanceValues&)> changed;

    static void onChanged(GSettings*, const char*, gpointer data) {
        auto* watch = static_cast<Watch*>(data);
        if (watch->changed) watch->changed(watch->owner->current());
    }

    ~Watch() {
        for (auto [settings, handler] : handlers) g_signal_handler_disconnect(settings, handler);
        if (interface) g_object_unref(interface);
        if (a11y) g_object_unref(a11y);
    }
};

SystemAppearance::SystemAppearance(std::function<bool()> paletteIsDark)
    : paletteIsDark_(std::move(paletteIsDark)), watch_(std::make_unique<Watch>()) {
    watch_->owner = this;
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, interfaceSchema, TRUE) : nullptr) {
        watch_->hasColorScheme = g_settings_schema_has_key(schema, "color-scheme");
        watch_->hasAnimations = g_settings_schema_has_key(schema, "enable-animations");
        if (watch_->hasColorScheme || watch_->hasAnimations) watch_->interface = g_settings_new_full(schema, nullptr, nullptr);
        g_settings_schema_unref(schema);
    }
    watch_->a11y = appearanceSettings(a11ySchema, "high-contrast");
    for (GSettings* settings : {watch_->interface, watch_->a11y}) {
        if (!settings) continue;
        const gulong handler = g_signal_connect(settings, "changed", G_CALLBACK(&Watch::onChanged), watch_.get());
        watch_->handlers.emplace_back(settings, handler);
    }
    // Some backends report changes only of keys read at least once.
    (void)current();
}

SystemAppearance::~SystemAppearance() = default;

AppearanceValues SystemAppearance::current() const {
    AppearanceValues values;
    std::optional<bool> dark;
    if (watch_->interface && watch_->hasColorScheme) {
        gchar* scheme = g_settings_get_string(watch_->interface, "color-scheme");
        dark = scheme && std::strcmp(scheme, "prefer-dark") == 0;
        g_free(scheme);
    }
    values.dark = dark ? *dark : (paletteIsDark_ && paletteIsDark_());
    if (watch_->interface && watch_->hasAnimations)
        values.reduceMotion = g_settings_get_boolean(watch_->interface, "enable-animations") == FALSE;
    if (watch_->a11y) values.increasedContrast = g_settings_get_boolean(watch_->a11y, "high-contrast") != FALSE;
    return values;
}

void SystemAppearance::onChange(std::function<void(const AppearanceValues&)> changed) {
    watch_->changed = std::move(changed);
}

}  // namespace daxel
