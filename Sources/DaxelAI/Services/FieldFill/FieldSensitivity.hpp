#pragma once
// Fields that ask for secrets (passwords, one-time codes, card and bank numbers, identity
// numbers, keys and tokens) recognised from their describing texts, for pages that do not mark
// them secure. Such a field is treated exactly like a secure one.

#include <string_view>

#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"

namespace daxel::FieldSensitivity {

/// Whole words, any letter case; "pin" unless "code" follows. "passwd" and the card codes with
/// their "2" ("CVV2", "CVC2", "CSC2") count as well.
inline constexpr std::string_view pattern =
    "(?i)\\b(password|passcode|passphrase|pass ?word|passwd|pwd|pin(?! ?code)|otp|one[- ]time|verification code|"
    "security code|auth(entication)? code|2fa|mfa|totp|cvc2?|cvv2?|csc2?|card ?number|credit card|debit card|iban|"
    "routing number|account number|ssn|social security|tax id|api[ _-]?key|secret|token)\\b";

/// Label, placeholder, help, tokenised page id and role description, joined by " | ", match
/// the pattern.
bool looksSecret(const FieldDescriptor& field);

}  // namespace daxel::FieldSensitivity
