#include "DaxelUI/Onboarding/SetupFlowView.hpp"

#include "DaxelUI/Onboarding/OnboardingResources.hpp"
#include "DaxelUI/Onboarding/SetupFlowAdapter.hpp"

#include <QQmlContext>
#include <QQuickView>

namespace daxel::ui {

SetupFlowView::SetupFlowView(std::shared_ptr<SetupFlowModel> model)
    : model_(std::move(model)),
      adapter_(std::make_unique<SetupFlowAdapter>(model_)),
      window_(std::make_unique<QQuickView>()) {
    window_->setResizeMode(QQuickView::SizeRootObjectToView);
    window_->setMinimumSize(QSize(minimumWidth, minimumHeight));
    window_->rootContext()->setContextProperty("setup", adapter_.get());
    window_->setSource(onboardingView("SetupFlowView.qml"));
    QObject::connect(window_.get(), &QWindow::visibleChanged, adapter_.get(), [this](bool visible) {
        if (visible) model_->start();
    });
}

SetupFlowView::~SetupFlowView() {
    // The views go before the adapter they read.
    window_.reset();
    adapter_.reset();
}

}  // namespace daxel::ui
