#!/usr/bin/python3
"""Writes the clustering fixtures of the offline diarizer's tests.

iris.csv and wine.csv: the Iris measurements (150 x 4, three species) and the UCI Wine data
(178 x 13, three cultivars), public domain, as shipped in scikit-learn's datasets folder; each
line holds the features and then the class label.

linkage-<name>.csv: SciPy's centroid-linkage matrix of the raw rows
(scipy.cluster.hierarchy.linkage(method='centroid')), one merge per line: the two nodes, the
distance and the size, distances in shortest round-trip form.

cuts-<name>.csv: the clusters of the L2-normalised rows cut at a distance threshold, one line
per threshold: the threshold, then one label per row numbered by first appearance. The cut is
top-down: a node whose merge distance is at most the threshold holds all rows below it, a
node above it is split (centroid linkage has inversions, so this is not SciPy's fcluster).

Needs SciPy and scikit-learn (only to regenerate these files; the tests read them as text).
"""
import os
import sys

import numpy as np
from scipy.cluster.hierarchy import linkage

HERE = os.path.dirname(os.path.abspath(__file__))
THRESHOLDS = [0.01, 0.02, 0.035, 0.05, 0.08, 0.1, 0.2, 0.6]


def load(name):
    import sklearn.datasets
    path = os.path.join(os.path.dirname(sklearn.datasets.__file__), "data", name)
    with open(path) as f:
        f.readline()
        rows = [line.strip().split(",") for line in f if line.strip()]
    return np.array([[float(v) for v in r[:-1]] for r in rows]), [int(r[-1]) for r in rows]


def cut(Z, n, t):
    labels = [-1] * n
    next_label = 0

    def members(node):
        if node < n:
            return [node]
        row = Z[node - n]
        return members(int(row[0])) + members(int(row[1]))

    stack = [2 * n - 2]
    while stack:
        node = stack.pop()
        if node < n:
            labels[node] = next_label
            next_label += 1
        elif Z[node - n][2] <= t:
            for m in members(node):
                labels[m] = next_label
            next_label += 1
        else:
            stack.append(int(Z[node - n][1]))
            stack.append(int(Z[node - n][0]))
    remap = {}
    return [remap.setdefault(l, len(remap)) for l in labels]


def main():
    sys.setrecursionlimit(10000)
    for name, source in (("iris", "iris.csv"), ("wine", "wine_data.csv")):
        X, y = load(source)
        with open(os.path.join(HERE, name + ".csv"), "w") as f:
            for row, label in zip(X, y):
                f.write(",".join(repr(float(v)) for v in row) + "," + str(label) + "\n")
        Z = linkage(X, method="centroid")
        with open(os.path.join(HERE, "linkage-" + name + ".csv"), "w") as f:
            for a, b, d, s in Z:
                f.write("%d,%d,%s,%d\n" % (a, b, repr(float(d)), s))
        norms = np.sqrt((X * X).sum(axis=1))
        Xn = X / norms[:, None]
        Zn = linkage(Xn, method="centroid")
        # A threshold next to a merge distance would make the cut depend on rounding.
        assert min(abs(d - t) for d in Zn[:, 2] for t in THRESHOLDS) > 1e-9
        with open(os.path.join(HERE, "cuts-" + name + ".csv"), "w") as f:
            for t in THRESHOLDS:
                f.write(repr(t) + "," + ",".join(str(l) for l in cut(Zn, len(X), t)) + "\n")


if __name__ == "__main__":
    main()
