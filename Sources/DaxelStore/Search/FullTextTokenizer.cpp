#include "DaxelStore/Search/FullTextTokenizer.hpp"

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelStore/Search/RankBound.hpp"

namespace daxel {

FullTextTokenizer::FullTextTokenizer(sqlite3* connection) : connection_(connection) {
    fts5_api* api = RankBound::fts5(connection);
    void* userData = nullptr;
    if (!api || api->xFindTokenizer(api, "unicode61", &userData, &methods_) != SQLITE_OK)
        throw DaxelError::storage("The full-text index could not find the unicode61 tokenizer.");
    const char* arguments[] = {"remove_diacritics", "2"};
    if (methods_.xCreate(userData, arguments, 2, &instance_) != SQLITE_OK)
        throw DaxelError::storage("The full-text index could not make its tokenizer.");
}

FullTextTokenizer::~FullTextTokenizer() {
    if (instance_) methods_.xDelete(instance_);
}

void FullTextTokenizer::run(std::string_view text, bool query, void* context,
                            int (*callback)(void*, int, const char*, int, int, int)) {
    if (methods_.xTokenize(instance_, context, query ? FTS5_TOKENIZE_QUERY : FTS5_TOKENIZE_DOCUMENT, text.data(),
                           static_cast<int>(text.size()), callback) != SQLITE_OK)
        throw DaxelError::storage("The full-text index could not split a text into words.");
}

std::vector<std::string> FullTextTokenizer::tokens(std::string_view text, bool query) {
    std::vector<std::string> out;
    tokenize(text, query, [&](std::string_view token) { out.emplace_back(token); });
    return out;
}

}  // namespace daxel
