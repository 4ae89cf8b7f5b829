#include "DaxelUI/Onboarding/SetupFlowView.hpp"

#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/Onboarding/OnboardingResources.hpp"
#include "DaxelUI/Onboarding/SetupFlowAdapter.hpp"

#include <QQmlContext>
#include <QQuickView>

namespace daxel::ui {

std::unique_ptr<QQuickView> SetupFlowView::makeWindow(std::shared_ptr<SetupFlowModel> model) {
    auto window = std::make_unique<QQuickView>();
    window->setTitle("corvan-daxel");
    window->setResizeMode(QQuickView::SizeRootObjectToView);
    window->setMinimumSize(QSize(minimumWidth, minimumHeight));
    window->resize(520, 660);
    // A child of the window, made after its engine: it goes after the views that read it.
    auto* adapter = new SetupFlowAdapter(model, window.get());
    window->rootContext()->setContextProperty("setup", adapter);
    PlatformWordingAdapter::install(*window->rootContext());
    window->setSource(onboardingView("SetupFlowView.qml"));
    QObject::connect(window.get(), &QWindow::visibleChanged, adapter, [model](bool visible) {
        if (visible) model->start();
    });
    return window;
}

}  // namespace daxel::ui
