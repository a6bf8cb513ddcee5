#!/usr/bin/env python3
"""Runs one GoogleTest program (or one shard of it, as GTEST_TOTAL_SHARDS and
GTEST_SHARD_INDEX say) in a single process and tells ctest how it went.

Many cases share one process, so a failure must still name its case: the
summary at the end lists the failed cases, the case that was running when the
program crashed, hung or ended early, and the command that repeats the run.

    run-gtest.py [--filter F] [--xml FILE] [--timeout S] -- PROGRAM [ARGS...]

A case that fails is run once more, alone in a fresh process: the desktop
cases share one X server with every other entry running at the same time, and
a window manager under that load can drop a request. A case that then passes
does not fail the entry, but the summary names it as flaky and shows its first
failure, so that it is seen and mended rather than hidden.

--filter is this entry's own selection (its slow or its other cases). A
GTEST_FILTER in the environment narrows it further, so that
`GTEST_FILTER='HookSocket*' ctest -R IngestionTests` runs only those cases.
"""

import argparse
import os
import re
import shlex
import signal
import subprocess
import sys
import threading
import time

RUN = re.compile(r"^\[ RUN      \] (\S+)")
ENDED = re.compile(r"^\[ +(OK|FAILED|SKIPPED) +\] (\S+) \(")
SEED = re.compile(r"Randomizing tests' orders with a seed of (\d+)")
DONE = re.compile(r"^\[==========\] \d+ tests? from \d+ test suites? ran\.")

# What a failing entry prints of the program's own output: the beginning and,
# above all, the end, where the crash or the failed expectations are.
HEAD_BYTES = 16 * 1024
TAIL_BYTES = 192 * 1024
# The least time worth spending on running failed cases again.
RETRY_LEAST_SECONDS = 20


def listed(program, arguments, pattern):
    """The full names of the cases that `pattern` selects."""
    environment = dict(os.environ)
    for name in ("GTEST_FILTER", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"):
        environment.pop(name, None)
    output = subprocess.run([program, *arguments, "--gtest_list_tests", "--gtest_filter=" + pattern],
                            env=environment, capture_output=True, text=True, errors="replace",
                            check=True).stdout
    names, suite = [], ""
    for line in output.splitlines():
        text = line.split("#", 1)[0].rstrip()
        if not text:
            continue
        if not text.startswith(" "):
            suite = text.strip()
        else:
            names.append(suite + text.strip())
    return names


def chosen_filter(program, arguments, own):
    """The entry's filter narrowed by the caller's GTEST_FILTER, if any."""
    wanted = os.environ.get("GTEST_FILTER")
    if not wanted:
        return own
    if not own:
        return wanted
    mine = set(listed(program, arguments, own))
    both = [name for name in listed(program, arguments, wanted) if name in mine]
    # A filter that matches nothing runs nothing, which gtest treats as success.
    return ":".join(both) if both else "-*"


def kill_group(process):
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def leftover_processes(group):
    """Processes still in the program's group after it ended (leaked children)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            if int(fields[2]) != group or fields[0] == "Z":
                continue
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                command = cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip()
            found.append(f"{entry} {command}")
        except (OSError, IndexError, ValueError):
            continue
    return found


def how_it_ended(result):
    """A run's end in words, for a retry whose cases may all have passed."""
    if result["timed_out"]:
        return "timed out"
    if result["leftovers"]:
        return "left processes running"
    if result["status"] < 0:
        return f"ended by signal {-result['status']}"
    if not result["state"]["done"]:
        return f"ended (exit status {result['status']}) before its cases were done"
    if result["state"]["failed"]:
        return "failed again"
    return f"ended with exit status {result['status']}"


def run(full, environment, timeout):
    """Runs the program once: its parsed state, its output and how it ended."""
    # Its own process group, so that a hang or a leaked child can be ended as a whole.
    process = subprocess.Popen(full, env=environment, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, start_new_session=True)
    state = {"running": None, "failed": [], "seed": None, "done": False}
    chunks = []

    def read():
        for raw in process.stdout:
            chunks.append(raw)
            line = raw.decode(errors="replace").rstrip("\n")
            if match := RUN.match(line):
                state["running"] = match.group(1)
            elif match := ENDED.match(line):
                if match.group(2) == state["running"]:
                    state["running"] = None
                if match.group(1) == "FAILED" and match.group(2) not in state["failed"]:
                    state["failed"].append(match.group(2))
            elif match := SEED.search(line):
                state["seed"] = match.group(1)
            elif DONE.match(line):
                state["done"] = True

    # A daemon: a child that left the group could hold the output open for ever.
    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    timed_out = False
    try:
        status = process.wait(timeout=timeout or None)
    except subprocess.TimeoutExpired:
        timed_out = True
        kill_group(process)
        status = process.wait()
    # A child that outlived the program would hold the output open: end it.
    leftovers = leftover_processes(process.pid)
    if leftovers:
        kill_group(process)
    reader.join(timeout=5)
    return {"state": state, "output": b"".join(chunks), "status": status,
            "timed_out": timed_out, "leftovers": leftovers,
            "passed": status == 0 and state["done"] and not timed_out}


def case_output(output, name):
    """What the program printed while `name` ran, cut in the middle if long."""
    text = output.decode(errors="replace")
    start = text.find(f"[ RUN      ] {name}\n")
    if start < 0:
        return f"---- {name}: no output of its own"
    end = text.find(f"[  FAILED  ] {name} (", start)
    end = len(text) if end < 0 else (text.find("\n", end) + 1 or len(text))
    part = text[start:end].rstrip("\n")
    limit = 6 * 1024
    if len(part) > limit:
        part = part[:1024] + "\n[... cut ...]\n" + part[-(limit - 1024):]
    return "---- " + name + "\n" + part


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--filter", default="")
    parser.add_argument("--xml", default="")
    parser.add_argument("--timeout", type=float, default=0)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    options = parser.parse_args()
    command = options.command[1:] if options.command[:1] == ["--"] else options.command
    if not command:
        parser.error("no program given")
    program, arguments = command[0], command[1:]

    pattern = chosen_filter(program, arguments, options.filter)
    full = [program, *arguments]
    if pattern:
        full.append("--gtest_filter=" + pattern)
    if options.xml:
        os.makedirs(os.path.dirname(options.xml) or ".", exist_ok=True)
        full.append("--gtest_output=xml:" + options.xml)
    environment = dict(os.environ)
    environment.pop("GTEST_FILTER", None)

    started = time.monotonic()
    first = run(full, environment, options.timeout)
    state, output, status = first["state"], first["output"], first["status"]
    timed_out, leftovers = first["timed_out"], first["leftovers"]
    passed = first["passed"]

    # Only failed cases of a run that otherwise ended well are tried again: a
    # crash, a hang or a leaked process is a fault of its own.
    flaky = []
    retried = None
    # The retry gets only what is left of the entry's time: given the whole
    # of it again, ctest ends this script first and the summary is never
    # printed. Too little left, and the first failure stands.
    left = options.timeout - (time.monotonic() - started) if options.timeout else 0
    retry = not options.timeout or left >= RETRY_LEAST_SECONDS
    if (not passed and state["failed"] and state["done"] and not timed_out and not leftovers
            and retry):
        again = [program, *[a for a in arguments if a != "--gtest_shuffle"],
                 "--gtest_filter=" + ":".join(state["failed"])]
        if options.xml:
            again.append("--gtest_output=xml:" + options.xml + ".again.xml")
        alone = dict(environment)
        # The names are the whole selection now: a shard of them would skip some.
        alone.pop("GTEST_TOTAL_SHARDS", None)
        alone.pop("GTEST_SHARD_INDEX", None)
        second = run(again, alone, left if options.timeout else 0)
        if second["passed"] and not second["leftovers"]:
            flaky = state["failed"]
            passed = True
        else:
            output += b"\n==== the failed cases run again alone ====\n" + second["output"]
            retried = second

    shard = os.environ.get("GTEST_SHARD_INDEX"), os.environ.get("GTEST_TOTAL_SHARDS")
    repeat = f"GTEST_TOTAL_SHARDS={shard[1]} GTEST_SHARD_INDEX={shard[0]} " if shard[1] else ""
    seed = [f"--gtest_random_seed={state['seed']}"] if state["seed"] else []
    summary = []
    if not passed:
        text = output.decode(errors="replace")
        if len(output) > HEAD_BYTES + TAIL_BYTES:
            text = (output[:HEAD_BYTES].decode(errors="replace") + "\n[... output cut ...]\n" +
                    output[-TAIL_BYTES:].decode(errors="replace"))
        sys.stdout.write(text)
        # The failed cases' own lines once more at the very end, where a log
        # cut to its last lines still shows why they failed.
        summary.extend(case_output(first["output"], name) for name in state["failed"])
        if state["failed"]:
            summary.append("failed cases: " + " ".join(state["failed"]))
            if not retry:
                summary.append(f"not run again alone: {max(left, 0):.0f} s of the entry's time were left")
            elif retried:
                summary.append("run again alone, it " + how_it_ended(retried))
        if timed_out:
            summary.append(f"timed out after {options.timeout:g} s while running "
                           f"{state['running'] or 'no case (start-up or tear-down)'}")
        elif state["running"]:
            how = f"signal {-status}" if status < 0 else f"exit status {status}"
            summary.append(f"crashed ({how}) while running {state['running']}")
        elif not state["done"]:
            summary.append(f"the program ended (exit status {status}) before its cases were done")
        summary.append("repeat with: " + repeat + shlex.join(full + seed))
    if leftovers:
        summary.append("processes left running by the cases were killed:")
        summary.extend("  " + line for line in leftovers)
    if passed:
        counts = re.findall(rb"^\[  PASSED  \] (\d+) tests?", output, re.M)
        summary.insert(0, f"{counts[-1].decode() if counts else '?'} cases passed")
        if flaky:
            summary.append("FLAKY, failed in the full run and passed run again alone: " +
                           " ".join(flaky))
            summary.extend(case_output(output, name) for name in flaky)
            summary.append("the full run: " + repeat + shlex.join(full + seed))
    if flaky and options.xml:
        # Beside the results, for the test script to show at its end: a
        # passing entry's output is not shown.
        folder = os.path.join(os.path.dirname(options.xml) or ".", "flaky")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, os.path.basename(options.xml) + ".txt"), "w") as out:
            out.write("\n".join(summary[1:]) + "\n")
    sys.stdout.write("\n".join(summary) + "\n")
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
