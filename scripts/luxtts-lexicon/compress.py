#!/usr/bin/env python3
"""Writes the LuxTTS stand-in lexicon as one raw DEFLATE stream into the toolkit's resources."""
import pathlib
import zlib

here = pathlib.Path(__file__).resolve().parent
source = (here / "luxtts_en_us_lexicon.tsv").read_bytes()
packer = zlib.compressobj(9, zlib.DEFLATED, -15)
packed = packer.compress(source) + packer.flush()
target = here.parents[1] / "TegloAudio/Sources/TegloAudio/Resources/luxtts_en_us_lexicon.tsv.zz"
target.write_bytes(packed)
print(f"{len(source)} bytes -> {len(packed)} bytes: {target}")
