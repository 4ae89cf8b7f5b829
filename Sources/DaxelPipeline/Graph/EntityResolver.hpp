#pragma once
// Which stored node an extracted entity is: the node the model proposed when its kind and
// names agree, otherwise the best of the nodes found under the entity's names, with the other
// nodes that carry the same full name as duplicates to fold into it. Reads only.

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "DaxelCore/Models/Memory/ExtractionContext.hpp"
#include "DaxelCore/Protocols/GraphStore.hpp"

namespace daxel::pipeline {

struct EntityResolver {
    std::shared_ptr<GraphStore> store;

    struct Resolution {
        /// Absent when the entity is new.
        std::optional<Node> survivor;
        /// Further stored nodes that are the same entity, in the order to fold them in.
        std::vector<Node> duplicates;
        bool operator==(const Resolution&) const = default;
    };

    using ContextNodes = std::unordered_map<TypedID<Node>, Node>;

    /// Throws what the store throws.
    Resolution resolve(const ExtractedEntity& entity, const ContextNodes& contextNodes) const;
};

}  // namespace daxel::pipeline
