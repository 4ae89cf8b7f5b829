#pragma once
// Stand-in for the display-top panel's window until the panel is built: a small frameless window
// at the top centre of the screen under the pointer with the logo, the capture status and the
// panel model's current toast. GUI thread only.

#include "DaxelUI/ViewModels/DaxelViewModel/DaxelViewModel.hpp"

#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <memory>
#include <optional>

namespace daxel::ui {

class DaxelWindowController {
public:
    struct Placement {
        QScreen* screen = nullptr;
        QRect pillFrame;
    };

    explicit DaxelWindowController(DaxelViewModel& model);
    ~DaxelWindowController();

    void show();
    /// Takes the panel off the screen.
    void hide();
    void followActiveScreen();
    /// The panel's screen and its frame there (global coordinates).
    std::optional<Placement> restingPlacement() const;
    QWidget* panel() const { return panel_.get(); }

private:
    void place();
    void render();
    /// The panel's size as it shows: the pill, or wider for a longer status.
    QSize frameSize() const;

    DaxelViewModel& model_;
    std::unique_ptr<QWidget> panel_;
    QPointer<QScreen> screen_;
    std::vector<Observation> watching_;
    std::string statusLine_;
    // The status model's observers hold this weakly.
    std::shared_ptr<DaxelWindowController*> self_ = std::make_shared<DaxelWindowController*>(this);
};

}  // namespace daxel::ui
