#!/usr/bin/env python3
"""Writes word_lists.json: by language, the words that say nothing of a
subject, read out of word-frequency and part-of-speech data that Debian
ships. Run it on a Debian machine with these packages installed and commit
the output:

    apt-get install festlex-poslex wordnet-base wamerican wbritish \
        dasher-data fortunes-de fortunes-es fortunes-it fortunes-ru \
        fortunes-br firefox-esr-l10n-el firefox-esr-l10n-he apertium-hin \
        lttoolbox-dev python3-jieba
    python3 app/assets/lexicon/make_word_lists.py

Where each language's words come from:

  en  festlex-poslex: the part-of-speech lexicon of the Wall Street Journal
      corpus (1M words), with each word's frequency by part of speech. A word
      seen at least twice that is a noun in fewer than a third of its uses
      (a verb form, an adverb, an adjective, a number, a function word).
      Adjectives that WordNet relates to a noun ("solar", "medical") stay
      out of the list: they name a subject as the noun does.
      wordnet-base: the forms of WordNet's verbs, adverbs and adjectives that
      are no noun, used at least three times in its sense-tagged corpus; and
      its nouns of time and measure ("weekend", "fortnight", "centimetre"),
      each form spelt as wamerican's or wbritish's word lists spell it; and
      the number words ("twelve", "sixteenth", "eighths").
  de fr es it pt ru el he
      dasher-data's training texts, with the fortunes-* collections (German,
      Spanish, Italian, Portuguese, Russian) or the browser's messages of
      firefox-esr-l10n-* (Greek, Hebrew): the most frequent words that are
      frequent in each source (what one source is about is not), written in
      lower case in most of their uses (German writes its nouns capitalised,
      every language its names) and found in a quarter of each source's parts.
  zh  python3-jieba's dictionary: words of two characters or more tagged
      as adverbs, conjunctions, prepositions, pronouns, particles, numerals,
      measure, time and place words, used 3,000 times or more.
  hi  apertium-hin: the forms its morphology tags as postpositions,
      pronouns, determiners, conjunctions, adverbs and auxiliary verbs.
  pt es it fr
      the words of wportuguese, wspanish, witalian and wfrench, and of the
      frequency texts above, read by the morphological analysers of
      apertium-es-pt, apertium-spa-ita and apertium-fr-es: a word that can
      only be a verb form (participles too), an adverb or a function word
      says nothing in a text that reads as that language ("whenRead"); one
      that can only be an adjective, or is among the language's frequent
      words, is an everyday word of it ("everyday"), as English has its own.

Thai and Arabic have no such source in Debian; their short lists stay in the
code (core/utils/stopword_lists.cpp), as do the hand-made core lists of the
other languages.

For English the output also lists its everyday words ("everyday": the other
words seen five times or more in the Wall Street Journal corpus): among a
clip's words, one outside them is the more likely to say what it is about.

A word of another language's list that English uses as a noun ("man" in
German, "data" in Italian, "car" in French) goes to that language's
"whenRead" list: it says nothing only in a text that reads as that language.
"""
import collections
import glob
import gzip
import json
import math
import os
import re
import subprocess
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
WSJ = "/usr/share/festival/dicts/wsj.wp39.poslexR"
WORDNET = "/usr/share/wordnet/"
DICTIONARIES = ["/usr/share/dict/american-english", "/usr/share/dict/british-english"]
DASHER = "/usr/share/dasher/"
FORTUNES = "/usr/share/games/fortunes/"
LANGUAGE_PACKS = "/usr/lib/firefox-esr/browser/extensions/langpack-%s@firefox-esr.mozilla.org.xpi"
JIEBA = "/usr/lib/python3/dist-packages/jieba/dict.txt"
HINDI = "/usr/share/apertium/apertium-hin/apertium-hin.hin.dix"
# A language's morphological analyser and its spelling list.
ANALYSERS = {
    "pt": ("/usr/share/apertium/apertium-es-pt/pt-es.automorf.bin", "/usr/share/dict/portuguese"),
    "es": ("/usr/share/apertium/apertium-es-pt/es-pt.automorf.bin", "/usr/share/dict/spanish"),
    "it": ("/usr/share/apertium/apertium-spa-ita/ita-spa.automorf.bin", "/usr/share/dict/italian"),
    "fr": ("/usr/share/apertium/apertium-fr-es/fr-es.automorf.bin", "/usr/share/dict/french"),
}

NOUN_TAGS = {"nn", "nns", "nnp", "nnps"}
LETTERS = re.compile(r"^[^\W\d_]+(?:['\-][^\W\d_]+)*$")


def plain(word, shortest=3):
    return len(word) >= shortest and bool(LETTERS.match(word))


# ---- English: the Wall Street Journal lexicon --------------------------------

def wsj_frequencies():
    """word -> Counter of part of speech -> estimated count in the corpus."""
    entries = {}
    least = collections.defaultdict(float)
    with open(WSJ, encoding="latin-1") as f:
        for line in f:
            m = re.match(r'\("((?:[^"\\]|\\.)*)" \((.*)\) \(\) \)', line.strip())
            if not m:
                continue
            tags = [(t, float(p)) for t, p in re.findall(r"\((\S+) (-?[\d.]+)\)", m[2])]
            entries[m[1]] = tags
            for tag, logp in tags:
                least[tag] = min(least[tag], logp)
    # The rarest word of a part of speech was seen once: each word's count is
    # its probability over that one's.
    counts = collections.defaultdict(collections.Counter)
    for word, tags in entries.items():
        for tag, logp in tags:
            counts[word.lower()][tag] += math.exp(logp - least[tag])
    return counts


def wsj_says_nothing(counts):
    out = set()
    for word, tags in counts.items():
        total = sum(tags.values())
        noun = sum(n for t, n in tags.items() if t in NOUN_TAGS)
        if plain(word) and total >= 2 and noun < total / 3:
            out.add(word)
    return out


# ---- English: WordNet ---------------------------------------------------------

POS_FILES = {"n": "noun", "v": "verb", "a": "adj", "r": "adv"}
ENDINGS = {"n": [("s", ""), ("ses", "s"), ("xes", "x"), ("zes", "z"), ("ches", "ch"), ("shes", "sh"),
                 ("men", "man"), ("ies", "y")],
           "v": [("s", ""), ("ies", "y"), ("es", "e"), ("es", ""), ("ed", "e"), ("ed", ""), ("ing", "e"),
                 ("ing", "")],
           "a": [("er", ""), ("est", ""), ("er", "e"), ("est", "e")], "r": []}
TIME_AND_MEASURE = {23, 28}  # noun.quantity, noun.time


class WordNet:
    def __init__(self):
        self.index = {}
        for pos, name in POS_FILES.items():
            with open(WORDNET + "index." + name, encoding="latin-1") as f:
                self.index[pos] = {line.split(" ", 1)[0] for line in f if not line.startswith(" ")}
        self.tagged = collections.defaultdict(collections.Counter)
        self.tagged_noun_files = collections.defaultdict(collections.Counter)
        with open(WORDNET + "cntlist.rev", encoding="latin-1") as f:
            for line in f:
                key, _, n = line.split()
                lemma, rest = key.split("%")
                pos = {1: "n", 2: "v", 3: "a", 4: "r", 5: "a"}[int(rest[0])]
                self.tagged[lemma][pos] += int(n)
                if pos == "n":
                    self.tagged_noun_files[lemma][int(rest[2:4])] += int(n)
        self.noun_files = collections.defaultdict(set)
        with open(WORDNET + "data.noun", encoding="latin-1") as f:
            for line in f:
                if line.startswith(" "):
                    continue
                parts = line.split(" ")
                for i in range(int(parts[3], 16)):
                    self.noun_files[parts[4 + 2 * i].lower()].add(int(parts[1]))
        # Adjectives that relate to a noun ("solar", "medical", "nuclear"):
        # they name a subject as the noun does.
        self.relational = set()
        with open(WORDNET + "data.adj", encoding="latin-1") as f:
            for line in f:
                if line.startswith(" "):
                    continue
                parts = line.split(" ")
                words = [parts[4 + 2 * i].lower().split("(")[0] for i in range(int(parts[3], 16))]
                rest = parts[4 + 2 * len(words):]
                pointers = rest[1:1 + 4 * int(rest[0])]
                for i in range(0, len(pointers), 4):
                    if pointers[i] == "\\":
                        source = int(pointers[i + 3][:2], 16)
                        self.relational.update(words if source == 0 else [words[source - 1]])
        self.exceptions = {pos: collections.defaultdict(list) for pos in POS_FILES}
        for pos, name in POS_FILES.items():
            with open(WORDNET + name + ".exc", encoding="latin-1") as f:
                for line in f:
                    form, *lemmas = line.split()
                    self.exceptions[pos][form] += lemmas

    def lemmas(self, word, pos):
        out = [word] if word in self.index[pos] else []
        out += [lemma for lemma in self.exceptions[pos].get(word, []) if lemma in self.index[pos]]
        for ending, replacement in ENDINGS[pos]:
            if word.endswith(ending) and len(word) > len(ending):
                base = word[: -len(ending)] + replacement
                if base in self.index[pos]:
                    out.append(base)
                if ending in ("ed", "ing") and len(base) > 2 and base[-1] == base[-2] and base[:-1] in self.index[pos]:
                    out.append(base[:-1])  # "stopped", "stopping"
        return out

    def forms(self):
        """Every lemma and the inflected forms of verbs and adjectives."""
        out = set()
        for pos, lemmas in self.index.items():
            out |= lemmas
        for lemma in self.index["v"]:
            stem = lemma[:-1] if lemma.endswith("e") else lemma
            out |= {lemma + "s", lemma + "es", lemma + "ed", lemma + "d", stem + "ing", lemma + "ing"}
            if lemma.endswith("y"):
                out |= {lemma[:-1] + "ies", lemma[:-1] + "ied"}
            out |= {lemma + lemma[-1] + "ed", lemma + lemma[-1] + "ing"}
        for lemma in self.index["a"]:
            out |= {lemma + "er", lemma + "est"}
        for lemma in self.index["n"]:
            out |= {lemma + "s", lemma + "es", lemma[:-1] + "ies"}
        for forms in self.exceptions.values():
            out |= set(forms)
        return {w for w in out if plain(w)}

    def says_nothing(self, word):
        def most(lemmas, pos):
            return max([self.tagged[lemma][pos] for lemma in lemmas] or [0])
        nouns, verbs = self.lemmas(word, "n"), self.lemmas(word, "v")
        adjectives, adverbs = self.lemmas(word, "a"), self.lemmas(word, "r")
        n, v, a, r = most(nouns, "n"), most(verbs, "v"), most(adjectives, "a"), most(adverbs, "r")
        if adverbs and r >= 1 and r >= n and r >= a:
            return True
        if word.endswith("ly") and adverbs and not nouns:
            return True
        if verbs and not nouns and v >= 3 and v >= a:
            return True
        if adjectives and not nouns and a >= 3:
            return True
        if adjectives and a >= 3 and a > 3 * n and a >= v:
            return True
        return bool(nouns) and all(self.of_time_or_measure(lemma) for lemma in nouns)

    def of_time_or_measure(self, lemma):
        """Most of the noun's tagged uses, or all of its senses, are of time or measure."""
        uses = self.tagged_noun_files.get(lemma)
        if uses:
            return sum(n for f, n in uses.items() if f in TIME_AND_MEASURE) * 2 > sum(uses.values())
        return bool(self.noun_files.get(lemma)) and self.noun_files[lemma] <= TIME_AND_MEASURE


def spelt_words():
    out = set()
    for path in DICTIONARIES:
        with open(path, encoding="utf-8") as f:
            out |= {line.strip().lower() for line in f}
    return out


UNITS = ("zero one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen "
         "seventeen eighteen nineteen").split()
TENS = "twenty thirty forty fifty sixty seventy eighty ninety".split()
ORDINALS = {"one": "first", "two": "second", "three": "third", "five": "fifth", "eight": "eighth", "nine": "ninth",
            "twelve": "twelfth"}


def number_words():
    """English number words: cardinals, ordinals and fractions ("eighths")."""
    cardinals = UNITS + TENS + ["hundred", "thousand", "million", "billion", "dozen"]
    out = set(cardinals) | {c + "s" for c in cardinals[10:]}
    for c in cardinals:
        ordinal = ORDINALS.get(c) or (c[:-1] + "ieth" if c.endswith("y") else c + "th")
        out |= {ordinal, ordinal + "s"}
    return out


def english(counts):
    words = wsj_says_nothing(counts) | number_words()
    wordnet = WordNet()
    for form in (wordnet.forms() & spelt_words()) | set(counts):
        if plain(form) and wordnet.says_nothing(form):
            words.add(form)
    return words - wordnet.relational


def everyday_english(counts, says_nothing):
    """The other words of English seen five times or more in the corpus."""
    return {w for w, tags in counts.items()
            if plain(w) and w.isalpha() and sum(tags.values()) >= 5 and w not in says_nothing}


def english_nouns(counts):
    out = set()
    for word, tags in counts.items():
        total = sum(tags.values())
        if total >= 2 and sum(n for t, n in tags.items() if t in NOUN_TAGS) >= total / 2:
            out.add(word)
    return out


# ---- Languages with frequency texts ------------------------------------------

def fortune_texts(name):
    path = os.path.join(FORTUNES, name)
    if os.path.isfile(path):
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read().split("\n%\n")
    texts = []
    for path in sorted(glob.glob(os.path.join(path, "*"))):
        if os.path.isdir(path) or path.endswith(".dat") or os.path.exists(path + ".u8"):
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            texts.append(f.read())
    return texts


def message_texts(code):
    """The browser's messages in a language, one part per message file."""
    texts = []
    with zipfile.ZipFile(LANGUAGE_PACKS % code) as pack:
        for name in sorted(pack.namelist()):
            if name.endswith((".ftl", ".properties")):
                values = re.findall(r"=\s*(.+)", pack.read(name).decode("utf-8", errors="replace"))
                texts.append("\n".join(re.sub(r"\{[^}]*\}|%\w|&", "", v) for v in values))
    return texts


def dasher_texts(name):
    with open(os.path.join(DASHER, "training_%s.txt" % name), encoding="utf-8", errors="replace") as f:
        return [f.read()]


# Each language's texts, as sources that must agree (a word frequent in one
# source only is what that source is about), with how many words to keep and
# the least share of a word's uses written in lower case.
CORPORA = {
    "de": (lambda: [dasher_texts("german_DE"), fortune_texts("de")], 250, 0.8),
    "fr": (lambda: [dasher_texts("french_FR")], 150, 0.6),
    "es": (lambda: [dasher_texts("spanish_ES"), fortune_texts("es")], 200, 0.6),
    "it": (lambda: [dasher_texts("italian_IT"), fortune_texts("it")], 200, 0.6),
    "pt": (lambda: [dasher_texts("portuguese_BR"), fortune_texts("brasil")], 200, 0.6),
    "ru": (lambda: [dasher_texts("russian_RU"), fortune_texts("ru")], 200, 0.6),
    "el": (lambda: [dasher_texts("greek_GR"), message_texts("el")], 80, 0.6),
    "he": (lambda: [dasher_texts("hebrew_IL"), message_texts("he")], 80, 0.6),
}
WORD = re.compile(r"[^\W\d_]+(?:[\-'’][^\W\d_]+)*")
# A word must be among this many of every source's most frequent words.
AGREEMENT_RANK = 1500
# How often a word is seen in a language's texts to be an everyday word of it
# (about once in 50,000 words: the texts are small).
EVERYDAY_COUNT = 3


def in_parts(texts, count=20):
    """A source's texts as `count` parts of about equal length."""
    whole = "\n".join(texts)
    size = max(1, len(whole) // count)
    return [whole[i:i + size] for i in range(0, len(whole), size)]


def source_counts(texts):
    parts = in_parts(texts)
    counts = collections.Counter()
    lower = collections.Counter()
    spread = collections.Counter()
    for text in parts:
        seen = set()
        for word in WORD.findall(text):
            key = word.lower()
            counts[key] += 1
            lower[key] += word == key
            seen.add(key)
        spread.update(seen)
    return counts, lower, spread, len(parts)


def frequent_words(sources, how_many, lower_share):
    tallies = [source_counts(parts) for parts in sources]
    ranked = [{w: i for i, (w, _) in enumerate(counts.most_common(AGREEMENT_RANK))} for counts, *_ in tallies]
    total = collections.Counter()
    lower = collections.Counter()
    for counts, lowered, *_ in tallies:
        total.update(counts)
        lower.update(lowered)
    out = []
    for word, n in total.most_common():
        if len(out) == how_many:
            break
        if len(word) < 2 or lower[word] < lower_share * n:
            continue
        if any(word not in ranks for ranks in ranked):
            continue
        if any(spread[word] < parts // 4 for _, _, spread, parts in tallies):
            continue
        out.append(word)
    return out


def seen_often(sources, lower_share):
    """The words seen EVERYDAY_COUNT times or more in a language's texts, most
    often in lower case (names are not everyday words)."""
    total = collections.Counter()
    lower = collections.Counter()
    for parts in sources:
        counts, lowered, *_ = source_counts(parts)
        total.update(counts)
        lower.update(lowered)
    return {w for w, n in total.items() if n >= EVERYDAY_COUNT and lower[w] >= lower_share * n and plain(w)}


# ---- Chinese and Hindi --------------------------------------------------------

CHINESE_TAGS = {"c", "d", "p", "r", "y", "e", "t", "f", "m", "q", "u", "uj", "ul", "uz", "ug", "uv", "ud", "o"}


def chinese():
    out = []
    with open(JIEBA, encoding="utf-8") as f:
        for line in f:
            word, n, tag = line.split()
            if len(word) >= 2 and int(n) >= 3000 and tag in CHINESE_TAGS and not re.search(r"[\dA-Za-z]", word):
                out.append(word)
    return out


HINDI_TAGS = re.compile(r"<(post|prn|det|cnjcoo|cnjsub|cnjadv|adv|vaux|vbser)>")


def hindi():
    listed = subprocess.run(["lt-expand", HINDI], capture_output=True, text=True, check=True).stdout
    out = set()
    for line in listed.splitlines():
        surface, _, analysis = line.partition(":")
        analysis = analysis.lstrip(">:")
        if surface and " " not in surface and HINDI_TAGS.search(analysis):
            out.add(surface)
    return sorted(out)


# ---- Languages with a morphological analyser --------------------------------

# The tags of a reading that says nothing of a subject: verb forms (with
# participles and gerunds), adverbs and function words.
EMPTY_TAGS = {"vblex", "vbser", "vbhaver", "vbmod", "vaux", "adv", "preadv", "cnjcoo", "cnjsub", "cnjadv",
              "pr", "prn", "det", "predet", "num", "ij", "rel", "vbdo"}
ANALYSIS = re.compile(r"\^([^/$]*)/([^$]*)\$")


def readings(analyser, words):
    """Each word's readings by the analyser, as the first tag of each."""
    text = "\n".join(words) + "\n"
    out = subprocess.run(["lt-proc", "-a", analyser], input=text, capture_output=True, text=True,
                         check=True).stdout
    found = {}
    for surface, analyses in ANALYSIS.findall(out):
        if analyses.startswith("*"):
            continue
        tags = set()
        for analysis in analyses.split("/"):
            first = re.search(r"<([^>]+)>", analysis)
            if first:
                tags.add(first.group(1))
        if tags:
            found[surface] = tags
    return found


def analysed_words(code, corpus_texts):
    analyser, spelling = ANALYSERS[code]
    vocabulary = set()
    with open(spelling, encoding="utf-8", errors="replace") as f:
        for line in f:
            word = line.strip().split("/")[0]
            if plain(word) and word == word.lower():
                vocabulary.add(word)
    for texts in corpus_texts:
        for text in texts:
            vocabulary.update(w.lower() for w in WORD.findall(text) if plain(w.lower()))
    empty, everyday = set(), set()
    for word, tags in readings(analyser, sorted(vocabulary)).items():
        if tags <= EMPTY_TAGS:
            empty.add(word)
        elif tags <= EMPTY_TAGS | {"adj"}:
            everyday.add(word)
    return empty, everyday


def main():
    counts = wsj_frequencies()
    nouns = english_nouns(counts)
    says_nothing = english(counts)
    languages = {"en": {"words": sorted(says_nothing), "whenRead": [],
                        "everyday": sorted(everyday_english(counts, says_nothing))}}
    for code, (texts, how_many, lower_share) in CORPORA.items():
        sources = texts()
        words = frequent_words(sources, how_many, lower_share)
        when_read = {w for w in words if w in nouns}
        lists = {"words": sorted(w for w in words if w not in nouns)}
        if code in ANALYSERS:
            empty, everyday = analysed_words(code, sources)
            when_read |= empty - set(words)
            frequent = seen_often(sources, lower_share)
            lists["everyday"] = sorted((everyday | frequent) - when_read - set(words))
        lists["whenRead"] = sorted(when_read)
        languages[code] = lists
    languages["zh"] = {"words": chinese(), "whenRead": []}
    languages["hi"] = {"words": hindi(), "whenRead": []}
    out = {"about": "Words that say nothing of a subject, by language; written by make_word_lists.py "
                    "from Debian's word-frequency and part-of-speech data. Do not edit by hand.",
           "languages": {code: {key: " ".join(words) for key, words in lists.items()}
                         for code, lists in languages.items()}}
    with open(os.path.join(HERE, "word_lists.json"), "w", encoding="utf-8") as f:
        json.dump(out, f, ensure_ascii=False, indent=1)
        f.write("\n")
    for code, lists in languages.items():
        print(code, *(len(words) for words in lists.values()))


if __name__ == "__main__":
    main()
