#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>

#include "DaxelCore/Support/Coding.hpp"
#include "TegloPlatform/ModelRuntime/MLModelError.hpp"

namespace teglo::ModelBundle {

namespace {

struct FeatureEntry {
    std::string name;
    std::string dataType;
    std::vector<int64_t> shape;
    std::optional<std::vector<std::vector<int64_t>>> enumeratedShapes;
    /// One [lower, upper] pair per dimension.
    std::optional<std::vector<std::vector<int64_t>>> sizeRanges;
    bool operator==(const FeatureEntry&) const = default;
};
DAXEL_CODABLE(FeatureEntry, name, dataType, shape, enumeratedShapes, sizeRanges)

struct FunctionEntry {
    std::string name;
    std::string model;
    std::vector<FeatureEntry> inputs;
    std::vector<FeatureEntry> outputs;
    std::optional<std::vector<FeatureEntry>> states;
    std::optional<std::map<std::string, std::string, std::less<>>> metadata;
    bool operator==(const FunctionEntry&) const = default;
};
DAXEL_CODABLE(FunctionEntry, name, model, inputs, outputs, states, metadata)

struct ManifestEntry {
    std::string format;
    int64_t version = 0;
    std::string backend;
    std::string model;
    std::vector<FeatureEntry> inputs;
    std::vector<FeatureEntry> outputs;
    /// Absent for a model without state.
    std::optional<std::vector<FeatureEntry>> states;
    std::optional<std::map<std::string, std::string, std::less<>>> metadata;
    /// Absent for a bundle of one function.
    std::optional<std::vector<FunctionEntry>> functions;
    bool operator==(const ManifestEntry&) const = default;
};
DAXEL_CODABLE(ManifestEntry, format, version, backend, model, inputs, outputs, states, metadata, functions)

MLModelError damaged(const std::filesystem::path& bundle, const std::string& why) {
    return MLModelError(MLModelError::Code::generic,
                        "Model bundle " + bundle.filename().string() + " cannot be loaded: " + why);
}

std::vector<MLFeatureDescription> features(const std::vector<FeatureEntry>& entries, const std::filesystem::path& bundle) {
    std::vector<MLFeatureDescription> out;
    for (const auto& e : entries) {
        auto type = parseDataType(e.dataType);
        if (!type) throw damaged(bundle, "feature '" + e.name + "' has unknown data type '" + e.dataType + "'");
        if (e.name.empty()) throw damaged(bundle, "a feature has no name");
        if (e.shape.empty()) throw damaged(bundle, "feature '" + e.name + "' has no shape");
        for (int64_t d : e.shape)
            if (d < -1) throw damaged(bundle, "feature '" + e.name + "' has shape " + describeShape(e.shape));
        for (const auto& seen : out)
            if (seen.name == e.name) throw damaged(bundle, "feature '" + e.name + "' is declared twice");
        MLMultiArrayConstraint constraint{e.shape, *type, e.enumeratedShapes.value_or(std::vector<std::vector<int64_t>>{}), {}};
        for (const auto& range : e.sizeRanges.value_or(std::vector<std::vector<int64_t>>{})) {
            if (range.size() != 2 || range[0] > range[1])
                throw damaged(bundle, "feature '" + e.name + "' has a size range that is no [lower, upper] pair");
            constraint.sizeRanges.push_back({range[0], range[1]});
        }
        out.push_back({e.name, MLFeatureType::multiArray, std::move(constraint)});
    }
    return out;
}

std::vector<FeatureEntry> entries(const std::vector<MLFeatureDescription>& features) {
    std::vector<FeatureEntry> out;
    for (const auto& f : features) {
        const auto& c = f.multiArrayConstraint;
        FeatureEntry entry{f.name, std::string(name(c.dataType)), c.shape, std::nullopt, std::nullopt};
        if (!c.enumeratedShapes.empty()) entry.enumeratedShapes = c.enumeratedShapes;
        if (!c.sizeRanges.empty()) {
            entry.sizeRanges.emplace();
            for (const auto& r : c.sizeRanges) entry.sizeRanges->push_back({r.lowerBound, r.upperBound});
        }
        out.push_back(std::move(entry));
    }
    return out;
}

MLModelDescription description(const std::vector<FeatureEntry>& inputs, const std::vector<FeatureEntry>& outputs,
                               const std::optional<std::vector<FeatureEntry>>& states,
                               std::optional<std::map<std::string, std::string, std::less<>>> metadata,
                               const std::filesystem::path& bundle) {
    MLModelDescription d;
    d.inputs = features(inputs, bundle);
    d.outputs = features(outputs, bundle);
    d.states = features(states.value_or(std::vector<FeatureEntry>{}), bundle);
    for (const auto& state : d.states) {
        for (int64_t size : state.multiArrayConstraint.shape)
            if (size < 1) throw damaged(bundle, "state '" + state.name + "' has no fixed shape");
        if (d.input(state.name) || d.output(state.name))
            throw damaged(bundle, "state '" + state.name + "' has the name of an input or output");
    }
    d.creatorDefinedMetadata = std::move(metadata);
    return d;
}

std::optional<std::vector<FeatureEntry>> stateEntries(const MLModelDescription& d) {
    if (d.states.empty()) return std::nullopt;
    return entries(d.states);
}

}  // namespace

std::optional<Manifest> Manifest::function(std::string_view name) const {
    for (const auto& f : functions)
        if (f.name == name) return Manifest{backend, f.model, f.description};
    return std::nullopt;
}

Manifest read(const std::filesystem::path& bundle) {
    std::error_code ec;
    if (!std::filesystem::is_directory(bundle, ec))
        throw MLModelError(MLModelError::Code::io, "Model bundle not found: " + bundle.string());
    const auto file = bundle / std::string(manifestFileName);
    std::ifstream in(file, std::ios::binary);
    if (!in) throw MLModelError(MLModelError::Code::io, "Model bundle " + bundle.filename().string() + " has no readable coremldata.bin");
    std::ostringstream text;
    text << in.rdbuf();
    ManifestEntry entry;
    try {
        entry = daxel::decodeFromString<ManifestEntry>(text.str());
    } catch (const daxel::CodingError&) {
        throw damaged(bundle, "coremldata.bin is not a TegloAudio model manifest (Core ML bundles do not run on "
                              "Linux; convert the model to TorchScript)");
    }
    if (entry.format != formatTag)
        throw damaged(bundle, "coremldata.bin has format '" + entry.format + "', expected '" + std::string(formatTag) + "'");
    if (entry.version != formatVersion)
        throw damaged(bundle, "manifest version " + std::to_string(entry.version) + " is not supported");
    Manifest m;
    m.backend = entry.backend;
    m.model = entry.model;
    m.description = description(entry.inputs, entry.outputs, entry.states, std::move(entry.metadata), bundle);
    for (auto& f : entry.functions.value_or(std::vector<FunctionEntry>{})) {
        if (f.name.empty()) throw damaged(bundle, "a function has no name");
        if (m.function(f.name)) throw damaged(bundle, "function '" + f.name + "' is declared twice");
        m.functions.push_back({f.name, f.model, description(f.inputs, f.outputs, f.states, std::move(f.metadata), bundle)});
    }
    return m;
}

std::string encode(const Manifest& manifest) {
    ManifestEntry entry{std::string(formatTag), formatVersion, manifest.backend, manifest.model,
                        entries(manifest.description.inputs), entries(manifest.description.outputs),
                        stateEntries(manifest.description), manifest.description.creatorDefinedMetadata, std::nullopt};
    if (!manifest.functions.empty()) {
        entry.functions.emplace();
        for (const auto& f : manifest.functions)
            entry.functions->push_back({f.name, f.model, entries(f.description.inputs), entries(f.description.outputs),
                                        stateEntries(f.description), f.description.creatorDefinedMetadata});
    }
    return daxel::encodeToString(entry, {}, {true, true, false}) + "\n";
}

void write(const std::filesystem::path& bundle, const Manifest& manifest) {
    std::filesystem::create_directories(bundle);
    const auto file = bundle / std::string(manifestFileName);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << encode(manifest);
    out.close();
    if (!out) throw MLModelError(MLModelError::Code::io, "Cannot write " + file.string());
}

}  // namespace teglo::ModelBundle
