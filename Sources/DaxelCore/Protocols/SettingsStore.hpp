#pragma once
// The settings service: the current settings document, changes to it and a stream of it.

#include <functional>

#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelCore/Support/AsyncStream.hpp"

namespace daxel {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    /// A copy of the current settings.
    virtual AppSettings current() = 0;
    /// Runs `change` on a copy of the settings and keeps the result; returns the settings as
    /// they are after the call. `change` must not throw. Throws when the change cannot be saved.
    virtual AppSettings update(const std::function<void(AppSettings&)>& change) = 0;
    /// The current settings at once, then the settings after every change.
    virtual AsyncStream<AppSettings> updates() = 0;
};

}  // namespace daxel
