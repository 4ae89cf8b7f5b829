#pragma once
// The welcome tour's window: one frameless, stay-on-top tool window over the whole screen that
// holds the panel, fading in when a tour is presented and out when it ends, and reporting the
// end of the tour exactly once.
//
// The panel's own window stays above the tour so that the real panel shows, and takes clicks,
// inside the tour's cut-out: every other visible window of the application that stays on top is
// made a transient of the tour while it shows (so a window manager keeps it in the tour's layer,
// above the tour), and whenever the tour comes up, is activated or is clicked (each of which a
// window manager answers by raising it) those windows are raised above it again (the window
// system's stacking order stands in for window levels).

#include "DaxelUI/Onboarding/WelcomeTourModel.hpp"

#include <QPointer>
#include <QRectF>
#include <QWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QQuickView;
class QScreen;

namespace daxel::ui {

class WelcomeTourAdapter;

class WelcomeTourController {
public:
    static constexpr int fadeInMilliseconds = 500;
    static constexpr int fadeOutMilliseconds = 350;

    WelcomeTourController();
    ~WelcomeTourController();
    WelcomeTourController(const WelcomeTourController&) = delete;
    WelcomeTourController& operator=(const WelcomeTourController&) = delete;

    /// Shows the tour on `screen` around the panel at `daxelFrame` (global coordinates, origin
    /// top left). Ignored, `onFinish` dropped, while a tour shows or fades out.
    void present(const std::string& name, QScreen* screen, QRectF daxelFrame, const std::string& shortcut,
                 const std::string& dictationKey, std::function<void()> onFinish);
    /// True from `present` until the window has faded out and gone.
    bool isShowing() const { return window_ != nullptr; }

    /// Steps change without springs (the window's fades still run); read at `present`.
    void setReducesMotion(bool reduces) { reducesMotion_ = reduces; }

    /// The tour's window while it shows; for the panel's stacking and for tests.
    QQuickView* window() const { return window_.get(); }
    /// The shown tour's model; for tests.
    WelcomeTourModel* model() const { return model_.get(); }

private:
    void finish();
    void release();

    std::unique_ptr<WelcomeTourModel> model_;
    std::unique_ptr<WelcomeTourAdapter> adapter_;
    std::unique_ptr<QQuickView> window_;
    /// The windows made transients of the tour while it shows.
    std::vector<QPointer<QWindow>> keptAbove_;
    std::function<void()> onFinish_;
    bool fadingOut_ = false;
    bool reducesMotion_ = false;
    /// Dropped with the controller: queued work of a controller that is gone does nothing.
    std::shared_ptr<WelcomeTourController*> self_;
};

}  // namespace daxel::ui
