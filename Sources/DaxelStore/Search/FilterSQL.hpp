#pragma once
// Search filters as SQL conditions for one kind of target. Only column expressions, aliases
// and fixed enumeration texts enter the conditions; every value is a bound argument.

#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Models/Memory/SearchFilters.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"
#include "DaxelStore/Records/EvidenceTable.hpp"

namespace daxel {

struct FilterSQL {
    /// Complete boolean conditions, joined with " AND " by the caller.
    std::vector<std::string> clauses;
    /// The values of the clauses' placeholders, in order.
    StatementArguments arguments;

    /// " AND " + the clauses joined with " AND ", or nothing without clauses.
    std::string andClauses() const;

    /// column IN (?, ...) with the values sorted; false (nothing added) for an empty list.
    bool addIn(const std::string& column, std::vector<std::string> values);
    /// The application and host restrictions on a source's columns; false when they exclude
    /// every source.
    bool addSourceMatch(const std::string& appColumn, const std::string& hostColumn, const SearchFilters& filters);
    /// The application and host restrictions through the evidence of a graph record: at least
    /// one reference must point to a matching source.
    bool addEvidenceSourceMatch(EvidenceOwner owner, const std::string& ownerColumn, const SearchFilters& filters);

    /// The filter for `source_records` under `alias`; none when no source can pass.
    static std::optional<FilterSQL> sources(const std::string& alias, const SearchFilters& filters);
    static std::optional<FilterSQL> memories(const std::string& alias, const SearchFilters& filters);
    static std::optional<FilterSQL> nodes(const std::string& alias, const SearchFilters& filters);
};

}  // namespace daxel
