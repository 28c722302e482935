#!/usr/bin/python3
"""Sanity check of every program that prints a report: on a small table
whose probabilities of being best are known by numerical integration, each
report must list the arms in table order, its shares must add up to 1, and
each share must lie within Monte Carlo noise of the exact value.

The exact value for arm j is P(j best) = integral of f_j(x) * prod_{k != j}
F_k(x) dx over the Beta posteriors, with weights applied afterwards:
share_j = w_j P_j / sum_k w_k P_k.  The integral runs over u with
x = sin^2(pi u / 2): the density in u is proportional to
sin^(2a-1) cos^(2b-1) of pi u / 2, smooth for shapes of 0.5 and more, so the
poles of a count of zero at either end (both ends for a new arm, whose
density in u is the constant 1) leave nothing for the trapezoid rule to miss.

There is one table per class of table that the benchmark times (CLASSES);
every one is tried with weights 1 and with its own weights.

Usage: check_peers.py [--classes large,new,small,mixed] NAME=COMMAND ...
(COMMAND is split on spaces; the table path is appended).  run.py calls
check() directly.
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

# New arms: all equal, so each is best with probability exactly 1/6; the
# weights alone make the shares differ.
NEW_TABLE = [(21, 0, 0, 1), (22, 0, 0, 2), (23, 0, 0, 1), (24, 0, 0, 3), (25, 0, 0, 0), (26, 0, 0, 1)]

# Small counts: the trials of the benchmark's small class, a pole at x = 1
# (1 of 1) and two arms of no data.
SMALL_TABLE = [(31, 0, 0, 1), (32, 0, 0, 2), (33, 1, 1, 1), (34, 1, 2, 3), (35, 2, 5, 0), (36, 3, 10, 1)]

# New arms among large counts: the two large ones near 70 % share about a
# quarter of the rounds against three new arms, and the one at 3 % almost
# never wins.
MIXED_TABLE = [(41, 0, 0, 1), (42, 700, 1000, 2), (43, 0, 0, 1), (44, 30, 1000, 3), (45, 0, 0, 0),
               (46, 690, 1000, 1)]

CLASSES = {"large": TABLE, "new": NEW_TABLE, "small": SMALL_TABLE, "mixed": MIXED_TABLE}


def exact_shares(table, points=400001):
    u = np.linspace(0.0, 1.0, points)
    half = 0.5 * math.pi * u
    with np.errstate(divide="ignore"):
        log_sin = np.log(np.sin(half))
        log_cos = np.log(np.cos(half))
    log_sin[0] = -np.inf
    log_cos[-1] = -np.inf
    dens = []
    for _, s, n, _ in table:
        a, b = s + 0.5, (n - s) + 0.5
        # density in u: pi / B(a, b) * sin^(2a-1) * cos^(2b-1)
        lognorm = math.log(math.pi) + math.lgamma(a + b) - math.lgamma(a) - math.lgamma(b)
        logg = np.full(points, lognorm)
        with np.errstate(invalid="ignore"):
            if a > 0.5:
                logg += (2 * a - 1) * log_sin
            if b > 0.5:
                logg += (2 * b - 1) * log_cos
        dens.append(np.exp(logg))
    du = u[1] - u[0]
    cdfs = []
    for g in dens:
        c = np.concatenate(([0.0], np.cumsum((g[1:] + g[:-1]) * 0.5 * du)))
        if abs(c[-1] - 1.0) > 1e-6:
            raise RuntimeError("integration is off: a density integrates to %r" % c[-1])
        cdfs.append(c / c[-1])
    best = []
    for j, g in enumerate(dens):
        integrand = g.copy()
        for k, c in enumerate(cdfs):
            if k != j:
                integrand *= c
        best.append(np.trapz(integrand, dx=du))
    best = np.array(best)
    if abs(best.sum() - 1.0) > 1e-6:
        raise RuntimeError("integration is off: probabilities sum to %r" % best.sum())
    # Arms of equal counts are equally likely to be best, whatever the
    # counts: a check of the integration that needs no other oracle.
    counts = [row[1:3] for row in table]
    if len(set(counts)) == 1 and np.abs(best - 1.0 / len(table)).max() > 1e-9:
        raise RuntimeError("integration is off: %d equal arms give %r" % (len(table), best))
    w = np.array([row[3] for row in table], dtype=float)
    return best, w * best / (w * best).sum()


def parse_report(text):
    ids, shares = [], []
    for line in text.splitlines():
        i, s = line.split()
        ids.append(int(i))
        shares.append(float(s))
    return ids, np.array(shares)


def check(programs, workdir, classes=("large",)):
    """programs: list of (name, argv, env).  Returns (ok, lines of text).
    Each class's table is tried as it is and with every weight 1, where the
    win fractions alone are compared and the tolerance is tighter."""
    ok = True
    lines = []
    for cls in classes:
        table = CLASSES[cls]
        unweighted = [row[:3] + (1,) for row in table]
        for label, t in (("weights 1", unweighted), ("weighted", table)):
            lines.append("%s: table of %d arms (%s), %s:"
                         % (cls, len(t), " ".join("%d/%d" % row[1:3] for row in t), label))
            good, more = check_table(programs, workdir, t)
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
    classes = ["large"]
    args = argv[1:]
    if len(args) >= 2 and args[0] == "--classes":
        classes = args[1].split(",")
        args = args[2:]
    for arg in args:
        name, _, cmd = arg.partition("=")
        programs.append((name, cmd.split(), None))
    unknown = [c for c in classes if c not in CLASSES]
    if not programs or unknown:
        sys.stderr.write(__doc__)
        return 2
    ok, lines = check(programs, os.environ.get("TMPDIR", "/tmp"), classes)
    print("\n".join(lines))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
