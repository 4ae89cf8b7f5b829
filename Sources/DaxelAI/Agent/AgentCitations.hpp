#pragma once
// Evidence numbers that hold for a whole conversation: every piece of evidence a tool shows the
// model keeps its number across tool results and turns, and a final answer's markers are
// renumbered 1, 2, 3 … in order of first use, with the citation behind each.
//
// Tool results begin each evidence line with a header "[n] "; answers cite with markers such
// as [3] or [1, 4]. The numbering is not stored: it is rebuilt every turn from the headers of
// the stored tool results and their citation lists.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DaxelCore/Models/AgentChat/AgentTool.hpp"
#include "DaxelCore/Models/AgentChat/ChatMessage.hpp"

namespace daxel {

namespace AgentCitationText {
/// The numbers of every marker ("[3]", "[1, 4]", one to four digits each), without repeats.
std::vector<int64_t> numbers(std::string_view text);
/// The numbers of every evidence header ("[n] " at a line start), without repeats.
std::vector<int64_t> headerNumbers(std::string_view text);
/// Each marker as one bracket pair per mapped number ([2, 5] → [1][3]); a marker left with no
/// number is deleted with one space before it. An empty mapping strips every marker.
std::string renumber(std::string_view text, const std::map<int64_t, int64_t>& mapping);
}  // namespace AgentCitationText

class AgentCitationRegistry {
public:
    /// The same evidence: one source record, through one memory or directly.
    struct Key {
        TypedID<SourceRecord> source;
        std::optional<TypedID<Memory>> memory;
        auto operator<=>(const Key&) const = default;
        bool operator==(const Key&) const = default;
    };
    struct Registered {
        std::vector<int64_t> numbers;
        std::vector<Citation> added;  ///< whose number became visible to the model by this call
    };
    struct Resolved {
        std::string content;
        std::vector<Citation> citations;
        std::vector<Citation> added;
    };
    struct Final {
        std::string text;
        std::vector<Citation> citations;
    };

    AgentCitationRegistry() = default;
    /// Rebuilt from the stored messages; numbers of results from `windowStart` on are visible.
    AgentCitationRegistry(const std::vector<ChatMessage>& history, std::size_t windowStart);

    Registered registerCitations(const std::vector<Citation>& citations);
    /// The output with conversation-wide numbers, the citations of its headers, the new ones.
    Resolved resolve(const AgentToolOutput& output);
    /// The answer renumbered 1…k over the visible numbers, and its citation list.
    Final finalize(std::string_view text) const;

    int64_t nextNumber() const { return nextNumber_; }
    const std::set<int64_t>& valid() const { return valid_; }
    bool isValid(int64_t number) const { return valid_.contains(number); }
    const Citation* citation(int64_t number) const;

private:
    static Key keyOf(const Citation& c) { return Key{c.sourceRecordID, c.memoryID}; }

    std::map<Key, int64_t> numberByKey_;
    std::map<int64_t, Citation> citationByNumber_;
    std::set<int64_t> valid_;
    int64_t nextNumber_ = 1;
};

}  // namespace daxel
