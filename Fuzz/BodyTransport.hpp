#pragma once
// A transport for the providers' fuzz targets: every request is answered with the body it holds,
// whole or as the lines of a stream.

#include <string>

#include "DaxelAI/Transport/HTTPTransport.hpp"
#include "DaxelAI/Transport/LineSplitter.hpp"

namespace daxel::fuzz {

struct BodyTransport final : HTTPTransport {
    std::string body;
    HTTPResponse send(const HTTPRequest&, std::stop_token) override { return HTTPResponse(200, {}, body); }
    HTTPStreamResponse stream(const HTTPRequest&, std::stop_token) override {
        auto made = AsyncStream<std::string>::makeStream();
        for (auto& line : LineSplitter::lines(body)) made.continuation.yield(std::move(line));
        made.continuation.finish();
        return HTTPStreamResponse(200, {{"Content-Type", "text/event-stream"}}, std::move(made.stream));
    }
};

}  // namespace daxel::fuzz
