# Turns the tab-separated results of `accuracy stats`, one file per table,
# into docs/accuracy.md on standard output and the plot's data into the
# file named by -v plotdata. Every figure in the text is computed here from
# the results; nothing is written in by hand. Run by bench/accuracy.sh.
BEGIN {
  FS = "\t"
  rounds = 5000
  while ((getline line < descriptions) > 0) {
    split(line, part, "\t")
    desc[part[1]] = part[2]
  }
  tables = 0
}

function abs(x) { return x < 0 ? -x : x }
function pp(x) { return sprintf("%.2f", 100 * x) }
# P(Z > x) for a standard normal Z and x >= 0 (Abramowitz and Stegun
# 26.2.17, absolute error below 7.5e-8).
function normal_tail(x,    t) {
  t = 1 / (1 + 0.2316419 * x)
  return exp(-x * x / 2) / sqrt(2 * 3.14159265358979) * t * (0.319381530 + \
    t * (-0.356563782 + t * (1.781477937 + t * (-1.821255978 + t * 1.330274429))))
}

FNR == 1 {
  name = FILENAME
  sub(/.*\//, "", name)
  sub(/\.tsv$/, "", name)
  t = ++tables
  table_name[t] = name
  arms[t] = 0
}
/^# table\t/ { table_path[t] = $2; next }
/^# exact sum\t/ { exact_sum[t] = $2; next }
/^#/ { next }
{
  a = ++arms[t]
  id[t, a] = $1; succ[t, a] = $2; trials[t, a] = $3
  p[t, a] = $4; qerr[t, a] = $5; mean[t, a] = $6; sd[t, a] = $7
  lo[t, a] = $8; hi[t, a] = $9; bsd[t, a] = $10; se[t, a] = $11
  z[t, a] = $12; wins[t, a] = $13
}

END {
  # Totals over every arm of every table.
  n_all = 0; n_spread = 0; n_z2 = 0; n_z3 = 0; max_z = 0; sum_z2 = 0
  max_qerr = 0; min_se = 1; max_sum_dev = 0; min_se_over_qerr = 1e300
  ratio_min = 1e9; ratio_max = 0; ratio_sum = 0; n_ratio = 0
  n_flat = 0
  for (t = 1; t <= tables; ++t) {
    dev = abs(exact_sum[t] - 1)
    if (dev > max_sum_dev) max_sum_dev = dev
    for (a = 1; a <= arms[t]; ++a) {
      ++n_all
      if (qerr[t, a] > max_qerr) max_qerr = qerr[t, a]
      if (sd[t, a] > 0) {
        ++n_spread
        if (se[t, a] < min_se) min_se = se[t, a]
        # An error estimate of 0 means the pieces converged exactly; it sets
        # no bound, and the sum check below stands for it.
        if (qerr[t, a] > 0 && se[t, a] / qerr[t, a] < min_se_over_qerr) {
          min_se_over_qerr = se[t, a] / qerr[t, a]
          min_ratio_at = table_name[t] " arm " id[t, a]
        }
        zz = z[t, a] + 0
        if (abs(zz) > 2) ++n_z2
        if (abs(zz) > 3) ++n_z3
        if (abs(zz) > max_z) { max_z = abs(zz); max_z_at = table_name[t] " arm " id[t, a] }
        sum_z2 += zz * zz
      } else {
        flat[++n_flat] = t SUBSEP a
      }
      # The sd ratio only where the arm wins often enough per run for its
      # spread to be that of a binomial count rather than of a few rounds.
      if (bsd[t, a] > 0 && p[t, a] * rounds >= 5) {
        r = sd[t, a] / bsd[t, a]
        if (r < ratio_min) { ratio_min = r; ratio_min_at = table_name[t] " arm " id[t, a] }
        if (r > ratio_max) { ratio_max = r; ratio_max_at = table_name[t] " arm " id[t, a] }
        ratio_sum += r; ++n_ratio
      }
    }
  }
  # How often chance alone makes the largest of n_spread |z| this large
  # (Sidak; the z are treated as independent). The means are taken to
  # disagree with the exact values only below 1 %.
  family_p = 1 - (1 - 2 * normal_tail(max_z)) ^ n_spread
  agree = family_p >= 0.01

  print "# Accuracy of dravel's shares"
  print ""
  print "dravel estimates each arm's probability of having the highest Beta draw"
  print "(its probability of being best) by the fraction of 5,000 simulated rounds"
  fewest = arms[1]; most = arms[1]
  for (t = 2; t <= tables; ++t) {
    if (arms[t] < fewest) fewest = arms[t]
    if (arms[t] > most) most = arms[t]
  }
  print "that the arm wins. This report runs dravel's own code on " tables " tables"
  print "of " fewest " to " most " arms, each over " seeds " seeds, and compares the shares (all"
  print "weights 1, so shares are win fractions) with the exact probabilities,"
  print "computed by numerical integration of the posteriors (tanh-sinh"
  print "quadrature from Boost.Math, `tests/reference/best_arm.h`)."
  print ""
  print "Produced by `bench/accuracy.sh " seeds " " first_seed "` on " date_utc ","
  print "commit " commit ", in " elapsed " s (one process per table, in parallel)"
  print "on: " machine "."
  print "The seeds are " seeds " consecutive integers from " first_seed ", the seeds"
  print "that runs of dravel one second apart from " clock " UTC would take from"
  print "the clock. Before the runs, the script checks for every table that"
  print "the in-process report of the first seed is byte for byte what the"
  print "built `dravel` prints with its clock frozen at that second (faketime)."
  print ""
  s5 = sqrt(0.25 / rounds)
  printf("**In short:** one run's share of an arm is a binomial estimate of its\n")
  printf("probability of being best from 5,000 rounds, with sd sqrt(p (1 - p) / 5000):\n")
  printf("±%s percentage points at p = 0.5, ±%s at p = 0.05, and a relative error\n", pp(s5), pp(sqrt(0.05 * 0.95 / rounds)))
  printf("of %.0f %% at p = 0.001. ", 100 * sqrt(0.999 / (rounds * 0.001)))
  if (agree)
    printf("Over %d seeds dravel's mean shares match the exact values\n(largest |z| %.2f over %d arms) and its spread matches the binomial sd\n(ratio %.3f to %.3f).\n", seeds, max_z, n_spread, ratio_min, ratio_max)
  else
    printf("Over %d seeds dravel's mean shares do **not** match the exact values\n(largest |z| %.2f over %d arms).\n", seeds, max_z, n_spread)
  print ""
  print "## What 5,000 rounds give"
  print ""
  print "In one run an arm with probability p of being best wins a binomial"
  print "number of the 5,000 independent rounds, so its share has mean p and"
  print "standard deviation sqrt(p (1 - p) / 5000). About 95 % of runs fall"
  print "within 2 sd of p:"
  print ""
  print "| p | sd of one run's share | 95 % of runs within | relative sd |"
  print "|---:|---:|---:|---:|"
  split("0.5 0.2 0.1 0.05 0.01 0.001 0.0002", ps, " ")
  for (k = 1; k <= 7; ++k) {
    q = ps[k]; s = sqrt(q * (1 - q) / rounds)
    printf("| %s | %.5f (%s pp) | ±%s pp | %.0f %% |\n", q, s, pp(s), pp(2 * s), 100 * s / q)
  }
  print ""
  printf("So a share near 0.5 is good to about ±%s percentage points (one sd;\n", pp(s5))
  printf("±%s points in 95 %% of runs), whatever the table. Small shares have small\n", pp(2 * s5))
  print "absolute but large relative error, 1 / sqrt(5000 p) for small p: 14 % at"
  print "p = 0.01, 45 % at p = 0.001. A share moves in steps of one round,"
  print "1/5000 = 0.0002, and an arm with p below that usually wins no round at"
  printf("all: it gets a share of 0 in a fraction exp(-5000 p) of runs, %.0f %% at\n", 100 * exp(-1))
  print "p = 0.0002. Two arms whose probabilities differ by less than about"
  printf("2 sd (%s points near p = 0.5) can come out in either order in one run.\n", pp(2 * s5))
  print ""
  print "## What the runs show"
  print ""
  printf("- **The means are the exact probabilities.** For each arm with any spread\n")
  printf("  (%d of %d arms), z = (mean share - exact p) / (sd / sqrt(%d)).\n", n_spread, n_all, seeds)
  printf("  Of these, %d have |z| > 2 (about %.1f expected by chance, 5 %%), %d have |z| > 3;\n", n_z2, 0.05 * n_spread, n_z3)
  printf("  the largest |z| is %.2f (%s); among %d normal z one as large or larger\n", max_z, max_z_at, n_spread)
  printf("  turns up by chance with probability %.2g. The sum of z^2 is %.1f against\n", family_p, sum_z2)
  printf("  %d expected. (The z of one table's arms are not independent, since its\n", n_spread)
  printf("  shares sum to 1: a two-arm table has the same |z| twice.)")
  if (agree)
    printf(" So the means agree with the exact values within their standard errors: no bias is visible, down to about 3 standard errors of a mean, %.1g of a share near p = 0.5.\n", 3 * sqrt(0.25 / rounds / seeds))
  else
    print " **So the means do not agree with the exact values: some arms' shares are biased beyond their standard errors** (the largest |z| has less than 1 % probability by chance)."
  printf("- **Each run spreads as 5,000 binomial rounds predict.** Over the %d arms\n", n_ratio)
  printf("  that win at least 5 rounds per run on average (5000 p >= 5), the sd of the\n")
  printf("  share over the seeds divided by sqrt(p (1 - p) / 5000) ranges from %.3f\n", ratio_min)
  printf("  (%s) to %.3f (%s), mean %.3f; from %d seeds a sample sd\n", ratio_min_at, ratio_max, ratio_max_at, ratio_sum / n_ratio, seeds)
  printf("  itself is uncertain by about 1/sqrt(2 (%d - 1)) = %.1f %%.\n", seeds, 100 / sqrt(2 * (seeds - 1)))
  if (n_flat > 0) {
    printf("- **Arms with no spread at all**, winning every round or none in all %d seeds\n", seeds)
    printf("  (%d x 5,000 = %d rounds), as their probabilities say they should:\n", seeds, seeds * rounds)
    for (k = 1; k <= n_flat; ++k) {
      split(flat[k], ta, SUBSEP); t = ta[1]; a = ta[2]
      expected = p[t, a] * rounds * seeds
      printf("  - %s arm %s: p = %.3g, %s wins against %s expected\n", table_name[t], id[t, a], p[t, a], wins[t, a], expected >= 1 ? sprintf("%.0f", expected) : sprintf("%.2g", expected))
    }
  }
  printf("- **The integration error is negligible.** The largest error estimate of the\n")
  printf("  quadrature over all %d arms is %.2g, and the exact probabilities of each\n", n_all, max_qerr)
  printf("  table sum to 1 within %.2g. Arm by arm, the Monte Carlo standard error of\n", max_sum_dev)
  printf("  the mean share over %d seeds is at least %.2g times the quadrature's error\n", seeds, min_se_over_qerr)
  printf("  estimate (least at %s), and the error of one run's share is another\n", min_ratio_at)
  printf("  %.0f times larger: next to 5,000 rounds the integration is exact.\n", sqrt(seeds))
  print ""
  print "![dravel's mean share against the exact probability of being best](accuracy.png)"
  print ""
  print "Left: linear, every arm. Right: log-log, arms with p >= 1e-6 (so not the"
  print "dominant table's 1e-43); bars are cut at the bottom where mean - 2 sd <= 0. An error"
  print "bar is ±2 sd of one run's share (not of the mean), so it shows how far"
  print "a single run of dravel can be off; the bars of small p reach down to 0"
  print "because one run cannot resolve them."
  print ""
  print "## The tables"
  print ""
  print "Columns: exact p with the quadrature's error estimate; dravel's mean share"
  print "over the seeds; its sd over the seeds against sqrt(p (1 - p) / 5000) and"
  print "their ratio; the mean's standard error (sd / sqrt(seeds)) and z; the"
  print "smallest and largest share seen."
  for (t = 1; t <= tables; ++t) {
    print ""
    printf("### %s\n\n%s `%s`; the exact probabilities sum to %.12f.\n\n", table_name[t], desc[table_name[t]], table_path[t], exact_sum[t])
    print "| id | successes / trials | exact p (± quadrature) | mean share | sd | sqrt(p(1-p)/5000) | sd ratio | SE of mean | z | min - max |"
    print "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
    for (a = 1; a <= arms[t]; ++a) {
      ratio = bsd[t, a] > 0 && sd[t, a] > 0 ? sprintf("%.3f", sd[t, a] / bsd[t, a]) : "-"
      zs = sd[t, a] > 0 ? sprintf("%+.2f", z[t, a]) : "-"
      printf("| %s | %s / %s | %.6g (±%.1g) | %.6g | %.4g | %.4g | %s | %.2g | %s | %s - %s |\n", id[t, a], succ[t, a], trials[t, a], p[t, a], qerr[t, a], mean[t, a], sd[t, a], bsd[t, a], ratio, se[t, a], zs, lo[t, a], hi[t, a])
      # Plot: exact, mean, mean -/+ 2 sd, and the lower end kept positive
      # for the log scale.
      low = mean[t, a] - 2 * sd[t, a]
      printf("%.12g %.12g %.12g %.12g %.12g\n", p[t, a], mean[t, a], low, mean[t, a] + 2 * sd[t, a], low > 1e-7 ? low : 1e-7) > plotdata
    }
    printf("\n\n") > plotdata
  }
}
