// The Linux workspace reveals an item through the session's file manager: a mocked
// org.freedesktop.FileManager1 on the private session bus hears ShowItems with the item's
// file address. A folder opened with the desktop's handler counts as opened only when the
// handler ends well.

#include "DaxelPlatform/Desktop/Linux/LinuxWorkspace.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace daxel::desktoptests {
namespace {

constexpr const char* fileManager = "org.freedesktop.FileManager1";
constexpr const char* fileManagerPath = "/org/freedesktop/FileManager1";

bool hasOwner(const char* name) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    GVariant* answer = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                   G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    g_object_unref(bus);
    if (!answer) return false;
    gboolean owned = FALSE;
    g_variant_get(answer, "(b)", &owned);
    g_variant_unref(answer);
    return owned;
}

/// The calls the mock recorded, printed as GVariant text.
std::string recordedCalls() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GVariant* answer = g_dbus_connection_call_sync(bus, fileManager, fileManagerPath, "org.freedesktop.DBus.Mock",
                                                   "GetCalls", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                                                   nullptr);
    g_object_unref(bus);
    if (!answer) return {};
    gchar* text = g_variant_print(answer, FALSE);
    std::string out(text);
    g_free(text);
    g_variant_unref(answer);
    return out;
}

TEST(LinuxWorkspace, revealShowsTheItemThroughTheFileManager) {
    const char* argv[] = {"/usr/bin/python3", "-m", "dbusmock", "--session", fileManager, fileManagerPath, fileManager,
                          nullptr};
    pid_t mock = 0;
    ASSERT_EQ(posix_spawn(&mock, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    ASSERT_TRUE(eventually([] { return hasOwner(fileManager); }));
    ASSERT_TRUE(callBus(G_BUS_TYPE_SESSION, fileManager, fileManagerPath, "org.freedesktop.DBus.Mock", "AddMethod",
                        g_variant_new("(sssss)", fileManager, "ShowItems", "ass", "", "")));

    const char* work = std::getenv("DAXEL_DESKTOP_WORK");
    ASSERT_NE(work, nullptr);
    const std::filesystem::path item = std::filesystem::path(work) / "My Data" / "daxel.sqlite";
    std::filesystem::create_directories(item.parent_path());
    std::ofstream(item) << "x";

    desktop::linux_desktop::LinuxWorkspace workspace;
    EXPECT_TRUE(workspace.reveal(item));
    const std::string calls = recordedCalls();
    EXPECT_NE(calls.find("ShowItems"), std::string::npos) << calls;
    EXPECT_NE(calls.find("file://" + item.parent_path().string().replace(item.parent_path().string().find("My Data"),
                                                                          7, "My%20Data") +
                         "/daxel.sqlite"),
              std::string::npos)
        << calls;

    kill(mock, SIGTERM);
    waitpid(mock, nullptr, 0);
}

TEST(LinuxWorkspace, withoutAFileManagerRevealOpensTheFolderWithItsDefaultHandler) {
    ASSERT_FALSE(hasOwner(fileManager));
    const char* work = std::getenv("DAXEL_DESKTOP_WORK");
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(work && data && config);
    // A folder handler of our own that writes down the address it was given.
    const std::filesystem::path opened = std::filesystem::path(work) / "opened.txt";
    std::filesystem::create_directories(std::filesystem::path(data) / "applications");
    std::ofstream(std::filesystem::path(data) / "applications" / "daxel-folder-recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nMimeType=inode/directory;\n"
        << "Exec=sh -c 'printf %s \"$1\" > " << opened.string() << "' sh %u\n";
    std::filesystem::create_directories(config);
    std::ofstream(std::filesystem::path(config) / "mimeapps.list")
        << "[Default Applications]\ninode/directory=daxel-folder-recorder.desktop\n";

    const std::filesystem::path item = std::filesystem::path(work) / "Fallback" / "daxel.sqlite";
    std::filesystem::create_directories(item.parent_path());
    std::ofstream(item) << "x";
    desktop::linux_desktop::LinuxWorkspace workspace;
    EXPECT_TRUE(workspace.reveal(item));
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(opened) && std::filesystem::file_size(opened) > 0; }));
    std::ifstream in(opened);
    const std::string address((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(address.find(item.parent_path().filename().string()), std::string::npos) << address;
    EXPECT_EQ(address.find("daxel.sqlite"), std::string::npos) << "the folder, not the item: " << address;
}

TEST(LinuxWorkspace, aFolderOpensOnlyWhenItsHandlerSucceeds) {
    const char* work = std::getenv("DAXEL_DESKTOP_WORK");
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(work && data && config);
    const std::filesystem::path applications = std::filesystem::path(data) / "applications";
    std::filesystem::create_directories(applications);
    std::filesystem::create_directories(config);
    const std::filesystem::path folder = std::filesystem::path(work) / "Kept files";
    std::filesystem::create_directories(folder);
    const std::filesystem::path opened = std::filesystem::path(work) / "opened-folder.txt";
    // Handlers that end at once: one that fails (as a file manager's launcher without one does),
    // one that writes down the address and succeeds.
    std::ofstream(applications / "daxel-folder-fails.desktop")
        << "[Desktop Entry]\nType=Application\nName=Fails\nMimeType=inode/directory;\nExec=sh -c 'exit 3' sh %u\n";
    std::ofstream(applications / "daxel-folder-opens.desktop")
        << "[Desktop Entry]\nType=Application\nName=Opens\nMimeType=inode/directory;\n"
        << "Exec=sh -c 'printf %s \"$1\" > " << opened.string() << "' sh %u\n";
    const auto useHandler = [&](const char* entry) {
        std::ofstream(std::filesystem::path(config) / "mimeapps.list")
            << "[Default Applications]\ninode/directory=" << entry << "\n";
    };
    desktop::linux_desktop::LinuxWorkspace workspace;
    // The desktop's list of applications is read again once it has noticed the change.
    useHandler("daxel-folder-fails.desktop");
    EXPECT_TRUE(eventually([&] { return !workspace.openFolder(folder); })) << "a handler that fails opened nothing";
    useHandler("daxel-folder-opens.desktop");
    EXPECT_TRUE(eventually([&] { return workspace.openFolder(folder); }));
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(opened) && std::filesystem::file_size(opened) > 0; }));
    std::ifstream in(opened);
    const std::string address((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(address.find("Kept files"), std::string::npos) << address;
}

}  // namespace
}  // namespace daxel::desktoptests
