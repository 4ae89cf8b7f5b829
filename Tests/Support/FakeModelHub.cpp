#include "Support/FakeModelHub.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "DaxelCore/Privacy/SHA256Digest.hpp"
#include "DaxelCore/Support/URLComponents.hpp"
#include "TegloPlatform/Crypto/IncrementalDigest.hpp"

namespace daxel::testsupport {

namespace {

namespace fs = std::filesystem;

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

/// "a/b/c" split after the n-th "/" : {"a/b", "c"}.
std::pair<std::string, std::string> splitAfterSegments(const std::string& text, int segments) {
    size_t at = 0;
    for (int i = 0; i < segments; ++i) {
        at = text.find('/', at);
        if (at == std::string::npos) return {text, ""};
        ++at;
    }
    return {text.substr(0, at - 1), text.substr(at)};
}

/// The id git gives the file: SHA-1 of "blob <size>\0" and the bytes.
std::string gitBlobID(const std::string& content) {
    teglo::IncrementalDigest digest(teglo::IncrementalDigest::Algorithm::sha1);
    digest.update("blob " + std::to_string(content.size()) + std::string(1, '\0'));
    digest.update(content);
    return digest.finalizeHex();
}

}  // namespace

FakeModelHub::FakeModelHub(fs::path root) : root_(std::move(root)) {
    server_.setFallback([this](const RecordedRequest& request) { return answer(request); });
}

void FakeModelHub::setRedirectFiles(std::optional<std::string> base) {
    std::lock_guard lock(mutex_);
    redirectBase_ = std::move(base);
}

std::string FakeModelHub::etagOf(const std::string& content) {
    return "\"" + SHA256Digest::hexString(content).substr(0, 16) + "\"";
}

ScriptedReply FakeModelHub::answer(const RecordedRequest& request) const {
    std::string target = request.target;
    std::string query;
    if (const auto mark = target.find('?'); mark != std::string::npos) {
        query = target.substr(mark + 1);
        target = target.substr(0, mark);
    }
    const std::string api = "/api/models/";
    if (target.rfind(api, 0) == 0) {
        // <owner>/<repo>/tree/<rev>[/<folder>]
        auto [repo, rest] = splitAfterSegments(target.substr(api.size()), 2);
        auto [tree, afterTree] = splitAfterSegments(rest, 1);
        if (tree != "tree") return ScriptedReply::json(404, R"({"error":"not found"})");
        auto [revision, folder] = splitAfterSegments(afterTree, 1);
        (void)revision;
        size_t page = 0;
        bool recursive = false;
        for (size_t at = 0; at <= query.size();) {
            const size_t end = std::min(query.find('&', at), query.size());
            const std::string item = query.substr(at, end - at);
            if (item.rfind("cursor=", 0) == 0) page = std::stoul(item.substr(7));
            if (item == "recursive=true") recursive = true;
            at = end + 1;
        }
        return listing(repo, folder, page, recursive);
    }
    // /<owner>/<repo>/resolve/<rev>/<path>
    auto [repo, rest] = splitAfterSegments(target.substr(1), 2);
    auto [resolve, afterResolve] = splitAfterSegments(rest, 1);
    if (resolve != "resolve") return ScriptedReply::json(404, R"({"error":"not found"})");
    auto [revision, path] = splitAfterSegments(afterResolve, 1);
    (void)revision;
    return file(request, repo, URLComponents::percentDecoded(path));
}

ScriptedReply FakeModelHub::listing(const std::string& repo, const std::string& folder, size_t page, bool recursive) const {
    const fs::path directory = folder.empty() ? root_ / repo : root_ / repo / folder;
    std::error_code error;
    if (!fs::is_directory(directory, error)) return ScriptedReply::json(404, R"({"error":"Entry not found"})");
    std::vector<fs::path> children;
    if (recursive) {
        for (const auto& entry : fs::recursive_directory_iterator(directory)) children.push_back(entry.path());
    } else {
        for (const auto& entry : fs::directory_iterator(directory)) children.push_back(entry.path());
    }
    std::sort(children.begin(), children.end());
    const size_t size = std::max<size_t>(1, pageSize_.load());
    const size_t first = page * size;
    std::string body = "[";
    for (size_t i = first; i < children.size() && i < first + size; ++i) {
        const std::string path = fs::relative(children[i], root_ / repo).generic_string();
        if (i > first) body += ",";
        if (fs::is_directory(children[i])) {
            body += R"({"type":"directory","path":)" + jsonString(path) + R"(,"oid":"0"})";
            continue;
        }
        const std::string content = readWhole(children[i]);
        const std::string digest = SHA256Digest::hexString(content);
        body += R"({"type":"file","path":)" + jsonString(path) + R"(,"size":)" + std::to_string(content.size()) +
                R"(,"oid":")" + gitBlobID(content) + "\"";
        if (path.size() > 4 && path.substr(path.size() - 4) == ".bin") body += R"(,"lfs":{"oid":")" + digest + R"(","size":)" + std::to_string(content.size()) + "}";
        body += "}";
    }
    body += "]";
    HeaderList headers;
    if (first + size < children.size() || repeatingCursor_.load()) {
        const size_t next = repeatingCursor_.load() ? 0 : page + 1;
        std::string base = "/api/models/" + repo + "/tree/main" + (folder.empty() ? "" : "/" + folder);
        std::string query = recursive ? "recursive=true" : "";
        if (next != 0) query += (query.empty() ? "" : "&") + std::string("cursor=") + std::to_string(next);
        std::string link = server_.url(base) + (query.empty() ? "" : "?" + query);
        headers.emplace_back("Link", "<" + link + ">; rel=\"next\"");
    }
    return ScriptedReply::json(200, body, headers);
}

ScriptedReply FakeModelHub::file(const RecordedRequest& request, const std::string& repo, const std::string& path) const {
    {
        std::lock_guard lock(mutex_);
        if (redirectBase_) {
            ScriptedReply redirect = ScriptedReply::text(302, "", {{"Location", *redirectBase_ + request.target}});
            return redirect;
        }
    }
    const fs::path location = root_ / repo / path;
    std::error_code error;
    if (!fs::is_regular_file(location, error)) return ScriptedReply::json(404, R"({"error":"Entry not found"})");
    const std::string content = readWhole(location);
    const std::string etag = etagOf(content);
    const std::string lastModified = "Tue, 14 Nov 2023 22:13:20 GMT";
    HeaderList headers{{"Content-Type", "application/octet-stream"}};
    switch (validator_.load()) {
        case Validator::strong: headers.emplace_back("ETag", etag); headers.emplace_back("Last-Modified", lastModified); break;
        case Validator::weak: headers.emplace_back("ETag", "W/" + etag); break;
        case Validator::lastModifiedOnly: headers.emplace_back("Last-Modified", lastModified); break;
        case Validator::none: break;
    }
    const auto range = request.header("Range");
    const auto ifRange = request.header("If-Range");
    const bool validatorMatches = !ifRange || *ifRange == etag || *ifRange == lastModified || ignoresIfRange_.load();
    if (range && range->rfind("bytes=", 0) == 0 && !ignoresRange_.load() && validatorMatches) {
        const size_t start = std::stoull(range->substr(6));
        if (start >= content.size()) {
            headers.emplace_back("Content-Range", "bytes */" + std::to_string(content.size()));
            return ScriptedReply::text(416, "", headers);
        }
        headers.emplace_back("Content-Range", "bytes " + std::to_string(start) + "-" + std::to_string(content.size() - 1) + "/" +
                                                  std::to_string(content.size()));
        return ScriptedReply::text(206, content.substr(start), headers);
    }
    return ScriptedReply::text(200, content, headers);
}

}  // namespace daxel::testsupport
