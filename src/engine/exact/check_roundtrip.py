#!/usr/bin/env python3
"""Round-trip check of the exact converter against PyYAML, a YAML 1.1 reader.

Usage: check_roundtrip.py CONVERTER

CONVERTER is a program called as `CONVERTER SOURCE OUTPUT`. For hand-written
and generated JSON documents this checks that yaml.safe_load(output) equals
json.loads(source) with the same key order and the same types. Exits with 77
(skipped) when python3 has no yaml module.
"""

import json
import math
import os
import random
import subprocess
import sys
import tempfile

try:
    import yaml
except ImportError:
    print("skipped: python3 has no yaml module (python3-yaml)")
    sys.exit(77)

LOADERS = [("SafeLoader", yaml.SafeLoader)]
if hasattr(yaml, "CSafeLoader"):
    LOADERS.append(("CSafeLoader", yaml.CSafeLoader))

HAND_WRITTEN = [
    '{"a": 1, "b": [1, 2, {"c": null}], "d": {}, "e": []}',
    '["yes", "No", "on", "OFF", "y", "n", "~", "null", "true", "", " a", "a ", "1e3",'
    ' "0x1F", "012", "0o7", "0b101", "12:30", "190:20:30.15", "2001-12-14",'
    ' "2001-12-14 21:59:43.10 -5", "1_000", "<<", "=", ".inf", "-.inf", ".NaN", "...", "---"]',
    '["a: b", "# x", "- x", "?", "a:", "[a]", "{a}", "*a", "&a", "!a", "|", ">", "%a",'
    ' "@a", "`a", "a #b", "a:b", "http://x/y", "q\\"b\\\\"]',
    '["tab\\there", "cr\\r", "nul\\u0000", "del\\u007f", "nel\\u0085", "ls\\u2028",'
    ' "ps\\u2029", "bom\\ufeff", "\\ufffe\\uffff", "\\u0080\\u009f", "\\ud83d\\ude00"]',
    '[1e10, 1E-5, -0.0, 1.5, 12345678901234567890123456789, -0, 2.5e+3, 1.0E5, 1e400,'
    ' -1e-400, 0.1, 123456789.123456789e-3]',
    '{"l1": "a\\nb", "l2": "a\\nb\\n", "l3": "a\\n\\n", "l4": " lead\\nx", "l5": "x\\n \\ny",'
    ' "l6": "\\nx", "l7": "x\\r\\ny", "l8": "t\\tx\\ny ", "l9": ["a\\nb", ["c\\nd"]]}',
    '{"": 1, "1": 2, "true": 3, "null": 4, "a b": 5, "a\\nb": 6, "-": 7, "k:": 8}',
    '{"a": 1, "b": 2, "a": {"x": 1, "x": [3]}, "c": 3, "a": 4}',
    '{"%s": [1, {"%s": "v"}]}' % ("k" * 1100, "j" * 1500),
    '"just a string"',
    '"multi\\nline root"',
    '42',
    'null',
    "[" * 150 + "]" * 150,
    '{"a":' * 150 + "1" + "}" * 150,
    # Past 64 levels collections are written in flow style, where more
    # characters need quotes.
    '{"k":' * 70 + '["a,b", "[x]", "{y}", "a:b", "a: b", "?", "x?y", "#", "a #b", "", "yes", ".5",'
    ' "e5", "t\\tu", "l\\nm", 1E3, -0.0, null, true, {}, [], {"p q": [[1], {"r": {}}]},'
    ' {"%s": 1, "k k": "v v"}]' % ("k" * 1100) + "}" * 70,
]

# Nesting as deep as the conversion takes, for the C loader (the pure Python
# loader would take minutes).
DEEP = [
    "[" * 10000 + "]" * 10000,
    '{"a":' * 10000 + "1" + "}" * 10000,
    '[{"a": [' * 3333 + '"x"' + "]}]" * 3333,
]

# One document in each source encoding the reader knows: byte-order marks for
# UTF-8, UTF-16 and UTF-32 (both byte orders), and Windows-1252 without a mark.
ENCODED_TEXT = '{"caf\u00e9": ["\u20ac 5", "na\u00efve", "\u2018q\u2019"], "n": 1.5e3}'
ENCODINGS = [
    ("utf-8-sig", b""), ("utf-16-le", b"\xff\xfe"), ("utf-16-be", b"\xfe\xff"),
    ("utf-32-le", b"\xff\xfe\x00\x00"), ("utf-32-be", b"\x00\x00\xfe\xff"), ("cp1252", b""),
]

SPECIAL = ["yes", "No", "on", "y", "null", "~", "true", "1e3", "0x1F", "012", "12:30",
           "2001-12-14", "1_000", "<<", "=", ".inf", "-", "- ", ": ", ":", " #", "#", "?",
           "'", '"', "\\", "|", ">", "%", "@", "`", ",", "[", "]", "{", "}", "&", "*", "!",
           " ", "  ", "\t", "\n", "\n\n", "\r", "\r\n", ".", "..", "+", "0", "7", "-.5", "a",
           "Word", "\u00e9", "\u65e5", "\U0001F600", "\U0010FFFF", "\u00a0", "\ue000",
           "\x00", "\x01", "\x1b", "\x7f", "\x80", "\x85", "\x9f", "\u2028", "\u2029",
           "\ufeff", "\ufffe", "\uffff"]


def random_string(rng, pieces):
    return "".join(rng.choice(SPECIAL) for _ in range(rng.randint(0, pieces)))


def random_number_text(rng):
    digits = lambda n, first: (str(rng.randint(1, 9)) if first else "") + "".join(
        str(rng.randint(0, 9)) for _ in range(n))
    text = ("-" if rng.random() < 0.3 else "") + (
        "0" if rng.random() < 0.15 else digits(rng.randint(0, 30), True))
    form = rng.randint(0, 3)
    if form in (1, 3):
        text += "." + digits(rng.randint(1, 15), False)
    if form in (2, 3):
        text += rng.choice("eE") + rng.choice(["", "+", "-"]) + digits(rng.randint(0, 2), True)
    return text


def random_json(rng, depth):
    kind = rng.randint(0, 9 if depth > 0 else 6)
    if kind == 0:
        return "null"
    if kind == 1:
        return rng.choice(["true", "false"])
    if kind == 2:
        return random_number_text(rng)
    if kind <= 6:
        return json.dumps(random_string(rng, 8), ensure_ascii=rng.random() < 0.5)
    if kind <= 8:
        members = []
        for _ in range(rng.randint(0, 5)):
            key = random_string(rng, 4) if rng.random() > 0.03 else "k" * 1100
            members.append(json.dumps(key) + ": " + random_json(rng, depth - 1))
        return "{" + ",\n ".join(members) + "}"
    return "[" + ", ".join(random_json(rng, depth - 1) for _ in range(rng.randint(0, 5))) + "]"


def same(a, b, where="$"):
    """Equal values of the same types, dictionaries in the same key order."""
    if type(a) is not type(b):
        return "%s: %s %r != %s %r" % (where, type(a).__name__, a, type(b).__name__, b)
    if isinstance(a, dict):
        if list(a.keys()) != list(b.keys()):
            return "%s: keys %r != %r" % (where, list(a.keys()), list(b.keys()))
        for k in a:
            fault = same(a[k], b[k], "%s/%r" % (where, k))
            if fault:
                return fault
        return None
    if isinstance(a, list):
        if len(a) != len(b):
            return "%s: %d items != %d" % (where, len(a), len(b))
        for i, (x, y) in enumerate(zip(a, b)):
            fault = same(x, y, "%s[%d]" % (where, i))
            if fault:
                return fault
        return None
    if isinstance(a, float) and (a != b or math.copysign(1, a) != math.copysign(1, b)):
        return "%s: %r != %r" % (where, a, b)
    if a != b:
        return "%s: %r != %r" % (where, a, b)
    return None


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    converter = sys.argv[1]
    rng = random.Random(20261213)
    sys.setrecursionlimit(100000)
    documents = [(text, "utf-8", b"") for text in HAND_WRITTEN]
    documents += [(random_json(rng, rng.randint(0, 6)), "utf-8", b"") for _ in range(400)]
    # Random values deep enough for flow style.
    for _ in range(60):
        text = random_json(rng, rng.randint(1, 5))
        for _ in range(rng.randint(60, 70)):
            text = rng.choice(['{"w": %s}', '[%s]', '[1, %s, {"x": []}]']) % text
        documents.append((text, "utf-8", b""))
    documents += [(ENCODED_TEXT, encoding, mark) for encoding, mark in ENCODINGS]
    documents += [(text, "utf-8", b"") for text in DEEP]
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for index, (text, encoding, mark) in enumerate(documents):
            source = os.path.join(folder, "doc%d.json" % index)
            output = os.path.join(folder, "doc%d.yml" % index)
            with open(source, "wb") as f:
                f.write(mark + text.encode(encoding))
            run = subprocess.run([converter, source, output], capture_output=True)
            if run.returncode != 0:
                print("doc%d: conversion failed: %s" % (index, run.stderr.decode()))
                failures += 1
                continue
            with open(output, "rb") as f:
                data = f.read()
            expected = json.loads(text)
            deep = text in DEEP
            if deep and len(data) > 3 * len(text.encode("utf-8")):
                failures += 1
                print("doc%d: %d bytes of YAML for %d of JSON" % (index, len(data), len(text)))
            for name, loader in LOADERS:
                if deep and name != "CSafeLoader":
                    continue
                try:
                    loaded = yaml.load(data.decode("utf-8"), Loader=loader)
                except yaml.YAMLError as e:
                    fault = "does not load: %s" % e
                else:
                    fault = same(loaded, expected)
                if fault:
                    failures += 1
                    print("doc%d (%s): %s\nJSON: %s\nYAML:\n%s" % (
                        index, name, fault, text[:2000], data.decode("utf-8", "replace")[:2000]))
        # Standard output gets the bytes a file gets, also when a key repeated
        # late in a long document makes the conversion start over.
        late_repeat = '{"a": 1, "list": [%s], "a": 2}' % ", ".join('"%d"' % i for i in range(100000))
        source = os.path.join(folder, "late.json")
        with open(source, "w") as f:
            f.write(late_repeat)
        to_file = subprocess.run([converter, source, os.path.join(folder, "late.yml")],
                                 capture_output=True)
        to_stdout = subprocess.run([converter, source, "-"], capture_output=True)
        with open(os.path.join(folder, "late.yml"), "rb") as f:
            data = f.read()
        if to_file.returncode != 0 or to_stdout.returncode != 0 or to_stdout.stdout != data:
            failures += 1
            print("late repeat: standard output differs from the file (%d and %d bytes)" % (
                len(to_stdout.stdout), len(data)))
        elif yaml.load(data.decode("utf-8"), Loader=LOADERS[0][1]) != json.loads(late_repeat):
            failures += 1
            print("late repeat: the YAML does not load to the JSON's data")
    print("%d documents, %d loaders, %d failures" % (len(documents), len(LOADERS), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
