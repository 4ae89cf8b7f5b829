#pragma once
// SIGINT, SIGTERM and SIGHUP as quit requests. The handler only writes a byte to a pipe; the Qt
// event loop reads it and hands each request to `quit` on the GUI thread.

#include <functional>
#include <memory>

namespace daxel::app {

class QuitSignals {
public:
    /// Made on the GUI thread; one at a time per process.
    explicit QuitSignals(std::function<void()> quit);
    /// Puts the default handlers back.
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace daxel::app
