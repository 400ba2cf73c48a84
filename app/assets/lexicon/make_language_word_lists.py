#!/usr/bin/env python3
"""Writes language_word_lists.json: for every language of the stopwords-iso
collection (npm `stopwords-iso`, pinned in scripts/npm/package.json and
unpacked into build/deps by scripts/setup), the words that say nothing of a
subject in a text that reads as that language: articles, pronouns,
prepositions, conjunctions, auxiliaries and the adverbs and verb forms that
fill any text.

They complete word_lists.json (make_word_lists.py), whose lists come from
Debian's frequency and part-of-speech data for fewer languages: a language
listed there keeps its own lists (the collection's lists of those languages
hold nouns such as "invention", "Menschen" and "Startseite"). Every word
here is a "whenRead" word: it says nothing only in a text read as its
language, since the collection's lists hold words another language uses as
nouns ("door" is Dutch for "through", "data" Indonesian for "data"). Entries
of more than one word ("bao giờ") are left out: the analysis reads words one
by one.

    bash scripts/setup            # unpacks the npm sources
    python3 app/assets/lexicon/make_language_word_lists.py [build/deps/node_modules]
"""
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
# Letters, with apostrophes and hyphens inside ("aujourd'hui", "a-lô").
WORD = re.compile(r"^[^\W\d_]+(?:['\-’][^\W\d_]+)*$")


def main():
    modules = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "deps", "node_modules")
    with open(os.path.join(modules, "stopwords-iso", "package.json"), encoding="utf-8") as f:
        version = json.load(f)["version"]
    with open(os.path.join(modules, "stopwords-iso", "stopwords-iso.json"), encoding="utf-8") as f:
        collection = json.load(f)
    with open(os.path.join(HERE, "word_lists.json"), encoding="utf-8") as f:
        debian = json.load(f)["languages"]
    languages = {}
    for code in sorted(collection):
        if code in debian:
            continue
        words = sorted({w.strip().lower() for w in collection[code] if WORD.match(w.strip())})
        if words:
            languages[code] = {"whenRead": " ".join(words)}
    out = {"about": "Words that say nothing of a subject in a text read as each language; written by "
                    "make_language_word_lists.py from stopwords-iso " + version + ". Do not edit by hand.",
           "languages": languages}
    with open(os.path.join(HERE, "language_word_lists.json"), "w", encoding="utf-8") as f:
        json.dump(out, f, ensure_ascii=False, indent=1)
        f.write("\n")
    print(len(languages), "languages,", sum(len(l["whenRead"].split()) for l in languages.values()), "words")


if __name__ == "__main__":
    main()
