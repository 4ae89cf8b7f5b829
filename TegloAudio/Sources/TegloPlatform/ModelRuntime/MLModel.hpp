#pragma once
// A loaded model: its description, the configuration it was loaded with, and prediction with
// outputs written into caller arrays where asked. One model serves predictions from several
// threads at once.

#include <filesystem>
#include <memory>
#include <span>
#include <vector>
#include <stop_token>

#include "TegloPlatform/ModelRuntime/MLFeatureProvider.hpp"
#include "TegloPlatform/ModelRuntime/MLModelConfiguration.hpp"
#include "TegloPlatform/ModelRuntime/MLModelDescription.hpp"
#include "TegloPlatform/ModelRuntime/MLPredictionOptions.hpp"
#include "TegloPlatform/ModelRuntime/MLState.hpp"

namespace teglo {

class ModelBackend;

class MLModel {
public:
    /// Loads the compiled-model folder at `bundle` ("<Name>.mlmodelc"). Throws MLModelError:
    /// io for a missing folder or manifest, generic for a foreign or damaged manifest, an
    /// unknown backend or scripted behaviour, or a backend file that does not load; and
    /// whatever a scripted behaviour's load hook throws.
    /// With a function name in the configuration the bundle's function of that name is loaded
    /// (MLModelError generic when it declares none such); without, its default function.
    static std::shared_ptr<MLModel> load(const std::filesystem::path& bundle,
                                         const MLModelConfiguration& configuration = {});

    /// Compiles the model at `source` (a compiled folder "<Name>.mlmodelc" or a package
    /// "<Name>.mlpackage", each holding this runtime's manifest beside the backend's files)
    /// into "<Name>.mlmodelc" inside a new temporary folder and gives that bundle's path; the
    /// source is left as it is and the caller removes that folder when done. Throws
    /// MLModelError: io when the source or its manifest is missing or the copy fails, generic
    /// when the manifest is not this runtime's, names a backend this program does not have, or
    /// the backend's files are missing.
    static std::filesystem::path compileModel(const std::filesystem::path& source);

    MLModel(MLModelDescription description, MLModelConfiguration configuration, std::unique_ptr<ModelBackend> backend);
    ~MLModel();
    MLModel(const MLModel&) = delete;
    MLModel& operator=(const MLModel&) = delete;

    const MLModelDescription& modelDescription() const noexcept { return description_; }
    const MLModelConfiguration& configuration() const noexcept { return configuration_; }

    /// Runs the model on `input`. Every described input must be present as an array of its
    /// type and shape; outputs named in `options.outputBackings` are written into those arrays
    /// (which may be the very arrays passed as inputs: every input is read before any backing
    /// is written) and the result hands back those objects. A failed prediction writes no
    /// backing. Throws MLModelError, or daxel::CancellationError when `stop` is requested
    /// before the outputs are written.
    /// A stateful model (one that declares states) refuses this form with MLModelError
    /// (featureType): it needs the state of the stream.
    std::shared_ptr<MLFeatureProvider> prediction(const MLFeatureProvider& input, const MLPredictionOptions& options = {},
                                                  const std::stop_token& stop = {}) const;
    /// The same on a stateful model: the state's tensors go in after the inputs and, when the
    /// prediction succeeds, hold the values the model gave for them. A state made by another
    /// model is refused with MLModelError (featureType), unless that model is another function
    /// of the same bundle declaring the same states: the functions of one bundle run against
    /// one state.
    std::shared_ptr<MLFeatureProvider> prediction(const MLFeatureProvider& input, MLState& state,
                                                  const MLPredictionOptions& options = {}, const std::stop_token& stop = {}) const;

    /// A new state for one stream, every declared state tensor zero (none for a model without
    /// states).
    std::shared_ptr<MLState> makeState() const;

    /// One prediction per input provider, in order: the result holds one output provider per
    /// input. The first failing input ends the batch with its error.
    std::vector<std::shared_ptr<MLFeatureProvider>> predictions(std::span<const MLFeatureProvider* const> inputs,
                                                                const MLPredictionOptions& options = {},
                                                                const std::stop_token& stop = {}) const;

private:
    std::shared_ptr<MLFeatureProvider> predict(const MLFeatureProvider& input, MLState* state, const MLPredictionOptions& options,
                                               const std::stop_token& stop) const;

    MLModelDescription description_;
    MLModelConfiguration configuration_;
    std::unique_ptr<ModelBackend> backend_;
    /// The bundle a loaded model came from; empty for a model made directly.
    std::string stateScope_;
};

}  // namespace teglo
