"""Many runs on one list at once, input cut off anywhere, and input that never ends."""

import concurrent.futures
import os
import pty
import subprocess
import threading
import time
import unittest

from harness import (INPUT_ENDED, OK, SANITIZED, TIMEOUT, TRACED_ENVIRONMENT, WINDOWS, ZERO_BYTE,
                     TOO_LONG, FolderTest, command, entries_of, entry, file_name, needs_posix,
                     needs_strace, prompts, traced)


@unittest.skipIf(WINDOWS, "Wine emulates appending by looking up the size and writing there, so "
                 "runs appending at once race under Wine whatever the tool does")
class ConcurrentRuns(FolderTest):
    RUNS = 200

    def test_runs_at_once_on_one_list_never_interleave(self):
        """All runs are started, then all are answered at the same moment."""
        expected = set()
        answers = []
        for number in range(self.RUNS):
            # Fields of every length, so entries differ in size as well as content.
            fields = tuple(b"%s%d" % (letter * (number % 24 + 1), number)
                           for letter in [b"N", b"D", b"S"])
            expected.add(fields)
            answers.append(b"list.txt " + b" ".join(fields) + b"\n")
        processes = []
        for _ in range(self.RUNS):
            process = subprocess.Popen(command(), cwd=self.folder, stdin=subprocess.PIPE,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            self.addCleanup(process.kill)
            processes.append(process)
        start = threading.Barrier(self.RUNS)

        def answer(process, text):
            start.wait()
            _, error_output = process.communicate(text, timeout=TIMEOUT * 6)
            return process.returncode, error_output

        with concurrent.futures.ThreadPoolExecutor(self.RUNS) as pool:
            outcomes = list(pool.map(answer, processes, answers))
        self.assertEqual(outcomes, [(OK, b"")] * self.RUNS)
        found = entries_of(self.read("list.txt"))
        self.assertEqual(len(found), self.RUNS, "no entry lost or doubled")
        self.assertEqual(set(found), expected)

    @needs_strace
    def test_the_entry_leaves_in_one_write(self):
        """To a file, and to a terminal, for which the C library would write each line apart."""
        terminal, terminal_slave = pty.openpty()
        self.addCleanup(os.close, terminal)
        self.addCleanup(os.close, terminal_slave)
        for list_name in ["list.txt", os.ttyname(terminal_slave)]:
            with self.subTest(list_name):
                self.clear()
                log = self.path("trace")
                result = subprocess.run(
                    traced(log, "-e", "trace=openat,write,writev,pwrite64,close"),
                    cwd=self.folder, input=b"%s Name dir skin\n" % list_name.encode(),
                    capture_output=True, env=TRACED_ENVIRONMENT, timeout=TIMEOUT)
                self.assertEqual((result.returncode, result.stderr), (OK, b""))
                with open(log) as f:
                    calls = [" ".join(call.split()) for call in f.read().splitlines()]
                opened = [n for n, call in enumerate(calls) if '"%s"' % list_name in call]
                self.assertEqual(len(opened), 1, calls)
                self.assertIn("O_APPEND", calls[opened[0]])
                descriptor = calls[opened[0]].rsplit("=", 1)[1].strip()
                # The calls on the list's descriptor, from its open to its close.
                on_list = [call for call in calls[opened[0] + 1:]
                           if call.split("(", 1)[1].startswith(descriptor + ",")
                           or call.startswith("close(%s)" % descriptor)]
                self.assertEqual(on_list, [
                    r'write(%s, "#*\nName\ndir\nskin\n", 17) = 17' % descriptor,
                    "close(%s) = 0" % descriptor])
        self.assertEqual(os.read(terminal, 100), entry(b"Name", b"dir", b"skin").replace(
            b"\n", b"\r\n"), "the terminal shows the entry")


class InputCutOff(FolderTest):
    ANSWERS = b"list.txt  Name\tdir\nskin\n"

    def test_input_that_ends_at_each_point(self):
        for cut in range(len(self.ANSWERS) + 1):
            given = self.ANSWERS[:cut]
            words = given.split()
            with self.subTest(given=given):
                self.clear()
                result = self.run_tool(given)
                if len(words) == 4:  # a word ended by the end of input is whole
                    self.assertEqual((result.returncode, result.stdout), (OK, prompts()))
                    self.assertEqual(self.read("list.txt"), entry(*words[1:]))
                else:
                    self.assertEqual(result.returncode, INPUT_ENDED)
                    self.assertEqual(result.stdout[:len(prompts(len(words) + 1))],
                                     prompts(len(words) + 1))
                    expected = [file_name(word.decode()) for word in words[:1]]
                    self.assertEqual(os.listdir(self.folder), expected)
                    if words:
                        self.assertEqual(self.read(expected[0]), b"")


@needs_posix
class EndlessInput(FolderTest):
    """Input that never gives a whole answer is refused at once: reading stops at the first
    byte that cannot belong to an answer, however much more there is."""

    def measured_run(self, chunk, endless):
        """A run fed chunk once, or over and over for as long as the tool reads; gives its
        status, its output, its peak memory and how long it took."""
        process = subprocess.Popen(command(), cwd=self.folder, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)

        def feed():
            try:
                process.stdin.write(chunk)
                while endless:
                    process.stdin.write(chunk)
                process.stdin.close()
            except (BrokenPipeError, ValueError):
                pass

        feeder = threading.Thread(target=feed, daemon=True)
        watchdog = threading.Timer(TIMEOUT, process.kill)  # a run that never ends fails
        started = time.monotonic()
        feeder.start()
        watchdog.start()
        _, status, usage = os.wait4(process.pid, 0)
        elapsed = time.monotonic() - started
        watchdog.cancel()
        process.returncode = os.waitstatus_to_exitcode(status)
        output, error_output = process.stdout.read(), process.stderr.read()
        feeder.join()  # its next write finds the pipe closed
        for stream in (process.stdin, process.stdout, process.stderr):
            try:
                stream.close()
            except BrokenPipeError:
                pass
        return process.returncode, output, error_output, usage.ru_maxrss, elapsed

    def test_endless_input_ends_the_run_at_once_in_bounded_memory(self):
        status, _, _, baseline_memory, _ = self.measured_run(b"list.txt a b c\n", endless=False)
        self.assertEqual(status, OK)
        os.remove(self.path("list.txt"))
        cases = {
            "one endless word": (b"w" * 65536, TOO_LONG,
                                 b"\nThe list file name is too long: it may have at most 49 bytes.\n"),
            "nothing but zero bytes": (b"\0" * 65536, ZERO_BYTE,
                                       b"\nThe list file name holds a zero byte.\n"),
        }
        for what, (chunk, status, message) in cases.items():
            with self.subTest(what):
                returncode, output, error_output, memory, elapsed = self.measured_run(
                    chunk, endless=True)
                self.assertEqual((returncode, output, error_output),
                                 (status, prompts(1) + message, b""))
                self.assertLess(elapsed, TIMEOUT)
                # The limit leaves room for the sanitizers' own bookkeeping.
                self.assertLess(memory, baseline_memory + (64 << 10 if SANITIZED else 1 << 10))
                self.assertEqual(os.listdir(self.folder), [])


if __name__ == "__main__":
    unittest.main()
