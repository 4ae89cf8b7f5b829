#pragma once
// The weighted grammars of the spoken form: each ships inside the program as one gzip member
// holding an OpenFst "vector" transducer with standard arcs, and is unpacked and read on first
// use. The transducer type itself stays inside the loader and the engine. (This header is
// also read by the sources that include OpenFst, which compile as C++17.)

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::fst {

/// One loaded grammar: an immutable transducer over the bytes of UTF-8 text.
struct Grammar;

struct GrammarDeleter {
    void operator()(const Grammar* grammar) const noexcept;
};
using GrammarPtr = std::unique_ptr<const Grammar, GrammarDeleter>;

/// One grammar as the build embedded it: the name its gzip header carries and the gzip bytes.
struct EmbeddedGrammar {
    std::string_view name;
    const unsigned char* data;
    std::size_t size;

    std::string_view bytes() const { return {reinterpret_cast<const char*>(data), size}; }
};

/// Unpacks and reads one embedded grammar. A grammar that is no valid gzip member, or whose
/// content is no vector transducer with standard arcs, is a defect of the build: the process
/// ends with "bundled grammar is valid gzip" or "bundled grammar is valid OpenFST binary" and
/// what the reader reported.
GrammarPtr load_gz(std::string_view bytes);

/// A grammar loaded on first access, once, however many threads ask at the same time; it is
/// then shared read-only until the process ends.
class LazyGrammar {
public:
    constexpr explicit LazyGrammar(const EmbeddedGrammar& data) : data_(&data) {}
    LazyGrammar(const LazyGrammar&) = delete;
    LazyGrammar& operator=(const LazyGrammar&) = delete;

    const Grammar& get();
    bool loaded() const { return loaded_.load(std::memory_order_acquire); }
    const EmbeddedGrammar& data() const { return *data_; }

private:
    const EmbeddedGrammar* data_;
    std::once_flag once_;
    const Grammar* grammar_ = nullptr;  // never released: the grammars live as long as the process
    std::atomic<bool> loaded_{false};
};

/// How many lazily loaded grammars have been loaded so far in this process (for the tests that
/// check that a language loads its own grammars, and each only once).
std::size_t lazy_grammar_loads();

namespace engine {

/// The cheapest path's output for a text, with where each closing brace of it was written.
struct Output {
    std::string text;
    /// For each "}" of `text` in turn, how many bytes of the input had been read when it was
    /// written (a classify grammar closes each token right after its last byte).
    std::vector<std::size_t> closings;
};

/// What `apply` gives, with the closings. The text's paths through the grammar are followed
/// byte by byte, each state reached keeping only its cheapest way there (the earliest found
/// among equals), so no composed transducer is built.
std::optional<Output> run(const Grammar& grammar, std::string_view text);

/// The best output of the grammar for the text: the output of the cheapest path that reads the
/// text, as UTF-8 with every ill-formed sequence replaced by U+FFFD; none when the grammar does
/// not accept the text or the best path writes nothing.
std::optional<std::string> apply(const Grammar& grammar, std::string_view text);

}  // namespace engine

}  // namespace textnorm::fst
