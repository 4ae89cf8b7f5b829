#pragma once
// An encoder-decoder pair of scripted behaviours written as two bundles into a folder, the
// behaviours registered under names of the running test for as long as the pair lives.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Support/ModelBundles.hpp"

namespace teglo::testing {

class ScriptedModelPair {
public:
    ScriptedModelPair(std::filesystem::path folder, std::string encoderFile, std::string decoderFile)
        : folder_(std::move(folder)), encoderFile_(std::move(encoderFile)), decoderFile_(std::move(decoderFile)) {}

    /// Replaces both bundles with these behaviours.
    void write(ScriptedModel encoder, ScriptedModel decoder) {
        const std::string prefix = ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                   std::to_string(registrations_.size());
        const auto encoderDescription = encoder.description;
        const auto decoderDescription = decoder.description;
        registrations_.push_back(std::make_unique<ScriptedModelRegistration>(prefix + "Encoder", std::move(encoder)));
        registrations_.push_back(std::make_unique<ScriptedModelRegistration>(prefix + "Decoder", std::move(decoder)));
        std::filesystem::remove_all(folder_ / encoderFile_);
        std::filesystem::remove_all(folder_ / decoderFile_);
        writeScriptedBundle(folder_ / encoderFile_, prefix + "Encoder", encoderDescription);
        writeScriptedBundle(folder_ / decoderFile_, prefix + "Decoder", decoderDescription);
    }

private:
    std::filesystem::path folder_;
    std::string encoderFile_;
    std::string decoderFile_;
    std::vector<std::unique_ptr<ScriptedModelRegistration>> registrations_;
};

/// What the call throws, or "(no failure)".
inline std::string failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no failure)";
}

}  // namespace teglo::testing
