#pragma once
// Tables of spoken and written pairs for the English inverse classes: each row is a spoken text
// and what the class gives for it (none when it does not apply).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace textnorm::testing {

struct SpokenWritten {
    const char* spoken;
    std::optional<std::string> written;
};

/// Checks every row of `table` against `parse`, naming the failing rows.
template <typename Parse>
void expectTable(const std::vector<SpokenWritten>& table, Parse parse) {
    for (const auto& row : table) {
        const std::optional<std::string> got = parse(row.spoken);
        EXPECT_EQ(got, row.written) << "spoken: \"" << row.spoken << "\"";
    }
}

inline constexpr std::nullopt_t none = std::nullopt;

}  // namespace textnorm::testing
