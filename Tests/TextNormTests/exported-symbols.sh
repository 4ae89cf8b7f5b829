#!/bin/sh
# The library's archive defines exactly the twelve functions of its interface under their C
# names, and nothing else whose name starts with textnorm_.
set -eu
lib="$1"
expected="textnorm_add_rule
textnorm_clear_rules
textnorm_free_string
textnorm_normalize
textnorm_normalize_sentence
textnorm_normalize_sentence_with_options
textnorm_remove_rule
textnorm_rule_count
textnorm_tn_fst
textnorm_tn_normalize
textnorm_tn_normalize_sentence
textnorm_version"
got="$(nm --defined-only --extern-only "$lib" | awk 'NF >= 3 && $2 == "T" { print $3 }' | grep '^textnorm_' | sort -u)"
if [ "$got" != "$expected" ]; then
    echo "exported functions differ:" >&2
    echo "expected:" >&2; echo "$expected" >&2
    echo "got:" >&2; echo "$got" >&2
    exit 1
fi
others="$(nm --defined-only --extern-only "$lib" | awk 'NF >= 3 { print $3 }' | grep '^textnorm_' | sort -u)"
if [ "$others" != "$expected" ]; then
    echo "other symbols named textnorm_: $others" >&2
    exit 1
fi
echo "twelve exports"
