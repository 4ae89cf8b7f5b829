#include "DaxelUI/StandIns/SetupFlowView.hpp"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

namespace daxel::ui {

namespace {

const char* setupView = R"(
import QtQuick
import QtQuick.Controls
Rectangle {
    width: 520; height: 660; color: "#f4f5f7"
    Column {
        anchors.centerIn: parent; spacing: 18; width: 420
        Text { text: "Welcome to corvan-daxel"; font.pixelSize: 24; font.bold: true }
        Text {
            width: parent.width; wrapMode: Text.WordWrap; font.pixelSize: 14
            text: "corvan-daxel reads the text of the window in front of you and remembers it on this computer. Allow accessibility for your desktop session so it can read other applications."
        }
        Button { objectName: "finish"; text: "Finish Setup"; onClicked: setup.finish() }
    }
}
)";

class FinishBridge final : public QObject {
    Q_OBJECT
public:
    explicit FinishBridge(std::shared_ptr<SetupFlowModel> model, QObject* parent)
        : QObject(parent), model_(std::move(model)) {}
    Q_INVOKABLE void finish() { model_->finish(); }

private:
    std::shared_ptr<SetupFlowModel> model_;
};

}  // namespace

std::unique_ptr<QQuickView> SetupFlowView::makeWindow(std::shared_ptr<SetupFlowModel> model) {
    auto view = std::make_unique<QQuickView>();
    view->setTitle("corvan-daxel");
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(520, 660);
    auto* bridge = new FinishBridge(model, view.get());
    view->rootContext()->setContextProperty("setup", bridge);
    QQmlComponent component(view->engine());
    component.setData(setupView, QUrl("qrc:/SetupFlowView.qml"));
    if (auto* root = component.create(view->rootContext())) view->setContent(QUrl(), &component, root);
    model->start();
    return view;
}

}  // namespace daxel::ui

#include "SetupFlowView.moc"
