#pragma once
// The words by which people label a password or a PIN, language by language: the labels, the
// words that join a label to its value in a sentence ("ist", "est", "to", "は"), and the words
// that follow a label when a sentence talks about the password instead of giving it ("falsch",
// "incorrect", "неверный"). The redaction rules for passwords and PINs are built from this
// table; the table itself is data (PasswordLabels.cpp), written by hand for this project from
// the developers' knowledge of the languages.

#include <string_view>
#include <vector>

namespace daxel::PasswordLabels {

struct Language {
    /// ISO 639-1 code.
    std::string_view code;
    /// What labels a password, passphrase or passcode, in lower case; words apart by one space.
    std::vector<std::string_view> passwordLabels;
    /// What labels a PIN (whose value is 4 to 8 digits).
    std::vector<std::string_view> pinLabels;
    /// Words standing between a label and its value, apart from both by white space ("ist").
    std::vector<std::string_view> copulas;
    /// Particles written right after the label, without a space ("は", "是", "는").
    std::vector<std::string_view> particles;
    /// Words that, right after a label and its joining word or colon, describe the password
    /// ("wrong", "too", "expired"): the text is then an ordinary sentence, not a secret.
    std::vector<std::string_view> ordinary;
    /// The script separates words: a label starts a word. False for scripts written without
    /// spaces (Japanese, Chinese) and where labels take particles (Korean, Hindi).
    bool wordsApart = true;
};

/// Every language of the table, English first.
const std::vector<Language>& languages();

}  // namespace daxel::PasswordLabels
