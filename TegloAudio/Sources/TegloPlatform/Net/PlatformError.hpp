#pragma once
// The toolkit's error values as the platform sees them: a domain, a code and user information
// (an underlying error, a file path, a description). The retry rules and the cancellation check
// look at errors only through this view, so any error can be asked about its domain and code.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace teglo {

class PlatformError : public std::exception {
public:
    static constexpr const char* urlDomain = "NSURLErrorDomain";
    static constexpr const char* cocoaDomain = "NSCocoaErrorDomain";
    static constexpr const char* httpDomain = "HTTP";
    static constexpr const char* posixDomain = "NSPOSIXErrorDomain";
    static constexpr int64_t cocoaUserCancelled = 3072;

    struct UserInfo {
        std::shared_ptr<const PlatformError> underlying;
        std::optional<std::string> filePath;
        std::optional<std::string> localizedDescription;
    };

    PlatformError(std::string domain, int64_t code, UserInfo userInfo = {});

    const std::string& domain() const { return domain_; }
    int64_t code() const { return code_; }
    const UserInfo& userInfo() const { return userInfo_; }
    /// The description from the user information, else the generic one:
    /// "The operation couldn’t be completed. (" + domain + " error " + code + ".)".
    const std::string& localizedDescription() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    /// Any error seen as a platform error: a PlatformError as it is, a URL failure in the URL
    /// domain with its code, anything else in a domain named after its type with code 0 (or the
    /// code it reports) and its description.
    static PlatformError from(const std::exception_ptr& error);

private:
    std::string domain_;
    int64_t code_;
    UserInfo userInfo_;
    std::string description_;
};

/// The localized description of any error: what() of a standard exception, else a fixed text.
std::string localizedDescription(const std::exception_ptr& error);

}  // namespace teglo
