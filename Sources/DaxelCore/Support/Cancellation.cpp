#include "DaxelCore/Support/Cancellation.hpp"

namespace daxel {

const char* CancellationError::what() const noexcept { return "Cancelled."; }

void checkCancellation(const std::stop_token& token) {
    if (token.stop_requested()) throw CancellationError();
}

}  // namespace daxel
