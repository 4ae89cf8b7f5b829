#!/usr/bin/env python3
"""Writes fr_lexicon_cache.json and es_lexicon_cache.json, the small French and Spanish lexicons
the synthesis front-end tests and benchmarks read, from the words of fr_lexicon_words.txt and
es_lexicon_words.txt as espeak-ng pronounces them (voices "fr" and "es"), one token per
character, stress marks kept, its word-joining hyphens dropped. Capitalised words go into the case-sensitive table. The French
file lists the words of its word list that begin with an aspirated h under "hAspire" (a French
reader's list: espeak-ng does not mark them). Run from any folder:
python3 make-romance-lexicons.py"""

import json
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))

FRENCH_ASPIRATED_H = ["hache", "haricot", "hasard", "haut", "héros", "hibou", "honte", "huit"]


def pronounce(word, voice):
    ipa = subprocess.run(["espeak-ng", "-q", "--ipa", "-v", voice, word], check=True, capture_output=True,
                         text=True).stdout.strip()
    # espeak-ng joins unstressed words to the next with "-"; the lexicon holds words alone.
    return list(ipa.replace(" ", "").replace("\n", "").replace("-", ""))


def table(entries):
    # One entry a line, so that a change to the word list reads as a change of lines.
    lines = [json.dumps(word, ensure_ascii=False) + ": " + json.dumps(tokens, ensure_ascii=False)
             for word, tokens in sorted(entries.items())]
    return "{\n" + ",\n".join(lines) + "\n}"


def write(language, voice, aspirated):
    with open(os.path.join(HERE, language + "_lexicon_words.txt"), encoding="utf-8") as f:
        words = sorted({line.strip() for line in f if line.strip()})
    lower = {w: pronounce(w, voice) for w in words if w == w.lower()}
    case_sensitive = {w: pronounce(w, voice) for w in words if w != w.lower()}
    text = '{"caseSensitive": ' + table(case_sensitive) + ',\n"lower": ' + table(lower)
    if aspirated is not None:
        text += ',\n"hAspire": ' + json.dumps(sorted(w for w in aspirated if w in words), ensure_ascii=False)
    with open(os.path.join(HERE, language + "_lexicon_cache.json"), "w", encoding="utf-8") as f:
        f.write(text + "}\n")


def main():
    write("fr", "fr", FRENCH_ASPIRATED_H)
    write("es", "es", None)


if __name__ == "__main__":
    main()
