#pragma once
// Stand-in for the welcome tour until it is built: it records what it was asked to show and ends
// at once.

#include <QRect>
#include <QScreen>

#include <functional>
#include <optional>
#include <string>

namespace daxel::ui {

class WelcomeTourController {
public:
    struct Presented {
        std::string name;
        QRect daxelFrame;
        std::string shortcut;
        std::string dictationKey;
    };

    void present(const std::string& name, QScreen* screen, const QRect& daxelFrame, const std::string& shortcut,
                 const std::string& dictationKey, std::function<void()> finish) {
        (void)screen;
        last = Presented{name, daxelFrame, shortcut, dictationKey};
        onFinish = std::move(finish);
        if (onFinish) onFinish();
    }

    std::optional<Presented> last;
    std::function<void()> onFinish;
};

}  // namespace daxel::ui
