#pragma once
// The first-run setup window's content over a setup model: the sign-in panel or the permission
// panel, whichever the model's stage names. Each time the window comes on screen the model is
// started; the application controller decides the window's title and size and stops the model
// when the window closes.

#include "DaxelUI/Onboarding/SetupFlowModel.hpp"

#include <memory>

class QQuickView;

namespace daxel::ui {

class SetupFlowAdapter;

class SetupFlowView {
public:
    /// The content never lays out smaller than this.
    static constexpr int minimumWidth = 520;
    static constexpr int minimumHeight = 600;

    explicit SetupFlowView(std::shared_ptr<SetupFlowModel> model);
    ~SetupFlowView();
    SetupFlowView(const SetupFlowView&) = delete;
    SetupFlowView& operator=(const SetupFlowView&) = delete;

    QQuickView& window() { return *window_; }
    const std::shared_ptr<SetupFlowModel>& model() const { return model_; }

private:
    std::shared_ptr<SetupFlowModel> model_;
    std::unique_ptr<SetupFlowAdapter> adapter_;
    std::unique_ptr<QQuickView> window_;
};

}  // namespace daxel::ui
