#include "DaxelPlatform/HotKeys/DesktopKeyBindings.hpp"

#include "DaxelPlatform/HotKeys/KeyTable.hpp"

#include <gio/gio.h>

#include <memory>
#include <string>

namespace daxel {

namespace {

constexpr const char* bindingSchemas[] = {
    "org.gnome.desktop.wm.keybindings",
    "org.gnome.shell.keybindings",
    "org.gnome.settings-daemon.plugins.media-keys",
};

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

}  // namespace

std::optional<DesktopKeyBindings::Binding> DesktopKeyBindings::parseAccelerator(std::string_view text) {
    uint32_t modifiers = 0;
    while (!text.empty() && text.front() == '<') {
        auto close = text.find('>');
        if (close == std::string_view::npos) return std::nullopt;
        const auto name = lowered(text.substr(1, close - 1));
        if (name == "primary" || name == "control" || name == "ctrl" || name == "ctl") modifiers |= CarbonModifier::command;
        else if (name == "shift") modifiers |= CarbonModifier::shift;
        else if (name == "alt" || name == "mod1") modifiers |= CarbonModifier::option;
        else if (name == "super" || name == "mod4" || name == "meta" || name == "hyper") modifiers |= CarbonModifier::control;
        else return std::nullopt;
        text.remove_prefix(close + 1);
    }
    auto key = KeyTable::byKeysym(text);
    if (!key) return std::nullopt;
    return Binding{true, key->macCode, modifiers};
}

std::optional<std::vector<DesktopKeyBindings::Binding>> DesktopKeyBindings::copy() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return std::nullopt;
    std::vector<Binding> bindings;
    bool anySchema = false;
    for (const char* id : bindingSchemas) {
        std::unique_ptr<GSettingsSchema, decltype(&g_settings_schema_unref)> schema(
            g_settings_schema_source_lookup(source, id, TRUE), g_settings_schema_unref);
        if (!schema) continue;
        anySchema = true;
        std::unique_ptr<GSettings, decltype(&g_object_unref)> settings(
            g_settings_new_full(schema.get(), nullptr, nullptr), g_object_unref);
        std::unique_ptr<gchar*, decltype(&g_strfreev)> keys(g_settings_schema_list_keys(schema.get()), g_strfreev);
        for (gchar** key = keys.get(); key && *key; ++key) {
            std::unique_ptr<GVariant, decltype(&g_variant_unref)> value(g_settings_get_value(settings.get(), *key),
                                                                        g_variant_unref);
            std::vector<std::string> accelerators;
            if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING_ARRAY)) {
                gsize n = 0;
                const gchar** strv = g_variant_get_strv(value.get(), &n);
                for (gsize i = 0; i < n; ++i) accelerators.emplace_back(strv[i]);
                g_free(strv);
            } else if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING)) {
                accelerators.emplace_back(g_variant_get_string(value.get(), nullptr));
            } else {
                continue;
            }
            for (const auto& accelerator : accelerators)
                if (auto binding = parseAccelerator(accelerator)) bindings.push_back(*binding);
        }
    }
    if (!anySchema) return std::nullopt;
    return bindings;
}

}  // namespace daxel
