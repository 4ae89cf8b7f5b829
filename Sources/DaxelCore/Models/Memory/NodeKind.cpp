#include "DaxelCore/Models/Memory/NodeKind.hpp"

#include "DaxelCore/Support/Text.hpp"

namespace daxel {

EdgeKind::EdgeKind(std::string_view text) : rawValue_(Text::uppercased(text)) {}

namespace {
// Index of each named kind in the well-known list.
enum WellKnownIndex {
    kWorksOn, kDiscussed, kProduced, kSupersededBy, kSupportedBy, kCommunicatesWith, kMemberOf, kPartOf,
    kAttended, kOwns, kAssignedTo, kDecided, kMentions, kAbout, kPrefers, kRelatedTo
};
const EdgeKind& named(WellKnownIndex i) { return EdgeKind::wellKnown()[static_cast<size_t>(i)]; }
}  // namespace

const std::vector<EdgeKind>& EdgeKind::wellKnown() {
    static const std::vector<EdgeKind> kinds{
        "WORKS_ON", "DISCUSSED", "PRODUCED",    "SUPERSEDED_BY", "SUPPORTED_BY", "COMMUNICATES_WITH",
        "MEMBER_OF", "PART_OF",  "ATTENDED",    "OWNS",          "ASSIGNED_TO",  "DECIDED",
        "MENTIONS",  "ABOUT",    "PREFERS",     "RELATED_TO"};
    return kinds;
}

const EdgeKind& EdgeKind::worksOn() { return named(kWorksOn); }
const EdgeKind& EdgeKind::discussed() { return named(kDiscussed); }
const EdgeKind& EdgeKind::produced() { return named(kProduced); }
const EdgeKind& EdgeKind::supersededBy() { return named(kSupersededBy); }
const EdgeKind& EdgeKind::supportedBy() { return named(kSupportedBy); }
const EdgeKind& EdgeKind::communicatesWith() { return named(kCommunicatesWith); }
const EdgeKind& EdgeKind::memberOf() { return named(kMemberOf); }
const EdgeKind& EdgeKind::partOf() { return named(kPartOf); }
const EdgeKind& EdgeKind::attended() { return named(kAttended); }
const EdgeKind& EdgeKind::owns() { return named(kOwns); }
const EdgeKind& EdgeKind::assignedTo() { return named(kAssignedTo); }
const EdgeKind& EdgeKind::decided() { return named(kDecided); }
const EdgeKind& EdgeKind::mentions() { return named(kMentions); }
const EdgeKind& EdgeKind::about() { return named(kAbout); }
const EdgeKind& EdgeKind::prefers() { return named(kPrefers); }
const EdgeKind& EdgeKind::relatedTo() { return named(kRelatedTo); }

}  // namespace daxel
