#!/usr/bin/env python3
"""Writes a pretty-printed JSON file of records, the shape most real JSON has.

    bench/make_records.py OUT.json SIZE_MB [--indent N]

The file is what Python's json.dumps(..., indent=2) writes for
{"version": 3, "records": [ {...}, ... ]}: every record has scalars of each
kind, a list of tags, a nested address object, a list of contact objects and a
null. Text is mostly ASCII with some accented and non-Latin words, and a few
strings that YAML would read as something else when written bare ("yes",
"12:30", "1.10", "", "null"). The same seed gives the same file.
"""
import json
import random
import sys


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    path, size = sys.argv[1], int(float(sys.argv[2]) * 1000 * 1000)
    indent = 2
    if "--indent" in sys.argv:
        indent = int(sys.argv[sys.argv.index("--indent") + 1])
    rng = random.Random(7)
    words = ["alpha", "beta", "gamma", "delta", "harbour", "meadow", "ridge", "north",
             "quartz", "willow", "ember", "slate", "Z\u00fcrich", "caf\u00e9",
             "\u65e5\u672c", "river stone", "old mill"]
    tricky = ["yes", "no", "on", "12:30", "1.10", "", "null", "a: b", "# note", "- x", "007"]

    def record(i):
        return {
            "id": i,
            "uuid": "%08x-%04x-%04x" % (rng.getrandbits(32), rng.getrandbits(16),
                                        rng.getrandbits(16)),
            "name": " ".join(rng.choice(words) for _ in range(2)),
            "active": rng.random() < 0.5,
            "score": round(rng.random() * 1000, 3),
            "rank": rng.randint(-50, 5000),
            "code": rng.choice(tricky) if rng.random() < 0.2 else rng.choice(words),
            "tags": [rng.choice(words) for _ in range(rng.randint(0, 4))],
            "address": {
                "street": "%d %s road" % (rng.randint(1, 999), rng.choice(words)),
                "city": rng.choice(words).title(),
                "zip": "%05d" % rng.randint(0, 99999),
                "geo": {"lat": round(rng.uniform(-90, 90), 5),
                        "lon": round(rng.uniform(-180, 180), 5)},
            },
            "contacts": [{"kind": rng.choice(["email", "phone"]),
                          "value": "%s@example.org" % rng.choice(words[:12]),
                          "primary": j == 0}
                         for j in range(rng.randint(0, 2))],
            "notes": None,
        }

    with open(path, "w", encoding="utf-8", newline="\n") as out:
        head = '{\n%s"version": 3,\n%s"records": [\n' % (" " * indent, " " * indent)
        out.write(head)
        written, i = len(head), 0
        pad = " " * (2 * indent)
        while written < size:
            text = pad + json.dumps(record(i), indent=indent, ensure_ascii=False).replace(
                "\n", "\n" + pad)
            if i:
                out.write(",\n")
                written += 2
            out.write(text)
            written += len(text.encode("utf-8"))
            i += 1
        out.write("\n%s]\n}\n" % (" " * indent))


if __name__ == "__main__":
    main()
