#pragma once
// A failure message with the one remedy the user can take beside it.

#include "DaxelUI/ViewModels/AppStatusModel/SettingsTab.hpp"

#include <exception>
#include <optional>
#include <string>
#include <variant>

namespace daxel::ui {

struct FailureNotice {
    struct Remedy {
        struct Settings {
            SettingsTab tab = SettingsTab::models;
            bool operator==(const Settings&) const = default;
        };
        struct GrantAccessibility {
            bool operator==(const GrantAccessibility&) const = default;
        };
        std::variant<Settings, GrantAccessibility> value;

        static Remedy settings(SettingsTab tab) { return {Settings{tab}}; }
        static Remedy grantAccessibility() { return {GrantAccessibility{}}; }
        /// "Open Models Settings", "Allow Accessibility Access…".
        std::string title() const;
        bool operator==(const Remedy&) const = default;
    };

    std::string message;
    std::optional<Remedy> remedy;

    static FailureNotice make(const std::exception_ptr& error);
    static FailureNotice make(const std::exception& error);

    bool operator==(const FailureNotice&) const = default;
};

}  // namespace daxel::ui
