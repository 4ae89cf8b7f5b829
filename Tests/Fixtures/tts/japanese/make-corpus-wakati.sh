#!/bin/sh
# Writes corpus-wakati.txt: MeCab's own segmentation of corpus.txt on the installed ipadic
# dictionary (mecab-ipadic-utf8), one sentence a line, without the trailing space.
set -eu
cd "$(dirname "$0")"
mecab -Owakati corpus.txt | sed 's/ $//' > corpus-wakati.txt
