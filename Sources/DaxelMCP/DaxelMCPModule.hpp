#pragma once
// The memory server's fixed identity and the text it gives every client at the handshake.

#include <array>
#include <string_view>

namespace daxel::DaxelMCPModule {

inline constexpr std::string_view serverName = "corvanelle-daxel";
inline constexpr std::string_view serverVersion = "0.1.0";
/// The preferred version, and the one answered to a client that asks for an unknown one.
inline constexpr std::string_view protocolVersion = "2025-06-18";
inline constexpr std::array<std::string_view, 3> supportedProtocolVersions = {"2025-06-18", "2025-03-26",
                                                                              "2024-11-05"};
inline constexpr std::string_view instructions =
    "Read-only access to the user's corvan-daxel memory: text captured on screen on this Mac (already filtered for "
    "sensitive apps and redacted for credentials), facts extracted from it, and a graph of people, projects and "
    "topics. Use search_memory for questions, get_recent_activity for what the user was just doing, and get_entity "
    "for everything known about one person or project. Ground answers in returned evidence and cite source ids with "
    "their timestamps; when results are empty, say there is no evidence instead of guessing.";

}  // namespace daxel::DaxelMCPModule
