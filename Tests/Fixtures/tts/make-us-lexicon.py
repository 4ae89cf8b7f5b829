#!/usr/bin/env python3
"""Writes us_lexicon_cache.json, the small English lexicon the synthesis front-end tests read, from
the words of us_lexicon_words.txt as espeak-ng pronounces them in American English. Each
pronunciation is split into one token per character ("tʃ" and "dʒ" become "ʧ" and "ʤ", as the
Kokoro vocabulary writes them). The single capital letters, with their letter names, and "Polish"
go into the case-sensitive table. Run from any folder: python3 make-us-lexicon.py"""

import json
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))


def pronounce(word):
    ipa = subprocess.run(["espeak-ng", "-q", "--ipa", "-v", "en-us", word], check=True, capture_output=True,
                         text=True).stdout.strip()
    ipa = ipa.replace("tʃ", "ʧ").replace("dʒ", "ʤ").replace(" ", "")
    return list(ipa)


def main():
    with open(os.path.join(HERE, "us_lexicon_words.txt"), encoding="utf-8") as f:
        words = [line.strip() for line in f if line.strip()]
    lower = {word.lower(): pronounce(word) for word in words}
    case_sensitive = {letter: pronounce(letter) for letter in "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}
    case_sensitive["Polish"] = pronounce("Polish")
    # One entry a line, so that a change to the word list reads as a change of lines.
    def table(entries):
        lines = [json.dumps(word, ensure_ascii=False) + ": " + json.dumps(tokens, ensure_ascii=False)
                 for word, tokens in sorted(entries.items())]
        return "{\n" + ",\n".join(lines) + "\n}"

    with open(os.path.join(HERE, "us_lexicon_cache.json"), "w", encoding="utf-8") as f:
        f.write('{"caseSensitive": ' + table(case_sensitive) + ',\n"lower": ' + table(lower) + "}\n")


if __name__ == "__main__":
    main()
