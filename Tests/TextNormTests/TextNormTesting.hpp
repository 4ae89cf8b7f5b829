#pragma once
// What the library's tests share: results of the flat interface as optional texts (freed at
// once), and a fixture that starts and ends every test with an empty rule store.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "textnorm.h"

namespace textnorm::testing {

/// The text of a result (none for NULL), after giving it back to the library.
inline std::optional<std::string> taken(char* result) {
    if (result == nullptr) return std::nullopt;
    std::string text(result);
    textnorm_free_string(result);
    return text;
}

/// One row of a class's table: a written text and its spoken form, or none when the class
/// does not read it.
struct Pair {
    const char* written;
    std::optional<std::string> spoken;
};

class EmptyRules : public ::testing::Test {
protected:
    void SetUp() override { textnorm_clear_rules(); }
    void TearDown() override { textnorm_clear_rules(); }
};

}  // namespace textnorm::testing
