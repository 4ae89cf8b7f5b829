#include "TegloPlatform/Net/PlatformError.hpp"

#include <typeinfo>

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/URLError.hpp"

namespace teglo {

PlatformError::PlatformError(std::string domain, int64_t code, UserInfo userInfo)
    : domain_(std::move(domain)), code_(code), userInfo_(std::move(userInfo)) {
    description_ = userInfo_.localizedDescription
                       ? *userInfo_.localizedDescription
                       : "The operation couldn\u2019t be completed. (" + domain_ + " error " + std::to_string(code_) + ".)";
}

PlatformError PlatformError::from(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const PlatformError& e) {
        return e;
    } catch (const daxel::URLError& e) {
        return PlatformError(urlDomain, e.rawCode(), {nullptr, std::nullopt, std::string(e.what())});
    } catch (const daxel::CancellationError& e) {
        return PlatformError("Swift.CancellationError", 1, {nullptr, std::nullopt, std::string(e.what())});
    } catch (const std::exception& e) {
        return PlatformError(typeid(e).name(), 0, {nullptr, std::nullopt, std::string(e.what())});
    } catch (...) {
        return PlatformError("unknown", 0);
    }
}

std::string localizedDescription(const std::exception_ptr& error) {
    if (!error) return "no error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "The operation couldn\u2019t be completed.";
    }
}

}  // namespace teglo
