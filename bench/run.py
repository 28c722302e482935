#!/usr/bin/python3
"""dravel's benchmark: builds the programs, checks their reports, times them
interleaved on the same tables and writes docs/performance.md with a plot.

Run it through bench/run.sh, which first installs the Debian packages that
it needs.  Wall time is taken around the whole process, so it includes start-up as a
user of the command sees it; peak memory comes from GNU time.
"""
import argparse
import datetime
import os
import platform
import shlex
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BENCH = os.path.join(ROOT, "bench")
BUILD = os.path.join(ROOT, "build", "bench")
DOCS = os.path.join(ROOT, "docs")
ROUNDS = 5000

sys.path.insert(0, BENCH)
import check_peers  # noqa: E402


def log(msg):
    print(msg, flush=True)


def run_quiet(argv, **kw):
    log("$ " + " ".join(shlex.quote(a) for a in argv))
    subprocess.run(argv, check=True, **kw)


def parse_args():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--dravel", default=os.environ.get("DRAVEL", os.path.join(ROOT, "build", "linux64", "dravel")),
                   help="dravel binary to time (default $DRAVEL or build/linux64/dravel, built by its preset if missing)")
    p.add_argument("--sizes", default="10,100,1000,10000,65536", help="arm counts, comma-separated")
    p.add_argument("--reps", type=int, default=5, help="timed runs of every program at every size")
    p.add_argument("--limit", type=float, default=90.0,
                   help="skip a program at a size where one run is predicted to take longer (seconds)")
    p.add_argument("--no-docs", action="store_true", help="print the table only; leave docs/ alone")
    p.add_argument("--no-micro", action="store_true", help="do not run the micro-benchmarks")
    return p.parse_args()


# ---------------------------------------------------------------- building

def cached_source_dir(build_dir):
    cache = os.path.join(build_dir, "CMakeCache.txt")
    if not os.path.exists(cache):
        return None
    with open(cache) as f:
        for line in f:
            if line.startswith("CMAKE_HOME_DIRECTORY:"):
                return line.split("=", 1)[1].strip()
    return None


def build_bench():
    """Inside the dravel tree (top-level option DRAVEL_BENCH) the bench
    programs are built with dravel's library, which the uniform counter and
    the micro-benchmarks need; without it only the peers can be built."""
    top = os.path.join(ROOT, "CMakeLists.txt")
    with_dravel = os.path.exists(top) and "DRAVEL_BENCH" in open(top).read()
    source = ROOT if with_dravel else BENCH
    if cached_source_dir(BUILD) not in (None, source):
        shutil.rmtree(BUILD)
    args = ["cmake", "-S", source, "-B", BUILD, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release"]
    if with_dravel:
        args += ["-DDRAVEL_BENCH=ON", "-DBUILD_TESTING=OFF"]
    run_quiet(args, stdout=subprocess.DEVNULL)
    run_quiet(["cmake", "--build", BUILD], stdout=subprocess.DEVNULL)
    bindir = os.path.join(BUILD, "bench") if with_dravel else BUILD
    if not with_dravel:
        log("bench: the top-level CMakeLists.txt has no DRAVEL_BENCH option, so count_uniforms and "
            "micro_bench are not built; the floor needs the former and is skipped")
    return bindir


def find_dravel(path):
    if os.access(path, os.X_OK):
        return path
    default = os.path.join(ROOT, "build", "linux64", "dravel")
    if os.path.abspath(path) == default and os.path.exists(os.path.join(ROOT, "CMakePresets.json")):
        try:
            run_quiet(["cmake", "--preset", "linux64"], cwd=ROOT, stdout=subprocess.DEVNULL)
            run_quiet(["cmake", "--build", "--preset", "linux64"], cwd=ROOT, stdout=subprocess.DEVNULL)
        except subprocess.CalledProcessError as e:
            log("bench: building dravel by its preset failed (%s)" % e)
        if os.access(path, os.X_OK):
            return path
    log("bench: NO DRAVEL BINARY at %s -- timing the peers alone, no ratios to dravel.\n"
        "       Build it (cmake --preset linux64 && cmake --build --preset linux64) or point at one with "
        "--dravel PATH or DRAVEL=PATH." % path)
    return None


# ---------------------------------------------------------------- programs

def numpy_env():
    # Debian's numpy runs with these unset; they only slow it down here and
    # beta draws and argmax do not go through BLAS at all.
    env = dict(os.environ)
    env.pop("OPENBLAS_CORETYPE", None)
    env.pop("OPENBLAS_L2_SIZE", None)
    return env


def programs(bindir, dravel):
    """(name, argv before the table, env); the floor is handled apart."""
    progs = []
    if dravel:
        progs.append(("dravel", [dravel], None))
    gsl = os.path.join(bindir, "peer_gsl")
    if os.path.exists(gsl):
        progs.append(("GSL", [gsl], None))
    progs.append(("numpy", ["/usr/bin/python3", os.path.join(BENCH, "peer_numpy.py")], numpy_env()))
    progs.append(("std::random", [os.path.join(bindir, "peer_stdrandom")], None))
    progs.append(("R", ["/usr/bin/Rscript", os.path.join(BENCH, "peer_r.R")], None))
    return progs


def timed_run(argv, out_path, env=None):
    """Returns (wall seconds, peak RSS in KiB, exit code).  Peak memory comes
    from GNU time, whose small process is what the program is forked from:
    the kernel's figure for a child forked straight from this Python process
    would start at this process's own size."""
    rss_path = out_path + ".rss"
    with open(out_path, "w") as out:
        start = time.perf_counter()
        proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss_path] + argv,
                              stdout=out, stderr=subprocess.PIPE, env=env)
        wall = time.perf_counter() - start
    if proc.returncode != 0:
        log("bench: %s exited %d: %s" % (argv[0], proc.returncode,
                                         proc.stderr.decode(errors="replace").strip()[:300]))
        return wall, 0, proc.returncode
    with open(rss_path) as f:
        peak = int(f.read().split()[-1])
    return wall, peak, proc.returncode


def report_ok(path, arms):
    try:
        ids, shares = check_peers.parse_report(open(path).read())
    except ValueError:
        return False
    return len(ids) == arms and abs(sum(shares) - 1.0) <= arms * 5e-7 + 1e-9


# ---------------------------------------------------------------- machine

def machine_info():
    model = "unknown"
    try:
        for line in subprocess.run(["lscpu"], capture_output=True, text=True).stdout.splitlines():
            if line.startswith("Model name:"):
                model = line.split(":", 1)[1].strip()
    except OSError:
        pass
    mem = ""
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemTotal:"):
                mem = "%.0f GiB" % (int(line.split()[1]) / 1048576)
    debian = open("/etc/debian_version").read().strip() if os.path.exists("/etc/debian_version") else "?"

    def first_line(argv):
        try:
            r = subprocess.run(argv, capture_output=True, text=True)
            return (r.stdout or r.stderr).splitlines()[0].strip()
        except (OSError, IndexError):
            return "?"

    numpy_version = first_line(["/usr/bin/python3", "-c", "import numpy; print(numpy.__version__)"])
    return [
        ("CPU", model),
        ("cores", str(os.cpu_count())),
        ("memory", mem),
        ("system", "Debian %s, Linux %s" % (debian, platform.release())),
        ("compiler", first_line(["g++", "--version"])),
        ("GSL", first_line(["pkg-config", "--modversion", "gsl"])),
        ("numpy", numpy_version + " (Debian's /usr/bin/python3 " + platform.python_version() + ")"),
        ("R", first_line(["/usr/bin/Rscript", "--version"])),
    ]


def git_revision():
    """HEAD of the tree and the last commit that changed dravel's own
    sources, which is what a reader needs to reproduce the dravel figures."""
    def git(*a):
        r = subprocess.run(["git", "-C", ROOT] + list(a), capture_output=True, text=True)
        return r.stdout.strip() if r.returncode == 0 else ""
    head = git("rev-parse", "--short", "HEAD")
    if not head:
        return "a tree outside git"
    # The report being rewritten is this run's own output, not a change.
    dirty = git("status", "--porcelain", "--untracked-files=no", "--", ".", ":!docs")
    sources = git("log", "-1", "--format=%h %s", "--", "command", "random")
    text = "tree at %s%s" % (head, " with local changes" if dirty else "")
    if sources:
        text += "; dravel's sources (command/, random/) last changed in %s" % sources
    return text


# ---------------------------------------------------------------- main

def main():
    args = parse_args()
    sizes = [int(s) for s in args.sizes.split(",")]
    command = "bench/run.sh " + " ".join(shlex.quote(a) for a in sys.argv[1:])
    bindir = build_bench()
    dravel = find_dravel(args.dravel)
    progs = programs(bindir, dravel)
    counter = os.path.join(bindir, "count_uniforms")
    floor = os.path.join(bindir, "floor")
    have_floor = os.path.exists(counter)

    tables = os.path.join(BUILD, "tables")
    outs = os.path.join(BUILD, "out")
    os.makedirs(tables, exist_ok=True)
    os.makedirs(outs, exist_ok=True)

    log("bench: checking every report against the exact probabilities of being best")
    ok, check_lines = check_peers.check(progs, tables)
    log("\n".join(check_lines))
    if not ok:
        log("bench: a report failed the check; not timing")
        return 1

    uniforms = {}
    for n in sizes:
        path = os.path.join(tables, "arms_%d.txt" % n)
        subprocess.run([os.path.join(bindir, "make_table"), str(n), path], check=True)
        if have_floor:
            r = subprocess.run([counter, path], capture_output=True, text=True, check=True)
            uniforms[n] = int(r.stdout.split()[0])
            log("bench: %d arms: one run consumes %d uniforms (%.3f per draw)"
                % (n, uniforms[n], uniforms[n] / (ROUNDS * n)))

    all_progs = list(progs)
    if have_floor:
        all_progs.insert(1 if dravel else 0, ("floor", None, None))
    names = [p[0] for p in all_progs]
    times = {(name, n): [] for name in names for n in sizes}
    rss = {}
    skipped = {}
    failed = set()
    for rep in range(args.reps):
        for n in sizes:
            table = os.path.join(tables, "arms_%d.txt" % n)
            # Rotate the order each repetition so no program always runs
            # right after the same neighbour.
            shift = rep % len(all_progs)
            for name, argv, env in all_progs[shift:] + all_progs[:shift]:
                key = (name, n)
                if key in skipped or key in failed:
                    continue
                if rep == 0:
                    prev = [m for m in sizes if m < n and times[(name, m)]]
                    if prev:
                        m = prev[-1]
                        predicted = times[(name, m)][0] * n / m
                        if predicted > args.limit:
                            skipped[key] = predicted
                            continue
                cmd = [floor, str(uniforms[n])] if name == "floor" else argv + [table]
                out = os.path.join(outs, "%s_%d.txt" % (name.replace(":", ""), n))
                wall, peak, rc = timed_run(cmd, out, env)
                if rc != 0 or (name != "floor" and not report_ok(out, n)):
                    log("bench: %s at %d arms gave no valid report (see %s)" % (name, n, out))
                    failed.add(key)
                    continue
                times[key].append(wall)
                rss[key] = max(rss.get(key, 0), peak)
        log("bench: repetition %d of %d done" % (rep + 1, args.reps))

    med = {k: statistics.median(v) for k, v in times.items() if v}
    rows = []
    for n in sizes:
        for name in names:
            key = (name, n)
            base = med.get(("dravel", n))
            if key in med:
                t = med[key]
                rows.append([name, str(n), "%.4f" % t, "%.0f" % (t / (ROUNDS * n) * 1e9),
                             "%.2f" % (t / base) if base else "n/a",
                             "%.1f" % (rss[key] / 1024.0), str(len(times[key]))])
            elif key in skipped:
                rows.append([name, str(n), "skipped", "", "", "",
                             "predicted %.0f s per run" % skipped[key]])
            elif key in failed:
                rows.append([name, str(n), "failed", "", "", "", ""])
    header = ["program", "arms", "median wall s", "ns per arm-round", "time / dravel", "peak RSS MiB", "runs"]
    table_md = markdown_table(header, rows)
    log("")
    log(table_md)

    verdicts = verdict_lines(med, rss, sizes, "dravel" in names)
    for line in verdicts:
        log(line)

    micro = ""
    micro_path = os.path.join(bindir, "micro_bench")
    if not args.no_micro and os.path.exists(micro_path):
        log("bench: running the micro-benchmarks")
        micro = subprocess.run([micro_path, "--benchmark_repetitions=5",
                                "--benchmark_report_aggregates_only=true", "--benchmark_color=false"],
                               capture_output=True, text=True, check=True).stdout
        log(micro)

    if not args.no_docs:
        write_plot(med, sizes, names)
        write_doc(command, table_md, verdicts, micro, args, skipped, uniforms, check_lines)
        log("bench: wrote docs/performance.md and docs/performance.png")
    return 0


def markdown_table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "|".join("---" for _ in header) + "|"]
    lines += ["| " + " | ".join(r) + " |" for r in rows]
    return "\n".join(lines)


def verdict_lines(med, rss, sizes, have_dravel):
    """The targets of the performance work, each with the measured figure."""
    if not have_dravel:
        return ["No dravel binary was timed, so no target can be judged."]
    out = []

    def judge(label, value, limit, fmt="%.2f"):
        mark = "met" if value <= limit else "NOT met"
        out.append("- %s: %s (target at most %s): %s" % (label, fmt % value, fmt % limit, mark))

    for n in (1000, 10000):
        if ("dravel", n) not in med:
            continue
        for peer in ("GSL", "numpy"):
            if (peer, n) in med:
                judge("%d arms, dravel / %s" % (n, peer), med[("dravel", n)] / med[(peer, n)], 0.5)
        if ("floor", n) in med:
            judge("%d arms, dravel / floor" % n, med[("dravel", n)] / med[("floor", n)], 2.0)
    if ("dravel", 65536) in rss:
        judge("65,536 arms, dravel peak RSS in MiB (largest of its runs)", rss[("dravel", 65536)] / 1024.0, 4.0)
    big = [n for n in sizes if n >= 1000 and ("dravel", n) in med]
    if len(big) >= 2:
        import math
        xs = [math.log(n) for n in big]
        ys = [math.log(med[("dravel", n)]) for n in big]
        mx, my = sum(xs) / len(xs), sum(ys) / len(ys)
        slope = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)
        per = ", ".join("%.0f ns at %d" % (med[("dravel", n)] / (ROUNDS * n) * 1e9, n) for n in big)
        out.append("- time against arms from %d to %d arms: log-log slope %.3f (1 is linear); "
                   "per arm-round %s" % (big[0], big[-1], slope, per))
    return out


def write_plot(med, sizes, names):
    data = os.path.join(BUILD, "plot.dat")
    with open(data, "w") as f:
        for name in names:
            f.write('"%s"\n' % name)
            for n in sizes:
                if (name, n) in med:
                    f.write("%d %.6g\n" % (n, med[(name, n)] / (ROUNDS * n) * 1e9))
            f.write("\n\n")
    plots = ", ".join("'%s' index %d using 1:2 with linespoints title columnheader(1)" % (data, i)
                      for i in range(len(names)))
    script = "\n".join([
        "set terminal pngcairo size 900,600 font 'sans,11'",
        "set output '%s'" % os.path.join(DOCS, "performance.png"),
        "set logscale xy",
        "set xlabel 'arms'",
        "set ylabel 'wall time per arm-round (ns)'",
        "set title 'dravel and its peers: 5,000 rounds, median wall time'",
        "set key outside right",
        "set grid",
        "plot " + plots,
    ])
    os.makedirs(DOCS, exist_ok=True)
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


def shown_path(path):
    full = os.path.abspath(path)
    return os.path.relpath(full, ROOT) if full.startswith(ROOT + os.sep) else full


def write_doc(command, table_md, verdicts, micro, args, skipped, uniforms, check_lines):
    info = machine_info()
    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    parts = [
        "# Performance",
        "",
        "Measured by `%s` on %s, %s." % (command.strip(), now, git_revision()),
        "",
        "| machine | |",
        "|---|---|",
    ] + ["| %s | %s |" % kv for kv in info] + [
        "",
        "## Method",
        "",
        "Every program reads the same generated table (`bench/make_table`, fixed seed: trials log-uniform "
        "from 200 to 50,000, success rates near 3 % with a log-normal spread, 5 % of arms without a success, "
        "weights mostly 1) and does the whole job: 5,000 rounds of one Beta(successes + 0.5, failures + 0.5) "
        "draw per arm, the first maximum credited, weighted shares printed. The programs:",
        "",
        "- **dravel**: the program under test (`%s`)." % shown_path(args.dravel),
        "- **floor**: a plain MT19937 (32-bit words) producing as many doubles output × 2^-32 as dravel's run "
        "consumes; the count comes from `count_uniforms`, which reads the table and plays the rounds with dravel's own routines and "
        "locates the generator's position against `std::mt19937`.",
        "- **GSL**: `gsl_ran_beta` over `gsl_rng_mt19937` (`bench/peer_gsl.c`).",
        "- **numpy**: `Generator.beta` over `MT19937` on blocks of rounds × arms, `argmax` per row "
        "(`bench/peer_numpy.py`, Debian's python3, OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE unset).",
        "- **std::random**: `std::mt19937` with `std::gamma_distribution`, beta = X / (X + Y) "
        "(`bench/peer_stdrandom.cc`).",
        "- **R**: `rbeta` into a rounds × arms matrix in blocks, `max.col(ties.method = \"first\")` "
        "(`bench/peer_r.R`).",
        "",
        "Before timing, every report is checked on a 6-arm table against the probabilities of being best "
        "computed by numerical integration (`bench/check_peers.py`): arms in order, shares summing to 1, "
        "each share within 5 standard deviations of Monte Carlo noise. Then the programs run interleaved, "
        "%d times each at every size, in a rotating order; the table gives the median wall time and the "
        "largest peak RSS of those runs (wall time around the whole process, so start-up is included; peak RSS "
        "from GNU time). Each timed report is checked again for its line count and sum." % args.reps,
        "",
        "## Results",
        "",
        table_md,
        "",
    ]
    if skipped:
        parts += ["Skipped: a program is not run at a size where the time at the previous size, scaled "
                  "by the arm count, exceeds %.0f s per run." % args.limit, ""]
    if uniforms:
        parts += ["Uniforms consumed per run (exact, seed 5489): " +
                  ", ".join("%d arms: %d (%.3f per draw)" % (n, u, u / (ROUNDS * n)) for n, u in uniforms.items()),
                  ""]
    parts += ["## Targets", ""] + verdicts + [
        "",
        "![time per arm-round against arms, log-log](performance.png)",
        "",
        "## Report check",
        "",
        "```",
    ] + check_lines + ["```", ""]
    if micro:
        parts += ["## Micro-benchmarks", "",
                  "`micro_bench` (Google Benchmark), 5 repetitions, dravel's routines from seed 5489. "
                  "Debian's libbenchmark warns that it was built as DEBUG; that concerns the harness "
                  "library, the routines timed are dravel's Release build.", "",
                  "```", micro.strip(), "```", ""]
    with open(os.path.join(DOCS, "performance.md"), "w") as f:
        f.write("\n".join(parts))


if __name__ == "__main__":
    sys.exit(main())
