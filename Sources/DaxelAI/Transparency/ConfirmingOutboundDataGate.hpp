#pragma once
// The application's outbound data gate: a local provider may always send; a cloud send may go
// only while cloud processing is on, at once unless the settings ask to confirm each cloud send,
// in which case the user reviews the request and answers.

#include <memory>
#include <stop_token>

#include "DaxelCore/Protocols/OutboundDataGate.hpp"
#include "DaxelCore/Protocols/SettingsStore.hpp"

namespace daxel {

/// Shows a request to the user for review. Interactive purposes appear at once, background ones
/// wait in a backlog; the answer may take as long as the user does. A stop on `token` (also one
/// requested before the call) withdraws the request and answers false.
class OutboundPreviewPresenting {
public:
    virtual ~OutboundPreviewPresenting() = default;
    virtual bool present(const OutboundPreview& preview, std::stop_token token) = 0;
};

class ConfirmingOutboundDataGate final : public OutboundDataGate {
public:
    ConfirmingOutboundDataGate(std::shared_ptr<SettingsStore> settings, std::shared_ptr<OutboundPreviewPresenting> presenter);

    bool authorize(const OutboundPreview& preview, std::stop_token token) override;

private:
    std::shared_ptr<SettingsStore> settings_;
    std::shared_ptr<OutboundPreviewPresenting> presenter_;
};

}  // namespace daxel
