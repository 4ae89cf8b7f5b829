#!/usr/bin/env python3
"""Writes pinyin_single.bin and pinyin_phrases.bin beside this script from pinyin-fixture.tsv.

Single-character records: scalar value (u32 LE), reading count (u8), then per reading its
UTF-8 length (u8) and bytes. Phrase records: key length (u16 LE), the key's UTF-8 bytes, then
the readings as above. Records are written in the order of the TSV."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def readings(items):
    out = bytearray([len(items)])
    for r in items:
        data = r.encode("utf-8")
        out += bytes([len(data)]) + data
    return bytes(out)


singles, phrases = bytearray(), bytearray()
with open(os.path.join(here, "pinyin-fixture.tsv"), encoding="utf-8") as tsv:
    for line in tsv:
        line = line.rstrip("\n")
        if not line or line.startswith("#"):
            continue
        key, values = line.split("\t")
        items = values.split(" ")
        if len(key) == 1:
            singles += struct.pack("<I", ord(key)) + readings(items)
        else:
            if len(items) != len(key):
                raise SystemExit(f"{key}: {len(items)} readings for {len(key)} characters")
            data = key.encode("utf-8")
            phrases += struct.pack("<H", len(data)) + data + readings(items)

with open(os.path.join(here, "pinyin_single.bin"), "wb") as f:
    f.write(singles)
with open(os.path.join(here, "pinyin_phrases.bin"), "wb") as f:
    f.write(phrases)
