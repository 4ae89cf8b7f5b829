#include "DaxelCore/Voice/VoiceSituation.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Voice/VoiceAppClassifier.hpp"

namespace daxel {

VoiceSituation VoiceSituation::forField(const AppIdentity& app, const std::optional<std::string>& windowTitle,
                                        const std::optional<std::string>& url, std::string topicText, Date now) {
    std::optional<std::string> host = VoiceAppClassifier::pageHost(url);
    AppCategory category = VoiceAppClassifier::category(app.bundleID, host, app.name);
    return VoiceSituation{
        writingRegister(category),
        category,
        VoiceAppClassifier::audience(category, app.name, windowTitle, host),
        app.bundleID,
        std::move(host),
        std::move(topicText),
        std::nullopt,
        now,
    };
}

VoiceScope VoiceScope::select(const std::vector<AuthoredSample>& samples, const VoiceSituation& s) {
    constexpr std::size_t enough = 12;
    std::vector<AuthoredSample> included;
    for (const auto& sample : samples)
        if (!sample.isExcluded) included.push_back(sample);

    auto matching = [&](auto&& keep) {
        std::vector<AuthoredSample> out;
        for (const auto& sample : included)
            if (keep(sample)) out.push_back(sample);
        return out;
    };
    if (s.audience) {
        auto toAudience = matching([&](const AuthoredSample& sample) {
            return sample.audience == s.audience && (!s.register_ || sample.register_ == *s.register_);
        });
        if (toAudience.size() >= enough)
            return VoiceScope{Level::audience, std::move(toAudience), "your messages to " + *s.audience};
    }
    if (s.register_) {
        auto inRegister = matching([&](const AuthoredSample& sample) { return sample.register_ == *s.register_; });
        if (inRegister.size() >= enough)
            return VoiceScope{Level::register_, std::move(inRegister), Text::lowercased(title(*s.register_))};
    }
    return VoiceScope{Level::everything, std::move(included), "everything you've written"};
}

}  // namespace daxel
