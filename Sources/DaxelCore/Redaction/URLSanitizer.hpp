#pragma once
// Removes credentials from a web address before it is kept: the password of the user
// information, the values of sensitive query parameters and of sensitive key-value pairs in the
// fragment, then whatever the credential redactor finds in the address as a whole. Removed values
// become the bare placeholder "REDACTED", so the address stays an address.

#include "DaxelCore/Redaction/SensitiveAddressParameters.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace daxel {

class CredentialRedactor;

namespace URLSanitizer {

struct Result {
    std::string url;
    /// The number of values replaced; 0 when nothing was.
    std::int64_t redactions = 0;

    friend bool operator==(const Result&, const Result&) = default;
};

/// The sanitized address. Throws RedactionError when the redactor cannot check the address.
Result sanitize(std::string_view url, const CredentialRedactor& redactor);

}  // namespace URLSanitizer

}  // namespace daxel
