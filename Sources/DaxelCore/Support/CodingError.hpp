#pragma once
// The errors of encoding and decoding, with the coding path where they happened.

#include <exception>
#include <string>
#include <vector>

namespace daxel {

class CodingError : public std::exception {
public:
    enum class Kind {
        typeMismatch,   ///< a value of another JSON type stood where one was expected
        valueNotFound,  ///< null stood where a value was required
        keyNotFound,    ///< a required key is missing
        dataCorrupted,  ///< malformed JSON, or a value that cannot stand for the expected type
        invalidValue,   ///< encoding: the value cannot be written (a non-finite number)
    };

    CodingError(Kind kind, std::vector<std::string> codingPath, std::string debugDescription);

    Kind kind() const noexcept { return kind_; }
    const std::vector<std::string>& codingPath() const noexcept { return path_; }
    const std::string& debugDescription() const noexcept { return debug_; }
    /// The coding path joined with ".", e.g. "messages.2.role".
    std::string pathText() const;

    /// The platform's short user-facing text for the error kind.
    std::string localizedDescription() const;
    /// The debug description with its coding path.
    const char* what() const noexcept override { return message_.c_str(); }

    bool isDecoding() const noexcept { return kind_ != Kind::invalidValue; }

private:
    Kind kind_;
    std::vector<std::string> path_;
    std::string debug_;
    std::string message_;
};

}  // namespace daxel
