#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"

#include <fstream>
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

struct ManifestEntry {
    std::string format;
    int64_t version = 0;
    std::string backend;
    std::string model;
    std::vector<FeatureEntry> inputs;
    std::vector<FeatureEntry> outputs;
    bool operator==(const ManifestEntry&) const = default;
};
DAXEL_CODABLE(ManifestEntry, format, version, backend, model, inputs, outputs)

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

}  // namespace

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
    m.description.inputs = features(entry.inputs, bundle);
    m.description.outputs = features(entry.outputs, bundle);
    return m;
}

std::string encode(const Manifest& manifest) {
    ManifestEntry entry{std::string(formatTag), formatVersion, manifest.backend, manifest.model,
                        entries(manifest.description.inputs), entries(manifest.description.outputs)};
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
