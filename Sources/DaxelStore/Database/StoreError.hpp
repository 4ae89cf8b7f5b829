#pragma once
// Every error that leaves a store operation becomes a DaxelError here.

#include <exception>
#include <string_view>

#include "DaxelCore/Support/DaxelError.hpp"

namespace daxel {

/// The message of every refused write on a read-only store.
inline constexpr std::string_view kReadOnlyMessage = "The database is open read-only.";

/// Already a DaxelError: unchanged. Cancelled work: DaxelError.cancelled. An SQLite constraint failure: invalidInput "Constraint
/// violated: " + SQLite's message. SQLITE_READONLY: storage with the read-only message. Any other
/// SQLite error: storage with its message. Anything else: storage with its description.
DaxelError mapStoreError(std::exception_ptr error);

/// Runs `body`, passing every error it throws through mapStoreError.
template <class F>
auto mappingStoreErrors(F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (...) {
        throw mapStoreError(std::current_exception());
    }
}

}  // namespace daxel
