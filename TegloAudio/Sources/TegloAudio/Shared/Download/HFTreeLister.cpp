#include "TegloAudio/Shared/Download/HFTreeLister.hpp"

#include <cmath>
#include <set>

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

}  // namespace

std::vector<RemoteFile> HFTreeLister::listTree(const std::string& repoRemotePath, const std::string& revision,
                                               const std::string& startingAt, const Include& include, const Fetch& fetch) {
    const std::string subPath = startingAt.empty() ? "tree/" + revision : "tree/" + revision + "/" + startingAt;
    std::string address = ModelRegistry::apiModels(repoRemotePath, subPath);
    std::vector<RemoteFile> result;
    std::set<std::string> requested{address};
    while (true) {
        auto [body, response] = fetch(address);
        if (response.statusCode == 429 || response.statusCode == 503) {
            const std::string what = startingAt.empty() ? "listing files" : "listing files in " + startingAt;
            throw DownloadError::rateLimited(response.statusCode, "Rate limited while " + what + " (HTTP " +
                                                                      std::to_string(response.statusCode) + ")");
        }
        HFClient::validateJSONResponse(body, startingAt);
        const JSONValue page = JSONValue::parse(body);
        if (page.kind() != JSONValue::Kind::array) throw DownloadError::invalidResponse();
        for (const JSONValue& entry : *page.arrayValue())
            if (entry.kind() != JSONValue::Kind::object) throw DownloadError::invalidResponse();
        for (const JSONValue& entry : *page.arrayValue()) {
            const std::string* path = stringMember(entry, "path");
            const std::string* type = stringMember(entry, "type");
            if (!path || !type) continue;
            if (*type == "directory") {
                // A folder that names itself or one outside it would be listed without end.
                if (!isStrictlyBelow(*path, startingAt)) continue;
                if (!include(*path, true)) continue;
                auto nested = listTree(repoRemotePath, revision, *path, include, fetch);
                result.insert(result.end(), std::make_move_iterator(nested.begin()), std::make_move_iterator(nested.end()));
            } else if (*type == "file") {
                if (include(*path, false)) result.push_back(remoteFile(*path, entry));
            }
        }
        const auto next = HFClient::nextPageURL(response);
        if (!next) return result;
        if (requested.count(*next)) {
            listerLogger().warning("Pagination cursor for " + (startingAt.empty() ? std::string("repo root") : startingAt) +
                                   " repeats " + *next + "; stopping after " + std::to_string(requested.size()) + " page(s).");
            return result;
        }
        requested.insert(*next);
        address = *next;
    }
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
        HFClient::authorize(request);
        return session.data(request, token);
    };
}

}  // namespace teglo
