#!/usr/bin/env python3
"""The test runner's own cases, over a stand-in test program that prints what
a GoogleTest program prints and fails the cases its script names.

    run-gtest-tests.py
"""

import os
import stat
import subprocess
import sys
import tempfile
import textwrap
import unittest

here = os.path.dirname(os.path.abspath(__file__))
RUNNER = os.path.join(here, "run-gtest.py")

# A program that runs the cases A.one, A.two and B.three (or those its
# --gtest_filter names) and fails a case while the count in its file, lowered
# by one for each failure, is above zero: "A.two=1" fails A.two once. A failing
# case first takes FAKE_PAUSE seconds. Run with a filter (as a retry is), it
# ends with FAKE_ALONE_STATUS if that is set, as a fault after the cases would.
PROGRAM = textwrap.dedent("""\
    #!/usr/bin/env python3
    import json, os, sys
    cases = ["A.one", "A.two", "B.three"]
    script = os.environ["FAKE_SCRIPT"]
    fails = json.load(open(script))
    pause = float(os.environ.get("FAKE_PAUSE", "0"))
    for argument in sys.argv[1:]:
        if argument.startswith("--gtest_filter="):
            cases = [c for c in argument.split("=", 1)[1].split(":") if c in cases]
    with open(os.environ["FAKE_LOG"], "a") as log:
        log.write(" ".join(sys.argv[1:]) + "\\n")
    print("Note: Randomizing tests' orders with a seed of 42 .")
    failed = []
    for case in cases:
        print(f"[ RUN      ] {case}")
        if fails.get(case, 0) > 0:
            __import__("time").sleep(pause)
            fails[case] -= 1
            print(f"file.cpp:7: Failure\\nwhy {case} failed")
            print(f"[  FAILED  ] {case} (3 ms)")
            failed.append(case)
        else:
            print(f"[       OK ] {case} (1 ms)")
    json.dump(fails, open(script, "w"))
    print(f"[==========] {len(cases)} tests from 2 test suites ran. (9 ms total)")
    print(f"[  PASSED  ] {len(cases) - len(failed)} tests.")
    alone = any(a.startswith("--gtest_filter=") for a in sys.argv[1:])
    if alone and "FAKE_ALONE_STATUS" in os.environ:
        sys.exit(int(os.environ["FAKE_ALONE_STATUS"]))
    sys.exit(1 if failed else 0)
""")


class RunnerCases(unittest.TestCase):
    def run_with(self, fails, shuffled=True, timeout=30, pause=0, alone_status=None):
        with tempfile.TemporaryDirectory() as folder:
            program = os.path.join(folder, "fake-tests")
            with open(program, "w") as out:
                out.write(PROGRAM)
            os.chmod(program, stat.S_IRWXU)
            script = os.path.join(folder, "script.json")
            with open(script, "w") as out:
                out.write(__import__("json").dumps(fails))
            log = os.path.join(folder, "log")
            environment = dict(os.environ, FAKE_SCRIPT=script, FAKE_LOG=log,
                               GTEST_TOTAL_SHARDS="2", GTEST_SHARD_INDEX="1",
                               FAKE_PAUSE=str(pause))
            environment.pop("GTEST_FILTER", None)
            if alone_status is not None:
                environment["FAKE_ALONE_STATUS"] = str(alone_status)
            arguments = ["--gtest_shuffle"] if shuffled else []
            xml = os.path.join(folder, "results", "Fake.1of2.xml")
            done = subprocess.run([sys.executable, RUNNER, f"--timeout={timeout}", "--xml=" + xml, "--",
                                   program, *arguments],
                                  env=environment, capture_output=True, text=True)
            flaky = os.path.join(folder, "results", "flaky", "Fake.1of2.xml.txt")
            self.flaky_note = open(flaky).read() if os.path.exists(flaky) else None
            with open(log) as runs:
                return done.returncode, done.stdout, runs.read().splitlines()

    def test_a_clean_run_passes_in_one_run(self):
        status, out, runs = self.run_with({})
        self.assertEqual(status, 0, out)
        self.assertEqual(len(runs), 1)
        self.assertIn("3 cases passed", out)
        self.assertNotIn("FLAKY", out)
        self.assertIsNone(self.flaky_note)

    def test_a_case_that_passes_again_alone_is_named_flaky(self):
        status, out, runs = self.run_with({"A.two": 1})
        self.assertEqual(status, 0, out)
        # Only the failed case, unshuffled, is run again.
        self.assertEqual(runs[1].split(" ")[0], "--gtest_filter=A.two")
        self.assertNotIn("--gtest_shuffle", runs[1])
        self.assertIn("FLAKY, failed in the full run and passed run again alone: A.two", out)
        self.assertIn("why A.two failed", out)
        self.assertIn("GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=1", out)
        # Kept beside the results for the test script to show.
        self.assertIn("why A.two failed", self.flaky_note)

    def test_a_case_that_fails_again_fails_the_entry_and_ends_with_its_reason(self):
        status, out, runs = self.run_with({"A.two": 2, "B.three": 1})
        self.assertEqual(status, 1, out)
        self.assertEqual(runs[1].split(" ")[0], "--gtest_filter=A.two:B.three")
        self.assertIsNone(self.flaky_note)
        self.assertIn("failed cases: A.two B.three", out)
        # The reasons stand after the whole output, just before the summary.
        tail = out[out.rindex("---- A.two"):]
        self.assertIn("why A.two failed", tail)
        self.assertIn("why B.three failed", tail)
        self.assertIn("repeat with: GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=1", out)
        self.assertIn("--gtest_random_seed=42", out)
        self.assertIn("run again alone, it failed again", out)

    def test_a_retry_whose_cases_pass_but_whose_program_fails_says_how_it_ended(self):
        # Its cases' lines read as passed: only the summary tells why the
        # entry failed all the same.
        status, out, runs = self.run_with({"A.two": 1}, alone_status=3)
        self.assertEqual(status, 1, out)
        self.assertEqual(len(runs), 2)
        self.assertIn("run again alone, it ended with exit status 3", out)

    def test_a_failure_that_left_too_little_time_is_not_run_again(self):
        # Run again with the entry's whole time, a slow failure would outlast
        # ctest's own limit and the summary would never be printed.
        status, out, runs = self.run_with({"A.two": 1}, timeout=20.5, pause=1)
        self.assertEqual(status, 1, out)
        self.assertEqual(len(runs), 1)
        self.assertIn("failed cases: A.two", out)
        self.assertRegex(out, r"not run again alone: 1\d s of the entry.s time were left")


if __name__ == "__main__":
    unittest.main()
