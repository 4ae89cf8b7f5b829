#pragma once
// A capture context as the intake tells contexts apart: the application, the window title
// without unread counters and modified bullets, and the canonical address.

#include <optional>
#include <string>
#include <string_view>

#include "DaxelCore/Models/Memory/CaptureObservation.hpp"
#include "DaxelCore/Support/Hashing.hpp"

namespace daxel {

struct ContextKey {
    std::string app;
    std::string title;
    std::string url;

    ContextKey() = default;
    ContextKey(const AppIdentity& app, const std::optional<std::string>& windowTitle,
               const std::optional<std::string>& url);

    /// The title without counters such as "(3)", "[99+]" or "(2023)" and without bullets,
    /// normalised (lower case, single spaces, trimmed).
    static std::string stableTitle(std::string_view title);

    bool operator==(const ContextKey&) const = default;
};
DAXEL_HASHABLE(ContextKey, app, title, url)

}  // namespace daxel
