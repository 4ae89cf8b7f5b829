#include "CorvanelleDaxel/QuitSignals.hpp"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

using namespace daxel::app;

TEST(QuitSignals, eachSignalIsOneQuitRequest) {
    int argc = 1;
    char name[] = "AppEntryTests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    int requests = 0;
    {
        QuitSignals signals([&] { ++requests; });
        // Two arrive before the event loop looks: the second must still count (a second Ctrl-C
        // ends the process at once), and so must one of each kind.
        for (int signal : {SIGTERM, SIGTERM, SIGINT, SIGHUP}) std::raise(signal);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (requests < 4 && std::chrono::steady_clock::now() < deadline) QCoreApplication::processEvents();
        EXPECT_EQ(requests, 4);
    }
    // Gone, the default handlers are back (and a new one may be made).
    EXPECT_EQ(std::signal(SIGTERM, SIG_DFL), SIG_DFL);
    QuitSignals again([&] { ++requests; });
}
