"""Many runs fed from one stream of answers, as scripts feed them: each run takes its four
answers and leaves the rest of the stream to whoever reads it next."""

import fcntl
import os
import shutil
import socket
import subprocess
import tempfile
import threading
import unittest

from harness import (EMULATOR, INPUT_ENDED, OK, TIMEOUT, TOO_LONG, TOOL, WINDOWS, ZERO_BYTE,
                     FolderTest, Session, command, console_text, entries_of, entry, needs_posix,
                     prompts)


class Stream:
    """The reading end of a stream that holds data and then ends: a pipe, a FIFO or a
    socket."""

    KINDS = ["pipe"] if WINDOWS else ["pipe", "FIFO", "socket"]

    def __init__(self, kind, data):
        self.folder = None
        if kind == "pipe":
            self.reader, writer = os.pipe()
            self.feed(data, lambda chunk: os.write(writer, chunk), lambda: os.close(writer))
        elif kind == "FIFO":
            self.folder = tempfile.mkdtemp(prefix="pimadd-fifo-")
            path = os.path.join(self.folder, "fifo")
            os.mkfifo(path)
            # Opened without waiting for a writer, then made to wait for data again.
            self.reader = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
            writer = os.open(path, os.O_WRONLY)
            fcntl.fcntl(self.reader, fcntl.F_SETFL, 0)
            self.feed(data, lambda chunk: os.write(writer, chunk), lambda: os.close(writer))
        else:
            reading, writing = socket.socketpair()
            self.reader = os.dup(reading.fileno())
            reading.close()
            self.feed(data, writing.send, writing.close)

    @staticmethod
    def feed(data, send, end):
        """Sends data from a thread of its own, so that data larger than the stream holds
        does not block the test; then ends the stream."""
        def write_all():
            view = memoryview(data)
            while view:
                view = view[send(view):]
            end()
        threading.Thread(target=write_all, daemon=True).start()

    def rest(self):
        """All that the runs left unread."""
        chunks = []
        while chunk := os.read(self.reader, 4096):
            chunks.append(chunk)
        return b"".join(chunks)

    def close(self):
        os.close(self.reader)
        if self.folder:
            shutil.rmtree(self.folder)


class RunsOnOneStream(FolderTest):
    def on_each_kind(self, data, test):
        for kind in Stream.KINDS:
            with self.subTest(kind):
                self.clear()
                stream = Stream(kind, data)
                try:
                    test(stream)
                finally:
                    stream.close()

    def run_on(self, stream):
        return self.run_tool(None, stdin=stream.reader)

    def test_runs_in_turn_append_every_entry_in_order(self):
        answers = b"list.txt a b c\nlist.txt d e f\n\n  list.txt\tg h\ni\n"

        def three_runs_and_the_end(stream):
            for _ in range(3):
                result = self.run_on(stream)
                self.assertEqual((result.returncode, result.stdout), (OK, prompts()))
            result = self.run_on(stream)
            self.assertEqual(result.returncode, INPUT_ENDED, "the stream has ended")
            self.assertEqual(self.read("list.txt"),
                             entry(b"a", b"b", b"c") + entry(b"d", b"e", b"f") +
                             entry(b"g", b"h", b"i"))
            self.assertEqual(os.listdir(self.folder), ["list.txt"])

        self.on_each_kind(answers, three_runs_and_the_end)

    def test_what_follows_the_fourth_answer_reaches_the_next_reader(self):
        def one_run_then_the_rest(stream):
            result = self.run_on(stream)
            self.assertEqual(result.returncode, OK)
            # The byte that ended the fourth answer was read to see that it had ended.
            self.assertEqual(stream.rest(), b"rest\nnext\n")
            self.assertEqual(self.read("list.txt"), entry(b"a", b"b", b"c"))

        self.on_each_kind(b"list.txt a b c rest\nnext\n", one_run_then_the_rest)

    def test_each_kind_of_line_end_leaves_the_next_run_its_whole_answers(self):
        """The byte that ends the fourth answer is the last one a run reads: a text reader
        that looks past a carriage return for a line feed would take the next run's first
        byte with it."""
        for line_end in [b"\n", b"\r", b"\r\n"]:
            answers = line_end.join([b"a.txt", b"n1", b"d1", b"s1", b"b.txt", b"n2", b"d2", b"s2"])

            def two_runs(stream):
                for _ in range(2):
                    result = self.run_on(stream)
                    self.assertEqual((result.returncode, result.stdout), (OK, prompts()))
                self.assertEqual(stream.rest(), line_end[1:])
                self.assertEqual(sorted(os.listdir(self.folder)), ["a.txt", "b.txt"])
                self.assertEqual(self.read("a.txt"), entry(b"n1", b"d1", b"s1"))
                self.assertEqual(self.read("b.txt"), entry(b"n2", b"d2", b"s2"))

            with self.subTest(line_end=line_end):
                self.on_each_kind(answers + line_end, two_runs)

    @unittest.skipUnless(WINDOWS, "Ctrl-Z ends text on Windows alone")
    def test_a_ctrl_z_ends_the_input(self):
        def ended_at_ctrl_z(stream):
            result = self.run_on(stream)
            self.assertEqual((result.returncode, result.stdout),
                             (INPUT_ENDED, prompts(3) + console_text(
                                 b"\nInput ended before the directory was given.\n")))
            self.assertEqual(stream.rest(), b" d1 s1\n", "nothing read past the Ctrl-Z")
            self.assertEqual(self.read("a.txt"), b"")

        self.on_each_kind(b"a.txt n1\x1a d1 s1\n", ended_at_ctrl_z)

    def test_a_refused_answer_leaves_the_stream_after_the_refusing_byte(self):
        cases = [
            # The fiftieth byte of a list file name is the one too many.
            (b"L" * 50 + b"M rest\n", TOO_LONG, b"M rest\n"),
            (b"list.txt " + b"n" * 30 + b"\n", TOO_LONG, b"\n"),
            (b"li\0st.txt rest\n", ZERO_BYTE, b"st.txt rest\n"),
        ]
        for answers, status, rest in cases:
            def refused(stream):
                result = self.run_on(stream)
                self.assertEqual(result.returncode, status)
                self.assertEqual(stream.rest(), rest)

            with self.subTest(answers=answers):
                self.on_each_kind(answers, refused)


class ScriptLoop(FolderTest):
    ENTRIES = 200

    def test_a_loop_over_one_pipe_appends_every_entry_and_ends_at_the_end_of_input(self):
        expected = [(b"N%d" % n, b"D%d" % (n * 7), b"S%d" % (n * 13)) for n in range(self.ENTRIES)]
        answers = b"".join(b"list.txt %s %s %s\n" % fields for fields in expected)
        self.assertGreater(len(answers), 4096, "more than the C library would read ahead")
        loop = 'while :; do "$@" >/dev/null || exit; done'
        result = subprocess.run(["sh", "-c", loop, "sh", *command()], cwd=self.folder,
                                input=answers, capture_output=True, timeout=TIMEOUT * 10)
        self.assertEqual((result.returncode, result.stderr), (INPUT_ENDED, b""))
        self.assertEqual(os.listdir(self.folder), ["list.txt"])
        self.assertEqual(entries_of(self.read("list.txt")), expected)

    @unittest.skipUnless(WINDOWS, "a batch file run by Windows' own shell")
    def test_a_batch_loop_fed_through_the_shells_own_pipe(self):
        """A batch file that adds every entry of a file, run as Windows users run it."""
        expected = [(b"N%d" % n, b"D%d" % n, b"S%d" % n) for n in range(20)]
        self.write("answers.txt", b"".join(b"list.txt\r\n%s\r%s\r\n%s\r" % fields
                                           for fields in expected))
        self.write("add-all.bat", b"@echo off\r\n:next\r\npimadd > nul\r\n"
                                  b"if %ERRORLEVEL% EQU 0 goto next\r\nexit /b %ERRORLEVEL%\r\n")
        shutil.copy(TOOL, self.path("pimadd.exe"))
        result = subprocess.run(EMULATOR + ["cmd", "/c", "type answers.txt | add-all.bat"],
                                cwd=self.folder, capture_output=True, timeout=TIMEOUT * 10)
        self.assertEqual((result.returncode, result.stderr), (INPUT_ENDED, b""), result.stdout)
        self.assertEqual(sorted(os.listdir(self.folder)),
                         ["add-all.bat", "answers.txt", "list.txt", "pimadd.exe"])
        self.assertEqual(entries_of(self.read("list.txt")), expected)


@needs_posix
class TerminalLines(FolderTest):
    def test_the_rest_of_the_last_line_goes_and_the_next_line_stays(self):
        """At a console the shell reads on after the tool: what was typed on the line of the
        fourth answer must not run as a command, and a line typed later is the shell's."""
        after = 'IFS= read -r line; printf "after:%s." "$line"'
        session = Session(self.folder, terminal=True,
                          program=["sh", "-c", '"$@"; ' + after, "sh", *command()])
        try:
            session.expect(session.shown(prompts(1)))
            session.type(b"list.txt a b c rest of the line\n")
            session.expect(session.shown(prompts()[len(prompts(1)):]))
            self.assertTrue(session.quiet_for(0.3), "the shell waits for a line of its own")
            session.type(b"next\n")
            status, error_output = session.finish()
        finally:
            session.close()
        self.assertEqual((status, error_output), (OK, b""))
        self.assertTrue(session.screen.endswith(b"next\r\nafter:next."), session.screen)
        self.assertEqual(self.read("list.txt"), entry(b"a", b"b", b"c"))


if __name__ == "__main__":
    unittest.main()
