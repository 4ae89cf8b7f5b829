#pragma once
// libatspi sets up some of the connections it opens on the process's default main context, whatever
// main context it was given: the accessibility bus when it starts, and the connection it opens
// straight to each application it reads. A GUI toolkit's thread runs that context, and would then
// run libatspi's replies, time-outs and caches beside the accessibility thread (and free a pending
// call twice when a reply times out on both). AtspiConnectionSetup.cpp defines libatspi's
// atspi_dbus_connection_setup_with_g_main in the program itself, which the dynamic linker finds
// before the library's own, and puts such a connection on the accessibility thread instead.
//
// It is compiled into each program that links DaxelPlatform rather than into the library: a
// program linking the model runtime exports nothing of its static libraries, and libatspi would
// never see a definition kept in one.

typedef struct _GMainContext GMainContext;

namespace daxel::desktop::linux_desktop {

/// The accessibility thread's main context while that thread runs, else null.
GMainContext* accessibilityThreadContext();

}  // namespace daxel::desktop::linux_desktop
