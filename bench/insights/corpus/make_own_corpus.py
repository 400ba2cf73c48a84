#!/usr/bin/env python3
"""Writes own_corpus.json: short texts written for this project in languages
and programming languages that the shared corpus lacks, in its shape
({"id", "topic", "lang", "text", "acceptable"}), every one marked held out
("heldOut": true): they measure the analysis and are never tuned on.

A source file (texts_*.txt beside this script) holds entries of this form,
blank lines between them:

    === <id> | <topic> | <lang>
    accept: word, word, word
    <the text, to the next "===" line>

    python3 bench/insights/corpus/make_own_corpus.py
"""
import glob
import json
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
HEADER = re.compile(r"^=== (\S+) \| (\S+) \| (\S+)$")


def read_entries(path):
    entries, current = [], None
    with open(path, encoding="utf-8") as source:
        for line in source.read().split("\n"):
            header = HEADER.match(line)
            if header:
                current = {"id": header.group(1), "topic": header.group(2), "lang": header.group(3),
                           "acceptable": [], "lines": []}
                entries.append(current)
            elif current is not None and not current["lines"] and line.startswith("accept:"):
                current["acceptable"] = sorted({w.strip().lower() for w in line[7:].split(",") if w.strip()})
            elif current is not None:
                current["lines"].append(line)
    out = []
    for entry in entries:
        text = "\n".join(entry.pop("lines")).strip("\n")
        if not text or not entry["acceptable"]:
            raise SystemExit(f"{entry['id']}: a text needs its words and its accepted words")
        out.append({"id": entry["id"], "topic": entry["topic"], "lang": entry["lang"], "text": text + "\n",
                    "acceptable": entry["acceptable"], "heldOut": True})
    return out


def main():
    texts = []
    for path in sorted(glob.glob(os.path.join(HERE, "texts_*.txt"))):
        texts.extend(read_entries(path))
    if len({t["id"] for t in texts}) != len(texts):
        raise SystemExit("ids repeat")
    with open(os.path.join(HERE, "own_corpus.json"), "w", encoding="utf-8") as out:
        json.dump(texts, out, ensure_ascii=False, indent=1)
        out.write("\n")
    print(f"{len(texts)} texts in {len({t['lang'] for t in texts})} languages")


if __name__ == "__main__":
    main()
