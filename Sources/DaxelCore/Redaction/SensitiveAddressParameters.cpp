#include "DaxelCore/Redaction/SensitiveAddressParameters.hpp"

#include "DaxelCore/Support/Text.hpp"

namespace daxel::URLSanitizer {

const std::set<std::string, std::less<>>& sensitiveQueryNames() {
    static const std::set<std::string, std::less<>> names = {
        "token", "access_token", "refresh_token", "id_token", "auth", "auth_token", "authorization", "key",
        "api_key", "apikey", "api-key", "secret", "client_secret", "password", "pass", "pwd",
        "sig", "signature", "x-amz-signature", "x-amz-credential", "x-amz-security-token", "x-goog-signature",
        "x-goog-credential", "code", "session", "sessionid", "session_id", "sid", "jwt", "otp",
        "ticket", "private_token",
    };
    return names;
}

bool isSensitiveQueryName(std::string_view name) {
    const auto& names = sensitiveQueryNames();
    return names.find(Text::lowercased(name)) != names.end();
}

}  // namespace daxel::URLSanitizer
