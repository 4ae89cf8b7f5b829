#include "DaxelAI/Transparency/ConfirmingOutboundDataGate.hpp"

namespace daxel {

ConfirmingOutboundDataGate::ConfirmingOutboundDataGate(std::shared_ptr<SettingsStore> settings,
                                                       std::shared_ptr<OutboundPreviewPresenting> presenter)
    : settings_(std::move(settings)), presenter_(std::move(presenter)) {}

bool ConfirmingOutboundDataGate::authorize(const OutboundPreview& preview, std::stop_token token) {
    if (preview.provider.isLocal) return true;
    const PrivacySettings privacy = settings_->current().privacy;
    if (!privacy.cloudProcessingEnabled) return false;
    if (!privacy.confirmEachCloudSend) return true;
    if (token.stop_requested()) return false;
    try {
        return presenter_->present(preview, token);
    } catch (...) {
        return false;  // a review that cannot be shown lets nothing go
    }
}

}  // namespace daxel
