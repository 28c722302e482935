#!/usr/bin/python3
"""Sanity check of every program that prints a report: on a small table
whose probabilities of being best are known by numerical integration, each
report must list the arms in table order, its shares must add up to 1, and
each share must lie within Monte Carlo noise of the exact value.

The exact value for arm j is P(j best) = integral of f_j(x) * prod_{k != j}
F_k(x) dx over the Beta posteriors, with weights applied afterwards:
share_j = w_j P_j / sum_k w_k P_k.  The integral runs over t with x = t^2,
which turns the x^-1/2 pole of a zero-success arm into a smooth integrand.

Usage: check_peers.py NAME=COMMAND ...   (COMMAND is split on spaces; the
table path is appended).  run.py calls check() directly.
"""
import math
import os
import subprocess
import sys

import numpy as np

ROUNDS = 5000

# Close rates so that several arms win a fair share of rounds, a zero-success
# arm, a zero weight and unequal weights.
TABLE = [
    # id, successes, trials, weight
    (11, 30, 1000, 1),
    (12, 35, 1000, 2),
    (13, 0, 60, 1),
    (14, 13, 400, 3),
    (15, 4, 100, 0),
    (16, 48, 1500, 1),
]


def exact_shares(table, points=400001):
    t = np.linspace(0.0, 1.0, points)
    x = t * t
    dens = []
    for _, s, n, _ in table:
        a, b = s + 0.5, (n - s) + 0.5
        lognorm = math.lgamma(a + b) - math.lgamma(a) - math.lgamma(b)
        with np.errstate(divide="ignore", invalid="ignore"):
            logf = lognorm + (a - 1) * np.log(x) + (b - 1) * np.log1p(-x)
            g = np.exp(logf) * 2.0 * t  # density in t
        g[0] = 0.0 if a > 0.5 else 2.0 * math.exp(lognorm)
        g[-1] = 0.0
        dens.append(g)
    dt = t[1] - t[0]
    cdfs = []
    for g in dens:
        c = np.concatenate(([0.0], np.cumsum((g[1:] + g[:-1]) * 0.5 * dt)))
        cdfs.append(c / c[-1])
    best = []
    for j, g in enumerate(dens):
        integrand = g.copy()
        for k, c in enumerate(cdfs):
            if k != j:
                integrand *= c
        best.append(np.trapz(integrand, dx=dt))
    best = np.array(best)
    if abs(best.sum() - 1.0) > 1e-6:
        raise RuntimeError("integration is off: probabilities sum to %r" % best.sum())
    w = np.array([row[3] for row in table], dtype=float)
    return best, w * best / (w * best).sum()


def parse_report(text):
    ids, shares = [], []
    for line in text.splitlines():
        i, s = line.split()
        ids.append(int(i))
        shares.append(float(s))
    return ids, np.array(shares)


def check(programs, workdir):
    """programs: list of (name, argv, env).  Returns (ok, lines of text).
    The table is tried as it is and with every weight 1, where the win
    fractions alone are compared and the tolerance is tighter."""
    ok = True
    lines = []
    unweighted = [row[:3] + (1,) for row in TABLE]
    for label, table in (("weights 1", unweighted), ("weighted", TABLE)):
        lines.append("table of %d arms, %s:" % (len(table), label))
        good, more = check_table(programs, workdir, table)
        ok = ok and good
        lines += more
    return ok, lines


def check_table(programs, workdir, table):
    os.makedirs(workdir, exist_ok=True)
    path = os.path.join(workdir, "check_table.txt")
    with open(path, "w") as f:
        for row in table:
            f.write("%d %d %d %d\n" % row)
    p_best, expect = exact_shares(table)
    w = np.array([row[3] for row in table], dtype=float)
    # Noise of a share: the binomial noise of each win fraction, carried
    # through the weighting by the delta method.
    var_p = p_best * (1 - p_best) / ROUNDS
    total = (w * p_best).sum()
    sd = np.sqrt((w / total) ** 2 * var_p * (1 - expect) ** 2 +
                 expect ** 2 * ((w / total) ** 2 * var_p).sum())
    tol = 5.0 * sd + 1e-6

    ok = True
    lines = ["  exact:        " + " ".join("%.4f" % s for s in expect)]
    for name, argv, env in programs:
        res = subprocess.run(argv + [path], capture_output=True, text=True, env=env)
        if res.returncode != 0:
            ok = False
            lines.append("  %-13s FAILED: exit %d %s" % (name, res.returncode, res.stderr.strip()[:200]))
            continue
        try:
            ids, shares = parse_report(res.stdout)
        except ValueError:
            ok = False
            lines.append("  %-13s FAILED: unreadable report" % name)
            continue
        problems = []
        if ids != [row[0] for row in table]:
            problems.append("ids %s" % ids)
        elif abs(shares.sum() - 1.0) > len(table) * 5e-7 + 1e-12:
            problems.append("shares sum to %.7f" % shares.sum())
        else:
            off = np.abs(shares - expect) > tol
            if off.any():
                problems.append("beyond 5 sd at arms %s" % [table[j][0] for j in np.nonzero(off)[0]])
        lines.append("  %-13s " % (name + ":") + " ".join("%.4f" % s for s in shares) +
                     ("" if not problems else "   FAILED: " + "; ".join(problems)))
        ok = ok and not problems
    lines.append("  tolerance:    " + " ".join("%.4f" % s for s in tol))
    return ok, lines


def main(argv):
    programs = []
    for arg in argv[1:]:
        name, _, cmd = arg.partition("=")
        programs.append((name, cmd.split(), None))
    if not programs:
        sys.stderr.write(__doc__)
        return 2
    ok, lines = check(programs, os.environ.get("TMPDIR", "/tmp"))
    print("\n".join(lines))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
