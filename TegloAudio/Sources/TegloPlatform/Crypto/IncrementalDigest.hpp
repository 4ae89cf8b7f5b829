#pragma once
// SHA-256 and SHA-1 fed piece by piece (OpenSSL's libcrypto), rendered as lower-case hex: what
// proves a cached model file against the content identifier the model hub lists for it.

#include <memory>
#include <string>
#include <string_view>

namespace teglo {

class IncrementalDigest {
public:
    enum class Algorithm { sha256, sha1 };

    explicit IncrementalDigest(Algorithm algorithm);
    ~IncrementalDigest();
    IncrementalDigest(const IncrementalDigest&) = delete;
    IncrementalDigest& operator=(const IncrementalDigest&) = delete;

    void update(std::string_view bytes);
    void update(const void* bytes, size_t count);
    /// The digest as two lower-case hex digits per byte; the digest cannot be fed afterwards.
    std::string finalizeHex();

    /// The digest of `bytes` in one go.
    static std::string hex(Algorithm algorithm, std::string_view bytes);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace teglo
