#pragma once
// The Selvora S1 Forms option classifier: which of 2 to 32 short candidate texts fits a text
// context. The model reads raw UTF-8 bytes (context cut to 224, each option to 96, byte b
// written as b + 1, 0 empty) and answers one logit and one probability per option slot; the
// answer is checked strictly and the choice is this toolkit's own softmax over the live options.
//
// Scores of one manager run one at a time in call order.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

class SelvoraS1FormsError : public std::exception {
public:
    enum class Kind { invalidOptionCount, emptyOption, invalidModel, invalidOutput, emptyContext };

    static SelvoraS1FormsError invalidOptionCount(int64_t count);
    static SelvoraS1FormsError emptyOption(int64_t index);
    static SelvoraS1FormsError invalidModel(std::string message);
    static SelvoraS1FormsError invalidOutput(std::string message);
    static SelvoraS1FormsError emptyContext();

    Kind kind() const noexcept { return kind_; }
    /// The count, the index, or 0.
    int64_t number() const noexcept { return number_; }
    const std::string& message() const noexcept { return message_; }
    const std::string& errorDescription() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }
    bool operator==(const SelvoraS1FormsError& other) const {
        return kind_ == other.kind_ && number_ == other.number_ && message_ == other.message_;
    }

private:
    SelvoraS1FormsError(Kind kind, int64_t number, std::string message, std::string description);
    Kind kind_;
    int64_t number_;
    std::string message_;
    std::string description_;
};

/// An encoded request.
struct SelvoraS1FormsInput {
    std::vector<int32_t> contextIds;
    std::vector<int32_t> optionIds;
    std::vector<int32_t> optionMask;
    bool contextWasTruncated = false;
    std::vector<int64_t> truncatedOptionIndices;

    /// Throws SelvoraS1FormsError: emptyContext, invalidOptionCount, emptyOption.
    SelvoraS1FormsInput(std::string_view context, const std::vector<std::string>& options);
};

/// A checked and converted model answer.
struct SelvoraS1FormsOutput {
    int64_t selectedIndex = 0;
    std::vector<float> probabilities;
    std::vector<float> rawProbabilities;
    std::vector<float> logits;

    /// Throws SelvoraS1FormsError (invalidOutput) for a wrong size, a non-finite value, a
    /// probability outside 0…1 or probability mass on a padded slot, checked in that order.
    SelvoraS1FormsOutput(const std::vector<float>& logits, const std::vector<float>& rawProbabilities, int64_t optionCount);
};

struct SelvoraS1FormsResult {
    int64_t selectedIndex = 0;
    std::string selectedOption;
    std::vector<float> probabilities;
    std::vector<float> rawProbabilities;
    std::vector<float> logits;
    bool contextWasTruncated = false;
    std::vector<int64_t> truncatedOptionIndices;
};

/// A model package ready for compilation: in place, or a copy with its symbolic links resolved.
struct SelvoraS1FormsPackage {
    std::filesystem::path url;
    std::optional<std::filesystem::path> temporaryDirectory;

    /// Throws SelvoraS1FormsError (invalidModel) for a link cycle; file-system errors unchanged.
    static SelvoraS1FormsPackage prepare(const std::filesystem::path& location);
    /// Deletes the temporary copy, if any.
    void cleanup() const noexcept;
};

class SelvoraS1FormsManager {
public:
    static constexpr int64_t contextByteLimit = 224;
    static constexpr int64_t optionByteLimit = 96;
    static constexpr int64_t maximumOptions = 32;

    /// Validates the model's description; SelvoraS1FormsError (invalidModel) when it differs.
    explicit SelvoraS1FormsManager(std::shared_ptr<MLModel> model);

    /// The hub model below `cacheDirectory` (default: the toolkit's models folder).
    static std::unique_ptr<SelvoraS1FormsManager> load(const std::optional<std::filesystem::path>& cacheDirectory = std::nullopt,
                                                       MLComputeUnits computeUnits = MLComputeUnits::all,
                                                       const DownloadProgressHandler& progressHandler = {},
                                                       const ModelHub::CallOptions& options = {});
    /// A local ".mlpackage" (compiled for this load) or ".mlmodelc".
    static std::unique_ptr<SelvoraS1FormsManager> load(const std::filesystem::path& from, MLComputeUnits computeUnits);

    SelvoraS1FormsResult score(std::string_view context, const std::vector<std::string>& options, std::stop_token stop = {});

private:
    static void validateModel(const MLModel& model);
    std::shared_ptr<MLModel> model_;
    daxel::FifoMutex mutex_;
};

}  // namespace teglo
