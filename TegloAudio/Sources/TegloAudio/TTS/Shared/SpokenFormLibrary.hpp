#pragma once
// The one seam through which the synthesis front ends reach the text normalisation library's
// spoken-form grammars: its two C functions, the library's own by default. Tests install others.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace teglo {

struct SpokenFormLibrary {
    /// textnorm_tn_fst: a NUL-terminated text and language code; a new text or NULL.
    std::function<char*(const char* text, const char* code)> tnFst;
    /// textnorm_free_string: releases what tnFst returned.
    std::function<void(char* result)> freeString;

    /// The text normalisation library's functions.
    static SpokenFormLibrary standard();
    /// The library in use now.
    static SpokenFormLibrary current();
    /// Puts `library` in use and gives back the one it replaces.
    static SpokenFormLibrary install(SpokenFormLibrary library);

    /// The spoken form of the text by the current library's grammars for the language code; none
    /// when the library gives no result. A text holding a NUL character is not handed to the
    /// library (it would see only what comes before the NUL) and gives none. Every result is
    /// copied, then released exactly once.
    static std::optional<std::string> spokenForm(std::string_view text, std::string_view code);
};

}  // namespace teglo
