#!/usr/bin/env python3
"""Builds the LuxTTS English lexicon from Debian's CMU pronouncing dictionary.

Run by hand after changing this script or hand_rows.tsv; it writes the lexicon as one raw
DEFLATE stream into the toolkit's resources (luxtts_en_us_lexicon.tsv.zz):

    scripts/luxtts-lexicon/generate.py [--stress path/to/cmudict-0.4.out] [path/to/cmudict-en-us.dict]

With --kokoro OUT.json it writes instead the same words in the Kokoro lexicon's format (one
token per phoneme character, "ʧ" and "ʤ" as single tokens, each word in its citation form and
the capital letters with their names), the English lexicon tts-demo speaks with when no
weights are installed; the build runs it so:

    scripts/luxtts-lexicon/generate.py --kokoro OUT.json

The dictionary (package pocketsphinx-en-us) gives ARPAbet without stress marks. The stress
comes from the older release of the same dictionary that Festival's lexicon package ships with
its syllables marked stressed or unstressed (package festlex-cmu,
/usr/share/festival/dicts/cmu/cmudict-0.4.out; install it, or give its path with --stress):
where that release has the word with the same vowels, its stressed syllables are taken, the
primary one being the stressed syllable the rules below choose (or the one nearest to it) and
the others secondary. Words it lacks get a primary stress placed by the rules alone.

Every word becomes a row whose `mid` form is its first pronunciation in the engine's phoneme
alphabet with its stress marks; a one-syllable word whose other pronunciation is the reduced
form gets the full form as `final` and the reduced one as `unstr`. The rows of hand_rows.tsv
(function words with their position variants, numbers, words the dictionary lacks) replace the
dictionary's rows.

The Kokoro lexicon is made from the committed LuxTTS lexicon, so the build needs neither
dictionary.
"""
import json
import pathlib
import re
import sys
import zlib

HERE = pathlib.Path(__file__).resolve().parent
DICTIONARY = pathlib.Path("/usr/share/pocketsphinx/model/en-us/cmudict-en-us.dict")
STRESS_DICTIONARY = pathlib.Path("/usr/share/festival/dicts/cmu/cmudict-0.4.out")
TARGET = HERE.parents[1] / "TegloAudio/Sources/TegloAudio/Resources/luxtts_en_us_lexicon.tsv.zz"
AUX = TARGET.parent / "luxtts_en_us_g2p_aux.json"

VOWELS = {"AA", "AE", "AH", "AO", "AW", "AY", "EH", "ER", "EY", "IH", "IY", "OW", "OY", "UH", "UW"}
CONSONANTS = {
    "B": "b", "CH": "tʃ", "D": "d", "DH": "ð", "F": "f", "G": "ɡ", "HH": "h", "JH": "dʒ", "K": "k",
    "L": "l", "M": "m", "N": "n", "NG": "ŋ", "P": "p", "R": "ɹ", "S": "s", "SH": "ʃ", "T": "t",
    "TH": "θ", "V": "v", "W": "w", "Y": "j", "Z": "z", "ZH": "ʒ",
}
STRESSED = {
    "AA": "ɑː", "AE": "æ", "AH": "ʌ", "AO": "ɔː", "AW": "aʊ", "AY": "aɪ", "EH": "ɛ", "ER": "ɜː",
    "EY": "eɪ", "IH": "ɪ", "IY": "iː", "OW": "oʊ", "OY": "ɔɪ", "UH": "ʊ", "UW": "uː",
}
UNSTRESSED = dict(STRESSED, AH="ə", ER="ɚ", IY="i")
# Full vowels that keep a secondary stress away from the primary one.
SECONDARY = {"AA", "AE", "AO", "AW", "AY", "EY", "OY", "EH", "IH", "UW"}
AFTER_PRIMARY_SECONDARY = {"AA", "AE", "AO", "AW", "AY", "EY", "OY"}

# Endings that leave the stress where the stem has it: (spelling, phones).
NEUTRAL_SUFFIXES = [
    ("ings", ["IH", "NG", "Z"]), ("ing", ["IH", "NG"]), ("ers", ["ER", "Z"]), ("er", ["ER"]),
    ("ments", ["M", "AH", "N", "T", "S"]), ("ment", ["M", "AH", "N", "T"]), ("ness", ["N", "AH", "S"]),
    ("less", ["L", "AH", "S"]), ("fully", ["F", "AH", "L", "IY"]), ("ful", ["F", "AH", "L"]),
    ("ly", ["L", "IY"]), ("ted", ["T", "IH", "D"]), ("ded", ["D", "IH", "D"]), ("ted", ["T", "AH", "D"]),
    ("ded", ["D", "AH", "D"]), ("es", ["IH", "Z"]), ("es", ["AH", "Z"]),
]
# Stems whose last syllable takes the stress.
FINAL_STRESS = ("eer", "ese", "ique", "oon", "ette", "aire", "self", "selves", "ee", "ade", "ine")
FINAL_STRESS_MIN_SYLLABLES = {"ee": 3, "ade": 3, "ine": 3}
PREFIXES_BEFORE_STRESS = ("be", "de", "re", "pre", "e", "se", "pro", "con", "com", "ex", "in", "en", "em", "im", "dis", "mis", "ob", "sub", "sus", "ad", "ac", "af", "al", "ap", "as", "at", "un")
PREFIXED_STEM_VOWELS = {"AA", "AE", "AO", "AW", "AY", "EH", "EY", "OW", "OY", "UW", "IH"}
R_LONG_O = ("ore", "oar", "oor", "our", "ourse")


def vowel_positions(phones):
    return [i for i, p in enumerate(phones) if p in VOWELS]


def strip_neutral(word, phones):
    """The stem's spelling and how many trailing vowels belong to stress-neutral endings."""
    trailing = 0
    changed = True
    while changed:
        changed = False
        for spelling, suffix in NEUTRAL_SUFFIXES:
            n = len(suffix)
            if word.endswith(spelling) and len(word) > len(spelling) + 2 and phones[-n:] == suffix:
                rest = phones[:-n]
                if len(vowel_positions(rest)) >= 1:
                    trailing += sum(1 for p in suffix if p in VOWELS)
                    phones, word, changed = rest, word[: -len(spelling)], True
                    break
    return word, trailing


def primary_index(word, phones):
    """Index into the vowel list of the syllable carrying the primary stress."""
    vowels = [phones[i] for i in vowel_positions(phones)]
    count = len(vowels)
    if count <= 1:
        return 0
    stem, trailing = strip_neutral(word, phones)
    candidates = count - trailing
    # "-tion", "-sion", "-cial", "-cious": the syllable before the "sh" syllable.
    if re.search(r"(ti|si|ci|xi)(on|al|ous|ent|ence|ency|an)s?$", stem) or re.search(r"(tio|sio|cia|cio)n", stem):
        for i in range(len(phones) - 2, 0, -1):
            if phones[i] in ("SH", "ZH", "CH") and i + 1 < len(phones) and phones[i + 1] in ("AH", "IH") :
                before = [v for v in vowel_positions(phones) if v < i]
                if before:
                    return len(before) - 1
    # "-ic", "-ics", "-ical", "-ically", "-ity", "-ify": the syllable before the ending.
    if re.search(r"(ic|ics|ical|ically|ity|ities|ify|ified|ial|ian|ians|ia|ious|eous|ium|ior|ual|uous|ular|ogy|ogist|ography|onomy|ometer)$", stem):
        ending = re.search(r"(ic|ics|ical|ically|ity|ities|ify|ified|ial|ian|ians|ia|ious|eous|ium|ior|ual|uous|ular|ogy|ogist|ography|onomy|ometer)$", stem).group(1)
        # Syllables after the stressed one.
        syllables = {"ic": 1, "ics": 1, "ical": 2, "ically": 3, "ity": 2, "ities": 2, "ify": 2, "ified": 2,
                     "ial": 2, "ian": 2, "ians": 2, "ia": 2, "ious": 2, "eous": 2, "ium": 2, "ior": 2,
                     "ual": 2, "uous": 2, "ular": 2, "ogy": 2, "ogist": 2, "ography": 2, "onomy": 2,
                     "ometer": 2}[ending]
        if ending == "ically" and candidates >= 3 and vowels[candidates - 1] == "IY" and vowels[candidates - 2] != "AH":
            syllables = 2  # the dictionary often drops the "a" of "-ically"
        index = candidates - 1 - syllables
        if ending in ("ial", "ian", "ians", "ia", "ious", "eous", "ium", "ior", "ual", "uous") and candidates >= 2 \
                and vowels[candidates - 2] not in ("IY", "UW") and vowels[candidates - 1] == "AH":
            index = candidates - 2  # the glide was written as a consonant ("Y AH", "W AH")
        if 0 <= index < count:
            return index
    if candidates >= 2:
        for ending in FINAL_STRESS:
            if stem.endswith(ending) and candidates >= FINAL_STRESS_MIN_SYLLABLES.get(ending, 2):
                return candidates - 1
    if re.match(r"(under|over)", stem) and candidates >= 3:
        return candidates - 1
    first = 0
    if candidates >= 2 and vowels[0] in ("IH", "AH", "EH") and any(
            stem.startswith(p) and len(stem) > len(p) + 2 for p in PREFIXES_BEFORE_STRESS) \
            and vowels[1] in PREFIXED_STEM_VOWELS:
        first = 1
    if first == 0 and vowels[0] == "AH" and re.match(r"[^aeiouy]*(u([b-df-hj-np-tv-z])(?!\2)[b-df-hj-np-tv-z]|ou[^s]|oth|ov)", stem):
        return 0  # a closed or "o"-spelled first syllable: stressed "u" as in "number", "mother", "country"
    for i in range(first, max(candidates, 1)):
        if vowels[i] != "AH" or i == candidates - 1:
            if vowels[i] == "AH" and i == candidates - 1 and i > 0:
                return first
            return i
    return first


def read_stress_dictionary(path):
    """word -> list of (phones, stressed vowel numbers, part of speech) from Festival's marked
    CMU dictionary.

    Its lines read ("word" pos (((syllable phones) stress) ...)); "ax" is the reduced "AH", a
    stress of 1 marks a primary or secondary stressed syllable alike, and pos is "n" or "v" where
    a noun and a verb are said differently ("nil" elsewhere)."""
    entries = {}
    line_pattern = re.compile(r'\("([^"]+)" (\S+) \((.*)\)\)\s*$')
    for line in path.read_text(encoding="latin-1").splitlines():
        match = line_pattern.match(line)
        if not match:
            continue
        phones, stressed = [], []
        for syllable, mark in re.findall(r"\(\(([^()]*)\) (\d)\)", match.group(3)):
            for phone in syllable.split():
                phone = "AH" if phone == "ax" else phone.upper()
                if phone == "R" and phones[-1:] == ["ER"]:
                    continue  # a few entries write the r of "er" twice ("s er r t")
                if phone in VOWELS:
                    if mark != "0":
                        stressed.append(sum(1 for p in phones if p in VOWELS))
                phones.append(phone)
        entries.setdefault(match.group(1), []).append((phones, stressed, match.group(2)))
    return entries


def marked_stress(word, phones, stress_entries):
    """The stressed vowel numbers the marked dictionary gives `phones` of `word`, or None.

    An entry with the same phones wins; else one with as many vowels (the releases differ
    in a consonant or a vowel's colour more often than in their syllables)."""
    candidates = stress_entries.get(word, [])
    vowels = len(vowel_positions(phones))
    for entry_phones, stressed, _ in candidates:
        if entry_phones == phones and stressed:
            return stressed
    for entry_phones, stressed, _ in candidates:
        if len(vowel_positions(entry_phones)) == vowels and stressed:
            return stressed
    return None


def choose_primary(word, phones, stressed=None):
    """The vowel number of the primary stress: the rules' choice, or among the syllables a
    marked dictionary stresses the one nearest to it."""
    primary = primary_index(word, phones)
    if stressed and primary not in stressed:
        primary = min(stressed, key=lambda n: (abs(n - primary), -n))
    return primary


def convert(word, phones, stress=True, stressed=None):
    """ARPAbet phones of `word` in the engine's alphabet, with a primary (and maybe secondary) mark.

    `stressed` holds the vowel numbers a marked dictionary stresses; without it the rules place
    the primary stress and a secondary one on a full vowel two syllables away."""
    positions = vowel_positions(phones)
    if not positions:
        return "".join(CONSONANTS.get(p, "") for p in phones)
    primary = choose_primary(word, phones, stressed) if stress else -1
    marks = {}
    if stress and stressed:
        for n in stressed:
            marks[positions[n]] = "ˌ"
        marks[positions[primary]] = "ˈ"
    elif stress:
        marks[positions[primary]] = "ˈ"
        for n, at in enumerate(positions):
            if n <= primary - 2 and phones[at] in SECONDARY:
                marks[at] = "ˌ"
                break
        for n, at in enumerate(positions):
            if n >= primary + 2 and phones[at] in AFTER_PRIMARY_SECONDARY:
                marks[at] = "ˌ"
    out = []
    for i, p in enumerate(phones):
        nxt = phones[i + 1] if i + 1 < len(phones) else None
        if p in VOWELS:
            strong = i in marks
            if p == "AO" and nxt == "R" and any(s in word for s in R_LONG_O):
                sound = "oː"
            elif p == "ER" and strong:
                sound = "ɜː" + ("ɹ" if nxt in VOWELS else "")
            elif p == "IY" and not strong and nxt is None and len(positions) == 1:
                sound = "iː"
            else:
                sound = (STRESSED if strong or (p == "AH" and len(positions) == 1) else UNSTRESSED)[p]
                if len(positions) == 1 and p == "AH" and not stress:
                    sound = "ə"
            out.append(marks.get(i, "") + sound)
        elif p == "T" and 0 < i and nxt in VOWELS and (phones[i - 1] in VOWELS or phones[i - 1] == "R") \
                and (i + 1) not in marks:
            out.append("ɾ")
        else:
            out.append(CONSONANTS[p])
    return "".join(out)


def reduced(phones):
    vowels = [p for p in phones if p in VOWELS]
    return len(vowels) == 1 and vowels[0] in ("AH", "IH", "ER")


def rows_from_dictionary(path, stress_entries):
    prons = {}
    for line in path.read_text(encoding="utf-8").splitlines():
        parts = line.split()
        if len(parts) < 2:
            continue
        word = re.sub(r"\(\d+\)$", "", parts[0])
        if not re.fullmatch(r"[a-z][a-z'.\-]*|'[a-z]+", word):
            continue
        if any(p not in VOWELS and p not in CONSONANTS for p in parts[1:]):
            continue
        prons.setdefault(word, []).append(parts[1:])
    rows = {}
    for word, forms in prons.items():
        first = forms[0]
        row = [convert(word, first, stressed=marked_stress(word, first, stress_entries))]
        if len(vowel_positions(first)) == 1 and len(forms) > 1:
            # Only a full form of one syllable too: a spelled-out reading ("C U S" beside "cus")
            # is another word, not the stressed form of this one.
            full = next((f for f in forms if not reduced(f) and len(vowel_positions(f)) == 1), None)
            weak = next((f for f in forms if reduced(f)), None)
            if full is not None and weak is not None:
                row = [convert(word, full, stress=False), convert(word, full, stressed=marked_stress(word, full, stress_entries)), convert(word, weak, stress=False)]
        rows[word] = row
    return rows


# Noun and verb pairs of the marked dictionary that are not the homographs a reader meets:
# "does" (deer), "axes" (axis), "analyses" (analysis), "reading" (the town) and the like.
NOT_HOMOGRAPHS = {"does", "axes", "analyses", "reading", "baths", "mouth"}


def update_aux_homographs(stress_entries):
    """Adds to the aux file's homographs every word the marked dictionary says one way as a noun
    and another as a verb. Hand-written entries stay as they are; the words added are listed
    under "homographs_from_dictionary" (a key the engine does not read) so that the next run
    replaces them instead of taking them for hand-written ones."""
    text = AUX.read_text(encoding="utf-8")
    aux = json.loads(text)
    generated_before = set(aux.get("homographs_from_dictionary", []))
    homographs = {word: forms for word, forms in aux["homographs"].items() if word not in generated_before}
    added = []
    for word, entries in sorted(stress_entries.items()):
        by_part = {pos: (phones, stressed) for phones, stressed, pos in entries if pos in ("n", "v")}
        if word in homographs or word in NOT_HOMOGRAPHS or set(by_part) != {"n", "v"} or not re.fullmatch(r"[a-z]+", word):
            continue
        # Only the English shift of stress: the noun stressed before the verb (a record, to
        # record). Pairs that differ otherwise are few and partly mislabelled ("address").
        if choose_primary(word, *by_part["n"]) >= choose_primary(word, *by_part["v"]):
            continue
        if word.endswith("s") and any(phones[-1] not in ("S", "Z") for phones, _ in by_part.values()):
            continue  # an entry that lost its plural ("defects")
        verb = convert(word, by_part["v"][0], stressed=by_part["v"][1])
        noun = convert(word, by_part["n"][0], stressed=by_part["n"][1])
        if verb != noun:
            homographs[word] = {"verb": verb, "noun": noun}
            added.append(word)

    def block(entries, indent="    "):
        return ",\n".join(indent + json.dumps(key, ensure_ascii=False) + ": " + json.dumps(value, ensure_ascii=False)
                           for key, value in entries)

    start = text.index('  "homographs": {\n') + len('  "homographs": {\n')
    end = text.index("\n  },", start)
    text = text[:start] + block(homographs.items()) + text[end:]
    listing = '  "homographs_from_dictionary": ' + json.dumps(added) + ",\n"
    if "homographs_from_dictionary" in aux:
        text = re.sub(r'  "homographs_from_dictionary": \[[^\]]*\],\n', lambda _: listing, text)
    else:
        text = text.replace('  "homographs": {\n', listing + '  "homographs": {\n', 1)
    json.loads(text)
    AUX.write_text(text, encoding="utf-8")
    print(f"{len(homographs) - len(added)} hand-written and {len(added)} dictionary homographs: {AUX}")


def hand_rows():
    rows = {}
    for line in (HERE / "hand_rows.tsv").read_text(encoding="utf-8").split("\n"):
        fields = line.split("\t")
        if len(fields) >= 2:
            rows[fields[0]] = fields[1:]
    return rows


def kokoro_tokens(pronunciation):
    return list(pronunciation.replace("tʃ", "ʧ").replace("dʒ", "ʤ").replace(" ", ""))


def write_kokoro(rows, target):
    """The rows' citation forms (`final`, else `mid`) as a Kokoro lexicon file."""
    letters = json.loads(AUX.read_text(encoding="utf-8"))["letters"]
    lower = {}
    for key, fields in rows.items():
        citation = fields[1] if len(fields) > 1 and fields[1] else fields[0]
        if key in letters and citation.replace("ˈ", "") == letters[key].replace("ˈ", ""):
            # A word of one letter ("a") is read as the word; the letter's name is the upper-case entry.
            citation = fields[0]
        if citation and key == key.lower():
            lower[key] = kokoro_tokens(citation)
    # The letters' names under their capitals, but for a letter that is also a word read otherwise
    # ("A lot of people" begins with the article, not the letter).
    case_sensitive = {letter.upper(): kokoro_tokens(name) for letter, name in letters.items()
                      if letter not in lower or lower[letter] == kokoro_tokens(name)}

    def table(entries):
        return "{\n" + ",\n".join(json.dumps(word, ensure_ascii=False) + ": " + json.dumps(tokens, ensure_ascii=False)
                                   for word, tokens in sorted(entries.items())) + "\n}"

    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_text('{"caseSensitive": ' + table(case_sensitive) + ',\n"lower": ' + table(lower) + "}\n",
                      encoding="utf-8")
    print(f"{len(lower)} words: {target}")


def committed_rows():
    """The rows of the committed lexicon, as this script last wrote them."""
    text = zlib.decompress(TARGET.read_bytes(), -15).decode("utf-8")
    return {fields[0]: fields[1:] for fields in (line.split("\t") for line in text.split("\n")) if len(fields) >= 2}


def main():
    arguments = sys.argv[1:]
    if arguments[:1] == ["--kokoro"] and len(arguments) == 2:
        write_kokoro(committed_rows(), pathlib.Path(arguments[1]))
        return
    stress_source = STRESS_DICTIONARY
    if arguments[:1] == ["--stress"] and len(arguments) >= 2:
        stress_source, arguments = pathlib.Path(arguments[1]), arguments[2:]
    source = pathlib.Path(arguments[0]) if arguments else DICTIONARY
    for needed, package in ((source, "pocketsphinx-en-us"), (stress_source, "festlex-cmu")):
        if not needed.is_file():
            sys.exit(f"generate.py: {needed} is missing (install the Debian package {package} or give its path)")
    stress_entries = read_stress_dictionary(stress_source)
    rows = rows_from_dictionary(source, stress_entries)
    generated = len(rows)
    rows.update(hand_rows())
    text = "".join(key + "\t" + "\t".join(fields).rstrip("\t") + "\n" for key, fields in sorted(rows.items()))
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = packer.compress(text.encode("utf-8")) + packer.flush()
    TARGET.write_bytes(packed)
    print(f"{generated} dictionary words, {len(rows)} rows, {len(text.encode())} bytes -> {len(packed)} bytes: {TARGET}")
    update_aux_homographs(stress_entries)


if __name__ == "__main__":
    main()
