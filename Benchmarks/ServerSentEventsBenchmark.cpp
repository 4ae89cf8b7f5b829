// Reading a streamed answer: a body of Anthropic-style text-delta events, arriving in pieces of
// a given size, cut into lines and parsed into events, as every streamed token is.

#include "DaxelAI/Transport/LineSplitter.hpp"
#include "DaxelAI/Transport/ServerSentEventParser.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

std::string streamedBody() {
    std::string body;
    while (body.size() < (1 << 20))
        body += "event: content_block_delta\r\n"
                "data: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"text_delta\","
                "\"text\":\"The review moved to Thursday\\u2028\xE2\x80\xA8 and Mira owns the slides.\"}}\r\n\r\n";
    return body;
}

void BM_ServerSentEventsFromPieces(benchmark::State& state) {
    const std::string body = streamedBody();
    const size_t piece = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        daxel::LineSplitter splitter;
        daxel::ServerSentEventParser parser;
        size_t events = 0;
        for (size_t at = 0; at < body.size(); at += piece)
            for (const auto& line : splitter.consume(std::string_view(body).substr(at, std::min(piece, body.size() - at))))
                if (parser.consume(line)) ++events;
        benchmark::DoNotOptimize(events);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ServerSentEventsFromPieces)->Arg(64)->Arg(1 << 10)->Arg(16 << 10);

}  // namespace

BENCHMARK_MAIN();
