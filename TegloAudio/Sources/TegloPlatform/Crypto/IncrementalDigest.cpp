#include "TegloPlatform/Crypto/IncrementalDigest.hpp"

#include <openssl/evp.h>

#include <stdexcept>

namespace teglo {

struct IncrementalDigest::State {
    EVP_MD_CTX* context = nullptr;
    bool finished = false;
    ~State() { EVP_MD_CTX_free(context); }
};

IncrementalDigest::IncrementalDigest(Algorithm algorithm) : state_(std::make_unique<State>()) {
    state_->context = EVP_MD_CTX_new();
    const EVP_MD* md = algorithm == Algorithm::sha256 ? EVP_sha256() : EVP_sha1();
    if (!state_->context || EVP_DigestInit_ex(state_->context, md, nullptr) != 1)
        throw std::runtime_error("cannot start a message digest");
}

IncrementalDigest::~IncrementalDigest() = default;

void IncrementalDigest::update(std::string_view bytes) { update(bytes.data(), bytes.size()); }

void IncrementalDigest::update(const void* bytes, size_t count) {
    if (state_->finished) throw std::logic_error("digest fed after it was finished");
    if (count && EVP_DigestUpdate(state_->context, bytes, count) != 1) throw std::runtime_error("message digest update failed");
}

std::string IncrementalDigest::finalizeHex() {
    if (state_->finished) throw std::logic_error("digest finished twice");
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(state_->context, digest, &length) != 1) throw std::runtime_error("message digest failed");
    state_->finished = true;
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out += digits[digest[i] >> 4];
        out += digits[digest[i] & 0xf];
    }
    return out;
}

std::string IncrementalDigest::hex(Algorithm algorithm, std::string_view bytes) {
    IncrementalDigest digest(algorithm);
    digest.update(bytes);
    return digest.finalizeHex();
}

}  // namespace teglo
