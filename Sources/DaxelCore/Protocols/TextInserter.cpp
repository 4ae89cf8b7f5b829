#include "DaxelCore/Protocols/TextInserter.hpp"

#include "DaxelCore/Support/DaxelError.hpp"

namespace daxel {

bool SpentAuthorizations::spend(const InsertionAuthorization& authorization, Date now) {
    std::lock_guard lock(mutex_);
    // An authorization older than its validity covers nothing any more; its id can go.
    std::erase_if(spent_, [&](const auto& entry) {
        return now.secondsSince(entry.second) > InsertionAuthorization::validity;
    });
    return spent_.emplace(authorization.id, authorization.issuedAt).second;
}

InsertionOutcome TextInserter::insert(std::string_view text, const InsertionTarget& target,
                                      InsertionPlacement placement, const InsertionAuthorization& authorization) {
    const Date now = clock().now();
    const auto notConfirmed = [] {
        return DaxelError::invalidInput("This insertion was not confirmed for this text and field.");
    };
    if (!authorization.covers(text, target, placement, now)) throw notConfirmed();
    std::optional<InsertionMode> mode;
    switch (placement) {
        case InsertionPlacement::replaceSelection: mode = InsertionMode::replaceSelection; break;
        case InsertionPlacement::atCaret: mode = InsertionMode::atCursor; break;
        case InsertionPlacement::append:
            throw DaxelError::insertionFailed("Appending is not supported by this inserter.");
        case InsertionPlacement::replaceField:
            throw DaxelError::insertionFailed("Replacing a whole field is not supported by this inserter.");
    }
    if (!spent_.spend(authorization, now)) throw notConfirmed();
    return insert(text, target, *mode);
}

}  // namespace daxel
