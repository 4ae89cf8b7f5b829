// Writes a data folder's settings as a user who finished setup left them: setup done, capture
// and dictation on, without a provider. With a refresh token, also keeps that token in the Secret
// Service as the account's session, as a sign-in does.
//   corvan-daxel-seed-settings FOLDER [REFRESH-TOKEN]

#include "DaxelAI/Account/AccountProtocol.hpp"
#include "DaxelAI/Secrets/KeychainSecretStore.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"

#include <cstdio>
#include <exception>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: corvan-daxel-seed-settings FOLDER [REFRESH-TOKEN]\n");
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    daxel::JSONSettingsStore settings(std::filesystem::path(argv[1]) / "settings.json");
    settings.update([](daxel::AppSettings& s) {
        s.hasCompletedOnboarding = true;
        s.capture.isEnabled = true;
        s.capture.minimumInterval = 1;
        s.dictation.isEnabled = true;
    });
    if (argc == 3) {
        try {
            daxel::KeychainSecretStore::application()->setSecret(argv[2],
                                                                 std::string(daxel::AccountProtocol::refreshAccount));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "corvan-daxel-seed-settings: the token was not stored: %s\n", error.what());
            return 1;
        }
    }
    return 0;
}
