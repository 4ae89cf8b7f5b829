#pragma once
// SHA-256 (FIPS 180-4) computed by our own code. The digests identify content (evidence hashes,
// insertion authorisations, sample de-duplication); they protect nothing.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace daxel::SHA256Digest {

using Digest = std::array<std::uint8_t, 32>;

/// The digest of the bytes, most significant byte of the first state word first.
Digest hash(std::span<const std::uint8_t> bytes);

/// The digest of the UTF-8 bytes of `text` as 64 lower-case hexadecimal digits. No normalisation
/// is applied: differently composed texts hash differently.
std::string hexString(std::string_view text);

}  // namespace daxel::SHA256Digest
