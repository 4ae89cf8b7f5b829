#pragma once
// The life of a loopback server program: its address is the first line of its output, every
// request one line after it, and it serves until its standard input closes.

#include "Support/LoopbackHTTPServer.hpp"

#include <iostream>
#include <mutex>
#include <string>

namespace daxel::testsupport {

class ServerOutput {
public:
    /// One line of output, whole even when requests are answered at the same time.
    void line(const std::string& text) {
        std::lock_guard lock(mutex_);
        std::cout << text << std::endl;
    }
    /// Prints the server's address, then serves until standard input closes.
    void serveUntilInputCloses(const LoopbackHTTPServer& server) {
        line(server.url(""));
        std::string ignored;
        while (std::getline(std::cin, ignored)) {
        }
    }

private:
    std::mutex mutex_;
};

}  // namespace daxel::testsupport
