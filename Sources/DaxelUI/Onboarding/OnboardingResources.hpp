#pragma once
// Where the first-run views live: Qt Quick files built into the program.

#include <QUrl>

namespace daxel::ui {

/// The address of one of the first-run views, by file name ("WelcomeTourView.qml").
inline QUrl onboardingView(const char* file) { return QUrl(QStringLiteral("qrc:/daxel/onboarding/") + QLatin1String(file)); }

}  // namespace daxel::ui
