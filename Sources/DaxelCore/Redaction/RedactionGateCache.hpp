#pragma once
// The redaction gate's compiled scan kept between runs, so a start of the program does not wait
// for the scan to be compiled again. One file per key (a digest of everything the compiled scan
// depends on: the expressions and their flags, the scanning library's version and the
// processor's features), readable by its owner only. A file is used only when its key and the
// digest of its contents check out; anything else is as if there were none.

#include "DaxelCore/Privacy/SHA256Digest.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace daxel {

struct CompiledGateFile {
    /// What compiling one database did to its expressions, in order: an expression given
    /// another try with other flags, or refused and taken out.
    struct Event {
        std::uint32_t index = 0;
        bool retried = false;
        friend bool operator==(const Event&, const Event&) = default;
    };
    struct Section {
        std::vector<Event> events;
        /// The serialised database; none when nothing compiled.
        std::optional<std::string> database;
        friend bool operator==(const Section&, const Section&) = default;
    };
    std::vector<Section> sections;
    friend bool operator==(const CompiledGateFile&, const CompiledGateFile&) = default;

    /// The file of the key in the folder.
    static std::filesystem::path path(const std::filesystem::path& folder, const SHA256Digest::Digest& key);
    /// The file's contents when it exists, is whole and was written for the key.
    static std::optional<CompiledGateFile> read(const std::filesystem::path& folder, const SHA256Digest::Digest& key);
    /// Writes the file (mode 0600, through a temporary file renamed into place), creating the
    /// folder (mode 0700) when missing. False when it could not.
    bool write(const std::filesystem::path& folder, const SHA256Digest::Digest& key) const;
};

}  // namespace daxel
