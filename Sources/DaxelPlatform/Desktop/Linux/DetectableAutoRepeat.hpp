#pragma once
// A held key repeats: the X server sends a release before each repeated press unless the client
// asks XKB for detectable auto-repeat, which leaves only the presses. The hot keys and the key tap
// ask for it on their connections, so that a held key reads as held.

#include <xcb/xcb.h>

namespace daxel::desktop {

/// Asks the server not to send a release before each repeated press of a held key on this
/// connection; does nothing where the server has no XKB.
void useDetectableAutoRepeat(xcb_connection_t* connection);

}  // namespace daxel::desktop
