#!/usr/bin/env python3
"""The line rewriting, read back with PyYAML (YAML 1.1) and a YAML 1.2 core reading.

Usage: rewriting_pyyaml.py BRINDLEMOOR_CLI

Documents (hand-written ones with every kind of tricky string, and generated
ones) are written in the layouts JSON printers use: Python's json.dumps with
indent 2, 4 and TAB, with and without ASCII escapes, JavaScript's
JSON.stringify(v, null, 2), the Java-style printers, minified, one line, and
values on the line after their key; with LF and CR LF line ends. Each is
converted by `brindlemoor-cli` (line rewriting) and must load, with PyYAML's
SafeLoader and CSafeLoader and with YAML 1.2 core typing of PyYAML's parse, to
exactly the document's data: same keys in the same order, same types, same
strings and numbers. A number written with an exponent but no "." (1e5) is
a float to YAML 1.2 and a string to YAML 1.1; its text is kept, so PyYAML's
string of that text counts as right. Exits with 77 (skipped) when python3
has no yaml module.
"""

import json
import math
import os
import random
import re
import subprocess
import sys
import tempfile

try:
    import yaml
except ImportError:
    print("skipped: python3 has no yaml module (python3-yaml)")
    sys.exit(77)

LOADERS = [yaml.SafeLoader] + ([yaml.CSafeLoader] if hasattr(yaml, "CSafeLoader") else [])

TRICKY = ["yes", "No", "on", "OFF", "y", "n", "~", "null", "Null", "true", "False", "", " ",
          " a", "a ", "1e3", "0x1F", "0o17", "012", "08", "1_000", "12:30", "1:20:30",
          "190:20:30.15", "1.10", "1.", ".5", ".", "._", ".inf", "-.Inf", ".NaN", "2001-12-14",
          "2001-12-14 21:59:43.10 -5", "<<", "=", "---", "...", "--- x", "a: b", "a:b", "a:",
          "# x", "a #b", "a#b", "- x", "-x", "-", "?", "? x", "?x", ":x", "[a]", "{a}", "a, b",
          "*a", "&a", "!a", "|", ">", "%a", "@a", "`a", "'q'", "\"q\"", "back\\slash",
          "C:\\dir\\", "a/b", "tab\there", "line\nbreak", "cr\r", "nul\u0000", "del\u007f",
          "nel\u0085", "ls\u2028", "ps\u2029", "bom\ufeff", "\ufeffbom", "\ufffe\uffff",
          "\u0080\u009f", "caf\u00e9", "\u65e5\u672c\u8a9e", "emoji \U0001F600", "nbsp\u00a0",
          "Nullable", "1.2.3", "v1.0", "e3b0c44298fc1c149afbf4c8996fb924", "k" * 1030,
          "\u00e9" * 1030]

HAND_WRITTEN = [
    {"a": 1, "b": [1, 2, {"c": None}], "d": {}, "e": [], "f": [[], [[]], {}], "g": None},
    {t: t for t in TRICKY},
    [TRICKY],
    {"records": [{"id": i, "tags": ["x", "y"][:i], "address": {"city": "c", "geo": {"lat": 1.5}},
                  "contacts": [{"kind": "email"}], "notes": None} for i in range(3)]},
    [1e10, 1e-5, -0.0, 1.5, 12345678901234567890123456789, -0, 2.5e+300, 0.1, [None, None]],
    "text", 12, True, None, [], {},
]


def random_string(rng):
    if rng.random() < 0.5:
        return rng.choice(TRICKY)
    return "".join(rng.choice(["a", " ", ":", "#", "-", ",", "[", "'", "\\", "/", "\u00e9",
                               "1", ".", "e", "\n", "yes", "x y"]) for _ in range(rng.randint(0, 6)))


def random_value(rng, depth):
    r = rng.random()
    if depth <= 0 or r < 0.4:
        k = rng.random()
        if k < 0.5:
            return random_string(rng)
        if k < 0.7:
            return rng.choice([rng.randint(-10**6, 10**6), rng.getrandbits(80)])
        if k < 0.85:
            return round(rng.uniform(-1e4, 1e4), rng.randint(0, 8))
        return rng.choice([True, False, None])
    if r < 0.7:
        return {random_string(rng): random_value(rng, depth - 1) for _ in range(rng.randint(0, 4))}
    return [random_value(rng, depth - 1) for _ in range(rng.randint(0, 4))]


def java_style(v, level=0):
    """"key" : value; scalar lists inline; [ {" ... "}, {" ... "} ]; { } and [ ]."""
    pad = "  " * level
    if isinstance(v, dict):
        if not v:
            return "{ }"
        members = ["%s  %s : %s" % (pad, json.dumps(k, ensure_ascii=False), java_style(x, level + 1))
                   for k, x in v.items()]
        return "{\n" + ",\n".join(members) + "\n" + pad + "}"
    if isinstance(v, list):
        return "[ ]" if not v else "[ " + ", ".join(java_style(x, level) for x in v) + " ]"
    return json.dumps(v, ensure_ascii=False)


def value_on_next_line(v, level=0):
    pad = "  " * level
    if isinstance(v, dict):
        if not v:
            return "{}"
        members = ["%s  %s:\n%s    %s" % (pad, json.dumps(k), pad, value_on_next_line(x, level + 2))
                   for k, x in v.items()]
        return "{\n" + ",\n".join(members) + "\n" + pad + "}"
    if isinstance(v, list):
        if not v:
            return "[]"
        return "[\n" + ",\n".join(pad + "  " + value_on_next_line(x, level + 1) for x in v) + "\n" + pad + "]"
    return json.dumps(v)


LAYOUTS = {
    "indent2": lambda v: json.dumps(v, indent=2),
    "indent2-utf8": lambda v: json.dumps(v, indent=2, ensure_ascii=False),
    "indent4": lambda v: json.dumps(v, indent=4),
    "indent-tab": lambda v: json.dumps(v, indent="\t", ensure_ascii=False),
    "indent2-crlf": lambda v: json.dumps(v, indent=2).replace("\n", "\r\n"),
    "java": java_style,
    "java-crlf": lambda v: java_style(v).replace("\n", "\r\n"),
    "minified": lambda v: json.dumps(v, separators=(",", ":"), ensure_ascii=False),
    "one-line": json.dumps,
    "value-next-line": value_on_next_line,
}


class Number(float):
    """A JSON number that is not an integer, with its text."""


def parse_json(text):
    def number(s):
        n = Number(float(s))
        n.text = s
        return n
    return json.loads(text, parse_float=number, object_pairs_hook=lambda pairs: ("object", pairs))


PY_FLOAT = re.compile(r"^[-+]?(?:[0-9][0-9_]*)\.[0-9_]*(?:[eE][-+][0-9]+)?$")
CORE_INT = re.compile(r"^(?:[-+]?[0-9]+|0o[0-7]+|0x[0-9a-fA-F]+)$")
CORE_FLOAT = re.compile(r"^(?:[-+]?(?:\.[0-9]+|[0-9]+(?:\.[0-9]*)?)(?:[eE][-+]?[0-9]+)?"
                        r"|[-+]?\.(?:inf|Inf|INF)|\.(?:nan|NaN|NAN))$")


def core_scalar(text):
    """A plain scalar as the YAML 1.2 core schema types it."""
    if text in ("", "~", "null", "Null", "NULL"):
        return None
    if text in ("true", "True", "TRUE"):
        return True
    if text in ("false", "False", "FALSE"):
        return False
    if CORE_INT.match(text):
        return int(text[2:], 8) if text.startswith("0o") else int(text[2:], 16) if text.startswith("0x") else int(text)
    if CORE_FLOAT.match(text):
        low = text.lower()
        if low.endswith("nan"):
            return math.nan
        if low.endswith("inf"):
            return -math.inf if low.startswith("-") else math.inf
        return float(text)
    return text


def core_load(node):
    if node is None:
        return None
    if isinstance(node, yaml.ScalarNode):
        return core_scalar(node.value) if node.style in (None, "") else node.value
    if isinstance(node, yaml.SequenceNode):
        return [core_load(x) for x in node.value]
    return ("object", [(core_load(k), core_load(v)) for k, v in node.value])


def as_pairs(v):
    if isinstance(v, dict):
        return ("object", [(k, as_pairs(x)) for k, x in v.items()])
    if isinstance(v, list):
        return [as_pairs(x) for x in v]
    return v


def same(expected, got, yaml11):
    if isinstance(expected, tuple):
        return (isinstance(got, tuple) and len(got[1]) == len(expected[1]) and
                all(isinstance(k2, str) and k1 == k2 and same(v1, v2, yaml11)
                    for (k1, v1), (k2, v2) in zip(expected[1], got[1])))
    if isinstance(expected, list):
        return (isinstance(got, list) and len(got) == len(expected) and
                all(same(a, b, yaml11) for a, b in zip(expected, got)))
    if expected is None or isinstance(expected, bool):
        return got is expected
    if isinstance(expected, Number):
        if yaml11 and not PY_FLOAT.match(expected.text) and got == expected.text:
            return True  # an exponent without "." or sign: a string to YAML 1.1
        return isinstance(got, float) and got == expected
    if isinstance(expected, int):
        return isinstance(got, int) and not isinstance(got, bool) and got == expected
    return isinstance(got, str) and got == expected


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    cli = sys.argv[1]
    rng = random.Random(2026)
    documents = HAND_WRITTEN + [random_value(rng, rng.randint(0, 5)) for _ in range(150)]
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        sources, results = os.path.join(work, "json"), os.path.join(work, "yaml")
        os.mkdir(sources)
        os.mkdir(results)
        texts = {}
        for i, doc in enumerate(documents):
            for name, layout in LAYOUTS.items():
                base = "d%03d-%s" % (i, name)
                texts[base] = layout(doc) + ("\r\n" if "crlf" in name else "\n")
                with open(os.path.join(sources, base + ".json"), "w", encoding="utf-8", newline="") as f:
                    f.write(texts[base])
        run = subprocess.run([cli, "-q", "-o", results, sources], capture_output=True, text=True)
        if run.returncode != 0 or run.stderr:
            print("brindlemoor-cli failed (%d):\n%s" % (run.returncode, run.stderr))
            return 1
        for base, text in sorted(texts.items()):
            expected = parse_json(text)
            with open(os.path.join(results, base + ".yml"), encoding="utf-8") as f:
                result = f.read()
            problems = []
            for loader in LOADERS:
                try:
                    if not same(expected, as_pairs(yaml.load(result, Loader=loader)), True):
                        problems.append(loader.__name__ + ": other data")
                except yaml.YAMLError as e:
                    problems.append("%s: %s" % (loader.__name__, str(e).replace("\n", " ")))
            try:
                if not same(expected, core_load(yaml.compose(result, Loader=LOADERS[-1])), False):
                    problems.append("YAML 1.2 core: other data")
            except yaml.YAMLError as e:
                problems.append("YAML 1.2 core: %s" % str(e).replace("\n", " "))
            if problems:
                failures += 1
                if failures <= 5:
                    print("%s: %s\n--- source\n%s\n--- result\n%s" % (base, "; ".join(problems),
                                                                     text[:2000], result[:2000]))
    print("%d of %d results read back unchanged" % (len(texts) - failures, len(texts)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
