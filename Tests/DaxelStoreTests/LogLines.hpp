#pragma once
// What the store logs while a test looks.

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/Log.hpp"

namespace daxel::testing {

/// What the store logged while the object lived.
class LogLines {
public:
    LogLines()
        : sink_([this](Log::Level, std::string_view category, std::string_view message) {
              std::lock_guard lock(mutex_);
              lines_.push_back(std::string(category) + ": " + std::string(message));
          }) {}
    bool contains(const std::string& words) const { return count(words) > 0; }
    size_t count(const std::string& words) const {
        std::lock_guard lock(mutex_);
        size_t found = 0;
        for (const auto& line : lines_)
            if (line.find(words) != std::string::npos) ++found;
        return found;
    }
    std::string all() const {
        std::lock_guard lock(mutex_);
        std::string out;
        for (const auto& line : lines_) out += line + "\n";
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    Log::ScopedSink sink_;
};

}  // namespace daxel::testing
