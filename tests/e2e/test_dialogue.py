"""The dialogue of a run that appends its entry, end to end."""

import os
import re
import resource
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import (EMULATOR, OK, OUT_OF_MEMORY, PROMPTS, TIMEOUT, TOO_LONG, FolderTest, Session,
                     WINDOWS, SANITIZED, STATIC, command, entry, needs_posix, prompts)

ENTRY = entry(b"Name", b"dir", b"skin")


class AppendedRun(FolderTest):
    def assert_appended(self, answers, list_name="list.txt", expected=ENTRY, **options):
        result = self.run_tool(answers, **options)
        self.assertEqual(result.returncode, OK, result.stdout)
        self.assertEqual(result.stdout, prompts(), "exactly the four prompts, no closing line feed")
        self.assertEqual(self.read(list_name), expected)

    def test_layouts_of_the_answers(self):
        layouts = {
            "one answer a line": b"list.txt\nName\ndir\nskin\n",
            "all four on one line": b"list.txt Name dir skin\n",
            "blank lines and tabs before answers": b"\n\n  list.txt\n\n\t Name\n \ndir\n\t\tskin\n",
            "every white-space byte between": b"list.txt\t\n\v\f\r Name\v\vdir\fskin\r\n",
            "CRLF line ends": b"list.txt\r\nName\r\ndir\r\nskin\r\n",
            "last word ended by the end of input": b"list.txt Name dir skin",
            "words after the fourth left alone": b"list.txt Name dir skin more words\nand lines\n",
        }
        for layout, answers in layouts.items():
            with self.subTest(layout):
                self.clear()
                self.assert_appended(answers)

    def test_input_after_the_fourth_word_is_left_for_the_next_reader(self):
        """As in `{ pimadd; cat; } <answers`: what the tool did not use is still to be read.
        Windows reads a file a byte at a time, and so takes the byte that ends the word."""
        self.write("answers", b"list.txt Name dir skin\tmore words\nand lines\n")
        with open(self.path("answers"), "rb") as answers:
            self.assert_appended(None, stdin=answers)
            self.assertEqual(answers.read(),
                             b"more words\nand lines\n" if WINDOWS else b"\tmore words\nand lines\n")

    def test_arguments_are_ignored(self):
        for arguments in [("--help",), ("-o", "other.txt"), ("list.txt", "x", "y", "z")]:
            with self.subTest(arguments=arguments):
                self.clear()
                self.assert_appended(b"list.txt Name dir skin\n", arguments=arguments)
                self.assertEqual(os.listdir(self.folder), ["list.txt"])

    def test_appends_after_what_the_list_holds(self):
        self.write("list.txt", b"kept\r\nno line feed at the end")
        self.assert_appended(b"list.txt Name dir skin\n",
                             expected=b"kept\r\nno line feed at the end" + ENTRY)
        self.assert_appended(b"list.txt Name dir skin\n",
                             expected=b"kept\r\nno line feed at the end" + ENTRY + ENTRY)

    def test_longest_answers_taken_in_full(self):
        list_name = "L" * 49
        fields = [bytes([ord("a") + i]) * 29 for i in range(3)]
        self.assert_appended(list_name.encode() + b"\n" + b"\n".join(fields) + b"\n",
                             list_name=list_name, expected=entry(*fields))

    def test_answers_kept_byte_for_byte(self):
        name, directory, skin = b"#*marker", b"\x80\xe9\xff\x01\x1b", b"'crakhorb'%s\\"
        self.assert_appended(b"list.txt " + b" ".join([name, directory, skin]) + b"\n",
                             expected=entry(name, directory, skin))

    def test_list_name_with_folders(self):
        os.mkdir(self.path("sub"))
        self.assert_appended(b"sub/list.txt Name dir skin\n", list_name="sub/list.txt")
        if not WINDOWS:
            # A folder of its own in /tmp, which every POSIX system has: under the temporary
            # folder, wherever that is, the name could pass the 49 bytes a name may have.
            short = tempfile.mkdtemp(prefix="pimadd-", dir="/tmp")
            self.addCleanup(shutil.rmtree, short, ignore_errors=True)
            absolute = os.path.join(short, "absolute.txt")
            self.assert_appended(absolute.encode() + b" Name dir skin\n", list_name=absolute)


class AnsweredAsAsked(FolderTest):
    """Each question is shown before the tool waits for its answer, on a console and through
    pipes alike."""

    def in_each_session(self, dialogue):
        for terminal in [False] if WINDOWS else [True, False]:
            with self.subTest(terminal=terminal):
                session = Session(self.folder, terminal)
                try:
                    dialogue(session)
                finally:
                    session.close()
                    self.clear()

    def test_each_prompt_is_shown_before_the_tool_waits(self):
        self.in_each_session(self.answer_each_prompt_in_turn)

    def answer_each_prompt_in_turn(self, session):
        for prompt, answer in zip(PROMPTS, [b"list.txt", b"Name", b"dir", b"skin"]):
            session.expect(session.shown(prompt))
            self.assertTrue(session.quiet_for(0.3), "the tool must wait for the answer")
            if prompt == PROMPTS[1]:
                self.assertEqual(self.read("list.txt"), b"", "the list exists before this")
            session.type(answer + b"\n")
        status, error_output = session.finish()
        self.assertEqual((status, error_output), (OK, b""))
        echo = b"skin\r\n" if session.terminal else b""
        self.assertEqual(session.screen, echo, "nothing after the last prompt")
        self.assertEqual(self.read("list.txt"), ENTRY)

    def test_four_words_at_the_first_prompt_need_no_more_input(self):
        self.in_each_session(self.answer_all_at_the_first_prompt)

    def answer_all_at_the_first_prompt(self, session):
        session.expect(session.shown(PROMPTS[0]))
        session.type(b"list.txt Name dir skin\n")
        for prompt in PROMPTS[1:]:
            session.expect(session.shown(prompt))
        status, error_output = session.finish()
        self.assertEqual((status, error_output), (OK, b""))
        self.assertEqual(self.read("list.txt"), ENTRY)


@unittest.skipUnless(WINDOWS, "the console's code page is Windows' own")
class ConsoleNames(FolderTest):
    def test_a_name_typed_at_the_console_names_the_file_typed(self):
        """The console hands over the bytes of its own code page (437 under Wine in an English
        locale), which are not those of the code page that names files; the list must be the
        file whose name was typed, and the fields keep the console's bytes."""
        environment = dict(os.environ, LANG="C.UTF-8")  # the terminal's text is UTF-8
        # Wine's console reads the terminal raw, Enter as a carriage return: so from the start,
        # or what is typed before the console is up would be read as a line feed.
        session = Session(self.folder, terminal=True, env=environment, raw=True)
        try:
            # The console draws the question a character at a time, a blank as a move of the
            # cursor: its one colon ends it.
            session.expect(b":")
            session.type("café-1.txt Néme dir skin\r".encode())
            status, error_output = session.finish()
        finally:
            session.close()
        self.assertEqual((status, error_output), (OK, b""))
        self.assertEqual(os.listdir(self.folder), ["café-1.txt"])
        self.assertEqual(self.read("café-1.txt"), entry("Néme".encode("cp437"), b"dir", b"skin"))


@unittest.skipUnless(WINDOWS, "a console window that closes with its program is Windows' own")
class ConsoleWindow(FolderTest):
    """Started from Explorer, the tool is its console's only process, and the window closes
    when it ends: a failure's message must stay until the user has read it. Every run through
    pipes, as in the other tests, would time out if it waited."""

    REQUEST = b"Press Enter to close this window."

    def start(self, program=None):
        # Wine's console reads the terminal raw, Enter as a carriage return.
        return Session(self.folder, terminal=True, raw=True, program=program)

    @staticmethod
    def text(screen):
        """The console's drawing without its cursor moves, which also stand for blanks."""
        return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", screen).replace(b" ", b"")

    def wait_for_end(self, session, seconds):
        deadline = time.monotonic() + seconds
        while session.process.poll() is None and time.monotonic() < deadline:
            session.read_some(0.1)
        return session.process.poll()

    def test_a_failure_waits_for_enter_in_a_window_of_its_own(self):
        session = self.start()
        try:
            session.expect(b":")
            session.type(b"L" * 50 + b"\r")
            self.assertIsNone(self.wait_for_end(session, 3), "the window stays")
            self.assertTrue(self.text(session.screen).endswith(
                b"Thelistfilenameistoolong:itmayhaveatmost49bytes.\r\n" +
                self.REQUEST.replace(b" ", b"")), session.screen)
            session.type(b"\r")
            status, error_output = session.finish()
        finally:
            session.close()
        self.assertEqual((status, error_output), (TOO_LONG, b""))
        self.assertEqual(os.listdir(self.folder), [])

    def test_no_wait_after_success_or_when_a_shell_shares_the_console(self):
        runs = {
            "success in a window of its own": (None, b"list.txt Name dir skin\r", OK),
            "failure from cmd": (command()[:-1] + ["cmd", "/c", command()[-1]],
                                 b"L" * 50 + b"\r", TOO_LONG),
        }
        for what, (program, typed, expected) in runs.items():
            with self.subTest(what):
                self.clear()
                session = self.start(program)
                try:
                    session.expect(b":")
                    session.type(typed)
                    status = self.wait_for_end(session, TIMEOUT)
                finally:
                    session.close()
                self.assertEqual(status, expected)
                self.assertNotIn(self.REQUEST.replace(b" ", b""), self.text(session.screen))


@needs_posix
@unittest.skipIf(SANITIZED, "a sanitizer's run-time needs far more memory than the limit allows")
@unittest.skipIf(EMULATOR, "a data limit limits the emulator too: it cannot map its own memory "
                 "before the program starts, so no limit reaches the program's own stop")
@unittest.skipIf(STATIC, "a static executable's start-up, with no dynamic loader before it, takes "
                 "the heap's first block itself: any limit that lets it start leaves room for "
                 "the answer buffers")
class OutOfMemory(FolderTest):
    def test_no_answer_buffers_means_no_prompt_and_no_list(self):
        """The data limit is raised a page at a time: below some size the program cannot even be
        loaded; the first size at which it runs leaves no room for the answer buffers."""
        for limit in range(0, 16 << 20, 4096):
            result = subprocess.run(
                command(), cwd=self.folder, input=b"list.txt Name dir skin\n",
                capture_output=True, timeout=10,
                preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_DATA, (limit, limit)))
            loader_failed = result.returncode < 0 or result.returncode == 127
            if not loader_failed:
                break
        self.assertEqual((result.returncode, result.stdout, result.stderr),
                         (OUT_OF_MEMORY, b"\nOut of Memory!\n", b""), f"data limit {limit}")
        self.assertEqual(os.listdir(self.folder), [], "no list file opened or created")


if __name__ == "__main__":
    unittest.main()
