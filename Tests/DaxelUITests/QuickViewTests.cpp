// The headless bench every view test stands on: a Qt Quick view over a plain C++ model through
// its QObject adapter, rendered offscreen with the software renderer and saved as a PNG.
#include "DaxelUI/AppKit/ObservedAdapter.hpp"

#include "QtTestApplication.hpp"

#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace daxel::ui;

namespace {

struct StatusModel {
    Observed<std::string> title{std::string("Capturing")};
};

class StatusAdapter final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)

public:
    explicit StatusAdapter(StatusModel& model)
        : model_(model), titleObservation_(notifyOnChange(model.title, this, &StatusAdapter::titleChanged)) {}
    QString title() const { return QString::fromStdString(*model_.title); }

Q_SIGNALS:
    void titleChanged();

private:
    StatusModel& model_;
    Observation titleObservation_;
};

const char* statusView = R"(
import QtQuick
Rectangle {
    width: 320; height: 64; color: "#20242c"
    Text {
        objectName: "title"
        anchors.centerIn: parent
        text: status.title
        color: "white"; font.pixelSize: 20
    }
}
)";

}  // namespace

TEST(QuickView, aViewFollowsItsModelThroughTheAdapterAndIsSavedAsAPicture) {
    daxel::test::QtTestApplication app;
    StatusModel model;
    StatusAdapter adapter(model);
    int notifications = 0;
    QObject::connect(&adapter, &StatusAdapter::titleChanged, [&] { ++notifications; });

    const auto dir = std::filesystem::path(DAXEL_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(dir);
    const auto source = dir / "StatusView.qml";
    std::ofstream(source) << statusView;

    QQuickView view;
    view.rootContext()->setContextProperty("status", &adapter);
    view.setSource(QUrl::fromLocalFile(QString::fromStdString(source.string())));
    ASSERT_EQ(view.status(), QQuickView::Ready);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QQuickItem* root = view.rootObject();
    auto* title = root->findChild<QQuickItem*>("title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("text").toString(), "Capturing");

    model.title.set("Capturing");  // no change, no notification
    model.title.set("Paused");
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(title->property("text").toString(), "Paused");

    const QImage picture = view.grabWindow();
    ASSERT_FALSE(picture.isNull());
    // The text was drawn: some pixels differ from the background's.
    int drawn = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) drawn += picture.pixel(x, y) != picture.pixel(0, 0);
    EXPECT_GT(drawn, 50);
    EXPECT_TRUE(picture.save(QString::fromStdString((dir / "quick-view-offscreen.png").string()), "PNG"));
}

#include "QuickViewTests.moc"
