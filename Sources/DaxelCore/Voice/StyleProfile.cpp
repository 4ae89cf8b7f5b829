#include "DaxelCore/Voice/StyleProfile.hpp"

#include <algorithm>
#include <cmath>

namespace daxel {

StyleProfile StyleProfile::make(TypedID<StyleProfile> id, std::string audience, int64_t version, double formality,
                                std::vector<std::string> toneDescriptors, std::vector<std::string> typicalGreetings,
                                std::vector<std::string> typicalSignOffs, std::optional<double> averageSentenceLength,
                                bool usesEmoji, std::string instructions, std::vector<StyleExample> examples,
                                Provenance provenance, bool isUserEdited, Date createdAt) {
    double limited = std::isnan(formality) ? 0 : std::clamp(formality, 0.0, 1.0);
    return StyleProfile{std::move(id),
                        std::move(audience),
                        version,
                        limited,
                        std::move(toneDescriptors),
                        std::move(typicalGreetings),
                        std::move(typicalSignOffs),
                        averageSentenceLength,
                        usesEmoji,
                        std::move(instructions),
                        std::move(examples),
                        std::move(provenance),
                        isUserEdited,
                        createdAt};
}

}  // namespace daxel
