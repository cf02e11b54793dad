"""Thousands of random dialogues, each checked against a model of the dialogue written here.

Its random seed is fixed (PIMADD_PROPERTY_SEED changes it, PIMADD_PROPERTY_RUNS the number of
dialogues) and is printed with any failure, so a failing dialogue can be replayed.
"""

import concurrent.futures
import os
import random
import shutil
import tempfile
import unittest

from harness import (INPUT_ENDED, LIST_UNOPENABLE, OK, TOO_LONG, ZERO_BYTE,
                     console_text, entry, needs_posix, prompts, run)

SEED = int(os.environ.get("PIMADD_PROPERTY_SEED", "20261221"))
RUNS = int(os.environ.get("PIMADD_PROPERTY_RUNS", "3000"))
WHITE_SPACE = b" \t\n\v\f\r"
CAPACITIES = [50, 30, 30, 30]
# A list name without a slash always names a file in the run's own folder.
NAME_BYTES = bytes(b for b in range(1, 256) if b not in WHITE_SPACE and b != ord("/"))
FIELD_BYTES = bytes(b for b in range(1, 256) if b not in WHITE_SPACE)


def model(data):
    """What a run given data must do: (status, answers read, how many prompts shown)."""
    position, answers = 0, []
    for index, capacity in enumerate(CAPACITIES):
        while position < len(data) and data[position] in WHITE_SPACE:
            position += 1
        if position == len(data):
            return INPUT_ENDED, answers, index + 1
        start = position
        while position < len(data) and data[position] not in WHITE_SPACE:
            if data[position] == 0:
                return ZERO_BYTE, answers, index + 1
            if position - start == capacity - 1:
                return TOO_LONG, answers, index + 1
            position += 1
        answers.append(data[start:position])
        if index == 0 and answers[0] in (b".", b".."):
            return LIST_UNOPENABLE, answers, 1
    return OK, answers, 4


def random_dialogue(rng):
    """Input of four or so answers of lengths around their limits, with runs of white space,
    the odd zero byte and a cut anywhere; and, sometimes, a list that exists already."""
    data = b""
    for index, capacity in enumerate(CAPACITIES):
        data += bytes(rng.choice(WHITE_SPACE) for _ in range(rng.choice([0, 1, 1, 2, 5])))
        if index and not data[-1:].isspace():
            data += bytes([rng.choice(WHITE_SPACE)])
        length = rng.choice([1, 2, capacity - 2, capacity - 1, capacity - 1, capacity,
                             capacity + 1, rng.randint(1, capacity + 3)])
        alphabet = NAME_BYTES if index == 0 else FIELD_BYTES
        word = bytearray(rng.choice(alphabet) for _ in range(length))
        if rng.random() < 0.03:
            word[rng.randrange(length)] = 0
        data += bytes(word)
    if rng.random() < 0.3:
        data += bytes(rng.choice(WHITE_SPACE + b"x\0") for _ in range(rng.randint(1, 8)))
    if rng.random() < 0.2:
        data = data[:rng.randint(0, len(data))]
    existing = None
    if rng.random() < 0.3:
        existing = bytes(rng.randrange(256) for _ in range(rng.randint(0, 40)))
    return data, existing


def check(number, data, existing):
    """Runs one dialogue in a folder of its own; gives a description of what went wrong."""
    status, answers, shown = model(data)
    folder = tempfile.mkdtemp(prefix="pimadd-property-")
    try:
        name = answers[0] if answers else None
        if existing is not None and name and status != LIST_UNOPENABLE:
            with open(os.path.join(folder.encode(), name), "wb") as f:
                f.write(existing)
        else:
            existing = None
        result = run(data, folder)
        problems = []
        if result.stderr:
            problems.append(f"standard error holds {result.stderr!r}")
        if result.returncode != status:
            problems.append(f"status {result.returncode}, the model says {status}")
        expected_output = prompts(shown)
        if status == OK and result.stdout != expected_output:
            problems.append(f"standard output {result.stdout!r}")
        if status != OK and not result.stdout.startswith(expected_output + console_text(b"\n")):
            problems.append(f"standard output {result.stdout!r}, not {shown} prompts and a message")
        files = os.listdir(folder.encode())
        list_opened = name is not None and status != LIST_UNOPENABLE
        expected_files = [name] if list_opened else []
        if sorted(files) != expected_files:
            problems.append(f"the folder holds {files!r}, not {expected_files!r}")
        elif expected_files:
            with open(os.path.join(folder.encode(), name), "rb") as f:
                content = f.read()
            before = existing or b""
            after = before + entry(*answers[1:]) if status == OK else before
            if content != after:
                problems.append(f"the list holds {content!r}, not {after!r}")
        if problems:
            return f"dialogue {number} (seed {SEED}), input {data!r}: " + "; ".join(problems)
        return None
    finally:
        shutil.rmtree(folder, ignore_errors=True)


@needs_posix  # list names here may hold any byte but the slash
class RandomDialogues(unittest.TestCase):
    def test_every_run_matches_the_model(self):
        rng = random.Random(SEED)
        dialogues = [random_dialogue(rng) for _ in range(RUNS)]
        outcomes = {model(data)[0] for data, _ in dialogues}
        self.assertTrue({OK, INPUT_ENDED, TOO_LONG, ZERO_BYTE} <= outcomes,
                        "the dialogues must reach every ending")
        workers = (os.cpu_count() or 2) * 2
        with concurrent.futures.ThreadPoolExecutor(workers) as pool:
            failures = [f for f in pool.map(check, range(RUNS), *zip(*dialogues)) if f]
        self.assertEqual(failures[:5], [], f"{len(failures)} of {RUNS} dialogues failed")


if __name__ == "__main__":
    unittest.main()
