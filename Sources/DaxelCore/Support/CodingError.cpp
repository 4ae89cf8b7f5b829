#include "DaxelCore/Support/CodingError.hpp"

namespace daxel {

CodingError::CodingError(Kind kind, std::vector<std::string> codingPath, std::string debugDescription)
    : kind_(kind), path_(std::move(codingPath)), debug_(std::move(debugDescription)) {
    message_ = debug_;
    if (!path_.empty()) message_ += " (at " + pathText() + ")";
}

std::string CodingError::pathText() const {
    std::string out;
    for (size_t i = 0; i < path_.size(); ++i) {
        if (i) out += '.';
        out += path_[i];
    }
    return out;
}

std::string CodingError::localizedDescription() const {
    switch (kind_) {
        case Kind::keyNotFound:
        case Kind::valueNotFound:
            return "The data couldn\u2019t be read because it is missing.";
        case Kind::typeMismatch:
        case Kind::dataCorrupted:
            return "The data couldn\u2019t be read because it isn\u2019t in the correct format.";
        case Kind::invalidValue:
            return "The data couldn\u2019t be written because it isn\u2019t in the correct format.";
    }
    return debug_;
}

}  // namespace daxel
