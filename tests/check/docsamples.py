# SPDX-License-Identifier: GPL-3.0-or-later
"""The sample outputs in the README and the teachers' guide, produced by the checker itself.

Every ```text block that begins with a command line "$ [build/]mctest-check ARGS" is run, in
a home folder of its own standing in for /home/teacher, and must print exactly the lines that
follow it. The folders it names are made from the docs themselves: the guide's numbered
example is ~/tests/fractions, the same with its last question's "." left out is
~/tests/fractions-draft, the guide's KOI8-R sample line is the title of ~/tests/physics, and
the checkout's demo is ~/mctest/examples/demo. A block that shows the program's own error box
("Ошибка в файле теста …") must say what the checker says for that file, in the box's words.

Usage: docsamples.py MCTEST_CHECK SOURCE_DIR
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

checker, source = sys.argv[1], sys.argv[2]
docs = {name: open(os.path.join(source, name), encoding="utf-8").read()
        for name in ("README.md", "docs/test-format.md")}
failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text, file=sys.stderr)


def text_blocks(markdown):
    return re.findall(r"^```text\n(.*?)^```$", markdown, re.S | re.M)


# The guide's example: "NN  line" for each line of the file.
example = next(b for b in text_blocks(docs["docs/test-format.md"]) if b.startswith(" 1  "))
fractions = [line[4:] for line in example.splitlines()]

root = tempfile.mkdtemp()
home = os.path.join(root, "home", "teacher")


def write_test(folder, lines, encoding="cp1251"):
    os.makedirs(folder)
    with open(os.path.join(folder, "test.txt"), "wb") as file:
        file.write("".join(line + "\r\n" for line in lines).encode(encoding))


try:
    write_test(os.path.join(home, "tests", "fractions"), fractions)
    # Line 31 is the "." after the last question's text.
    assert fractions[30] == "."
    write_test(os.path.join(home, "tests", "fractions-draft"), fractions[:30] + fractions[31:])
    koi8 = re.search(r"вместо «([^»]*)» ученик увидит", docs["docs/test-format.md"]).group(1)
    write_test(os.path.join(home, "tests", "physics"),
               [koi8, "Ответьте на вопросы о силе.", ".", "Молодец!", "0", ".",
                "Что такое сила?", ".", "Мера взаимодействия тел", ".1"], "koi8-r")
    shutil.copytree(os.path.join(source, "examples", "demo"),
                    os.path.join(home, "mctest", "examples", "demo"))
    env = dict(os.environ, HOME=home, LC_ALL="C.UTF-8", LANG="C.UTF-8")
    env.pop("QT_QPA_PLATFORM", None)

    said = {}
    for name, markdown in docs.items():
        for block in text_blocks(markdown):
            lines = block.splitlines()
            command = re.fullmatch(r"\$ (?:build/)?mctest-check (.*)", lines[0])
            if not command:
                continue
            args = [home + arg[1:] if arg.startswith("~/") else arg
                    for arg in shlex.split(command.group(1))]
            run = subprocess.run([checker] + args, cwd=os.path.join(home, "mctest"), env=env,
                                 capture_output=True, text=True, timeout=60)
            got = (run.stdout + run.stderr).replace(root, "").splitlines()
            if got != lines[1:]:
                fail("%s: «%s» prints\n%s\nnot\n%s" % (name, lines[0], "\n".join(got),
                                                        "\n".join(lines[1:])))
            said[os.path.abspath(os.path.join(home, "mctest", args[-1])).replace(root, "")] = got

    # The box's words for a fault the checker reports, as the guide shows them.
    for name, markdown in docs.items():
        for block in text_blocks(markdown):
            lines = block.splitlines()
            box = re.fullmatch(r"Ошибка в файле теста (.*)/test\.txt, строка (\d+): (.*)", lines[0])
            if not box or box.group(3) == "…":
                continue
            checker_lines = said.get(box.group(1))
            if checker_lines is None:
                fail("%s: no checker sample for the box of %s" % (name, box.group(1)))
                continue
            expected = []
            for line in checker_lines:
                error = re.fullmatch(r"(.*)/test\.txt:(\d+): ошибка: (.*)", line)
                note = re.fullmatch(r".*/test\.txt:(\d+): примечание: (.*)", line)
                if error:
                    expected.append("Ошибка в файле теста %s/test.txt, строка %s: %s"
                                    % error.groups())
                elif note:
                    expected.append("Строка %s: %s" % note.groups())
            if lines != expected:
                fail("%s: the box reads\n%s\nnot\n%s" % (name, "\n".join(expected),
                                                         "\n".join(lines)))
    for folder in ("mctest/examples/demo", "tests/fractions", "tests/fractions-draft",
                   "tests/physics"):
        if "/home/teacher/" + folder not in said and not any(
                key.endswith(folder) for key in said):
            fail("no sample in the docs runs the checker on ~/" + folder)
finally:
    shutil.rmtree(root)
sys.exit(1 if failures else 0)
