#!/usr/bin/env python3
"""A mutation run over src/: each mutant is one small change to one line
(a relational or logical operator flipped, an integer constant one more or
one less, a condition negated or removed, a statement deleted, a run error
number changed, an open flag, access mode or permission bit removed from its
mask, a class of users' bits of an octal mode cleared or granted, a system
error number replaced by another), built incrementally in a copy of the tree and judged by the
Linux suite. A mutant that does not compile is not counted; one that the
suite passes survives.

  tools/mutation_run.py --copy /tmp/tamor-mutants [--sample N] [--per-folder N]
                        [--per-kind N] [--seed S] [--until HH:MM] [--jobs 3]
                        [--workers 1]
                        [--files GLOB ...] [--kinds KIND ...]
  tools/mutation_run.py --list            the mutants, without running them
  tools/mutation_run.py --summary FILE    the scores of an earlier results file

The copy is a git clone of this tree's HEAD, made when missing; the results
go to COPY/mutants.jsonl, one line per mutant, and a summary is printed per
program (tamor: every folder but src/tamor_messages; tamor-messages: that
folder), per folder and per kind. --per-folder N takes the first N mutants
of each folder in the seed's order (a sample stratified by folder, so that a
weak folder shows), and --per-kind N the first N of each kind besides;
--sample N then keeps the first N of those. --workers W
judges W mutants at once, each in a copy of its own (COPY, COPY-1, ...),
each build and suite with --jobs jobs. --until stops starting mutants at
that UTC time.
--resume keeps the results of an earlier run of the same mutants and judges
the rest. --recheck FILE runs the survivors listed in an earlier results file again
(after tests were added).
"""

import argparse
import datetime
import fnmatch
import json
import os
import random
import re
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Tests that run none of the code of src/ (the configure step offline, for
# half a minute): left out of every judging.
NOT_OF_SRC = "^ConfigureStep\\."

# Files that are built on Windows only, or hold no code of either program.
SKIP = re.compile(r"(^|/)windows_[^/]*$|(^|/)version\.h$")

ERROR_NAMES = [
    "kIllegalFunctionCall", "kOverflow", "kOutOfMemory", "kTypeMismatch", "kFileNotFound",
    "kDeviceFailure", "kDiskFull", "kBadRecordNumber", "kBadFileName", "kTooManyFiles",
    "kDeviceUnavailable", "kPermissionDenied", "kDiskNotReady", "kDiskMediaError",
    "kPathFileAccess", "kPathNotFound",
]

# System error numbers: each one replaced by the next of this list.
ERRNO_NAMES = [
    "ENOENT", "EACCES", "EPERM", "EINTR", "EAGAIN", "EWOULDBLOCK", "EEXIST", "ELOOP", "EMLINK",
    "EISDIR", "ENOTDIR", "ENXIO", "ENODEV", "ENOSPC", "EDQUOT", "EFBIG", "EIO", "EROFS",
    "ETXTBSY", "EBUSY", "ENOLCK", "EMFILE", "ENFILE", "ENAMETOOLONG", "EINVAL", "EBADF",
    "ENOMEDIUM", "EMEDIUMTYPE", "EPIPE",
]

# Open flags, access modes and permission bits whose removal is a mutant.
FLAG = re.compile(r"\b(O_(?!RDONLY\b)[A-Z]+|S_I[RWX](?:USR|GRP|OTH)|S_IS[UG]ID|S_ISVTX|[RWX]_OK|"
                  r"AT_SYMLINK_NOFOLLOW|AT_EACCESS|AT_REMOVEDIR)\b(?!\s*\()")


def mask(line, state):
    """The line with comments and the insides of string and character
    literals blanked, so that no mutation lands there; `state` carries a
    block comment across lines."""
    out = []
    i = 0
    n = len(line)
    while i < n:
        if state["block"]:
            end = line.find("*/", i)
            if end < 0:
                out.append(" " * (n - i))
                return "".join(out)
            out.append(" " * (end + 2 - i))
            i = end + 2
            state["block"] = False
            continue
        c = line[i]
        if line.startswith("//", i):
            out.append(" " * (n - i))
            break
        if line.startswith("/*", i):
            state["block"] = True
            continue
        if c in "\"'":
            j = i + 1
            while j < n and line[j] != c:
                j += 2 if line[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out)


def condition_span(masked, start):
    """The parenthesised condition that opens at `start`: (open, close)."""
    depth = 0
    for k in range(start, len(masked)):
        if masked[k] == "(":
            depth += 1
        elif masked[k] == ")":
            depth -= 1
            if depth == 0:
                return start, k
    return None


def mutants_of_line(masked, line):
    """(kind, new line) for each mutation of one line."""
    found = []
    stripped = masked.strip()
    if not stripped or stripped.startswith("#"):
        return found
    if "template" in stripped or "static_assert" in stripped:
        return found

    def at(pos, old, new, kind):
        found.append((kind, line[:pos] + new + line[pos + len(old):]))

    # Relational operators: as the house style lays them out, a blank on
    # either side (a template's angle brackets have none before them).
    for m in re.finditer(r"(?<= )(<=|>=|==|!=|<|>)(?= )", masked):
        op = m.group(1)
        flips = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "=="}
        at(m.start(), op, flips[op], "relational")
    for m in re.finditer(r"&&|\|\|", masked):
        at(m.start(), m.group(0), "||" if m.group(0) == "&&" else "&&", "logical")
    # Integer constants (not in array declarations' names, not 0x masks' parts).
    for m in re.finditer(r"(?<![\w.])(\d+)(?![\w.'])", masked):
        digits = m.group(1)
        if len(digits) > 1 and digits.startswith("0"):
            # An octal mode: each class of users' bits cleared, or all granted.
            for k in range(1, len(digits)):
                if digits[k] != "0":
                    at(m.start(), digits, digits[:k] + "0" + digits[k + 1:], "mode bits")
                if digits[k] != "7":
                    at(m.start(), digits, digits[:k] + "7" + digits[k + 1:], "mode bits")
            continue
        value = int(digits)
        for new in (value + 1, value - 1):
            if new >= 0:
                at(m.start(), digits, str(new), "constant")
    # A flag or permission bit removed from its mask, or the mask emptied.
    for m in re.finditer(FLAG, masked):
        a, b = m.start(), m.end()
        before = re.search(r"\s*\|\s*$", masked[:a])
        after = re.match(r"\s*\|\s*", masked[b:])
        if before:
            found.append(("flag", line[:before.start()] + line[b:]))
        elif after:
            found.append(("flag", line[:a] + line[b + after.end():]))
        else:
            at(a, m.group(1), "0", "flag")
    # A system error number replaced by another.
    for m in re.finditer(r"\b(E[A-Z0-9]+)\b", masked):
        name = m.group(1)
        if name in ERRNO_NAMES:
            new = ERRNO_NAMES[(ERRNO_NAMES.index(name) + 1) % len(ERRNO_NAMES)]
            at(m.start(), name, new, "errno")
    # Conditions negated or removed.
    for m in re.finditer(r"\b(if|while)\s*\(", masked):
        span = condition_span(masked, m.end() - 1)
        if not span:
            continue
        o, c = span
        cond = line[o + 1:c]
        if ";" in masked[o:c] or "auto" in masked[o:c] or " = " in masked[o:c]:
            continue
        found.append(("negated", line[:o + 1] + "!(" + cond + ")" + line[c:]))
        found.append(("removed", line[:o + 1] + ("true" if m.group(1) == "if" else "false") +
                      line[c:]))
        if m.group(1) == "if":
            found.append(("removed", line[:o + 1] + "false" + line[c:]))
    # The operands of && and || removed one at a time, within a condition.
    # (Covered by the logical flip and the removed condition.)
    # Error numbers changed.
    for m in re.finditer(r"\berr::(k\w+)", masked):
        name = m.group(1)
        if name in ERROR_NAMES:
            i = ERROR_NAMES.index(name)
            new = ERROR_NAMES[(i + 1) % len(ERROR_NAMES)]
            at(m.start(1), name, new, "error number")
    # Statements deleted: a whole line that is an expression statement, a
    # return with a value kept (return; only in void code is too rare).
    if (stripped.endswith(";") and not stripped.startswith(("return", "using", "namespace",
                                                             "case", "default", "}", "{"))
            and re.match(r"^[\w:.\->\[\]*&()]+\s*(\(|=|\+=|-=|\+\+|--|<<)", stripped)
            and not re.match(r"^(const\s+)?[\w:<>]+[&*]?\s+[\w]+\s*(=|\(|\{|;)", stripped)):
        indent = line[:len(line) - len(line.lstrip())]
        found.append(("deleted", indent + ";\n"))
    if re.match(r"^(break|continue);$", stripped):
        found.append(("deleted", line[:len(line) - len(line.lstrip())] + ";\n"))
    return found


def all_mutants(files):
    mutants = []
    for path in files:
        with open(os.path.join(ROOT, path), encoding="latin-1") as f:
            lines = f.readlines()
        state = {"block": False}
        win_depth = 0  # inside #ifdef _WIN32 (the Windows part is not judged here)
        depth_stack = []
        for number, line in enumerate(lines, 1):
            s = line.strip()
            if s.startswith("#if"):
                windows = "_WIN32" in s and not s.startswith("#ifndef") and "!" not in s
                depth_stack.append(windows)
                if windows:
                    win_depth += 1
                masked = mask(line, state)
                continue
            if s.startswith("#else") and depth_stack:
                if depth_stack[-1]:
                    win_depth -= 1
                    depth_stack[-1] = False
                elif "_WIN32" in "".join(lines[max(0, number - 400):number]):
                    pass
                mask(line, state)
                continue
            if s.startswith("#endif") and depth_stack:
                if depth_stack.pop():
                    win_depth -= 1
                mask(line, state)
                continue
            masked = mask(line, state)
            if win_depth > 0:
                continue
            for kind, new in mutants_of_line(masked, line):
                if new != line:
                    mutants.append({"file": path, "line": number, "kind": kind,
                                    "old": line.rstrip("\n"), "new": new.rstrip("\n")})
    return mutants


def folder_of(path):
    return os.path.dirname(path) + "/"


def stratified(mutants, per_folder, per_kind):
    """The first `per_folder` mutants of each folder and the first
    `per_kind` of each kind, in the order given (a folder or kind with fewer
    gives them all); then taken a folder at a time in turn, so that a run
    stopped early has judged as many of each folder."""
    folders, kinds = {}, {}
    chosen = {}
    for m in mutants:
        folder = folder_of(m["file"])
        if folders.get(folder, 0) < per_folder or kinds.get(m["kind"], 0) < per_kind:
            folders[folder] = folders.get(folder, 0) + 1
            kinds[m["kind"]] = kinds.get(m["kind"], 0) + 1
            chosen.setdefault(folder, []).append(m)
    order = []
    queues = [chosen[f] for f in sorted(chosen)]
    while any(queues):
        for q in queues:
            if q:
                order.append(q.pop(0))
    return order


def program_of(path):
    return "tamor-messages" if path.startswith("src/tamor_messages/") else "tamor"


def run(cmd, cwd, timeout):
    try:
        p = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           timeout=timeout)
        return p.returncode, p.stdout.decode("latin-1")
    except subprocess.TimeoutExpired:
        return None, "timeout"


def prepare(copy, jobs):
    if not os.path.isdir(copy):
        subprocess.check_call(["git", "clone", "-q", ROOT, copy])
    else:
        subprocess.check_call(["git", "-C", copy, "fetch", "-q", ROOT, "HEAD"])
        subprocess.check_call(["git", "-C", copy, "checkout", "-q", "-f", "FETCH_HEAD"])
    build = os.path.join(copy, "build", "mutation")
    # Configured every time, so that a change of these flags takes effect.
    subprocess.check_call(["cmake", "-S", copy, "-B", build, "-DCMAKE_BUILD_TYPE=Debug",
                           "-DCMAKE_CXX_FLAGS_DEBUG=-O0", "-DTAMOR_WARNINGS_AS_ERRORS=OFF",
                           # An index out of its container's range aborts.
                           "-DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS"],
                          stdout=subprocess.DEVNULL)
    subprocess.check_call(["cmake", "--build", build, "-j", str(jobs)], stdout=subprocess.DEVNULL)
    code, out = run(["ctest", "--test-dir", build, "-j", str(jobs), "--timeout", "60",
                     "-E", NOT_OF_SRC], build, 600)
    if code != 0:
        sys.exit("the suite fails before any mutation:\n" + out[-3000:])
    return build


def judge(copy, build, mutant, jobs):
    path = os.path.join(copy, mutant["file"])
    with open(path, encoding="latin-1") as f:
        original = f.read()
    lines = original.splitlines(keepends=True)
    # The line may have moved since the mutant was made (a recheck on a
    # later tree): the nearest line that reads the same.
    near = [k for k in range(len(lines)) if lines[k].rstrip("\n") == mutant["old"]]
    if not near:
        return "stale", ""
    k = min(near, key=lambda k: abs(k + 1 - mutant["line"]))
    lines[k] = mutant["new"] + "\n"
    try:
        with open(path, "w", encoding="latin-1") as f:
            f.write("".join(lines))
        code, _ = run(["cmake", "--build", build, "-j", str(jobs)], copy, 300)
        if code != 0:
            return "invalid", ""
        code, out = run(["ctest", "--test-dir", build, "-j", str(jobs), "--timeout", "30",
                         "--stop-on-failure", "-E", NOT_OF_SRC], build, 300)
        if code is None:
            return "killed", "the suite timed out"
        if code == 0:
            return "survived", ""
        failed = re.findall(r"\d+ - (\S+) \(", out)
        return "killed", " ".join(failed[:3])
    finally:
        with open(path, "w", encoding="latin-1") as f:
            f.write(original)
        # The file's time moves on, so the next build compiles the original again.
        os.utime(path, None)


def summary(results):
    def score(rows):
        killed = sum(1 for r in rows if r["result"] == "killed")
        judged = sum(1 for r in rows if r["result"] in ("killed", "survived"))
        return killed, judged
    def table(title, key):
        groups = {}
        for r in results:
            groups.setdefault(key(r), []).append(r)
        lines.append(title)
        for name in sorted(groups):
            killed, judged = score(groups[name])
            pct = 100.0 * killed / judged if judged else 0.0
            lines.append(f"  {name:22} {killed:4}/{judged:<4} killed  {pct:5.1f} %")

    lines = []
    table("by program", lambda r: program_of(r["file"]))
    table("by folder", lambda r: folder_of(r["file"]))
    table("by kind", lambda r: r["kind"])
    killed, judged = score(results)
    lines.append(f"{'all':24} {killed:4}/{judged:<4} killed  "
                 f"{100.0 * killed / judged if judged else 0:5.1f} %")
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--copy", default="/tmp/tamor-mutants")
    ap.add_argument("--sample", type=int, default=0)
    ap.add_argument("--per-folder", type=int, default=0)
    ap.add_argument("--per-kind", type=int, default=0)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--until", default="")
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--workers", type=int, default=1)
    ap.add_argument("--files", nargs="*", default=[])
    ap.add_argument("--kinds", nargs="*", default=[])
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--recheck", default="")
    ap.add_argument("--summary", default="")
    ap.add_argument("--resume", action="store_true")
    args = ap.parse_args()

    if args.summary:
        with open(args.summary) as f:
            print(summary([json.loads(l) for l in f if l.strip()]))
        return
    files = []
    for base, _, names in os.walk(os.path.join(ROOT, "src")):
        for name in names:
            rel = os.path.relpath(os.path.join(base, name), ROOT)
            if name.endswith((".cpp", ".h")) and not SKIP.search(rel):
                if not args.files or any(fnmatch.fnmatch(rel, g) for g in args.files):
                    files.append(rel)
    files.sort()
    if args.recheck:
        with open(args.recheck) as f:
            mutants = [json.loads(l) for l in f if l.strip()]
        mutants = [m for m in mutants if m["result"] == "survived"]
    else:
        mutants = all_mutants(files)
        if args.kinds:
            mutants = [m for m in mutants if m["kind"] in args.kinds]
        # In a random order, so that a run stopped early is a fair sample.
        random.Random(args.seed).shuffle(mutants)
        if args.per_folder or args.per_kind:
            mutants = stratified(mutants, args.per_folder, args.per_kind)
        if args.sample:
            mutants = mutants[:args.sample]
    if args.list:
        for m in mutants:
            print(f"{m['file']}:{m['line']}: {m['kind']}: {m['new'].strip()}")
        print(f"{len(mutants)} mutants", file=sys.stderr)
        return
    until = None
    if args.until:
        h, m = map(int, args.until.split(":"))
        now = datetime.datetime.now(datetime.timezone.utc)
        until = now.replace(hour=h, minute=m, second=0, microsecond=0)
        if until < now:
            until += datetime.timedelta(days=1)
    # Each worker judges in a copy of its own, with its own build.
    copies = [args.copy] + [f"{args.copy}-{w}" for w in range(1, args.workers)]
    builds = [None] * len(copies)

    def ready(w):
        builds[w] = prepare(copies[w], args.jobs)

    preparing = [threading.Thread(target=ready, args=(w,)) for w in range(len(copies))]
    for t in preparing:
        t.start()
    for t in preparing:
        t.join()
    if any(b is None for b in builds):
        sys.exit("a copy could not be prepared")
    out_name = os.path.join(args.copy, "recheck.jsonl" if args.recheck else "mutants.jsonl")
    results = []
    done = set()
    if args.resume and os.path.isfile(out_name):
        # An earlier run of the same mutants, stopped: its results kept.
        with open(out_name) as f:
            results = [json.loads(l) for l in f if l.strip()]
        done = {(r["file"], r["line"], r["new"]) for r in results}
    lock = threading.Lock()
    pending = [(k, m) for k, m in enumerate(mutants) if (m["file"], m["line"], m["new"]) not in done]
    stopped = []

    def work(w):
        while True:
            with lock:
                if not pending:
                    return
                if until and datetime.datetime.now(datetime.timezone.utc) >= until:
                    if not stopped:
                        stopped.append(len(results))
                    return
                k, m = pending.pop(0)
            start = time.time()
            m = dict(m)
            m["result"], m["by"] = judge(copies[w], builds[w], m, args.jobs)
            m["seconds"] = round(time.time() - start, 1)
            with lock:
                results.append(m)
                out.write(json.dumps(m) + "\n")
                out.flush()
                print(f"[{k + 1}/{len(mutants)}] {m['result']:8} {m['file']}:{m['line']} "
                      f"{m['kind']}: {m['new'].strip()}", flush=True)

    with open(out_name, "a" if args.resume else "w") as out:
        workers = [threading.Thread(target=work, args=(w,)) for w in range(len(copies))]
        for t in workers:
            t.start()
        for t in workers:
            t.join()
    if stopped:
        print(f"stopped at {args.until} UTC after {len(results)} of {len(mutants)} mutants")
    print(summary(results))


if __name__ == "__main__":
    main()
