#pragma once
// Small helpers for tests of model folders: files written in one call, the hub's records of
// files with their real content identifiers, and a snapshot of everything below a folder.

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "TegloAudio/Shared/Download/HFTreeLister.hpp"
#include "TegloPlatform/Crypto/IncrementalDigest.hpp"

namespace teglo::testing {

inline void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

inline std::string gitBlobID(const std::string& content) {
    IncrementalDigest digest(IncrementalDigest::Algorithm::sha1);
    digest.update("blob " + std::to_string(content.size()) + std::string(1, '\0'));
    digest.update(content);
    return digest.finalizeHex();
}

inline std::string sha256Hex(const std::string& content) {
    return IncrementalDigest::hex(IncrementalDigest::Algorithm::sha256, content);
}

/// The hub's record of a file holding `content`: an LFS SHA-256 for ".bin" files, a git blob id otherwise.
inline RemoteFile recordOf(const std::string& path, const std::string& content) {
    const bool lfs = path.size() > 4 && path.substr(path.size() - 4) == ".bin";
    RemoteFile file{path, static_cast<int64_t>(content.size()), std::nullopt};
    if (lfs) file.contentID = RemoteFile::LFSSHA256{sha256Hex(content)};
    else file.contentID = RemoteFile::GitBlobSHA1{gitBlobID(content)};
    return file;
}

/// Every entry below `folder` ("/"-separated relative path -> content, "<dir>" for folders).
inline std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::string> out;
    std::error_code failure;
    if (!std::filesystem::exists(folder, failure)) return out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string rel = entry.path().lexically_relative(folder).generic_string();
        if (entry.is_directory()) {
            out[rel] = "<dir>";
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        out[rel] = content.str();
    }
    return out;
}

}  // namespace teglo::testing
