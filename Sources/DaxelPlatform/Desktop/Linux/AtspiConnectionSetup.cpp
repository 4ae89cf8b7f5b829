#include "DaxelPlatform/Desktop/Linux/AtspiConnectionSetup.hpp"

#include <atspi/atspi.h>
#include <dlfcn.h>

extern "C" void atspi_dbus_connection_setup_with_g_main(DBusConnection* connection, GMainContext* context) {
    using Setup = void (*)(DBusConnection*, GMainContext*);
    static const auto library = reinterpret_cast<Setup>(::dlsym(RTLD_NEXT, "atspi_dbus_connection_setup_with_g_main"));
    GMainContext* own = daxel::desktop::linux_desktop::accessibilityThreadContext();
    if (own && (!context || context == g_main_context_default())) context = own;
    if (library && library != &atspi_dbus_connection_setup_with_g_main) library(connection, context);
}
