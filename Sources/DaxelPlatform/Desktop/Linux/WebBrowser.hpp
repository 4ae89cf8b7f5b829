#pragma once
// Web addresses opened in the user's default browser: handed to the desktop's handler for the
// address as one argument, through GIO, never through a shell.

#include <string>

namespace daxel::desktop::linux_desktop {

/// Opens an https: address; anything else is refused. False when nothing was opened. Callable
/// from any thread.
bool openInBrowser(const std::string& url);

}  // namespace daxel::desktop::linux_desktop
