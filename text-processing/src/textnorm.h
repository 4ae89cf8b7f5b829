/*
 * textnorm: text normalisation for the speech toolkit.
 *
 * Inverse normalisation turns spoken English into written form ("twenty five dollars" into
 * "$25"); spoken-form normalisation turns written text into words, by English rules or by the
 * finite-state grammars of seven languages. User rules (a spoken phrase and its written form)
 * are asked first during inverse normalisation.
 *
 * Every text argument is a NUL-terminated UTF-8 string that the library only reads during the
 * call. A NULL argument or one that is not valid UTF-8 gives a NULL result (textnorm_add_rule
 * does nothing, textnorm_remove_rule returns 0).
 *
 * Every text result is a new allocation owned by the caller: hand it back to
 * textnorm_free_string unchanged (same pointer, terminating NUL in place, nothing shortened),
 * exactly once, and never release it any other way. Results are independent of each other and
 * of later calls. Any function may be called from any thread, concurrently with any other; no
 * set-up or shut-down call exists.
 */
#ifndef TEXTNORM_H
#define TEXTNORM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define TEXTNORM_NOEXCEPT noexcept
#else
#define TEXTNORM_NOEXCEPT
#endif

/* Inverse normalisation of one phrase (the whole text at once); the text trimmed when nothing
 * recognises it. */
char* textnorm_normalize(const char* input) TEXTNORM_NOEXCEPT;

/* Inverse normalisation of a sentence, span by span (at most 16 pretokens a span). An empty or
 * all-whitespace text gives "". */
char* textnorm_normalize_sentence(const char* input) TEXTNORM_NOEXCEPT;

/* The same with the caller's options: aviation reading of numbers (flag), the longest span in
 * pretokens (0 means 16), and "second" read as a word rather than an ordinal (flag). Flags are
 * off when zero. */
char* textnorm_normalize_sentence_with_options(const char* input, int32_t aviation, uint32_t max_span_tokens,
                                               int32_t second_as_word) TEXTNORM_NOEXCEPT;

/* Spoken-form normalisation of one phrase by the English rules. */
char* textnorm_tn_normalize(const char* input) TEXTNORM_NOEXCEPT;

/* Spoken-form normalisation of a sentence by the English rules, span by span (16 pretokens).
 * A number written alone among words (digits, or three digits and four joined by a hyphen) is
 * said as textnorm_tn_fst(…, "en") says it among the same words: the rules delegate it to the
 * English grammars, so both readers give one reading of counts, years, codes and telephone
 * numbers. */
char* textnorm_tn_normalize_sentence(const char* input) TEXTNORM_NOEXCEPT;

/* Spoken-form normalisation of the whole text by the grammars of one language: exactly "en",
 * "zh", "ja", "fr", "es", "de" or "hi" (any other code gives NULL). Never NULL for a valid
 * text and a known code: a text the grammars do not accept comes back byte for byte. */
char* textnorm_tn_fst(const char* input, const char* language) TEXTNORM_NOEXCEPT;

/* Adds a user rule, or replaces the written form of the rule with the same spoken form
 * (compared in lower case). */
void textnorm_add_rule(const char* spoken, const char* written) TEXTNORM_NOEXCEPT;

/* Removes the user rule with that spoken form (compared in lower case): 1 when one was
 * removed, else 0. */
int32_t textnorm_remove_rule(const char* spoken) TEXTNORM_NOEXCEPT;

/* Removes every user rule. */
void textnorm_clear_rules(void) TEXTNORM_NOEXCEPT;

/* The number of user rules. */
uint32_t textnorm_rule_count(void) TEXTNORM_NOEXCEPT;

/* Releases a text result; NULL is ignored. */
void textnorm_free_string(char* result) TEXTNORM_NOEXCEPT;

/* The library's version, "0.3.0": a static string, never freed. */
const char* textnorm_version(void) TEXTNORM_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#undef TEXTNORM_NOEXCEPT

#endif /* TEXTNORM_H */
