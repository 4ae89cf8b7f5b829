#pragma once
// The errors of dictation, each with the message the dictation status shows.

#include <exception>
#include <string>

namespace daxel::dictation {

class DictationError : public std::exception {
public:
    enum class Kind { speechUnavailable, failed, noMicrophone, microphoneDenied, speechDenied, nothingHeard, modelNotReady };

    /// The system recogniser cannot run on this device for the locale named (in its own language).
    static DictationError speechUnavailable(std::string localeName) { return {Kind::speechUnavailable, std::move(localeName)}; }
    /// A failure whose message is given.
    static DictationError failed(std::string message) { return {Kind::failed, std::move(message)}; }
    static DictationError noMicrophone() { return {Kind::noMicrophone, {}}; }
    static DictationError microphoneDenied() { return {Kind::microphoneDenied, {}}; }
    static DictationError speechDenied() { return {Kind::speechDenied, {}}; }
    static DictationError nothingHeard() { return {Kind::nothingHeard, {}}; }
    static DictationError modelNotReady() { return {Kind::modelNotReady, {}}; }

    Kind kind() const noexcept { return kind_; }
    /// The locale name or the failure's message; empty for the other cases.
    const std::string& payload() const noexcept { return payload_; }
    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

    bool operator==(const DictationError& other) const { return kind_ == other.kind_ && payload_ == other.payload_; }

private:
    DictationError(Kind kind, std::string payload);

    Kind kind_;
    std::string payload_;
    std::string message_;
};

/// The text a failure shows: a DictationError's message, else the error's own description.
std::string failureMessage(std::exception_ptr error);

}  // namespace daxel::dictation
