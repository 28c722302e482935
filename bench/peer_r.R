# The same job as dravel in R, the way simulated probabilities of being best
# are usually computed there: rbeta for every arm into a rounds-by-arms
# matrix and the first maximum of each row (max.col, ties to the first).
# Rounds go in blocks so that the matrix stays near block_draws doubles.
#
# Usage: Rscript peer_r.R TABLE [SEED]
rounds <- 5000L
max_arms <- 65536L
block_draws <- 2^20

args <- commandArgs(trailingOnly = TRUE)
if (length(args) < 1) {
  cat("usage: Rscript peer_r.R TABLE [SEED]\n", file = stderr())
  quit(status = 2)
}
values <- scan(args[1], what = integer(), quiet = TRUE)
n <- min(length(values) %/% 4L, max_arms)
rows <- matrix(values[seq_len(n * 4L)], ncol = 4L, byrow = TRUE)
ids <- rows[, 1]
a <- rows[, 2] + 0.5
b <- (rows[, 3] - rows[, 2]) + 0.5
weight <- rows[, 4]

seed <- if (length(args) > 1) as.integer(args[2]) else as.integer(as.numeric(Sys.time()) %% .Machine$integer.max)
set.seed(seed, kind = "Mersenne-Twister")

wins <- integer(n)
block <- max(1L, min(rounds, as.integer(block_draws %/% max(n, 1L))))
done <- 0L
while (done < rounds && n > 0L) {
  k <- min(block, rounds - done)
  # column j holds arm j's k draws: the shapes repeat each arm k times
  draws <- matrix(rbeta(k * n, rep(a, each = k), rep(b, each = k)), nrow = k)
  best <- max.col(draws, ties.method = "first")
  credited <- best[draws[cbind(seq_len(k), best)] > 0]
  wins <- wins + tabulate(credited, nbins = n)
  done <- done + k
}

weighted <- weight * (wins / rounds)
total <- sum(weighted)
cat(sprintf("%d %f\n", ids, weighted / total), sep = "")
