#!/usr/bin/python3
"""The same job as dravel in numpy: Generator.beta over an MT19937 bit
generator, a rounds-by-arms block of draws at a time and the first maximum
of each row (argmax keeps the earliest arm on ties).

Blocks of rounds keep the draw matrix near BLOCK_DRAWS doubles whatever the
arm count, so memory stays bounded while numpy still works on whole arrays.

Usage: peer_numpy.py TABLE [SEED]
"""
import sys
import time

import numpy as np

ROUNDS = 5000
MAX_ARMS = 65536
BLOCK_DRAWS = 1 << 20


def main(argv):
    if len(argv) < 2:
        sys.stderr.write("usage: peer_numpy.py TABLE [SEED]\n")
        return 2
    with open(argv[1], "r") as f:
        values = np.array(f.read().split(), dtype=np.int64)
    rows = values[: len(values) // 4 * 4].reshape(-1, 4)[:MAX_ARMS]
    ids, succ, trials, weight = rows.T
    a = succ + 0.5
    b = (trials - succ) + 0.5
    n = len(rows)

    seed = int(argv[2]) if len(argv) > 2 else int(time.time())
    rng = np.random.Generator(np.random.MT19937(seed))

    wins = np.zeros(n, dtype=np.int64)
    block = max(1, min(ROUNDS, BLOCK_DRAWS // max(n, 1)))
    done = 0
    while done < ROUNDS and n > 0:
        k = min(block, ROUNDS - done)
        draws = rng.beta(a, b, size=(k, n))
        best = draws.argmax(axis=1)
        # a round whose best draw is not above 0.0 credits nobody
        credited = best[draws[np.arange(k), best] > 0.0]
        wins += np.bincount(credited, minlength=n)
        done += k

    weighted = weight * (wins / float(ROUNDS))
    total = weighted.sum()
    with np.errstate(divide="ignore", invalid="ignore"):
        shares = weighted / total
    sys.stdout.write("".join("%d %f\n" % (i, s) for i, s in zip(ids, shares)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
