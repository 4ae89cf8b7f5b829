#pragma once
// A model hub on the loopback HTTP server, serving repositories from a folder on disk:
//   root/<owner>/<repo>/<files...>
// Listings "/api/models/<owner>/<repo>/tree/<rev>[/<folder>]" (recursive with "recursive=true") come in pages of `pageSize`
// entries, linked by `Link: <...>; rel="next"`; a file whose name ends in ".bin" carries an "lfs"
// SHA-256, any other its git blob id as "oid". Files "/<owner>/<repo>/resolve/<rev>/<path>" carry a strong
// ETag (from their content, so a file changed on disk has a new one) and Last-Modified, and honour
// Range guarded by If-Range (206 with Content-Range, 416 past the end). The revision is not looked
// at. Faults are scripted on server() (queued replies go first) or with the switches below.

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "Support/LoopbackHTTPServer.hpp"

namespace daxel::testsupport {

class FakeModelHub {
public:
    explicit FakeModelHub(std::filesystem::path root);

    LoopbackHTTPServer& server() { return server_; }
    /// "http://127.0.0.1:<port>", the hub's base address.
    std::string baseURL() const { return server_.url(""); }

    void setPageSize(std::size_t entries) { pageSize_ = entries; }
    /// Every next link of a listing points back at its first page.
    void setRepeatingCursor(bool on) { repeatingCursor_ = on; }
    /// Range is ignored: the whole file comes with 200.
    void setIgnoresRange(bool on) { ignoresRange_ = on; }
    /// Range is honoured whatever If-Range says (an intermediary that drops the condition).
    void setIgnoresIfRange(bool on) { ignoresIfRange_ = on; }
    /// Files are not served here but redirected (302) to the same path under `base`.
    void setRedirectFiles(std::optional<std::string> base);
    /// Files are sent without ETag, with a weak one, or with the strong one (the default).
    enum class Validator { strong, weak, lastModifiedOnly, none };
    void setValidator(Validator validator) { validator_ = validator; }

    /// The ETag the hub gives the file's current content.
    static std::string etagOf(const std::string& content);

    ScriptedReply answer(const RecordedRequest& request) const;

private:
    /// `recursive` ("recursive=true" in the query) lists every file and folder below `folder`.
    ScriptedReply listing(const std::string& repo, const std::string& folder, std::size_t page, bool recursive) const;
    ScriptedReply file(const RecordedRequest& request, const std::string& repo, const std::string& path) const;

    std::filesystem::path root_;
    LoopbackHTTPServer server_;
    std::atomic<std::size_t> pageSize_{100};
    std::atomic<bool> repeatingCursor_{false};
    std::atomic<bool> ignoresRange_{false};
    std::atomic<bool> ignoresIfRange_{false};
    std::atomic<Validator> validator_{Validator::strong};
    mutable std::mutex mutex_;
    std::optional<std::string> redirectBase_;
};

}  // namespace daxel::testsupport
