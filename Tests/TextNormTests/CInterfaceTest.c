/* The library through its header as a C11 program: every one of the twelve functions, with
 * the results freed the documented way. Exits non-zero on the first failed check. */

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "textnorm.h"

static int failures = 0;

static void check(int condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "CInterfaceTest: failed: %s\n", what);
        ++failures;
    }
}

/* Checks a text result against the expected text (NULL: no result) and frees it. */
static void expect(char* result, const char* expected, const char* what) {
    if (expected == NULL) {
        check(result == NULL, what);
    } else {
        check(result != NULL && strcmp(result, expected) == 0, what);
    }
    textnorm_free_string(result);
}

int main(void) {
    const char* version = textnorm_version();
    check(version != NULL && strcmp(version, "0.3.0") == 0, "version is 0.3.0");
    check(textnorm_version() == version, "version is one static string");

    check(textnorm_rule_count() == 0, "no rules at first");
    textnorm_add_rule("New York", "NYC");
    textnorm_add_rule("new york", "N.Y.");
    check(textnorm_rule_count() == 1, "a rule with the same spoken form is replaced");

    expect(textnorm_normalize("  NEW YORK "), "N.Y.", "normalize applies the rule");
    expect(textnorm_normalize_sentence("I love  new york!"), "I love N.Y.!", "normalize_sentence");
    expect(textnorm_normalize_sentence_with_options("I love new york", 0, 0, 0), "I love N.Y.",
           "normalize_sentence_with_options");
    expect(textnorm_normalize_sentence_with_options("I love new york", 1, 1, 1), "I love new york",
           "one pretoken a span cannot hold the rule");
    expect(textnorm_tn_normalize("  hello "), "hello", "tn_normalize trims");
    expect(textnorm_tn_normalize_sentence("Hello!world"), "Hello! world", "tn_normalize_sentence");
    expect(textnorm_tn_fst(" as is ", "de"), " as is ", "tn_fst keeps the words it does not read, and their white space");
    expect(textnorm_tn_fst("I have 3 cats", "en"), "I have three cats", "tn_fst says English numbers");
    expect(textnorm_tn_fst("x", "en-US"), NULL, "tn_fst refuses an unknown code");
    expect(textnorm_normalize(NULL), NULL, "NULL gives NULL");
    expect(textnorm_normalize_sentence("\x80"), NULL, "invalid UTF-8 gives NULL");

    check(textnorm_remove_rule("NEW YORK") == 1, "remove_rule ignores case");
    check(textnorm_remove_rule("new york") == 0, "a second remove finds nothing");
    textnorm_add_rule("a", "b");
    textnorm_add_rule("c", "d");
    textnorm_clear_rules();
    check(textnorm_rule_count() == 0, "clear_rules empties the store");

    textnorm_free_string(NULL);

    if (failures == 0) printf("C interface checks passed\n");
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
