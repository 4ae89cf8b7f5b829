#pragma once
// A text the chat agent offers the user to review, copy or insert into a field.

#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"
#include "DaxelCore/Models/Memory/Recall.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

struct DraftProposal {
    std::string text;
    std::string purpose;
    std::optional<TypedID<FieldDescriptor>> fieldID;  ///< the field the draft was written for
    std::vector<Citation> citations;
    bool operator==(const DraftProposal&) const = default;
};
DAXEL_RECORD(DraftProposal, text, purpose, fieldID, citations)

}  // namespace daxel
