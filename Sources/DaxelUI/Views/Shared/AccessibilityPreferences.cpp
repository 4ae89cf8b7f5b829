#include "DaxelUI/Views/Shared/AccessibilityPreferences.hpp"

#include <gio/gio.h>

#include <optional>

namespace daxel::ui {

namespace {

// A Boolean key of an installed schema; none when the schema or the key is missing (creating
// GSettings for a missing schema would abort the program).
std::optional<bool> readBoolean(const char* schemaID, const char* key) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return std::nullopt;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaID, TRUE);
    if (!schema) return std::nullopt;
    std::optional<bool> value;
    if (g_settings_schema_has_key(schema, key)) {
        GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
        value = g_settings_get_boolean(settings, key) != FALSE;
        g_object_unref(settings);
    }
    g_settings_schema_unref(schema);
    return value;
}

}  // namespace

void AccessibilityPreferences::readFromDesktop() {
    const auto animations = readBoolean("org.gnome.desktop.interface", "enable-animations");
    reduceMotion.set(animations ? !*animations : false);
    const auto contrast = readBoolean("org.gnome.desktop.a11y.interface", "high-contrast");
    increasedContrast.set(contrast.value_or(false));
    reduceTransparency.set(false);
}

}  // namespace daxel::ui
