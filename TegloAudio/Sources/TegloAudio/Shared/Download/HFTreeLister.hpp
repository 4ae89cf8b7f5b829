#pragma once
// The files of one repository on the model hub, or of one folder inside it, at one revision:
// the hub's tree interface walked folder by folder and page by page, depth first.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "TegloPlatform/Net/HTTPSession.hpp"

namespace teglo {

struct RemoteFile {
    struct LFSSHA256 {
        std::string value;
        bool operator==(const LFSSHA256&) const = default;
    };
    struct GitBlobSHA1 {
        std::string value;
        bool operator==(const GitBlobSHA1&) const = default;
    };
    using ContentID = std::variant<LFSSHA256, GitBlobSHA1>;

    std::string path;
    int64_t size = -1;
    std::optional<ContentID> contentID;

    bool operator==(const RemoteFile&) const = default;
};

class HFTreeLister {
public:
    /// (path, isFolder) -> descend into the folder / keep the file.
    using Include = std::function<bool(const std::string&, bool)>;
    /// One GET of a page address: the body and the response.
    using Fetch = std::function<std::pair<std::string, HTTPURLResponse>(const std::string&)>;

    /// A listing fails with `DownloadError::downloadFailed` naming the folder where it would go
    /// past either bound: folders nested deeper below the one listed, or requests in one call.
    static constexpr size_t maxFolderDepth = 32;
    static constexpr size_t maxListingRequests = 2000;

    static std::vector<RemoteFile> listTree(const std::string& repoRemotePath, const std::string& revision,
                                            const std::string& startingAt, const Include& include, const Fetch& fetch);

    /// The standard fetch over `session`: offline check, 1800 s time-out, the hub token.
    static Fetch fetch(const URLSession& session, std::stop_token token = {});
};

}  // namespace teglo
