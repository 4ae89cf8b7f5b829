#pragma once
// The common shape of an engine's error: one case of a variant, each case with its payload, and
// a description fixed per case, worked out once when the error is made.

#include <exception>
#include <string>
#include <utility>
#include <variant>

namespace teglo {

template <class CaseVariant>
class DescribedError : public std::exception {
public:
    using Case = CaseVariant;

    const Case& value() const noexcept { return value_; }
    template <class C>
    const C* as() const noexcept { return std::get_if<C>(&value_); }
    const std::string& errorDescription() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

protected:
    template <class Describe>
    DescribedError(Case value, Describe describe)
        : value_(std::move(value)), description_(std::visit(describe, value_)) {}

private:
    Case value_;
    std::string description_;
};

}  // namespace teglo
