#pragma once
// Checksum and plausibility tests that confirm a redaction candidate before it is replaced:
// payment card numbers, United States social security numbers, international bank account
// numbers, Aadhaar numbers and mixed-case secret keys. Each answers true or false and never
// changes the text.

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace daxel::RedactionValidators {

/// 13 to 19 digits whose Luhn checksum is valid (separators and letters are skipped).
bool passesLuhn(std::string_view candidate);
/// The card numbers in a run of digit groups separated by single separators. A run of 13 to
/// 19 digits printed as a card (one group, or groups of at least four digits) that passes the
/// Luhn check is one card. Otherwise, of the runs of 13 to 19 digits inside it that start and
/// end at a group boundary (a separator or the run's edge) and, when they span several groups,
/// hold only groups of at least four digits, the longest that passes (the leftmost among
/// equally long ones), then the same on either side of it. Without any, a run of 13 to 19
/// digits that passes, in groups of at least four digits but the last, is one card. Each as its
/// UTF-16 start and length within `run`, from left to right; empty when there is none.
std::vector<std::pair<std::size_t, std::size_t>> luhnSubRuns(std::u16string_view run);
/// At least one upper-case and at least one lower-case character.
bool isMixedCaseToken(std::string_view candidate);
/// 9 digits: area neither 000 nor 666 and below 900, group not 00, serial not 0000.
bool isPlausibleSSN(std::string_view candidate);
/// Passes the IBAN mod-97 check (white space ignored, letters in either case).
bool isValidIBAN(std::string_view candidate);
/// 12 digits, the first at least 2, with a valid Verhoeff checksum.
bool passesVerhoeff(std::string_view candidate);

}  // namespace daxel::RedactionValidators
