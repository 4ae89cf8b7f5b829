#pragma once
// The review panels of a run that never shows one: for tests and benchmarks that build the
// review presenter but send nothing that asks for a review.

#include "DaxelUI/AppKit/OutboundPreviewWindowPresenter.hpp"

namespace daxel::testsupport {

class NoReviewPanels final : public ui::ReviewPanelHost {
public:
    void show(const OutboundPreview&, std::function<void(bool)>, std::function<void()>) override {}
    void close() override {}
    void rememberFocus() override {}
    void restoreFocus() override {}
};

}  // namespace daxel::testsupport
