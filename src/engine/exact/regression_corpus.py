#!/usr/bin/env python3
"""Keeps the exact conversion's results byte for byte as they were recorded.

Usage: regression_corpus.py CLI --check DIGESTS
       regression_corpus.py CLI --record DIGESTS

Writes a fixed, varied corpus of JSON sources (pretty and compact layouts,
records, tricky strings and keys, numbers, literal blocks, long keys, repeated
keys, nesting up to 60 levels, every source encoding), converts them all with
`CLI --exact -q FOLDER` and compares the SHA-256 of every result with the
recorded digests (or records them). The corpus leaves out what the conversion
writes differently on purpose since the digests were taken: strings that
start with "." or read like an exponent ("e5"), numbers with a capital "E",
and nesting deeper than 64 levels.
"""

import hashlib
import json
import os
import random
import subprocess
import sys
import tempfile

PIECES = ["a", "Hello", "yes", "No", "on", "OFF", "y", "n", "null", "~", "true", "False",
          "1e3", "0x1F", "012", "0o7", "12:30", "2001-12-14", "1_000", "<<", "=", "-", "- ",
          ": ", ":", " #", "#", "?", "'", '"', "\\", "|", ">", "%", "@", "`", ",", "[", "]",
          "{", "}", "&", "*", "!", " ", "  ", "\t", "\n", "\n\n", "\r", "\r\n", "+", "0",
          "7", "-.5", "x.y", "a b", "http://h/p?q=1", "\u00e9", "\u65e5\u672c", "\U0001F600",
          "\U0010FFFF", "\u00a0", "\ue000", "\x00", "\x01", "\x1b", "\x7f", "\x80", "\x85",
          "\x9f", "\u2028", "\u2029", "\ufeff", "\ufffe", "\uffff", "word", "two words"]


def allowed(s):
    """Strings whose writing changed on purpose are left out."""
    if s.startswith("."):
        return False
    t = s[1:] if s[:1] in ("e", "E") else None
    if t is not None:
        t = t[1:] if t[:1] in ("+", "-") else t
        if t.isdigit() and t.isascii():
            return False
    return True


def text(rng, pieces):
    while True:
        s = "".join(rng.choice(PIECES) for _ in range(rng.randint(0, pieces)))
        if allowed(s):
            return s


def number(rng):
    digits = lambda n, first: (str(rng.randint(1, 9)) if first else "") + "".join(
        str(rng.randint(0, 9)) for _ in range(n))
    t = ("-" if rng.random() < 0.3 else "") + (
        "0" if rng.random() < 0.15 else digits(rng.randint(0, 25), True))
    form = rng.randint(0, 3)
    if form in (1, 3):
        t += "." + digits(rng.randint(1, 15), False)
    if form in (2, 3):
        t += "e" + rng.choice(["", "+", "-"]) + digits(rng.randint(0, 3), True)
    return t


def value(rng, depth, width):
    kind = rng.randint(0, 10 if depth > 0 else 6)
    if kind == 0:
        return "null"
    if kind == 1:
        return rng.choice(["true", "false"])
    if kind == 2:
        return number(rng)
    if kind <= 6:
        return json.dumps(text(rng, 8), ensure_ascii=rng.random() < 0.3)
    if kind <= 8:
        members = []
        for _ in range(rng.randint(0, width)):
            key = text(rng, 4) if rng.random() > 0.02 else "k" * rng.choice([999, 1000, 1001, 1500])
            members.append(json.dumps(key, ensure_ascii=rng.random() < 0.3) + ": " +
                           value(rng, depth - 1, width))
        if members and rng.random() < 0.05:
            members.append(members[0].split(": ", 1)[0] + ": " + value(rng, depth - 1, width))
        return "{" + ",\n ".join(members) + "}"
    return "[" + ", ".join(value(rng, depth - 1, width) for _ in range(rng.randint(0, width))) + "]"


def record(rng, i):
    return {
        "id": i, "name": text(rng, 3), "active": rng.random() < 0.5,
        "score": round(rng.random() * 1000, 3), "rank": rng.randint(-50, 5000),
        "tags": [text(rng, 2) for _ in range(rng.randint(0, 4))],
        "address": {"street": "%d %s road" % (rng.randint(1, 999), text(rng, 1)),
                    "zip": "%05d" % rng.randint(0, 99999),
                    "geo": {"lat": round(rng.uniform(-90, 90), 5), "lon": rng.uniform(-180, 180)}},
        "contacts": [{"kind": "email", "value": text(rng, 2), "primary": j == 0}
                     for j in range(rng.randint(0, 2))],
        "notes": None, "empty": {}, "none": [],
    }


def nested(rng, depth):
    s = "1"
    for _ in range(depth):
        s = rng.choice(["[%s]", '{"k": %s}', '[0, %s, "x"]', '{"a": [], "b": %s}']) % s
    return s


def corpus():
    rng = random.Random(31415)
    docs = []  # (name, bytes)
    for i in range(300):
        docs.append(("gen%03d" % i, value(rng, rng.randint(0, 7), rng.randint(1, 6)).encode()))
    for i in range(40):
        data = [record(rng, k) for k in range(rng.randint(1, 20))]
        indent = rng.choice([None, 1, 2, 4, "\t"])
        docs.append(("rec%03d" % i, json.dumps({"version": 3, "records": data}, indent=indent,
                                               ensure_ascii=rng.random() < 0.3).encode()))
    for i in range(30):
        docs.append(("deep%03d" % i, nested(rng, rng.randint(1, 60)).encode()))
    lines = ["line %d" % k for k in range(5)]
    docs.append(("literals", json.dumps({
        "a": "\n".join(lines), "b": "\n".join(lines) + "\n", "c": "x\n\n\n", "d": "  lead\nx",
        "e": "\tt\nx", "f": "\n\nx", "g": "a\r\nb", "h": "x\n \ny", "i": ["p\nq", ["r\ns\n"]],
        "j": {"k": "t\nu"}}).encode()))
    docs.append(("scalars", b'["x", 42, -0, 0.0, 1e10, 1e-7, 1.5e+300, 1e400, -1e-400, '
                 b'123456789012345678901234567890, null, true, false, {}, [], ""]'))
    docs.append(("root_string", b'"hello"'))
    docs.append(("root_number", b'  -12.5e3  '))
    docs.append(("root_empty_object", b'{}'))
    docs.append(("repeated", b'{"a": 1, "b": {"c": 1, "c": 2}, "a": [3], "d": null, "a": 4}'))
    source = json.dumps({"caf\u00e9": ["\u20ac 5", "na\u00efve", "\u2018q\u2019"], "n": 1.5e3,
                         "l": [{"x": "\u65e5\u672c\U0001F600"}]}, indent=2, ensure_ascii=False)
    for name, encoding, mark in [("utf8_mark", "utf-8", b"\xef\xbb\xbf"),
                                 ("utf16le", "utf-16-le", b"\xff\xfe"),
                                 ("utf16be", "utf-16-be", b"\xfe\xff"),
                                 ("utf32le", "utf-32-le", b"\xff\xfe\x00\x00"),
                                 ("utf32be", "utf-32-be", b"\x00\x00\xfe\xff")]:
        docs.append((name, mark + source.encode(encoding)))
    cp = json.dumps({"caf\u00e9": ["\u20ac 5", "na\u00efve", "\u2018q\u2019"]}, ensure_ascii=False)
    docs.append(("cp1252", cp.encode("cp1252")))
    docs.append(("cp1252_undefined", b'["\x81\x8d\x8f\x90\x9d", "\xe9t\xe9"]'))
    return docs


def main():
    if len(sys.argv) != 4 or sys.argv[2] not in ("--check", "--record"):
        print(__doc__)
        return 2
    cli, mode, digests_path = sys.argv[1], sys.argv[2], sys.argv[3]
    docs = corpus()
    with tempfile.TemporaryDirectory() as folder:
        for name, data in docs:
            with open(os.path.join(folder, name + ".json"), "wb") as f:
                f.write(data)
        run = subprocess.run([cli, "--exact", "-q", folder], capture_output=True)
        if run.returncode != 0:
            print("conversion failed:\n" + run.stderr.decode("utf-8", "replace"))
            return 1
        digests = {}
        for name, _ in docs:
            with open(os.path.join(folder, name + ".yml"), "rb") as f:
                digests[name] = hashlib.sha256(f.read()).hexdigest()
    if mode == "--record":
        with open(digests_path, "w") as f:
            for name, _ in docs:
                f.write("%s %s\n" % (digests[name], name))
        print("recorded %d results" % len(docs))
        return 0
    recorded = {}
    with open(digests_path) as f:
        for line in f:
            digest, name = line.split()
            recorded[name] = digest
    changed = [name for name, _ in docs if recorded.get(name) != digests[name]]
    for name in changed:
        print("changed: %s" % name)
    print("%d results, %d changed" % (len(docs), len(changed)))
    return 1 if changed else 0


if __name__ == "__main__":
    sys.exit(main())
