#!/usr/bin/env python3
"""Compares what two builds' redactors left of the same sets (see README.md).

    compare.py <sets dir> <run A> <run B> <report dir> [--only set,set]

A run dir holds the driver's output for each set, <set>.out or <set>.out.zst. For each text:
  moved          the gated road's result differs (text, count or kinds)
  newly-clear    a secret value of the text is visible in B's gated output and not in A's
  closed         the reverse: visible in A's, not in B's
  keep-changed   a text without secrets ("keep") that B changes, where A left it or changed it otherwise
  roads-differ   the plain road's result differs from the gated one in B, not in A
  not-idempotent a second gated call changes B's output, not A's
  failed         B cannot redact the text, A could
Also B's own state, whatever A does: b-visible (a secret of the text visible in B's gated output)
and b-keep-changed (a keep text B changes), written as the classes are (their every-text lists,
which are large, only with --all-states), and <report dir>/shapes.tsv: per set and shape with a
claim, its texts, how many A and B get wrong (a keep changed, a secret visible) and the shortest
text B gets wrong, so a set's weak shapes read at a glance.
The counts go to stdout and <report dir>/counts.txt. Each class's texts go to <report dir>/<class>.tsv
(every text, shortest first: set, shape, text, A, B) and <report dir>/<class>.short.tsv (one text
per shape, the shortest, with how many texts the shape has: read these first) and
<report dir>/<class>.kinds.tsv (within each shape, its five commonest skeletons: the text and B's
result with runs of letters written "a", of digits "9").
"""

import argparse
import collections
import os
import subprocess
import sys

CLASSES = ["moved", "newly-clear", "closed", "keep-changed", "roads-differ", "not-idempotent", "failed"]
# B's own state, whatever A does: the secrets still visible, the keeps still changed.
STATES = ["b-visible", "b-keep-changed"]


def lines_of(path):
    if os.path.exists(path + ".zst"):
        proc = subprocess.Popen(["zstd", "-dcq", path + ".zst"], stdout=subprocess.PIPE)
        for raw in proc.stdout:
            yield raw.decode("utf-8", "surrogateescape").rstrip("\n")
        proc.wait()
        return
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        for line in f:
            yield line.rstrip("\n")


def run_file(run, name):
    for candidate in (os.path.join(run, name + ".out"),):
        if os.path.exists(candidate) or os.path.exists(candidate + ".zst"):
            return candidate
    return None


def sets_in(sets_dir):
    return sorted(f[:-4] for f in os.listdir(sets_dir) if f.endswith(".tsv"))


class Result:
    __slots__ = ("gated", "meta", "plain", "plain_meta", "second")

    def __init__(self, line):
        f = line.split("\t")
        if len(f) != 5:
            raise ValueError("a driver line without five fields: %r" % line[:200])
        self.gated, self.meta, self.plain, self.plain_meta, self.second = f

    def failed(self):
        return self.gated.startswith("\\!")

    def roads_differ(self):
        return self.plain != "=" or self.plain_meta != "="

    def not_idempotent(self):
        return self.second != "="


def skeleton(text):
    """The text with runs of letters as "a", of digits as "9" and of blanks as " "."""
    out = []
    for ch in text:
        c = "a" if ch.isalpha() else "9" if ch.isdigit() else " " if ch.isspace() else ch
        if not out or out[-1] != c or c not in "a9 ":
            out.append(c)
    return "".join(out)


def visible(secret, out):
    return not out.startswith("\\!") and secret in out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("sets")
    ap.add_argument("a")
    ap.add_argument("b")
    ap.add_argument("report")
    ap.add_argument("--only", default="")
    ap.add_argument("--all-states", action="store_true", help="write every text of b-visible and b-keep-changed too")
    args = ap.parse_args()
    os.makedirs(args.report, exist_ok=True)
    only = set(filter(None, args.only.split(",")))

    found = {c: [] for c in CLASSES + STATES}
    table = []
    # Per set and shape: texts, how many A and B get wrong (a keep changed, a secret visible), and
    # the shortest text B gets wrong.
    shapes = collections.OrderedDict()
    totals_b = collections.Counter()
    totals_a = collections.Counter()
    for name in sets_in(args.sets):
        if only and name not in only:
            continue
        fa, fb = run_file(args.a, name), run_file(args.b, name)
        if fa is None or fb is None:
            print("%s: no output in %s" % (name, args.a if fa is None else args.b), file=sys.stderr)
            continue
        counts = collections.Counter()
        n = 0
        for set_line, la, lb in zip_strict(lines_of(os.path.join(args.sets, name + ".tsv")), lines_of(fa), lines_of(fb), name):
            n += 1
            fields = set_line.split("\t")
            text, shape, kind, secrets = fields[0], fields[1], fields[2], fields[3:]
            a, b = Result(la), Result(lb)
            totals_b["lines-differ"] += la != lb
            hits = []
            if (a.gated, a.meta) != (b.gated, b.meta):
                hits.append("moved")
                for s in secrets:
                    va, vb = visible(s, a.gated), visible(s, b.gated)
                    if vb and not va:
                        hits.append("newly-clear")
                        break
                for s in secrets:
                    va, vb = visible(s, a.gated), visible(s, b.gated)
                    if va and not vb:
                        hits.append("closed")
                        break
                if kind == "keep" and b.gated != text:
                    hits.append("keep-changed")
                if b.failed() and not a.failed():
                    hits.append("failed")
            if b.roads_differ() and not a.roads_differ():
                hits.append("roads-differ")
            if b.not_idempotent() and not a.not_idempotent():
                hits.append("not-idempotent")
            totals_b["b-roads-differ"] += b.roads_differ()
            totals_b["b-not-idempotent"] += b.not_idempotent()
            totals_b["b-failed"] += b.failed()
            if kind == "keep" or secrets:
                wrong_a = a.gated != text if kind == "keep" else any(visible(s, a.gated) for s in secrets)
                wrong_b = b.gated != text if kind == "keep" else any(visible(s, b.gated) for s in secrets)
                st = shapes.setdefault((name, shape, kind), [0, 0, 0, None, None])
                st[0] += 1
                st[1] += wrong_a
                st[2] += wrong_b
                if wrong_b and (st[3] is None or len(text) < len(st[3])):
                    st[3], st[4] = text, b.gated
            if kind == "keep":
                totals_b["keeps"] += 1
                totals_b["keeps-changed"] += b.gated != text
                if b.gated != text:
                    found["b-keep-changed"].append((name, shape, text, a.gated, b.gated))
                totals_a["keeps-changed"] += a.gated != text
            elif secrets:
                totals_b["secret-texts"] += 1
                if any(visible(s, b.gated) for s in secrets):
                    totals_b["visible"] += 1
                    found["b-visible"].append((name, shape, text, a.gated, b.gated))
                totals_a["visible"] += any(visible(s, a.gated) for s in secrets)
            for h in hits:
                counts[h] += 1
                b_shown = b.gated
                if h == "roads-differ":
                    b_shown = "gated: %s | plain: %s %s" % (b.gated, b.plain, b.plain_meta)
                elif h == "not-idempotent":
                    b_shown = "first: %s | second: %s" % (b.gated, b.second)
                found[h].append((name, shape, text, a.gated, b_shown))
        table.append((name, n, counts))

    header = "%-8s %9s" % ("set", "texts") + "".join(" %14s" % c for c in CLASSES)
    rows = [header]
    for name, n, counts in table:
        rows.append("%-8s %9d" % (name, n) + "".join(" %14d" % counts[c] for c in CLASSES))
    rows.append("%-8s %9d" % ("all", sum(t[1] for t in table)) + "".join(" %14d" % sum(t[2][c] for t in table) for c in CLASSES))
    rows.append("")
    rows.append("texts whose driver line differs in any field (gated, plain, second call): %d" % totals_b["lines-differ"])
    rows.append("in B alone: roads differ %d, not idempotent %d, cannot redact %d" %
                (totals_b["b-roads-differ"], totals_b["b-not-idempotent"], totals_b["b-failed"]))
    rows.append("texts with secrets %d: a secret visible in A %d, in B %d; keeps %d: changed by A %d, by B %d" %
                (totals_b["secret-texts"], totals_a["visible"], totals_b["visible"], totals_b["keeps"], totals_a["keeps-changed"],
                 totals_b["keeps-changed"]))
    for c in CLASSES + STATES:
        if not found[c]:
            continue
        rows.append("")
        rows.append("%s, the largest shapes:" % c)
        for (name, shape), k in collections.Counter((e[0], e[1]) for e in found[c]).most_common(8):
            rows.append("  %8d  %s %s" % (k, name, shape))
    report = "\n".join(rows) + "\n"
    sys.stdout.write(report)
    with open(os.path.join(args.report, "counts.txt"), "w") as f:
        f.write(report)

    with open(os.path.join(args.report, "shapes.tsv"), "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write("# set\tshape\tclaim\ttexts\twrong in A\twrong in B\tshortest text wrong in B\tB's result\n")
        for (name, shape, kind), (n, wa, wb, text, out) in sorted(shapes.items()):
            f.write("\t".join([name, shape, kind, str(n), str(wa), str(wb), text or "", out or ""]) + "\n")

    for c in CLASSES + STATES:
        entries = sorted(found[c], key=lambda e: (len(e[2]), e[2]))
        if c in CLASSES or args.all_states:
            with open(os.path.join(args.report, c + ".tsv"), "w", encoding="utf-8", errors="surrogateescape") as f:
                for e in entries:
                    f.write("\t".join(e) + "\n")
        groups = collections.OrderedDict()
        for e in entries:
            key = (e[0], e[1])
            if key in groups:
                groups[key][0] += 1
            else:
                groups[key] = [1, e]
        with open(os.path.join(args.report, c + ".short.tsv"), "w", encoding="utf-8", errors="surrogateescape") as f:
            f.write("# texts of the shape\tset\tshape\ttext\tA\tB\n")
            for count, e in sorted(groups.values(), key=lambda g: (len(g[1][2]), -g[0])):
                f.write("\t".join([str(count)] + list(e)) + "\n")
        # Within a shape, its commonest skeletons of text and B's result, five at most.
        kinds = collections.defaultdict(collections.Counter)
        first = {}
        for e in entries:
            key = (e[0], e[1])
            sk = (skeleton(e[2]), skeleton(e[4]))
            kinds[key][sk] += 1
            first.setdefault((key, sk), e)
        with open(os.path.join(args.report, c + ".kinds.tsv"), "w", encoding="utf-8", errors="surrogateescape") as f:
            f.write("# texts of the shape\ttexts of the skeleton\tset\tshape\ttext\tA\tB\n")
            for key, _ in sorted(groups.items(), key=lambda g: (len(g[1][1][2]), -g[1][0])):
                for sk, k in kinds[key].most_common(5):
                    f.write("\t".join([str(groups[key][0]), str(k)] + list(first[(key, sk)])) + "\n")


def zip_strict(s, a, b, name):
    sentinel = object()
    while True:
        x, y, z = next(s, sentinel), next(a, sentinel), next(b, sentinel)
        if x is sentinel and y is sentinel and z is sentinel:
            return
        if x is sentinel or y is sentinel or z is sentinel:
            raise SystemExit("%s: the set and the two outputs have different numbers of lines" % name)
        yield x, y, z


if __name__ == "__main__":
    main()
