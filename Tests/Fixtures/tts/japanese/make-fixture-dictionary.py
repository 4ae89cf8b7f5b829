#!/usr/bin/env python3
"""Compiles the Japanese front end's fixture dictionary from ipadic's own sources.

Usage: make-fixture-dictionary.py IPADIC_SOURCES MECAB_DICT_INDEX SENTENCES OUT_FOLDER

Keeps every ipadic entry whose surface occurs in the sentences (every entry when SENTENCES is
"-": the whole dictionary, which tts-demo reads without weights), with ipadic's char.def, unk.def
and matrix.def, and rewrites each feature string to the front end's layout: the first part of
speech, the pronunciation, the kana reading ("*" where ipadic has none). ipadic's sources are
EUC-JP; the compiled dictionary is UTF-8.
"""
import csv
import glob
import os
import shutil
import subprocess
import sys
import tempfile


def read(path):
    with open(path, encoding="euc-jp") as f:
        return f.read()


def rewritten(row, first_feature):
    """surface,left,right,cost then part of speech, pronunciation, reading."""
    pos = row[first_feature] if len(row) > first_feature else "*"
    reading = row[first_feature + 7] if len(row) > first_feature + 7 else "*"
    pronunciation = row[first_feature + 8] if len(row) > first_feature + 8 else "*"
    return row[:4] + [pos, pronunciation, reading]


def main():
    sources, dict_index, sentences, out = sys.argv[1:5]
    text = None
    if sentences != "-":
        with open(sentences, encoding="utf-8") as f:
            text = f.read()
    with tempfile.TemporaryDirectory() as work:
        rows = []
        for name in sorted(glob.glob(os.path.join(sources, "*.csv"))):
            for row in csv.reader(read(name).splitlines()):
                if row and row[0] and (text is None or row[0] in text):
                    rows.append(rewritten(row, 4))
        with open(os.path.join(work, "fixture.csv"), "w", encoding="utf-8", newline="") as f:
            csv.writer(f, lineterminator="\n").writerows(rows)
        unknown = [rewritten(row, 4) for row in csv.reader(read(os.path.join(sources, "unk.def")).splitlines()) if row]
        with open(os.path.join(work, "unk.def"), "w", encoding="utf-8", newline="") as f:
            csv.writer(f, lineterminator="\n").writerows(unknown)
        for name in ("char.def", "matrix.def"):
            with open(os.path.join(work, name), "w", encoding="utf-8") as f:
                f.write(read(os.path.join(sources, name)))
        with open(os.path.join(work, "dicrc"), "w", encoding="utf-8") as f:
            f.write("cost-factor = 800\nbos-feature = BOS/EOS,*,*\nconfig-charset = UTF-8\n")
        os.makedirs(out, exist_ok=True)
        subprocess.run([dict_index, "-d", work, "-o", out, "-f", "UTF-8", "-t", "UTF-8"], check=True,
                       stdout=subprocess.DEVNULL)
    shutil.copyfile(os.path.join(os.path.dirname(os.path.abspath(__file__)), "ja_words.txt"),
                    os.path.join(out, "ja_words.txt"))


if __name__ == "__main__":
    main()
