#include "TegloAudio/Shared/Download/HFTreeLister.hpp"

#include <cmath>
#include <set>
#include <stdexcept>

#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelCore/Support/URLComponents.hpp"
#include "TegloAudio/ModelRegistry.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloAudio/Shared/Download/HFClient.hpp"

namespace teglo {

namespace {

using daxel::JSONValue;

const AppLogger& listerLogger() {
    static const AppLogger shared("HFTreeLister");
    return shared;
}

const JSONValue* member(const JSONValue& object, const std::string& key) { return object.find(key); }

const std::string* stringMember(const JSONValue& object, const std::string& key) {
    const JSONValue* value = member(object, key);
    return value ? value->stringValue() : nullptr;
}

RemoteFile remoteFile(const std::string& path, const JSONValue& entry) {
    RemoteFile file{path, -1, std::nullopt};
    if (const JSONValue* lfs = member(entry, "lfs")) {
        if (lfs->kind() == JSONValue::Kind::object)
            if (const std::string* oid = stringMember(*lfs, "oid")) file.contentID = RemoteFile::LFSSHA256{*oid};
    } else if (const std::string* oid = stringMember(entry, "oid")) {
        file.contentID = RemoteFile::GitBlobSHA1{*oid};
    }
    if (const JSONValue* size = member(entry, "size"); size && size->kind() == JSONValue::Kind::number) {
        if (const auto exact = size->int64Value()) file.size = *exact;
    }
    return file;
}

/// True when `child` lies strictly below `folder` ("" is the repository root).
bool isStrictlyBelow(const std::string& child, const std::string& folder) {
    if (folder.empty()) return !child.empty();
    return child.size() > folder.size() + 1 && child.compare(0, folder.size(), folder) == 0 && child[folder.size()] == '/';
}

/// "owner/repo" of a listing address ".../api/models/owner/repo/tree/...", else the address.
std::string listedRepository(const std::string& address) {
    const auto parts = daxel::URLComponents::parse(address);
    const std::string path = parts ? parts->path() : address;
    const auto at = path.find("/api/models/");
    if (at == std::string::npos) return address;
    const std::string rest = path.substr(at + 12);
    const auto tree = rest.find("/tree/");
    return tree == std::string::npos ? rest : rest.substr(0, tree);
}

}  // namespace

std::vector<RemoteFile> HFTreeLister::listTree(const std::string& repoRemotePath, const std::string& revision,
                                               const std::string& startingAt, const Include& include, const Fetch& fetch) {
    // One folder being listed: its current page, the entry to look at next and the pages asked for.
    struct Folder {
        std::string path;
        std::string address;  // the page being read
        std::set<std::string> requested;
        JSONValue page;
        std::optional<HTTPURLResponse> response;  // absent until the first page has come
        size_t nextEntry = 0;
    };
    const auto firstPage = [&](const std::string& folder) -> std::string {
        try {
            return ModelRegistry::apiModels(repoRemotePath, folder.empty() ? "tree/" + revision : "tree/" + revision + "/" + folder);
        } catch (...) {
            rethrowDownloadFailure(std::current_exception(), "the file list of " + ModelRegistry::mapRepoPath(repoRemotePath));
        }
    };
    const auto tooLarge = [&](const std::string& folder, const std::string& reason) {
        const std::string path = folder.empty() ? repoRemotePath : repoRemotePath + "/" + folder;
        return DownloadError::downloadFailed(path, std::make_exception_ptr(std::runtime_error(reason)));
    };
    size_t requests = 0;
    const auto load = [&](Folder& folder) {
        if (requests == maxListingRequests)
            throw tooLarge(folder.path, "the hub's listing needs more than " + std::to_string(maxListingRequests) + " requests");
        ++requests;
        auto [body, response] = fetch(folder.address);
        if (response.statusCode == 429 || response.statusCode == 503) {
            const std::string what = folder.path.empty() ? "listing files" : "listing files in " + folder.path;
            throw DownloadError::rateLimited(response.statusCode, "Rate limited while " + what + " (HTTP " +
                                                                      std::to_string(response.statusCode) + ")");
        }
        HFClient::validateJSONResponse(body, folder.path);
        JSONValue page = JSONValue::parse(body);
        if (page.kind() != JSONValue::Kind::array) throw DownloadError::invalidResponse();
        for (const JSONValue& entry : *page.arrayValue())
            if (entry.kind() != JSONValue::Kind::object) throw DownloadError::invalidResponse();
        folder.page = std::move(page);
        folder.response = std::move(response);
        folder.nextEntry = 0;
    };

    // Depth first without recursion: the folder on top is read entry by entry; a folder met in
    // it goes on top and is listed completely before its parent goes on.
    std::vector<RemoteFile> result;
    std::vector<Folder> open;
    open.push_back(Folder{startingAt, firstPage(startingAt), {}, {}, std::nullopt, 0});
    open.back().requested.insert(open.back().address);
    while (!open.empty()) {
        Folder& folder = open.back();
        if (!folder.response) {
            load(folder);
            continue;
        }
        const auto& entries = *folder.page.arrayValue();
        if (folder.nextEntry == entries.size()) {
            const auto next = HFClient::nextPageURL(*folder.response);
            if (!next) {
                open.pop_back();
                continue;
            }
            if (folder.requested.count(*next)) {
                listerLogger().warning("Pagination cursor for " + (folder.path.empty() ? std::string("repo root") : folder.path) +
                                       " repeats " + *next + "; stopping after " + std::to_string(folder.requested.size()) +
                                       " page(s).");
                open.pop_back();
                continue;
            }
            folder.requested.insert(*next);
            folder.address = *next;
            load(folder);
            continue;
        }
        const JSONValue& entry = entries[folder.nextEntry++];
        const std::string* path = stringMember(entry, "path");
        const std::string* type = stringMember(entry, "type");
        if (!path || !type) continue;
        if (*type == "directory") {
            // A folder that names itself or one outside it would be listed without end.
            if (!isStrictlyBelow(*path, folder.path)) continue;
            if (!include(*path, true)) continue;
            if (open.size() > maxFolderDepth)
                throw tooLarge(*path, "the hub's listing nests folders more than " + std::to_string(maxFolderDepth) + " deep");
            Folder inner{*path, firstPage(*path), {}, {}, std::nullopt, 0};
            inner.requested.insert(inner.address);
            open.push_back(std::move(inner));  // `folder` and `entry` are not used after this
        } else if (*type == "file") {
            if (include(*path, false)) result.push_back(remoteFile(*path, entry));
        }
    }
    return result;
}

HFTreeLister::Fetch HFTreeLister::fetch(const URLSession& session, std::stop_token token) {
    return [&session, token](const std::string& address) {
        if (HFClient::offlineMode()) {
            const auto parts = daxel::URLComponents::parse(address);
            throw DownloadError::networkDisabled("listTree(" + (parts ? parts->path() : address) + ")");
        }
        URLRequest request;
        request.url = address;
        request.timeoutInterval = 1800;
        request.maximumBodyBytes = listingPageLimit;
        request.deadline = downloadDeadline(listingPageLimit);
        HFClient::authorize(request);
        try {
            return session.data(request, token);
        } catch (...) {
            rethrowDownloadFailure(std::current_exception(), "the file list of " + listedRepository(address));
        }
    };
}

}  // namespace teglo
