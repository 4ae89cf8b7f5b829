#pragma once
// Checksum and plausibility tests that confirm a redaction candidate before it is replaced:
// payment card numbers, United States social security numbers, international bank account
// numbers, Aadhaar numbers and mixed-case secret keys. Each answers true or false and never
// changes the text.

#include <string_view>

namespace daxel::RedactionValidators {

/// 13 to 19 digits whose Luhn checksum is valid (separators and letters are skipped).
bool passesLuhn(std::string_view candidate);
/// At least one upper-case and at least one lower-case character.
bool isMixedCaseToken(std::string_view candidate);
/// 9 digits: area neither 000 nor 666 and below 900, group not 00, serial not 0000.
bool isPlausibleSSN(std::string_view candidate);
/// Passes the IBAN mod-97 check (white space ignored, letters in either case).
bool isValidIBAN(std::string_view candidate);
/// 12 digits, the first at least 2, with a valid Verhoeff checksum.
bool passesVerhoeff(std::string_view candidate);

}  // namespace daxel::RedactionValidators
