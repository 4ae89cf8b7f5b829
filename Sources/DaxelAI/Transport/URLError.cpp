#include "DaxelAI/Transport/URLError.hpp"

namespace daxel {

URLError::URLError(URLErrorCode code, std::string detail)
    : code_(code), detail_(std::move(detail)), description_("URL error " + std::to_string(static_cast<int>(code))) {
    if (!detail_.empty()) description_ += ": " + detail_;
}

}  // namespace daxel
