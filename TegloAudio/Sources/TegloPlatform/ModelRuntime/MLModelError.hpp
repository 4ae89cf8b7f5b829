#pragma once
// The model runtime's error: a code in the platform's numbering and a message that says which
// model, feature or file went wrong.

#include <exception>
#include <string>

namespace teglo {

class MLModelError : public std::exception {
public:
    enum class Code { generic = 0, featureType = 1, io = 3 };

    MLModelError(Code code, std::string message) : code_(code), message_(std::move(message)) {}
    Code code() const noexcept { return code_; }
    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    Code code_;
    std::string message_;
};

}  // namespace teglo
