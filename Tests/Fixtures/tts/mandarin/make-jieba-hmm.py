#!/usr/bin/env python3
"""Turns jieba's character-tagging HMM (Debian's python3-jieba) into the three segmentation
tables of the Mandarin front end, and writes jieba's own HMM cut of every Han run of the corpus.

usage: make-jieba-hmm.py OUTPUT_FOLDER CORPUS

jieba_hmm_start.bin: 4 float32 LE in state order B, M, E, S. jieba_hmm_trans.bin: 16 float32,
row by row (from, to). jieba_hmm_emit.bin: per character its scalar (u32 LE) and 4 float32, in
ascending scalar order. Scores jieba lacks are written as -3.14e38. jieba-hmm-cuts.txt: one run
per line, its words separated by blanks, only runs whose characters all have emission scores in
every state (where jieba's unknown score and its ties cannot make the answers differ)."""
import os
import re
import struct
import sys
import time

sys.path.insert(0, "/usr/lib/python3/dist-packages")
import jieba.finalseg as finalseg  # noqa: E402

STATES = "BMES"
MISSING = -3.14e38


def f32(value):
    return struct.pack("<f", max(value, MISSING))


def main():
    out, corpus = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    start, trans, emit = finalseg.start_P, finalseg.trans_P, finalseg.emit_P
    with open(os.path.join(out, "jieba_hmm_start.bin"), "wb") as f:
        f.write(b"".join(f32(start.get(s, MISSING)) for s in STATES))
    with open(os.path.join(out, "jieba_hmm_trans.bin"), "wb") as f:
        f.write(b"".join(f32(trans[a].get(b, MISSING)) for a in STATES for b in STATES))
    chars = sorted(set().union(*(emit[s].keys() for s in STATES)))
    with open(os.path.join(out, "jieba_hmm_emit.bin"), "wb") as f:
        for c in chars:
            f.write(struct.pack("<I", ord(c)) + b"".join(f32(emit[s].get(c, MISSING)) for s in STATES))
    cut = getattr(finalseg, "__cut")
    runs = []
    with open(corpus, encoding="utf-8") as text:
        for line in text:
            runs += re.findall("[\u4e00-\u9fff]+", line)
    known = [r for r in runs if all(all(c in emit[s] for s in STATES) for c in r)]
    cuts = [list(cut(r)) for r in known]
    # Timed over the same runs again and again, for the segmenter benchmark to stand beside.
    rounds, begin = 0, time.perf_counter()
    while time.perf_counter() - begin < 1.0:
        for r in known:
            list(cut(r))
        rounds += 1
    elapsed = time.perf_counter() - begin
    with open(os.path.join(out, "jieba-hmm-cuts.txt"), "w", encoding="utf-8") as f:
        for words in cuts:
            f.write(" ".join(words) + "\n")
    characters = sum(len(r) for r in known) * rounds
    with open(os.path.join(out, "jieba-hmm-timing.txt"), "w", encoding="utf-8") as f:
        f.write(f"jieba HMM cut: {characters / elapsed:.0f} characters/s ({characters} characters in {elapsed:.3f} s)\n")


main()
