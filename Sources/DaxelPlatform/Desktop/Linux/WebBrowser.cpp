#include "DaxelPlatform/Desktop/Linux/WebBrowser.hpp"

#include "DaxelCore/Support/Log.hpp"

#include <gio/gio.h>

namespace daxel::desktop::linux_desktop {

bool openInBrowser(const std::string& url) {
    if (!url.starts_with("https://")) {
        Log::error("app", "Only https addresses are opened in the browser.");
        return false;
    }
    GError* error = nullptr;
    const bool opened = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
    if (!opened) {
        Log::error("app", std::string("The browser did not open: ") + (error ? error->message : "unknown error"));
        if (error) g_error_free(error);
    }
    return opened;
}

}  // namespace daxel::desktop::linux_desktop
