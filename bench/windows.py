"""The Windows row of the benchmark: dravelWin run under Wine against
dravel32, the Linux program built from the same source for the same 32-bit
processor, on the same tables.  It times user CPU time, not wall time: under
Wine a run also waits on Wine's server, which says nothing of dravelWin's
own code.  Run by `bench/run.sh --windows`; it rewrites only its own section
of docs/performance.md, between the markers below.
"""
import os
import shutil
import statistics
import subprocess
import tempfile

BEGIN = "<!-- windows-under-wine -->"
END = "<!-- /windows-under-wine -->"
# The goal for dravelWin's user CPU time against dravel32's.
LIMIT = 1.15


def wine_env(root):
    env = dict(os.environ)
    env["WINEPREFIX"] = os.path.join(root, "build", "windows", "wine")
    env["WINEDEBUG"] = "-all"
    env["WINEDLLOVERRIDES"] = "mscoree=;mshtml="
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def user_seconds(argv, out_path, cpu, env=None):
    """User CPU time of one run, from GNU time, and its exit status.  The
    report goes to a file: under Wine a character device such as /dev/null
    counts as a console, which the runtime writes to line by line."""
    pin = ["taskset", "-c", str(cpu)] if cpu >= 0 else []
    with tempfile.NamedTemporaryFile("r", suffix=".time") as t, open(out_path, "w") as out:
        proc = subprocess.run(["/usr/bin/time", "-f", "%U", "-o", t.name] + pin + argv,
                              stdout=out, stderr=subprocess.PIPE, env=env)
        return float(t.read().split()[-1]) if proc.returncode == 0 else None, proc.returncode


def split_section(text):
    """(before, section, after) of docs/performance.md's Windows section."""
    if BEGIN in text and END in text:
        a = text.index(BEGIN)
        b = text.index(END) + len(END)
        return text[:a], text[a:b], text[b:]
    return text, "", ""


def section_of(path):
    """The Windows section of the page at path, or "" if it has none."""
    try:
        return split_section(open(path).read())[1]
    except OSError:
        return ""


def put_section(path, section):
    """Writes section into the page at path in place of its Windows section,
    or where it has none before the report check, or at the end."""
    if not section:
        return
    before, old, after = split_section(open(path).read())
    if not old:
        at = before.find("\n## Report check")
        before, after = (before[:at], before[at:]) if at >= 0 else (before, "")
    with open(path, "w") as f:
        f.write(before.rstrip("\n") + "\n\n" + section + "\n\n" + after.lstrip("\n"))


def report_ok(path, arms):
    """One "id share" line per arm (CRLF from dravelWin), shares summing to 1."""
    try:
        shares = [float(line.split()[1]) for line in open(path).read().splitlines()]
    except (IndexError, ValueError):
        return False
    return len(shares) == arms and abs(sum(shares) - 1.0) <= arms * 5e-7 + 1e-9


def run(args, root, make_table, table_path, log, command, revision):
    dravel32 = os.path.join(root, "build", "linux32", "dravel32")
    dravel_win = os.path.join(root, "build", "windows", "dravelWin.exe")
    for preset, program in (("linux32", dravel32), ("windows", dravel_win)):
        if not os.path.exists(program):
            subprocess.run(["cmake", "--preset", preset], cwd=root, check=True, stdout=subprocess.DEVNULL)
            subprocess.run(["cmake", "--build", "--preset", preset], cwd=root, check=True,
                           stdout=subprocess.DEVNULL)
    env = wine_env(root)
    # Makes the prefix on first use; then a server that stays up between the
    # runs, so that no run pays for starting one.
    subprocess.run([os.path.join(root, "scripts", "wine-run.sh"), "cmd", "/c", "exit"], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # (It refuses, harmlessly, when a server for the prefix is up already.)
    subprocess.run(["wineserver", "-p", "30"], env=env, stderr=subprocess.DEVNULL)
    wine = shutil.which("wine")
    programs = [("dravel32", [dravel32], None), ("dravelWin", [wine, dravel_win], env)]
    outs = os.path.join(os.path.dirname(table_path("new", 1)), "..", "out")
    os.makedirs(outs, exist_ok=True)
    cases = [(cls, n) for cls, sizes in args.plan for n in sizes]
    for cls, n in cases:
        subprocess.run([make_table, str(n), table_path(cls, n), cls], check=True)
    times = {(name, cls, n): {} for name, _, _ in programs for cls, n in cases}
    for rep in range(args.reps):
        for cls, n in cases:
            # The two runs of a pair follow each other, first one, then the
            # other first.
            order = programs if rep % 2 == 0 else programs[::-1]
            for name, argv, penv in order:
                out = os.path.join(outs, "%s_%s_%d.txt" % (name, cls, n))
                seconds, rc = user_seconds(argv + [table_path(cls, n)], out, args.cpu, penv)
                if rc != 0 or not report_ok(out, n):
                    log("bench: %s on %s at %d arms gave no valid report (see %s)" % (name, cls, n, out))
                    continue
                times[(name, cls, n)][rep] = seconds
        log("bench: repetition %d of %d done" % (rep + 1, args.reps))

    header = ["table", "arms", "dravel32 median user s", "dravelWin median user s",
              "dravelWin / dravel32", "pairs", "at most %.2f" % LIMIT]
    rows = []
    for cls, n in cases:
        a, b = times[("dravelWin", cls, n)], times[("dravel32", cls, n)]
        pairs = [a[r] / b[r] for r in a if r in b and b[r] > 0]
        if not pairs:
            rows.append([cls, str(n), "", "", "no pair", "0", "no"])
            continue
        ratio = statistics.median(pairs)
        rows.append([cls, str(n), "%.3f" % statistics.median(b.values()),
                     "%.3f" % statistics.median(a.values()), "%.3f" % ratio, str(len(pairs)),
                     "yes" if ratio <= LIMIT else "NO"])
    table_md = "\n".join(["| " + " | ".join(header) + " |", "|" + "|".join("---" for _ in header) + "|"] +
                         ["| " + " | ".join(r) + " |" for r in rows])
    log(table_md)
    if args.no_docs:
        return 0
    section = "\n".join([
        BEGIN,
        "## Windows (dravelWin, run under Wine)",
        "",
        "Measured by `%s`, %s. Written by that command alone; the Linux benchmark above carries it over "
        "unchanged." % (command, revision),
        "",
        "`build/windows/dravelWin.exe` runs under Debian's Wine (`wine`, prefix `build/windows/wine`, its "
        "server kept up between runs), against `build/linux32/dravel32`, the same source for the same "
        "32-bit processor, on the tables of `bench/make_table`. The figure is user CPU time (GNU time), "
        "not wall time: a program under Wine also waits on Wine's server. Every run is pinned to "
        "processor %d (`taskset`), its report goes to a file and is checked for its line count and sum; "
        "%d pairs, the two runs of a pair one right after the other, in alternating order. The ratio is "
        "the median of the ratios of the pairs." % (args.cpu, args.reps),
        "",
        table_md,
        END,
    ])
    put_section(os.path.join(root, "docs", "performance.md"), section)
    log("bench: wrote the Windows section of docs/performance.md")
    return 0
