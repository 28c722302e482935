#!/usr/bin/python3
"""dravel's benchmark: builds the programs, checks their reports, times them
interleaved on the same tables of every class and writes docs/performance.md
with a plot panel per class.

Run it through bench/run.sh, which first installs the Debian packages that
it needs.  Wall time is taken around the whole process, so it includes start-up as a
user of the command sees it; peak memory comes from GNU time.
"""
import argparse
import concurrent.futures
import datetime
import math
import os
import platform
import re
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

# The classes of table (bench/make_table's third argument), in report
# order: a title, the arm counts timed by default and how the counts look.
# The large-count class is the table that older reports measured alone.
CLASSES = {
    "new": ("new arms (every count 0)", [1000, 10000, 65536],
            "every arm at 0 successes of 0 trials, both shapes 0.5"),
    "small": ("small counts (trials 0, 0, 1, 2, 5 or 10)", [1000, 10000, 65536],
              "trials 0, 0, 1, 2, 5 or 10 with equal odds, successes binomial at a rate uniform in [0, 1), "
              "so both shapes range over 0.5 to 10.5"),
    "mixed": ("half new, half large counts", [1000, 10000, 65536],
              "arms alternately new (0 of 0) and as in the large-count class"),
    "large": ("large counts (bench table)", [10, 100, 1000, 10000, 65536],
              "trials log-uniform from 200 to 50,000, success rates near 3 % with a log-normal spread, "
              "5 % of arms without a success"),
}

# The two floors: programs that make exactly the uniforms of a dravel run on
# the table and nothing else, one word at a time and as the vector unit
# allows. Each takes the count, not the table.
FLOORS = ("floor", "vector floor")
# What dravel's time is set against in the summary and the comparison with
# the last report: the two fast peers and the floors.
REFERENCES = ("GSL", "numpy") + FLOORS

# Counts for the floors' check, no multiple of the block of 624 words nor
# of a vector's 4, 8 or 16: every path then ends inside a block and inside a
# group of lanes. Sums of whole multiples of 2^-32 stay exact below 2^21, in
# any order, so every floor's sum must equal the published generator's to
# the last digit.
FLOOR_CHECKS = ((1000003, 5489), (99991, 7), (625, 0))
VECTOR_PATHS = ("sse2", "avx2", "avx512")

sys.path.insert(0, BENCH)
import windows  # noqa: E402


def log(msg):
    print(msg, flush=True)


def run_quiet(argv, **kw):
    log("$ " + " ".join(shlex.quote(a) for a in argv))
    subprocess.run(argv, check=True, **kw)


def parse_args():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--dravel", default=os.environ.get("DRAVEL", os.path.join(ROOT, "build", "linux64", "dravel")),
                   help="dravel binary to time (default $DRAVEL or build/linux64/dravel, built by its preset if missing)")
    p.add_argument("--classes", default=",".join(CLASSES),
                   help="classes of table, comma-separated, from %s (default all)" % ", ".join(CLASSES))
    p.add_argument("--sizes", default=None,
                   help="arm counts, comma-separated, for every class timed (default per class: %s)"
                   % "; ".join("%s %s" % (c, ",".join(str(n) for n in v[1])) for c, v in CLASSES.items()))
    p.add_argument("--reps", type=int, default=5, help="timed runs of every program at every size")
    p.add_argument("--limit", type=float, default=45.0,
                   help="skip a program at a size where one run is predicted to take longer (seconds); "
                   "by default the peers at 65,536 arms, which keeps the whole run under an hour")
    p.add_argument("--no-docs", action="store_true", help="print the table only; leave docs/ alone")
    p.add_argument("--no-micro", action="store_true", help="do not run the micro-benchmarks")
    p.add_argument("--windows", action="store_true",
                   help="time dravelWin under Wine against dravel32 instead (user CPU time; see bench/README.md); "
                   "default classes new,large at 10000 arms, and only the Windows section of docs/performance.md "
                   "is rewritten")
    p.add_argument("--cpu", type=int, default=None,
                   help="processor that every timed run is pinned to with taskset (default the last one "
                   "this process may use; -1 pins nothing)")
    args = p.parse_args()
    if args.windows:
        if "--classes" not in " ".join(sys.argv[1:]):
            args.classes = "new,large"
        if args.sizes is None:
            args.sizes = "10000"
    if args.cpu is None:
        allowed = sorted(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else []
        args.cpu = allowed[-1] if allowed and shutil.which("taskset") else -1
    args.classes = [c for c in args.classes.split(",") if c]
    unknown = [c for c in args.classes if c not in CLASSES]
    if unknown or not args.classes:
        p.error("unknown class %s (choose from %s)" % (", ".join(unknown) or "(none)", ", ".join(CLASSES)))
    try:
        sizes = [int(n) for n in args.sizes.split(",")] if args.sizes else None
    except ValueError:
        p.error("--sizes takes arm counts, comma-separated")
    if sizes is not None and any(not 1 <= n <= 65536 for n in sizes):
        p.error("arm counts run from 1 to 65536")
    args.plan = [(c, sorted(set(sizes if sizes is not None else CLASSES[c][1]))) for c in args.classes]
    return args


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


def build_bench(targets=None):
    """Inside the dravel tree (top-level option DRAVEL_BENCH) the bench
    programs are built with dravel's library, which the uniform counter and
    the micro-benchmarks need; without it only the peers can be built.
    targets: the build's targets to build, or all."""
    top = os.path.join(ROOT, "CMakeLists.txt")
    with_dravel = os.path.exists(top) and "DRAVEL_BENCH" in open(top).read()
    source = ROOT if with_dravel else BENCH
    if cached_source_dir(BUILD) not in (None, source):
        shutil.rmtree(BUILD)
    args = ["cmake", "-S", source, "-B", BUILD, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release"]
    if with_dravel:
        args += ["-DDRAVEL_BENCH=ON", "-DBUILD_TESTING=OFF"]
    run_quiet(args, stdout=subprocess.DEVNULL)
    run_quiet(["cmake", "--build", BUILD] + (["--target"] + targets if targets else []),
              stdout=subprocess.DEVNULL)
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


def timed_run(argv, out_path, env=None, cpu=-1):
    """Returns (wall seconds, peak RSS in KiB, exit code).  Peak memory comes
    from GNU time, whose small process is what the program is forked from:
    the kernel's figure for a child forked straight from this Python process
    would start at this process's own size.  With cpu >= 0 the program runs
    pinned to that processor (taskset execs it, so GNU time still measures
    the program itself): every program then runs where the others ran,
    which takes the scheduler's moves out of the comparison."""
    rss_path = out_path + ".rss"
    pin = ["taskset", "-c", str(cpu)] if cpu >= 0 else []
    with open(out_path, "w") as out:
        start = time.perf_counter()
        proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss_path] + pin + argv,
                              stdout=out, stderr=subprocess.PIPE, env=env)
        wall = time.perf_counter() - start
    if proc.returncode != 0:
        log("bench: %s exited %d: %s" % (argv[0], proc.returncode,
                                         proc.stderr.decode(errors="replace").strip()[:300]))
        return wall, 0, proc.returncode
    with open(rss_path) as f:
        peak = int(f.read().split()[-1])
    return wall, peak, proc.returncode


def published_sum(count, seed):
    """The sum of COUNT uniforms from SEED by numpy's MT19937 under the
    published seeding (the legacy RandomState), whose outputs over the full
    32-bit range are the generator's words unchanged; summed as integers,
    so exact."""
    import numpy as np
    words = np.random.RandomState(seed).randint(0, 2 ** 32, size=count, dtype=np.uint32)
    return int(words.astype(np.uint64).sum()) * 2.0 ** -32


def check_floors(floor, vector_floor):
    """Both floors' sums against numpy's MT19937 and against each other, on
    counts that end inside a block and a group of lanes, on every vector
    path the CPU has (the vector floor refuses, with exit status 2, a path
    it has not).  Returns (ok, lines of text)."""
    ok = True
    lines = ["floors: the sum of COUNT uniforms from SEED by numpy's MT19937 (RandomState), "
             "the plain floor and every vector path:"]
    for count, seed in FLOOR_CHECKS:
        expect = published_sum(count, seed)
        cells = []
        for name, argv in [("plain", [floor])] + [(path, [vector_floor, "--path", path])
                                                 for path in VECTOR_PATHS]:
            res = subprocess.run(argv + [str(count), str(seed)], capture_output=True, text=True)
            if res.returncode == 2 and "no path" in res.stderr:
                cells.append("%s absent" % name)
                continue
            try:
                same = res.returncode == 0 and float(res.stdout) == expect
            except ValueError:
                same = False
            ok = ok and same
            cells.append("%s %s" % (name, "same" if same else "DIFFERENT (%s, exit %d: %s)" % (
                res.stdout.strip(), res.returncode, res.stderr.strip()[:200])))
        lines.append("  %d from %d: %r; %s" % (count, seed, expect, ", ".join(cells)))
    return ok, lines


def report_ok(path, arms):
    try:
        import check_peers  # numpy, which the Windows row does not need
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
    plan = args.plan
    command = "bench/run.sh " + " ".join(shlex.quote(a) for a in sys.argv[1:])
    if args.windows:
        bindir = build_bench(["bench_make_table"])

        def table_path(cls, n):
            return os.path.join(BUILD, "tables", "%s_%d.txt" % (cls, n))
        os.makedirs(os.path.join(BUILD, "tables"), exist_ok=True)
        return windows.run(args, ROOT, os.path.join(bindir, "make_table"), table_path, log,
                           command.strip(), git_revision())
    bindir = build_bench()
    dravel = find_dravel(args.dravel)
    progs = programs(bindir, dravel)
    counter = os.path.join(bindir, "count_uniforms")
    floors = {"floor": os.path.join(bindir, "floor"), "vector floor": os.path.join(bindir, "floor_vector")}
    have_floor = os.path.exists(counter)

    tables = os.path.join(BUILD, "tables")
    outs = os.path.join(BUILD, "out")
    os.makedirs(tables, exist_ok=True)
    os.makedirs(outs, exist_ok=True)

    # Read before this run may rewrite it: the large-count figures are to
    # stay no worse than those of the last report.
    previous = previous_large_ratios(os.path.join(DOCS, "performance.md"))

    log("bench: checking every report against the exact probabilities of being best")
    import check_peers
    ok, check_lines = check_peers.check(progs, tables, [c for c, _ in plan])
    log("\n".join(check_lines))
    if not ok:
        log("bench: a report failed the check; not timing")
        return 1
    if have_floor:
        ok, floor_lines = check_floors(floors["floor"], floors["vector floor"])
        log("\n".join(floor_lines))
        check_lines += [""] + floor_lines
        if not ok:
            log("bench: the floors disagree; not timing")
            return 1

    def table_path(cls, n):
        # The large-count tables keep the names that older runs gave them.
        return os.path.join(tables, "arms_%d.txt" % n if cls == "large" else "%s_%d.txt" % (cls, n))

    for cls, sizes in plan:
        for n in sizes:
            subprocess.run([os.path.join(bindir, "make_table"), str(n), table_path(cls, n), cls], check=True)
    uniforms = {}
    if have_floor:
        # Counting replays every run once; nothing is timed yet, so the
        # tables are counted side by side (the large ones take minutes).
        def count(case):
            r = subprocess.run([counter, table_path(*case)], capture_output=True, text=True, check=True)
            return case, int(r.stdout.split()[0])
        cases = [(cls, n) for cls, sizes in plan for n in sizes]
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
            uniforms = dict(pool.map(count, cases))
        for cls, n in cases:
            log("bench: %s, %d arms: one run consumes %d uniforms (%.3f per draw)"
                % (cls, n, uniforms[(cls, n)], uniforms[(cls, n)] / (ROUNDS * n)))

    all_progs = list(progs)
    if have_floor:
        at = 1 if dravel else 0
        all_progs[at:at] = [(name, None, None) for name in FLOORS]
    names = [p[0] for p in all_progs]
    cases = [(cls, n) for cls, sizes in plan for n in sizes]
    # Each run's wall time by repetition, so that ratios can be taken pair
    # by pair.
    times = {(name,) + case: {} for name in names for case in cases}
    rss = {}
    skipped = {}
    failed = set()
    for rep in range(args.reps):
        for cls, n in cases:
            table = table_path(cls, n)
            # Rotate the order each repetition so no program always runs
            # right after the same neighbour.
            shift = rep % len(all_progs)
            for name, argv, env in all_progs[shift:] + all_progs[:shift]:
                key = (name, cls, n)
                if key in skipped or key in failed:
                    continue
                if rep == 0:
                    prev = [m for m in dict(plan)[cls] if m < n and times[(name, cls, m)]]
                    if prev:
                        m = prev[-1]
                        predicted = times[(name, cls, m)][0] * n / m
                        if predicted > args.limit:
                            skipped[key] = predicted
                            continue
                cmd = [floors[name], str(uniforms[(cls, n)])] if name in FLOORS else argv + [table]
                out = os.path.join(outs, "%s_%s_%d.txt" % (re.sub("[^A-Za-z0-9]+", "_", name), cls, n))
                wall, peak, rc = timed_run(cmd, out, env, args.cpu)
                if rc != 0 or (name not in FLOORS and not report_ok(out, n)):
                    log("bench: %s on %s at %d arms gave no valid report (see %s)" % (name, cls, n, out))
                    failed.add(key)
                    continue
                times[key][rep] = wall
                rss[key] = max(rss.get(key, 0), peak)
        log("bench: repetition %d of %d done" % (rep + 1, args.reps))

    med = {k: statistics.median(v.values()) for k, v in times.items() if v}
    ratio = paired_ratios(times, med)
    header = ["program", "arms", "median wall s", "ns per arm-round", "time / dravel", "peak RSS MiB", "runs"]
    results = []
    for cls, sizes in plan:
        rows = []
        for n in sizes:
            base = med.get(("dravel", cls, n))
            for name in names:
                key = (name, cls, n)
                if key in med:
                    t = med[key]
                    rows.append([name, str(n), "%.4f" % t, "%.0f" % (t / (ROUNDS * n) * 1e9),
                                 "%.2f" % (1.0 / ratio("dravel", name, cls, n)) if base else "n/a",
                                 "%.1f" % (rss[key] / 1024.0), str(len(times[key]))])
                elif key in skipped:
                    rows.append([name, str(n), "skipped", "", "", "",
                                 "predicted %.0f s per run" % skipped[key]])
                elif key in failed:
                    rows.append([name, str(n), "failed", "", "", "", ""])
        table_md = markdown_table(header, rows)
        verdicts = verdict_lines(med, ratio, times, rss, cls, sizes, "dravel" in names)
        if cls == "large":
            verdicts += against_previous(ratio, previous)
        results.append((cls, table_md, verdicts))
        log("")
        log("%s (%s)" % (CLASSES[cls][0], cls))
        log(table_md)
        for line in verdicts:
            log(line)
    summary = summary_table(med, ratio, plan)
    log("")
    log(summary)

    micro = ""
    micro_path = os.path.join(bindir, "micro_bench")
    if not args.no_micro and os.path.exists(micro_path):
        log("bench: running the micro-benchmarks")
        micro = subprocess.run([micro_path, "--benchmark_repetitions=5",
                                "--benchmark_report_aggregates_only=true", "--benchmark_color=false"],
                               capture_output=True, text=True, check=True).stdout
        log(micro)

    if not args.no_docs:
        write_plot(med, plan, names)
        # The Windows section is another command's (--windows): kept as it is.
        windows_section = windows.section_of(os.path.join(DOCS, "performance.md"))
        write_doc(command, summary, results, micro, args, skipped, uniforms, check_lines)
        windows.put_section(os.path.join(DOCS, "performance.md"), windows_section)
        log("bench: wrote docs/performance.md and docs/performance.png")
    return 0


def markdown_table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "|".join("---" for _ in header) + "|"]
    lines += ["| " + " | ".join(r) + " |" for r in rows]
    return "\n".join(lines)


def paired_ratios(times, med):
    """ratio(a, b, cls, n): a's wall time over b's on that table, the median
    of the ratios of the runs of one repetition, which ran one right after
    the other: the machine's speed drifts over a long run, and a ratio of
    two neighbouring runs moves less than either time.  The ratio of the
    medians where the two share no repetition; None without figures."""
    def ratio(a, b, cls, n):
        ra, rb = times.get((a, cls, n), {}), times.get((b, cls, n), {})
        pairs = [ra[r] / rb[r] for r in ra if r in rb and rb[r] > 0]
        if pairs:
            return statistics.median(pairs)
        ma, mb = med.get((a, cls, n)), med.get((b, cls, n))
        return ma / mb if ma and mb else None
    return ratio


def verdict_lines(med, ratio, times, rss, cls, sizes, have_dravel):
    """The targets of the performance work for one class of table, each with
    the measured figure."""
    if not have_dravel:
        return ["No dravel binary was timed, so no target can be judged."]
    out = []

    def judge(label, value, limit, fmt="%.2f"):
        mark = "met" if value <= limit else "NOT met"
        out.append("- %s: %s (target at most %s): %s" % (label, fmt % value, fmt % limit, mark))

    for n in (1000, 10000):
        if ("dravel", cls, n) not in med:
            continue
        for peer in ("GSL", "numpy"):
            if (peer, cls, n) in med:
                judge("%d arms, dravel / %s" % (n, peer), ratio("dravel", peer, cls, n), 0.5)
        if ("floor", cls, n) in med:
            judge("%d arms, dravel / floor" % n, ratio("dravel", "floor", cls, n), 2.0)
        if ("vector floor", cls, n) in med:
            judge("%d arms, dravel / vector floor" % n, ratio("dravel", "vector floor", cls, n), 4.0)
    growth = per_arm_round_growth(times, cls, 10000, 65536)
    if growth is not None:
        judge("65,536 arms, dravel's time per arm-round over that at 10,000 arms", growth, 1.05)
    if ("dravel", cls, 65536) in rss:
        judge("65,536 arms, dravel peak RSS in MiB (largest of its runs)",
              rss[("dravel", cls, 65536)] / 1024.0, 4.0)
    big = [n for n in sizes if n >= 1000 and ("dravel", cls, n) in med]
    if len(big) >= 2:
        xs = [math.log(n) for n in big]
        ys = [math.log(med[("dravel", cls, n)]) for n in big]
        mx, my = sum(xs) / len(xs), sum(ys) / len(ys)
        slope = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)
        per = ", ".join("%.0f ns at %d" % (med[("dravel", cls, n)] / (ROUNDS * n) * 1e9, n) for n in big)
        # Linear means the time per arm-round does not grow with the arms;
        # a slope a little above 1 is what caches falling out would show.
        judge("time against arms from %d to %d arms, log-log slope (1 is linear; per arm-round %s)"
              % (big[0], big[-1], per), slope, 1.10, "%.3f")
    return out


def per_arm_round_growth(times, cls, small, big):
    """dravel's time per arm-round at `big` arms over that at `small`: the
    median over the repetitions of the ratio of the two runs of one
    repetition, which ran minutes apart at most, where a median of each
    would let the machine's drift over the whole run in."""
    a, b = times.get(("dravel", cls, small), {}), times.get(("dravel", cls, big), {})
    pairs = [(b[r] / big) / (a[r] / small) for r in b if r in a and a[r] > 0]
    return statistics.median(pairs) if pairs else None


def previous_large_ratios(path):
    """dravel's time against GSL, numpy and the floor on the large-count
    tables of the report at `path`, {(reference, arms): ratio}, with the
    report's date.  Reports from before the classes had one results table,
    which was the large-count class."""
    try:
        lines = open(path).read().splitlines()
    except OSError:
        return None, {}
    when = None
    for line in lines:
        m = re.match(r"Measured by `.*` on (\d{4}-\d\d-\d\d \d\d:\d\d UTC)", line)
        if m:
            when = m.group(1)
            break
    section = None
    walls = {}
    for line in lines:
        if line.startswith("## "):
            section = line[3:].strip()
            continue
        if section not in ("Results", "Large counts (bench table)") or not line.startswith("| "):
            continue
        cells = [c.strip() for c in line.strip("|").split("|")]
        try:
            walls[(cells[0], int(cells[1]))] = float(cells[2])
        except (IndexError, ValueError):
            continue
    ratios = {}
    for (name, n), t in walls.items():
        if name in REFERENCES and ("dravel", n) in walls and t > 0:
            ratios[(name, n)] = walls[("dravel", n)] / t
    return when, ratios


def against_previous(ratio, previous):
    """The large-count ratios of this run beside those of the last report."""
    when, ratios = previous
    out = []
    for n in (1000, 10000):
        for ref in REFERENCES:
            then = ratios.get((ref, n))
            now = ratio("dravel", ref, "large", n)
            if then is None or now is None:
                continue
            out.append("- %d arms, dravel / %s against the last report (%s): %.2f now, %.2f then: %s"
                       % (n, ref, when or "undated", now, then, "no worse" if now <= then else "WORSE"))
    return out


def summary_table(med, ratio, plan):
    """The figures of the issue's kind: per class and arm count, dravel's
    wall time against each reference, as in the targets."""
    rows = []
    for cls, sizes in plan:
        for n in sizes:
            d = med.get(("dravel", cls, n))
            if d is None:
                continue
            cells = []
            for ref in REFERENCES:
                r = ratio("dravel", ref, cls, n) if (ref, cls, n) in med else None
                cells.append("%.2f" % r if r else "n/a")
            rows.append([CLASSES[cls][0], "{:,}".format(n), "%.4f" % d] + cells)
    return markdown_table(["table", "arms", "dravel median wall s", "dravel / GSL", "dravel / numpy",
                           "dravel / floor", "dravel / vector floor"], rows)


def write_plot(med, plan, names):
    """One log-log panel per class of table: time per arm-round against
    arms, one line per program."""
    data = os.path.join(BUILD, "plot.dat")
    blocks = []
    with open(data, "w") as f:
        for cls, sizes in plan:
            for name in names:
                points = [(n, med[(name, cls, n)]) for n in sizes if (name, cls, n) in med]
                if not points:
                    continue
                f.write('"%s"\n' % name)
                for n, t in points:
                    f.write("%d %.6g\n" % (n, t / (ROUNDS * n) * 1e9))
                f.write("\n\n")
                blocks.append((cls, name))
    columns = 2 if len(plan) > 1 else 1
    rows = (len(plan) + columns - 1) // columns
    colours = {"dravel": "#d62728", "floor": "#000000", "vector floor": "#8c564b", "GSL": "#1f77b4",
               "numpy": "#ff7f0e",
               "std::random": "#2ca02c", "R": "#9467bd"}
    script = [
        "set terminal pngcairo size %d,%d font 'sans,11'" % (700 * columns, 480 * rows),
        "set output '%s'" % os.path.join(DOCS, "performance.png"),
        "set multiplot layout %d,%d title 'dravel, its peers and the floors (dashed): median wall "
        "time per arm-round (ns), log-log'" % (rows, columns),
        "set logscale xy",
        "set xlabel 'arms'",
        "set ylabel 'ns per arm-round'",
        "set key top right font ',9'",
        "set grid",
    ]
    for cls, sizes in plan:
        # The floors dashed: they make the uniforms alone, not the job.
        plots = ["'%s' index %d using 1:2 with linespoints lw 2 pt 7 lc rgb '%s' dt %d title '%s' noenhanced"
                 % (data, i, colours.get(name, "#808080"), 2 if name in FLOORS else 1, name)
                 for i, (c, name) in enumerate(blocks) if c == cls]
        # A single arm count still needs an x range to draw on.
        script.append("set xrange [%g:%g]" % (min(sizes) / 1.5, max(sizes) * 1.5))
        script.append("set title '%s' noenhanced" % CLASSES[cls][0])
        script.append("plot " + ", ".join(plots) if plots else "plot NaN notitle")
    script.append("unset multiplot")
    os.makedirs(DOCS, exist_ok=True)
    subprocess.run(["gnuplot"], input="\n".join(script) + "\n", text=True, check=True)


def shown_path(path):
    full = os.path.abspath(path)
    return os.path.relpath(full, ROOT) if full.startswith(ROOT + os.sep) else full


def write_doc(command, summary, results, micro, args, skipped, uniforms, check_lines):
    info = machine_info()
    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    parts = [
        "# Performance",
        "",
        "Measured by `%s` on %s, %s. The same command regenerates this page and `docs/performance.png`."
        % (command.strip(), now, git_revision()),
        "",
        "| machine | |",
        "|---|---|",
    ] + ["| %s | %s |" % kv for kv in info] + [
        "",
        "## Method",
        "",
        "Every program reads the same generated table (`bench/make_table ARMS OUTPUT CLASS`, fixed seed, "
        "weights mostly 1 with a few of 0, 2, 3, 5 and 10 in every class) and does the whole job: 5,000 "
        "rounds of one Beta(successes + 0.5, failures + 0.5) draw per arm, the first maximum credited, "
        "weighted shares printed. The classes of table:",
        "",
    ] + ["- **%s** (`%s`): %s." % (CLASSES[c][0], c, CLASSES[c][2]) for c, _ in args.plan] + [
        "",
        "The programs:",
        "",
        "- **dravel**: the program under test (`%s`)." % shown_path(args.dravel),
        "- **floor**: a plain MT19937 (32-bit words) producing as many doubles output × 2^-32 as dravel's run "
        "on that very table consumes, so the floor differs between classes; the count comes from "
        "`count_uniforms`, which reads the table and plays the rounds with dravel's own routines and "
        "locates the generator's position against `std::mt19937`.",
        "- **vector floor**: the same uniforms from the published MT19937 as fast as the vector unit "
        "allows (`bench/floor_vector.cc`): the twist and the tempering 16 words at a time in AVX-512 "
        "registers (8 with AVX2, 4 with SSE2, the widest that the CPU reports, chosen at run time), each "
        "output turned exactly into the double output × 2^-32 and added to a sum that is printed. It "
        "checks itself before it starts (output 10,000 of seed 5489 is 4123659995), and before timing "
        "its sums on every path the CPU has and the floor's must equal those of numpy's MT19937 to the last "
        "digit (Report check).",
        "- **GSL**: `gsl_ran_beta` over `gsl_rng_mt19937` (`bench/peer_gsl.c`).",
        "- **numpy**: `Generator.beta` over `MT19937` on blocks of rounds × arms, `argmax` per row "
        "(`bench/peer_numpy.py`, Debian's python3, OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE unset).",
        "- **std::random**: `std::mt19937` with `std::gamma_distribution`, beta = X / (X + Y) "
        "(`bench/peer_stdrandom.cc`).",
        "- **R**: `rbeta` into a rounds × arms matrix in blocks, `max.col(ties.method = \"first\")` "
        "(`bench/peer_r.R`).",
        "",
        "Before timing, every report is checked, for each class, on a 6-arm table of that class against "
        "the probabilities of being best computed by numerical integration (`bench/check_peers.py`; for new "
        "arms every arm's probability is exactly 1/6, which the integration must reproduce): arms in "
        "order, shares summing to 1, each share within 5 standard deviations of Monte Carlo noise; the two "
        "floors are checked against numpy's MT19937 on counts that end inside a block and a vector. Then "
        "the programs run interleaved, %d runs of each on every table, in a rotating order; the tables give "
        "the median wall time and the largest peak RSS of those runs (wall time around the whole process, "
        "so start-up is included; peak RSS from GNU time). %s Every ratio of two programs (dravel / GSL and "
        "the like, and the tables' time / dravel) is the median over the repetitions of the ratio of the two "
        "runs of one repetition, which ran one right after the other, so that the machine's drift between "
        "repetitions moves it less than it moves either time. Each timed report is checked again for its "
        "line count and sum." % (args.reps, "Every run is pinned to processor %d (`taskset`)." % args.cpu
                                 if args.cpu >= 0 else "Runs are not pinned."),
        "",
        "## Summary",
        "",
        summary,
        "",
        "![time per arm-round against arms, one panel per class, log-log](performance.png)",
        "",
    ]
    for cls, table_md, verdicts in results:
        parts += ["## %s" % CLASSES[cls][0][0].upper() + CLASSES[cls][0][1:], "", table_md, ""]
        counted = [(n, uniforms[(c, n)]) for c, n in sorted(uniforms) if c == cls]
        if counted:
            parts += ["Uniforms consumed per run (exact, seed 5489): " +
                      ", ".join("%d arms: %d (%.3f per draw)" % (n, u, u / (ROUNDS * n)) for n, u in counted),
                      ""]
        parts += ["Targets:", ""] + verdicts + [""]
    if skipped:
        parts += ["Skipped: a program is not run at a size where the time at the previous size of that "
                  "class, scaled by the arm count, exceeds %.0f s per run." % args.limit, ""]
    parts += [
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
    # The observations behind the code's choices, written by hand.
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                           "observations.md")) as f:
        parts += [f.read()]
    with open(os.path.join(DOCS, "performance.md"), "w") as f:
        f.write("\n".join(parts))


if __name__ == "__main__":
    sys.exit(main())
