#include "DaxelCore/Models/Insertion/InsertionAuthorization.hpp"

#include "DaxelCore/Privacy/SHA256Digest.hpp"

namespace daxel {

std::string InsertionAuthorization::digest(std::string_view text) { return SHA256Digest::hexString(text); }

InsertionAuthorization InsertionAuthorization::userConfirmed(std::string_view text, const InsertionTarget& target,
                                                             InsertionPlacement placement, Trigger trigger, Date at) {
    return InsertionAuthorization{UUID::make(), target.token, digest(text), placement, trigger, at};
}

bool InsertionAuthorization::covers(std::string_view text, const InsertionTarget& target, InsertionPlacement where,
                                    Date at) const {
    if (targetToken != target.token || placement != where) return false;
    if (textDigest != digest(text)) return false;
    return at.secondsSince(issuedAt) <= validity && issuedAt.secondsSince(at) <= allowedClockSkew;
}

}  // namespace daxel
