#pragma once
// A spoken-form library for one test: answers from a table (text → result, per language code),
// or gives back its input, or NULL. It records every call and checks that each result it handed
// out is released exactly once, by the time it is dropped. The library it replaced comes back
// afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TegloAudio/TTS/Shared/SpokenFormLibrary.hpp"

namespace teglo::testing {

class ScriptedSpokenFormLibrary {
public:
    enum class Otherwise { null, echo };

    explicit ScriptedSpokenFormLibrary(std::map<std::string, std::string> answers = {}, Otherwise otherwise = Otherwise::echo)
        : answers_(std::move(answers)), otherwise_(otherwise) {
        previous_ = SpokenFormLibrary::install({[this](const char* text, const char* code) { return answer(text, code); },
                                                [this](char* result) { release(result); }});
    }
    ~ScriptedSpokenFormLibrary() {
        SpokenFormLibrary::install(previous_);
        std::lock_guard lock(mutex_);
        EXPECT_TRUE(outstanding_.empty()) << outstanding_.size() << " results never released";
        for (char* result : outstanding_) std::free(result);
    }
    ScriptedSpokenFormLibrary(const ScriptedSpokenFormLibrary&) = delete;
    ScriptedSpokenFormLibrary& operator=(const ScriptedSpokenFormLibrary&) = delete;

    /// (text, code) of every call, in order.
    std::vector<std::pair<std::string, std::string>> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    char* answer(const char* text, const char* code) {
        std::lock_guard lock(mutex_);
        calls_.emplace_back(text, code);
        const auto found = answers_.find(text);
        if (found == answers_.end() && otherwise_ == Otherwise::null) return nullptr;
        char* result = ::strdup(found == answers_.end() ? text : found->second.c_str());
        outstanding_.insert(result);
        return result;
    }
    void release(char* result) {
        std::lock_guard lock(mutex_);
        if (result == nullptr) return;
        EXPECT_EQ(outstanding_.erase(result), 1u) << "released a result twice or one it never gave";
        std::free(result);
    }

    std::map<std::string, std::string> answers_;
    Otherwise otherwise_;
    SpokenFormLibrary previous_;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> calls_;
    std::set<char*> outstanding_;
};

}  // namespace teglo::testing
