#include "DaxelDictation/Speech/DictationError.hpp"

namespace daxel::dictation {

namespace {

std::string messageOf(DictationError::Kind kind, const std::string& payload) {
    using K = DictationError::Kind;
    switch (kind) {
        case K::speechUnavailable: return "On-device speech recognition isn't available for " + payload + ".";
        case K::failed: return payload;
        case K::noMicrophone: return "No microphone was found.";
        case K::microphoneDenied:
            return "Allow the microphone for corvan-daxel in System Settings \u203A Privacy & Security.";
        case K::speechDenied:
            return "Allow Speech Recognition for corvan-daxel in System Settings \u203A Privacy & Security.";
        case K::nothingHeard: return "Didn't catch anything.";
        case K::modelNotReady: return "The Parakeet model isn't downloaded yet. Open Settings \u203A Dictation.";
    }
    return payload;
}

}  // namespace

DictationError::DictationError(Kind kind, std::string payload)
    : kind_(kind), payload_(std::move(payload)), message_(messageOf(kind_, payload_)) {}

std::string failureMessage(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const DictationError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "The operation couldn\u2019t be completed.";
    }
}

}  // namespace daxel::dictation
