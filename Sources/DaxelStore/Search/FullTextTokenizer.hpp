#pragma once
// The tokenizer the store's full-text tables are declared with (unicode61, diacritics removed),
// made on one connection through FTS5's own interface, so that what the Xapian index holds and
// what it is asked are the very tokens FTS5 makes of the same text.

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

namespace daxel {

class FullTextTokenizer {
public:
    /// Throws DaxelError when the connection has no FTS5 or no unicode61 tokenizer.
    explicit FullTextTokenizer(sqlite3* connection);
    ~FullTextTokenizer();
    FullTextTokenizer(const FullTextTokenizer&) = delete;
    FullTextTokenizer& operator=(const FullTextTokenizer&) = delete;

    sqlite3* connection() const noexcept { return connection_; }

    /// Calls `each(token)` for every token of `text` as a stored row's (`query` false) or a
    /// searched phrase's (`query` true).
    template <class Each>
    void tokenize(std::string_view text, bool query, Each each) {
        const auto callback = [](void* context, int, const char* token, int length, int, int) {
            (*static_cast<Each*>(context))(std::string_view(token, static_cast<size_t>(length)));
            return SQLITE_OK;
        };
        run(text, query, &each, callback);
    }
    std::vector<std::string> tokens(std::string_view text, bool query);

    /// Calls `each(token, start, end)` for every token of a stored row's `text`, with the byte
    /// range of `text` it was made from.
    template <class Each>
    void tokenizeSpans(std::string_view text, Each each) {
        const auto callback = [](void* context, int, const char* token, int length, int start, int end) {
            (*static_cast<Each*>(context))(std::string_view(token, static_cast<size_t>(length)), start, end);
            return SQLITE_OK;
        };
        run(text, false, &each, callback);
    }

private:
    void run(std::string_view text, bool query, void* context, int (*callback)(void*, int, const char*, int, int, int));

    sqlite3* connection_;
    fts5_tokenizer methods_{};
    Fts5Tokenizer* instance_ = nullptr;
};

}  // namespace daxel
