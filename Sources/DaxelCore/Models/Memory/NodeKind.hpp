#pragma once
// The two vocabularies of the memory graph: the closed set of entity kinds and the open,
// upper-cased relation kinds.

#include <compare>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"

namespace daxel {

/// What an entity node is.
enum class NodeKind {
    person, organization, project, conversation, event, decision, commitment, preference, topic, document,
    website, styleProfile
};
DAXEL_ENUM(NodeKind, (person, "person"), (organization, "organization"), (project, "project"),
           (conversation, "conversation"), (event, "event"), (decision, "decision"), (commitment, "commitment"),
           (preference, "preference"), (topic, "topic"), (document, "document"), (website, "website"),
           (styleProfile, "style_profile"))

/// What a relation says. Any text is a kind: it is kept in its full Unicode upper-case form
/// (locale-independent) and nothing else is done to it, so spaces, hyphens and the empty text
/// stay as they are. Sixteen well-known kinds are named.
class EdgeKind {
public:
    EdgeKind() = default;
    explicit EdgeKind(std::string_view text);
    /// A text literal converts by the same rule.
    EdgeKind(const char* text) : EdgeKind(std::string_view(text)) {}

    const std::string& rawValue() const noexcept { return rawValue_; }
    const std::string& description() const noexcept { return rawValue_; }

    static const EdgeKind& worksOn();
    static const EdgeKind& discussed();
    static const EdgeKind& produced();
    static const EdgeKind& supersededBy();
    static const EdgeKind& supportedBy();
    static const EdgeKind& communicatesWith();
    static const EdgeKind& memberOf();
    static const EdgeKind& partOf();
    static const EdgeKind& attended();
    static const EdgeKind& owns();
    static const EdgeKind& assignedTo();
    static const EdgeKind& decided();
    static const EdgeKind& mentions();
    static const EdgeKind& about();
    static const EdgeKind& prefers();
    static const EdgeKind& relatedTo();
    /// The sixteen named kinds in their fixed order.
    static const std::vector<EdgeKind>& wellKnown();

    friend bool operator==(const EdgeKind&, const EdgeKind&) = default;
    friend auto operator<=>(const EdgeKind&, const EdgeKind&) = default;

private:
    std::string rawValue_;
};

inline size_t hashValue(const EdgeKind& k) { return std::hash<std::string>{}(k.rawValue()); }

template <>
struct Coder<EdgeKind> {
    static JSONValue encode(const EdgeKind& v, CodingContext&) { return JSONValue(v.rawValue()); }
    static EdgeKind decode(const JSONValue& j, CodingContext& c) {
        if (auto s = j.stringValue()) return EdgeKind(*s);
        failType(c, "String", j);
    }
};

}  // namespace daxel
