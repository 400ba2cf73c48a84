#!/usr/bin/env python3
"""Writes seed_words_english.txt: the 2048 words of a wallet's seed phrase
(the English list of BIP-39), one a line in the list's order, which the
secret screen reads a seed phrase and its checksum by.

The list is taken from Debian's python3-mnemonic package (the reference
implementation of BIP-39, MIT licence): install it, run this script and
commit its output.

    apt-get install python3-mnemonic
    python3 app/assets/secrets/make_seed_words.py
"""
import hashlib
import os

SOURCE = "/usr/lib/python3/dist-packages/mnemonic/wordlist/english.txt"
# The SHA-256 of the published list, so a changed package cannot slip in.
PUBLISHED = "2f5eed53a4727b4bf8880d8f3f199efc90e58503646d9ff8eff3a2ed3b24dbda"
HERE = os.path.dirname(os.path.abspath(__file__))

with open(SOURCE, encoding="utf-8") as f:
    words = [line.strip() for line in f if line.strip()]
text = "\n".join(words) + "\n"
assert len(words) == 2048 and words == sorted(words), "not the BIP-39 list"
assert hashlib.sha256(text.encode()).hexdigest() == PUBLISHED, "not the published BIP-39 English list"
with open(os.path.join(HERE, "seed_words_english.txt"), "w", encoding="utf-8", newline="\n") as f:
    f.write(text)
