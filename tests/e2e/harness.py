"""Runs the real pimadd executable, through pipes or a pseudo-terminal, in a fresh folder.

The executable comes from PIMADD_TOOL; PIMADD_EMULATOR, when set, is the command
that runs it (Wine, for the Windows build).
"""

import os
import pathlib
import pty
import select
import shlex
import shutil
import stat
import subprocess
import tempfile
import time
import tty
import unittest

TOOL = os.environ["PIMADD_TOOL"]
EMULATOR = shlex.split(os.environ.get("PIMADD_EMULATOR", ""))
SANITIZED = bool(os.environ.get("PIMADD_SANITIZED"))
STATIC = os.environ.get("PIMADD_STATIC", "").upper() in ("1", "ON", "TRUE", "YES")
WINDOWS = TOOL.lower().endswith(".exe")
# A Windows run is slow to start; a native one answers at once.
TIMEOUT = 60 if EMULATOR else 10

PROMPTS = [
    b"Output filename to append to:",
    b"\nPIM Name:",
    b"\nDirectory (under korvel\\players):",
    b"\nSkin File (e.g. 'crakhorb'):",
]

OK, OUT_OF_MEMORY, TOO_LONG, ZERO_BYTE, INPUT_ENDED, INPUT_UNREADABLE = 0, 1, 2, 3, 4, 5
LIST_UNOPENABLE, LIST_UNWRITABLE, PROMPT_UNWRITABLE = 6, 7, 8

needs_posix = unittest.skipIf(WINDOWS, "needs the POSIX build's file system and limits")
needs_strace = unittest.skipIf(shutil.which("strace") is None, "strace is not installed")

# LeakSanitizer looks for leaks at exit by stopping the process with ptrace, which a
# process that strace already traces cannot do; every run not traced still looks.
TRACED_ENVIRONMENT = dict(os.environ, ASAN_OPTIONS=":".join(
    filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"])))
# The user a test runs the tool as when the tests run as root.
NOBODY = 65534


def console_text(text):
    """What the tool's text output looks like on this platform's standard output."""
    return text.replace(b"\n", b"\r\n") if WINDOWS else text


def prompts(count=4):
    return console_text(b"".join(PROMPTS[:count]))


def entry(name, directory, skin):
    return b"#*\n" + name + b"\n" + directory + b"\n" + skin + b"\n"


def entries_of(data):
    """Splits a list into its entries, each a tuple of its three fields."""
    lines = data.split(b"\n")
    if lines[-1] != b"":
        raise AssertionError(f"the list does not end with a whole entry: {data[-100:]!r}")
    lines.pop()
    if len(lines) % 4:
        raise AssertionError(f"{len(lines)} lines are no whole number of entries")
    groups = [lines[i:i + 4] for i in range(0, len(lines), 4)]
    for group in groups:
        if group[0] != b"#*":
            raise AssertionError(f"torn entry: {group!r}")
    return [tuple(group[1:]) for group in groups]


def file_name(name):
    """The name under which a file opened by name is found: Windows drops trailing dots."""
    return name.rstrip(".") if WINDOWS else name


def command(*arguments, tool=TOOL):
    return EMULATOR + [tool, *arguments]


def traced(log, *options, tool=TOOL):
    """The command that runs the tool under strace, which logs to its own file so that the
    tool's standard error stays the tool's; run it with TRACED_ENVIRONMENT."""
    return ["strace", "-qq", "-o", log, *options] + command(tool=tool)


def run(answers, cwd, arguments=(), tool=TOOL, **popen):
    """One run with the whole input given at once through a pipe, unless popen names
    another standard input."""
    if answers is not None:
        popen["input"] = answers
    return subprocess.run(command(*arguments, tool=tool), cwd=cwd, capture_output=True,
                          timeout=TIMEOUT, **popen)


class FolderTest(unittest.TestCase):
    """Each test runs in a folder of its own, removed afterwards."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="pimadd-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def clear(self):
        """Empties the folder, for the next case of a test."""
        for name in os.listdir(self.folder):
            os.remove(self.path(name))

    def path(self, *names):
        return os.path.join(self.folder, *names)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def as_unprivileged_user(self):
        """Options that run the tool as a user with no privilege over files: nobody, from a
        copy of the tool in the folder, when the tests run as root, who may write anywhere;
        the tests' own user otherwise."""
        if os.geteuid() != 0:
            return {}
        for parent in pathlib.Path(os.path.realpath(self.folder)).parents:
            if not os.stat(parent).st_mode & stat.S_IXOTH:
                self.skipTest(f"{parent} is closed to other users: nobody cannot reach the folder")
        os.chmod(self.folder, 0o755)

        def become_nobody():
            os.setgroups([])
            os.setgid(NOBODY)
            os.setuid(NOBODY)

        # The build's folder may be closed to others: nobody runs a copy from here.
        return dict(preexec_fn=become_nobody, tool=shutil.copy(TOOL, self.path("pimadd")))

    def run_tool(self, answers, **options):
        result = run(answers, self.folder, **options)
        self.assertEqual(result.stderr, b"", "nothing may ever go to standard error")
        return result


class Session:
    """The tool answered as it asks, on a real pseudo-terminal as a person at a console runs
    it, or through pipes as a script that waits for each question does."""

    def __init__(self, cwd, terminal, program=None, env=None, raw=False):
        """program, when given, is the command line to run in place of the tool alone; raw
        starts the terminal as a console program sets it, with no line editing or echo."""
        self.terminal = terminal
        if terminal:
            self.master, slave = pty.openpty()
            if raw:
                tty.setraw(slave)
            streams = dict(stdin=slave, stdout=slave)
        else:
            streams = dict(stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.process = subprocess.Popen(program or command(), cwd=cwd, stderr=subprocess.PIPE,
                                        start_new_session=True, env=env, **streams)
        if terminal:
            os.close(slave)
        else:
            self.master = self.process.stdout.fileno()
        self.screen = b""

    def shown(self, text):
        """How text the tool writes looks when it arrives."""
        return text.replace(b"\n", b"\r\n") if self.terminal else console_text(text)

    def expect(self, text):
        """Waits until text is on the screen after all that was expected before."""
        deadline = time.monotonic() + TIMEOUT
        while text not in self.screen:
            if not self.read_some(deadline - time.monotonic()):
                raise AssertionError(f"{text!r} never appeared; the screen holds {self.screen!r}")
        self.screen = self.screen[self.screen.index(text) + len(text):]

    def quiet_for(self, seconds):
        """True when the tool writes nothing more for a while and is still running."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.read_some(deadline - time.monotonic()):
                return False
        return self.process.poll() is None

    def read_some(self, timeout):
        ready, _, _ = select.select([self.master], [], [], max(timeout, 0))
        if not ready:
            return False
        try:
            data = os.read(self.master, 4096)
        except OSError:  # the tool has ended and closed the terminal
            return False
        self.screen += data
        return bool(data)

    def type(self, text):
        if self.terminal:
            os.write(self.master, text)
        else:
            self.process.stdin.write(text)
            self.process.stdin.flush()

    def finish(self):
        """Waits for the end of the run; gives its status and what it wrote to standard error."""
        deadline = time.monotonic() + TIMEOUT
        while self.process.poll() is None and time.monotonic() < deadline:
            self.read_some(0.05)
        status = self.process.wait(timeout=1)
        # What was written before the end, the terminal's echo of the last answer among
        # it, may still wait to be read: read on until the other side reports its end.
        while self.read_some(max(deadline - time.monotonic(), 1)):
            pass
        error_output = self.process.stderr.read()
        self.close()
        return status, error_output

    def close(self):
        if self.master is None:
            return
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.terminal:
            os.close(self.master)
        else:
            self.process.stdin.close()
            self.process.stdout.close()
        self.process.stderr.close()
        self.master = None
