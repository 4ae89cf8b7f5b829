#include "CorvanelleDaxel/QuitSignals.hpp"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace daxel::app {

namespace {

constexpr int quitSignals[] = {SIGINT, SIGTERM, SIGHUP};
int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

struct QuitSignals::Impl {
    std::unique_ptr<QSocketNotifier> notifier;
};

QuitSignals::QuitSignals(std::function<void()> quit) : impl_(std::make_unique<Impl>()) {
    if (signalPipe[0] >= 0) throw std::logic_error("QuitSignals: one at a time");
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;  // quit then comes from the tray and the menu only
    for (int signal : quitSignals) std::signal(signal, onSignal);
    impl_->notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(impl_->notifier.get(), &QSocketNotifier::activated, [quit = std::move(quit)] {
        // One request per signal: a second one while the first is handled ends the process.
        char buffer[16];
        for (ssize_t got; (got = ::read(signalPipe[0], buffer, sizeof buffer)) > 0;)
            for (ssize_t i = 0; i < got; ++i) quit();
    });
}

QuitSignals::~QuitSignals() {
    if (signalPipe[0] < 0) return;
    for (int signal : quitSignals) std::signal(signal, SIG_DFL);
    impl_->notifier.reset();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

}  // namespace daxel::app
