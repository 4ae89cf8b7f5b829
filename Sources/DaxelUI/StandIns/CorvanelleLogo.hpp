#pragma once
// Stand-in for the product logo until the panel is built: a rounded mark drawn with QPainter.

#include <QImage>

#include <optional>
#include <string>

namespace daxel::ui {

class CorvanelleLogo {
public:
    CorvanelleLogo() = delete;
    static QImage image(int side);
    /// The logo as a picture file for the tray button (side in points); none when it cannot be
    /// written.
    static std::optional<std::string> menuBarImage(int side);
};

}  // namespace daxel::ui
