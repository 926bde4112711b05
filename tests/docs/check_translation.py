#!/usr/bin/env python3
"""check_translation.py ENGLISH JAPANESE [SECTION]: the Japanese page keeps the English page's
tables in step: the same tables in the same order, with the same rows, each row naming the same
slot numbers and key codes (first column) and ATS keys (first two columns). With SECTION (a
level-2 heading such as "## Installing it in the simulator"), only the English tables of that
section are compared, with all of the Japanese page's."""
import re
import sys

NUMBER = re.compile(r"(?<![\w.])-?\d+(?![\w.])")
ATS_KEY = re.compile(r"(?<!\w)(S|A1|A2|B1|B2|C1|C2|D|E|F|G|H|I|J|K|L)(?!\w)")


def tables(path, section=None):
    """Each table as (line number, [rows]), a row being (line number, numbers, keys)."""
    found, current = [], None
    inside = section is None
    with open(path, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            if section and line.startswith("## "):
                inside = line.rstrip("\n") == section
            if not inside:
                continue
            if not line.startswith("|"):
                current = None
                continue
            cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
            if current is None:  # the header row
                current = (number, [])
                found.append(current)
                continue
            if set(cells[0]) <= set("-: "):
                continue
            numbers = frozenset(NUMBER.findall(cells[0]))
            keys = frozenset(ATS_KEY.findall(" | ".join(cells[:2])))
            current[1].append((number, numbers, keys))
    return found


def describe(numbers, keys):
    return "numbers {%s}, keys {%s}" % (", ".join(sorted(numbers)), ", ".join(sorted(keys)))


def main():
    english, japanese = sys.argv[1], sys.argv[2]
    section = sys.argv[3] if len(sys.argv) > 3 else None
    en, ja = tables(english, section), tables(japanese)
    if not en:
        print(f"{english}: no tables" + (f" in '{section}'" if section else ""))
        return 1
    faults = []
    if len(en) != len(ja):
        faults.append(f"{english} has {len(en)} tables, {japanese} {len(ja)}")
    for (en_line, en_rows), (ja_line, ja_rows) in zip(en, ja):
        if len(en_rows) != len(ja_rows):
            faults.append(f"{english}:{en_line}: {len(en_rows)} rows; {japanese}:{ja_line}: "
                          f"{len(ja_rows)} rows")
        for (en_row, *en_tokens), (ja_row, *ja_tokens) in zip(en_rows, ja_rows):
            if en_tokens != ja_tokens:
                faults.append(f"{english}:{en_row}: {describe(*en_tokens)}; {japanese}:{ja_row}: "
                              f"{describe(*ja_tokens)}")
    for fault in faults:
        print(fault)
    if not faults:
        print(f"{japanese}: {len(ja)} tables in step with {english}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
