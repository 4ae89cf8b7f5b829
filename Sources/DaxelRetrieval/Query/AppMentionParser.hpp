#pragma once
// Applications a question names after a preposition ("in Slack", "from the Apple Mail"), so
// that retrieval can keep to them and the analysis does not search for their names.

#include <string>
#include <vector>

#include "DaxelCore/Support/Hashing.hpp"
#include "DaxelRetrieval/Query/TextTokenizer.hpp"

namespace daxel {

struct AppMention {
    std::string nameFragment;  ///< lower-case fragment of the application's name ("code", "mail")
    TokenRange tokenRange;     ///< the name's words; the preposition and a "the" lie outside

    bool operator==(const AppMention&) const = default;
};
DAXEL_HASHABLE(AppMention, nameFragment, tokenRange)

namespace AppMentionParser {

/// The mentions in the folded words of a question, in order, never overlapping.
std::vector<AppMention> parse(const std::vector<std::string>& tokens);

}  // namespace AppMentionParser

}  // namespace daxel
