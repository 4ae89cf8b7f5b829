#pragma once
// Reading the error a call throws, or the one a stream or task ended with, as a value to compare.

#include <exception>
#include <optional>

namespace daxel::testing {

/// The error of type `Error` held by `error`; none for no error or one of another type.
template <class Error>
std::optional<Error> errorIn(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const Error& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

/// The error of type `Error` that `body()` throws; none when it returns or throws another type.
template <class Error, class Body>
std::optional<Error> errorThrownBy(Body&& body) {
    try {
        body();
    } catch (...) {
        return errorIn<Error>(std::current_exception());
    }
    return std::nullopt;
}

}  // namespace daxel::testing
