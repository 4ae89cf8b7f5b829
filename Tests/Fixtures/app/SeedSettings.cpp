// Writes a data folder's settings as a user who finished setup left them: setup done and
// capture on, in local-provider mode without a provider.
//   corvan-daxel-seed-settings FOLDER

#include "DaxelStore/Settings/JSONSettingsStore.hpp"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvan-daxel-seed-settings FOLDER\n");
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    daxel::JSONSettingsStore settings(std::filesystem::path(argv[1]) / "settings.json");
    settings.update([](daxel::AppSettings& s) {
        s.hasCompletedOnboarding = true;
        s.capture.isEnabled = true;
        s.capture.minimumInterval = 1;
    });
    return 0;
}
