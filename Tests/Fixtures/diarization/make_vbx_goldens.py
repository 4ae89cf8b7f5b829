#!/usr/bin/python3
"""Writes the VBx fixture of the offline diarizer's tests, worked out with NumPy alone.

vbx-input.csv: line 1 the settings (T, D, S, maxIterations, epsilon, Fa, Fb), line 2 phi (D
values), line 3 the warm-start label of each row, then the T feature rows.
vbx-golden.csv: line 1 the ELBO after each iteration, line 2 pi, then the T rows of gamma.

The features are 300 rows of 16 values around four centres, with warm-start labels that are
right for most rows. The algorithm is Bayesian HMM clustering of x-vector sequences with a
speaker-switch probability of 0: a softmax per row.

Run with "--small" to print the one-iteration case T = 6, D = 3, S = 2 the test file spells out.
"""
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
LN_2PI = 1.8378770664093453


def softmax_rows(z):
    m = z.max(axis=1, keepdims=True)
    e = np.exp(z - m)
    s = e.sum(axis=1, keepdims=True)
    return e / s, (m + np.log(s)).ravel()


def vbx(X, phi, labels, S, max_iters, epsilon, Fa, Fb, smoothing=7.0):
    T, D = X.shape
    gamma = np.zeros((T, S))
    gamma[np.arange(T), labels] = 1.0
    gamma, _ = softmax_rows(smoothing * gamma)
    gamma = gamma / gamma.sum(axis=1, keepdims=True)
    pi = np.full(S, 1.0 / S)
    phi = np.maximum(phi, 1e-12)
    rho = X * np.sqrt(phi)
    G = -0.5 * ((X ** 2).sum(axis=1) + D * LN_2PI)
    elbos = []
    for it in range(max_iters):
        Nk = gamma.sum(axis=0)
        invL = 1.0 / (1.0 + Fa / Fb * Nk[:, None] * phi)
        alpha = Fa / Fb * invL * (gamma.T @ rho)
        log_p = Fa * (rho @ alpha.T - 0.5 * ((invL + alpha ** 2) @ phi) + G[:, None])
        gamma, frame_log = softmax_rows(log_p + np.log(np.maximum(pi, 1e-8)))
        log_px = frame_log.sum()
        pi = gamma.sum(axis=0)
        pi = pi / pi.sum()
        elbo = log_px + Fb * 0.5 * (np.log(invL).sum() - invL.sum() - (alpha ** 2).sum() + S * D)
        elbos.append(elbo)
        if it > 0 and abs(elbo - elbos[-2]) < epsilon:
            break
    return gamma, pi, elbos


def text(values):
    return ",".join(repr(float(v)) for v in values)


def main():
    if "--small" in sys.argv:
        X = np.array([[1.0, 0.5, -0.2], [0.9, 0.4, 0.0], [1.1, 0.6, -0.1],
                      [-1.0, 0.2, 0.3], [-0.8, 0.1, 0.5], [-1.2, 0.3, 0.4]])
        gamma, pi, elbos = vbx(X, np.array([2.0, 1.0, 0.5]), np.array([0, 0, 0, 1, 1, 0]), 2, 1, 1e-4, 0.07, 0.8)
        print("gamma", [text(r) for r in gamma])
        print("pi", text(pi))
        print("elbo", text(elbos))
        return
    rng = np.random.default_rng(27)
    T, D, S = 300, 16, 4
    centres = rng.normal(0.0, 1.5, size=(S, D))
    truth = rng.integers(0, S, size=T)
    X = centres[truth] + rng.normal(0.0, 1.0, size=(T, D))
    labels = truth.copy()
    flip = rng.random(T) < 0.15
    labels[flip] = rng.integers(0, S, size=flip.sum())
    phi = rng.uniform(0.5, 3.0, size=D)
    settings = (T, D, S, 20, 1e-4, 0.07, 0.8)
    gamma, pi, elbos = vbx(X, phi, labels, S, settings[3], settings[4], settings[5], settings[6])
    with open(os.path.join(HERE, "vbx-input.csv"), "w") as f:
        f.write(text(settings) + "\n" + text(phi) + "\n" + text(labels) + "\n")
        for row in X:
            f.write(text(row) + "\n")
    with open(os.path.join(HERE, "vbx-golden.csv"), "w") as f:
        f.write(text(elbos) + "\n" + text(pi) + "\n")
        for row in gamma:
            f.write(text(row) + "\n")


if __name__ == "__main__":
    main()
