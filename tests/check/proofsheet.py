#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks a proof sheet's text, as pdftotext gives it, against its test file: every question's
text and answer key in file order, the level table, and the page numbers.
Usage: proofsheet.py TEST_TXT SHEET_TXT PAGES"""
import re
import sys


def read_test(path):
    data = open(path, "rb").read()
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        text = data.decode("cp1251")
    lines = re.split(r"\r\n|\r|\n", text)
    if lines and lines[-1] == "":
        lines.pop()
    pos = 1
    while not lines[pos].startswith("."):  # the description
        pos += 1
    pos += 1
    levels = []
    while not lines[pos].startswith("."):
        levels.append((lines[pos], int(lines[pos + 1])))
        pos += 2
        if lines[pos - 1].startswith("."):
            break
    else:
        pos += 1
    questions = []
    while pos < len(lines) and lines[pos].strip():
        words = []
        while lines[pos][:1] not in (".", "\\"):
            words.append(lines[pos])
            pos += 1
        pos += 1
        answers = []
        while True:
            answer = []
            while lines[pos][:1] not in (".", ","):
                answer.append(lines[pos])
                pos += 1
            answers.append((" ".join(answer).strip(), int(lines[pos][1])))
            last = lines[pos].startswith(".")
            pos += 1
            if last:
                break
        questions.append((" ".join(words).strip(), answers))
    return levels, questions


def points_text(n):
    if n % 10 == 1 and n % 100 != 11:
        return f"{n} балл"
    if 2 <= n % 10 <= 4 and not 12 <= n % 100 <= 14:
        return f"{n} балла"
    return f"{n} баллов"


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def main():
    levels, questions = read_test(sys.argv[1])
    sheet = " ".join(open(sys.argv[2], encoding="utf-8").read().split())
    pages = int(sys.argv[3])
    for page in range(1, pages + 1):
        if f"стр. {page} из {pages}" not in sheet:
            fail(f"no page number {page} of {pages}")

    # Each question's part runs from its heading to the next question's, or the level table.
    starts = []
    at = 0
    for number in range(1, len(questions) + 1):
        found = re.compile(rf"Вопрос {number}(?!\d)").search(sheet, at)
        if not found:
            fail(f"no heading for question {number}")
        starts.append(found.start())
        at = found.end()
    table = sheet.find("Таблица уровней", at)
    if table < 0:
        fail("no level table after the last question")
    starts.append(table)

    for number, (text, answers) in enumerate(questions, 1):
        part = sheet[starts[number - 1]:starts[number]]
        if " ".join(text.split()) not in part:
            fail(f"question {number}: its text «{text}» is not in its part: {part}")
        best = max(p for a, p in answers if a)
        at = part.find("Ключ:")
        if at < 0:
            fail(f"question {number}: no key")
        for index, (answer, points) in enumerate(answers, 1):
            shown = answer if answer else "(без текста, не показан)"
            line = f"{index}. {shown} — {points_text(points)}"
            if answer and points == best:
                line += ", лучший"
            line = " ".join(line.split())
            found = part.find(line, at)
            if found < 0:
                fail(f"question {number}: no key line «{line}» in order in: {part[at:]}")
            at = found + len(line)

    at = table
    for index, (text, minimum) in enumerate(levels, 1):
        line = f"«{text}» — от {minimum}"
        found = sheet.find(line, at)
        if found < 0:
            fail(f"level {index}: no «{line}» in order in the level table")
        at = found + len(line)
    print(f"proof sheet: {len(questions)} questions and {len(levels)} levels in order")


main()
