"""Runs that cannot append their entry: each ends with its own status and message, appends
nothing and writes nothing to standard error."""

import os
import shutil
import subprocess
import unittest

from harness import (INPUT_ENDED, INPUT_UNREADABLE, LIST_UNOPENABLE, LIST_UNWRITABLE,
                     PROMPT_UNWRITABLE, TOO_LONG, WINDOWS, ZERO_BYTE, FolderTest, command,
                     TOOL, console_text, needs_posix, prompts)

BEFORE = b"#*\nOld\nolddir\noldskin\n"


def too_long(label, longest):
    return b"\nThe %s is too long: it may have at most %d bytes.\n" % (label, longest)


def ended(label):
    return b"\nInput ended before the %s was given.\n" % label


# answers, status, how many prompts were shown, message, whether the list was opened
REFUSED_OR_CUT_SHORT = [
    (b"L" * 50 + b" Name dir skin\n", TOO_LONG, 1, too_long(b"list file name", 49), False),
    (b"list.txt " + b"n" * 30 + b" dir skin\n", TOO_LONG, 2, too_long(b"PIM name", 29), True),
    (b"list.txt Name " + b"d" * 30 + b" skin\n", TOO_LONG, 3, too_long(b"directory", 29), True),
    (b"list.txt Name dir " + b"s" * 30, TOO_LONG, 4, too_long(b"skin file", 29), True),
    (b"list.txt Name dir " + b"s" * 4096, TOO_LONG, 4, too_long(b"skin file", 29), True),
    (b"li\0st.txt Name dir skin\n", ZERO_BYTE, 1, b"\nThe list file name holds a zero byte.\n", False),
    (b"\0" * 4096, ZERO_BYTE, 1, b"\nThe list file name holds a zero byte.\n", False),
    (b"list.txt Name dir sk\0in\n", ZERO_BYTE, 4, b"\nThe skin file holds a zero byte.\n", True),
    (b"", INPUT_ENDED, 1, ended(b"list file name"), False),
    (b"\n \t\n", INPUT_ENDED, 1, ended(b"list file name"), False),
    (b"list.txt", INPUT_ENDED, 2, ended(b"PIM name"), True),
    (b"list.txt\nName\n", INPUT_ENDED, 3, ended(b"directory"), True),
    (b"list.txt Name dir\n\n\n", INPUT_ENDED, 4, ended(b"skin file"), True),
]


class RefusedOrCutShort(FolderTest):
    def test_nothing_is_appended(self):
        for answers, status, shown, message, opened in REFUSED_OR_CUT_SHORT:
            for existing in [None, BEFORE]:
                with self.subTest(answers=answers[:60], existing=existing):
                    self.clear()
                    if existing is not None:
                        self.write("list.txt", existing)
                    result = self.run_tool(answers)
                    self.assertEqual(result.returncode, status)
                    self.assertEqual(result.stdout, prompts(shown) + console_text(message))
                    self.assertEqual(os.listdir(self.folder),
                                     ["list.txt"] if existing or opened else [])
                    if existing is not None:
                        self.assertEqual(self.read("list.txt"), existing)
                    elif opened:
                        self.assertEqual(self.read("list.txt"), b"", "created, and left empty")


@needs_posix
class UnreadableInput(FolderTest):
    def test_input_that_cannot_be_read(self):
        folder = os.open(self.folder, os.O_RDONLY)
        self.addCleanup(os.close, folder)
        inputs = {
            "Bad file descriptor": dict(stdin=subprocess.DEVNULL, preexec_fn=lambda: os.close(0)),
            "Is a directory": dict(stdin=folder),
        }
        for reason, options in inputs.items():
            with self.subTest(reason):
                result = self.run_tool(None, **options)
                self.assertEqual(result.returncode, INPUT_UNREADABLE)
                self.assertEqual(result.stdout, prompts(1) +
                                 b"\nCannot read the list file name: %s\n" % reason.encode())
                self.assertEqual(os.listdir(self.folder), [])


class UnopenableList(FolderTest):
    def setUp(self):
        super().setUp()
        os.mkdir(self.path("folder"))
        self.write("file.txt", b"")

    def assert_unopenable(self, list_name, reason, **options):
        result = self.run_tool(list_name + b" Name dir skin\n", **options)
        self.assertEqual(result.returncode, LIST_UNOPENABLE)
        message = console_text(prompts(1) + b"\nCannot open the list file: ")
        self.assertTrue(result.stdout.startswith(message), result.stdout)
        if not WINDOWS:  # Windows words its reasons its own way
            self.assertEqual(result.stdout, message + reason + b"\n")

    def test_names_that_cannot_be_opened_for_appending(self):
        cases = {
            b"folder": b"Is a directory",
            b"missing/list.txt": b"No such file or directory",
            b"file.txt/list.txt": b"Not a directory",
        }
        for list_name, reason in cases.items():
            with self.subTest(list_name):
                self.assert_unopenable(list_name, reason)
        self.assertEqual(sorted(os.listdir(self.folder)), ["file.txt", "folder"])
        self.assertEqual(os.listdir(self.path("folder")), [])

    @needs_posix
    def test_a_folder_without_write_permission(self):
        os.chmod(self.folder, 0o755)
        os.chmod(self.path("folder"), 0o555)
        options = {}
        if os.geteuid() == 0:  # root may write anywhere: run as nobody
            options["preexec_fn"] = lambda: (os.setgid(65534), os.setuid(65534))
            # The build's folder may be closed to others: nobody runs a copy from here.
            options["tool"] = shutil.copy(TOOL, self.path("pimadd"))
        self.assert_unopenable(b"folder/list.txt", b"Permission denied", **options)
        self.assertEqual(os.listdir(self.path("folder")), [])


@needs_posix
class UnwritableOutput(FolderTest):
    def test_a_full_list_is_reported(self):
        result = self.run_tool(b"/dev/full Name dir skin\n")
        self.assertEqual(result.returncode, LIST_UNWRITABLE)
        self.assertEqual(result.stdout, prompts() +
                         b"\nCannot write the entry to the list file: No space left on device\n")

    def test_prompts_that_cannot_be_shown_stop_the_run_before_the_list_is_opened(self):
        full = open("/dev/full", "wb")
        self.addCleanup(full.close)
        outputs = {
            "full": dict(stdout=full),
            # With standard output closed, the list would be given its descriptor.
            "closed": dict(stdout=subprocess.DEVNULL, preexec_fn=lambda: os.close(1)),
        }
        for what, options in outputs.items():
            with self.subTest(what):
                result = subprocess.run(command(), cwd=self.folder,
                                        input=b"list.txt Name dir skin\n",
                                        stderr=subprocess.PIPE, timeout=10, **options)
                self.assertEqual((result.returncode, result.stderr), (PROMPT_UNWRITABLE, b""))
                self.assertEqual(os.listdir(self.folder), [])


if __name__ == "__main__":
    unittest.main()
