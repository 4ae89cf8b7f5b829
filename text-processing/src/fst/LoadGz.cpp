// Loading the embedded grammars: gunzip with zlib, then OpenFst's reader of vector
// transducers, once per grammar.

#include <zlib.h>

#include <fst/util.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fst/OpenFst.hpp"

namespace textnorm::fst {

namespace {

std::atomic<std::size_t> lazyLoads{0};

[[noreturn]] void grammarDefect(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

/// The content of one gzip member, or the reader's error.
bool gunzip(std::string_view bytes, std::string& out, std::string& error) {
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        error = stream.msg != nullptr ? stream.msg : "inflateInit2 failed";
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    unsigned char buffer[1 << 16];
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) {
            if (status == Z_BUF_ERROR) {
                error = "unexpected end of the compressed data";
            } else {
                error = stream.msg != nullptr ? stream.msg : zError(status);
            }
            inflateEnd(&stream);
            return false;
        }
        out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - stream.avail_out);
        if (status != Z_STREAM_END && stream.avail_in == 0 && stream.avail_out != 0) {
            error = "unexpected end of the compressed data";
            inflateEnd(&stream);
            return false;
        }
    }
    inflateEnd(&stream);
    return true;
}

}  // namespace

void make_openfst_errors_recoverable() {
    static std::once_flag once;
    std::call_once(once, [] { FLAGS_fst_error_fatal = false; });
}

void GrammarDeleter::operator()(const Grammar* grammar) const noexcept { delete grammar; }

GrammarPtr load_gz(std::string_view bytes) {
    make_openfst_errors_recoverable();
    std::string content;
    std::string error;
    if (!gunzip(bytes, content, error)) grammarDefect("bundled grammar is valid gzip", error);

    std::istringstream stream(content);
    ::fst::FstHeader header;
    if (!header.Read(stream, "bundled grammar")) {
        grammarDefect("bundled grammar is valid OpenFST binary", "no transducer header");
    }
    if (header.FstType() != "vector" || header.ArcType() != "standard") {
        grammarDefect("bundled grammar is valid OpenFST binary",
                      "transducer type \"" + header.FstType() + "\" with arcs \"" + header.ArcType() +
                          "\", expected \"vector\" with \"standard\"");
    }
    ::fst::FstReadOptions options("bundled grammar", &header);
    std::unique_ptr<::fst::StdVectorFst> transducer(::fst::StdVectorFst::Read(stream, options));
    if (transducer == nullptr || transducer->Properties(::fst::kError, false) != 0) {
        grammarDefect("bundled grammar is valid OpenFST binary", "the states and arcs do not read");
    }
    return GrammarPtr(new Grammar(std::move(*transducer)));
}

const Grammar& LazyGrammar::get() {
    std::call_once(once_, [this] {
        grammar_ = load_gz(data_->bytes()).release();
        lazyLoads.fetch_add(1, std::memory_order_relaxed);
        loaded_.store(true, std::memory_order_release);
    });
    return *grammar_;
}

std::size_t lazy_grammar_loads() { return lazyLoads.load(std::memory_order_relaxed); }

}  // namespace textnorm::fst
