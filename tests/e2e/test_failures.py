"""Runs that cannot append their entry: each ends with its own status and message, appends
nothing and writes nothing to standard error. And the permissions a list is opened and
created with, which decide whether a run can append at all."""

import os
import shutil
import stat
import subprocess
import tempfile
import unittest

from harness import (INPUT_ENDED, INPUT_UNREADABLE, LIST_UNOPENABLE, LIST_UNWRITABLE, NOBODY, OK,
                     PROMPT_UNWRITABLE, TIMEOUT, TOO_LONG, TRACED_ENVIRONMENT, WINDOWS, ZERO_BYTE,
                     FolderTest, command, console_text, entry, needs_posix, needs_strace, prompts,
                     traced)

BEFORE = b"#*\nOld\nolddir\noldskin\n"
ENTRY = entry(b"Name", b"dir", b"skin")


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
        os.chmod(self.path("folder"), 0o555)
        self.assert_unopenable(b"folder/list.txt", b"Permission denied",
                               **self.as_unprivileged_user())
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


@needs_posix
class ListPermissions(FolderTest):
    def test_a_new_list_may_be_read_and_written_as_the_umask_allows(self):
        for umask, mode in {0o022: 0o644, 0o077: 0o600, 0o000: 0o666}.items():
            with self.subTest(umask=oct(umask)):
                self.clear()
                result = self.run_tool(b"list.txt Name dir skin\n",
                                       preexec_fn=lambda umask=umask: os.umask(umask))
                self.assertEqual((result.returncode, result.stdout), (OK, prompts()))
                self.assertEqual(self.read("list.txt"), ENTRY)
                self.assertEqual(oct(stat.S_IMODE(os.stat(self.path("list.txt")).st_mode)),
                                 oct(mode))

    def test_a_list_that_may_be_written_but_not_read(self):
        """The tool never reads the list, so it must not ask to."""
        options = self.as_unprivileged_user()
        self.write("list.txt", BEFORE)
        if os.geteuid() == 0:
            os.chown(self.path("list.txt"), NOBODY, NOBODY)
        os.chmod(self.path("list.txt"), 0o200)
        result = self.run_tool(b"list.txt Name dir skin\n", **options)
        self.assertEqual((result.returncode, result.stdout), (OK, prompts()))
        self.assertEqual(stat.S_IMODE(os.stat(self.path("list.txt")).st_mode), 0o200)
        os.chmod(self.path("list.txt"), 0o600)
        self.assertEqual(self.read("list.txt"), BEFORE + ENTRY)


def unreadable(label):
    return b"\nCannot read the %s: Input/output error\n" % label


# A system call made to fail, on one file: the list, the FIFO that standard input is read
# from (a byte at a time, so that the count of reads is the count of bytes), or the file that
# standard output goes to. Naming the file leaves out the calls that the dynamic loader and
# the sanitizers make at start, which differ from build to build.
# file, system call, which of its calls on that file, error;
# status, standard output, what the list holds at the end (None: there is no list)
FAULTS = [
    # The entry was written: only the close, which may be the first to report a failed
    # write, says it may not be in the file.
    ("list", "close", 1, "EIO", LIST_UNWRITABLE,
     prompts() + b"\nCannot write the entry to the list file: Input/output error\n", ENTRY),
    # After "li" of "list.txt": a part of a name is no name.
    ("input", "read", 3, "EIO", INPUT_UNREADABLE, prompts(1) + unreadable(b"list file name"),
     None),
    # "dir" was read, the blank that would end it was not: the word may go on.
    ("input", "read", 18, "EIO", INPUT_UNREADABLE, prompts(3) + unreadable(b"directory"), b""),
    # After "sk" of "skin".
    ("input", "read", 21, "EIO", INPUT_UNREADABLE, prompts(4) + unreadable(b"skin file"), b""),
    # The first prompt was shown, the second was not: the stream still works to say why.
    ("output", "write", 2, "EAGAIN", PROMPT_UNWRITABLE,
     prompts(1) + b"\nCannot write to standard output: Resource temporarily unavailable\n", b""),
]


@needs_posix
@needs_strace
class FailedSystemCalls(FolderTest):
    ANSWERS = b"list.txt Name dir skin\n"

    def test_a_failed_call_ends_the_run_with_its_status_and_reason(self):
        for file, call, which, error, status, output, list_data in FAULTS:
            with self.subTest(f"{call} {which} of the {file} fails with {error}"):
                self.clear()
                aside = tempfile.mkdtemp(prefix="pimadd-aside-")
                self.addCleanup(shutil.rmtree, aside, ignore_errors=True)
                files = {"list": self.path("list.txt"), "input": os.path.join(aside, "input"),
                         "output": os.path.join(aside, "output")}
                with self.fifo_holding(files["input"], self.ANSWERS) as answers, \
                        open(files["output"], "wb") as output_file:
                    result = subprocess.run(
                        traced(os.path.join(aside, "trace"), "-P", os.path.realpath(files[file]),
                               "-e", f"inject={call}:error={error}:when={which}"),
                        cwd=self.folder, stdin=answers, stdout=output_file,
                        stderr=subprocess.PIPE, env=TRACED_ENVIRONMENT, timeout=TIMEOUT)
                with open(files["output"], "rb") as f:
                    shown = f.read()
                self.assertEqual((result.returncode, shown, result.stderr), (status, output, b""))
                if list_data is None:
                    self.assertEqual(os.listdir(self.folder), [])
                else:
                    self.assertEqual(os.listdir(self.folder), ["list.txt"])
                    self.assertEqual(self.read("list.txt"), list_data)

    @staticmethod
    def fifo_holding(name, data):
        """A FIFO's reading end, with data written to it and its writing end closed."""
        os.mkfifo(name)
        # Opened without waiting for a writer, then made to wait for data as a pipe does.
        reader = os.open(name, os.O_RDONLY | os.O_NONBLOCK)
        os.set_blocking(reader, True)
        writer = os.open(name, os.O_WRONLY)
        os.write(writer, data)
        os.close(writer)
        return open(reader, "rb", buffering=0)


if __name__ == "__main__":
    unittest.main()
