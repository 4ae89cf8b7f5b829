#pragma once
// Works out what a focused field asks for and how to look for it in memory: the effective
// input type, the typed fact (if any) and how a value must be supported by evidence, the noun
// phrase of what is needed, the people and addresses named around the field, whether the field
// is about the user, whether it is too vague to fill, and the retrieval queries. Pure: the same
// field always gives the same plan.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"
#include "DaxelCore/Models/Memory/Retrieval.hpp"
#include "DaxelCore/Support/Coding.hpp"

namespace daxel {

/// A typed fact a field can ask for.
enum class FieldFactKind { email, phone, url, postalCode, address, personName, organization };
DAXEL_ENUM(FieldFactKind, (email, "email"), (phone, "phone"), (url, "url"), (postalCode, "postal_code"),
           (address, "address"), (personName, "person_name"), (organization, "organization"))

/// The phrase naming the fact in a sentence: "email address", "phone number", "website",
/// "postal code", "address", "name", "company".
std::string_view noun(FieldFactKind kind);

/// How a value must be supported by the evidence.
enum class FieldGrounding { verbatim, address, numbers, prose };
DAXEL_ENUM(FieldGrounding, (verbatim, "verbatim"), (address, "address"), (numbers, "numbers"), (prose, "prose"))

struct FieldQueryPlan {
    FieldInputType inputType = FieldInputType::unknown;
    RetrievalQuery query;
    /// The same text within the field's own application; writing fields only.
    std::optional<RetrievalQuery> appScopedQuery;
    std::optional<FieldFactKind> fact;
    FieldGrounding grounding = FieldGrounding::verbatim;
    std::string need;
    /// At most 4 names and e-mail addresses named around the field, in order of discovery.
    std::vector<std::string> mentionedEntities;
    bool aboutUser = false;
    bool isUnclear = false;

    /// Everything but messages and multi-line text.
    bool isShortValue() const;
    /// Subjects, messages and multi-line text: the fields written in the user's style.
    bool usesStyleProfile() const;

    bool operator==(const FieldQueryPlan&) const = default;
};

/// Subject, message and multi-line text fields.
bool isWritingField(FieldInputType type);

class FieldQueryBuilder {
public:
    explicit FieldQueryBuilder(int64_t maxQueryWords = 12) : maxQueryWords(maxQueryWords) {}

    int64_t maxQueryWords;

    FieldQueryPlan plan(const FieldDescriptor& field, const std::optional<std::string>& userDisplayName,
                        const std::optional<std::string>& instruction) const;

    /// The declared type, refined from the describing texts when it is generic.
    static FieldInputType effectiveType(const FieldDescriptor& field);
    /// The first keyword row the lowercase description matches, or the window rule for titles.
    static std::optional<FieldInputType> keywordType(std::string_view description,
                                                     const std::optional<std::string>& window);
    static std::optional<FieldFactKind> factKind(FieldInputType type);
    /// The hint words a fact field adds to its query.
    static std::vector<std::string> synonyms(FieldInputType type);
    static std::vector<std::string> mentionedEntities(const FieldDescriptor& field);
    /// Runs of two or three capitalised words that look like names.
    static std::vector<std::string> properNames(std::string_view text);
    /// Reads the field alone; the other two arguments decide nothing.
    static bool asksAboutUser(const FieldDescriptor& field, FieldInputType type,
                              const std::vector<std::string>& entities);
    static bool isUnclear(const FieldDescriptor& field, FieldInputType type);
    static std::vector<std::string> labelWords(const FieldDescriptor& field);
    /// Runs of letters, digits, "@" and ".", trimmed of dots; case unchanged.
    static std::vector<std::string> words(std::string_view text);
    static std::string compose(const std::vector<std::string>& words, int64_t limit);
    /// "firstName" gives "first name", "billing_address[zip]" gives "billing address zip".
    static std::string tokenizeIdentifier(std::string_view identifier);
    /// Every match of the pattern compiled without options; none when it does not compile.
    static std::vector<std::string> matches(std::string_view pattern, std::string_view text);

    /// The e-mail pattern of the text around a field.
    static constexpr std::string_view emailPattern = "[A-Za-z0-9._%+\\-]+@[A-Za-z0-9.\\-]+\\.[A-Za-z]{2,}";
};

}  // namespace daxel
