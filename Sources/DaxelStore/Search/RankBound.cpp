#include "DaxelStore/Search/RankBound.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "DaxelStore/Search/BM25.hpp"

namespace daxel::RankBound {

struct CutAccess {
    static thread_local Cut* current;
    static void counted(int64_t row) {
        if (!current) return;
        if (current->rows_ == 0 || row < current->first_) current->first_ = row;
        if (current->rows_ == 0 || row > current->last_) current->last_ = row;
        ++current->rows_;
    }
    static const double* score() { return current ? current->score_ : nullptr; }
};
thread_local Cut* CutAccess::current = nullptr;

namespace {

/// What one query's ceiling needs of the whole index: each phrase's inverse document
/// frequency, as bm25 weighs it.
struct QueryData {
    std::vector<double> idf;
    std::vector<double> weight;  ///< per column, as the call gives them (1 for those it leaves out)
    double averageLength = 0;  ///< tokens per row
    std::vector<int> lastOffset;  ///< per column, scratch for one row
};

int countRow(const Fts5ExtensionApi*, Fts5Context*, void* count) {
    ++*static_cast<sqlite3_int64*>(count);
    return SQLITE_OK;
}

QueryData* queryData(const Fts5ExtensionApi* api, Fts5Context* fts, int valueCount, sqlite3_value** values,
                     int& rc) {
    if (auto* data = static_cast<QueryData*>(api->xGetAuxdata(fts, 0))) return data;
    auto* data = new QueryData;
    sqlite3_int64 rows = 0, tokens = 0;
    rc = api->xRowCount(fts, &rows);
    if (rc == SQLITE_OK) rc = api->xColumnTotalSize(fts, -1, &tokens);
    data->averageLength = static_cast<double>(tokens) / static_cast<double>(rows);
    const int columns = api->xColumnCount(fts);
    data->lastOffset.assign(static_cast<size_t>(columns), -1);
    for (int c = 0; c < columns; ++c) data->weight.push_back(valueCount > c ? sqlite3_value_double(values[c]) : 1.0);
    const int phrases = api->xPhraseCount(fts);
    for (int i = 0; rc == SQLITE_OK && i < phrases; ++i) {
        sqlite3_int64 hits = 0;
        rc = api->xQueryPhrase(fts, i, &hits, countRow);
        data->idf.push_back(BM25::inverseFrequency(rows, hits));
    }
    if (rc == SQLITE_OK) rc = api->xSetAuxdata(fts, data, [](void* p) { delete static_cast<QueryData*>(p); });
    else delete data;
    return rc == SQLITE_OK ? data : nullptr;
}

void boundFunction(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int valueCount,
                   sqlite3_value** values) {
    int rc = SQLITE_OK;
    CutAccess::counted(api->xRowid(fts));
    QueryData* data = queryData(api, fts, valueCount, values, rc);
    if (!data) return sqlite3_result_error_code(context, rc);
    double frequency[64] = {};  // FTS5 queries of more phrases are not bounded
    if (data->idf.size() > 64) return sqlite3_result_double(context, std::numeric_limits<double>::max());
    std::fill(data->lastOffset.begin(), data->lastOffset.end(), -1);
    int instances = 0;
    rc = api->xInstCount(fts, &instances);
    for (int i = 0; rc == SQLITE_OK && i < instances; ++i) {
        int phrase = 0, column = 0, offset = 0;
        rc = api->xInst(fts, i, &phrase, &column, &offset);
        frequency[phrase] += data->weight[static_cast<size_t>(column)];
        int& last = data->lastOffset[static_cast<size_t>(column)];
        last = std::max(last, offset);
    }
    if (rc != SQLITE_OK) return sqlite3_result_error_code(context, rc);
    // The row is at least as long as its last match in each column: bm25 falls with the length.
    double shortest = 0;
    for (int last : data->lastOffset) shortest += last + 1;
    const double lengthNorm = BM25::k1 * (1.0 - BM25::b + BM25::b * shortest / data->averageLength);
    double ceiling = 0;
    for (size_t i = 0; i < data->idf.size(); ++i)
        ceiling += data->idf[i] * (frequency[i] * (BM25::k1 + 1.0)) / (frequency[i] + lengthNorm);
    // A hair above, so that rounding in bm25's own arithmetic can never put a row above it.
    sqlite3_result_double(context, ceiling + std::abs(ceiling) * 1e-9);
}

void cutFunction(sqlite3_context* context, int, sqlite3_value**) {
    const double* score = CutAccess::score();
    sqlite3_result_double(context, score ? *score : std::numeric_limits<double>::lowest());
}

}  // namespace

Cut::Cut(const double* score) : score_(score), previous_(CutAccess::current) { CutAccess::current = this; }
Cut::~Cut() { CutAccess::current = previous_; }

fts5_api* fts5(sqlite3* db) {
    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) != SQLITE_OK) return nullptr;
    sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    return api;
}

bool install(sqlite3* db) {
    fts5_api* api = fts5(db);
    if (!api || api->iVersion < 2) return false;
    if (api->xCreateFunction(api, "daxel_rank_bound", nullptr, boundFunction, nullptr) != SQLITE_OK) return false;
    return sqlite3_create_function_v2(db, "daxel_rank_cut", 0, SQLITE_UTF8, nullptr, cutFunction, nullptr, nullptr,
                                      nullptr) == SQLITE_OK;
}

}  // namespace daxel::RankBound
