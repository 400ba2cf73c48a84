#!/usr/bin/env python3
"""Judges which words of code snippets are their language's syntax or
built-in names, by a highlighter the application does not use (Pygments), so
that the insights benchmark measures the analysis against an outside reading.

Reads a JSON list of {"key", "lang", "text", "words"} on standard input and
writes {"<key>": [word, ...]}: the words (lower case, as given) that the
lexer of the snippet's language reads as a keyword, a built-in name or type,
a word operator or a property name anywhere in the snippet. A language
Pygments does not know is read by its guess from the text.
"""
import json
import sys

from pygments.lexers import get_lexer_by_name, guess_lexer
from pygments.token import Keyword, Name, Operator
from pygments.util import ClassNotFound

SYNTAX = (Keyword, Name.Builtin, Operator.Word)
# Labels the corpora use that Pygments names otherwise.
NAMES = {"c#": "csharp", "c++": "cpp", "objective-c": "objective-c", "objc": "objective-c", "shell": "bash",
         "hcl": "terraform", "matlab": "matlab", "vb.net": "vbnet", "f#": "fsharp", "sh": "bash"}


def lexer_for(language, text):
    try:
        return get_lexer_by_name(NAMES.get(language, language))
    except ClassNotFound:
        return guess_lexer(text)


def syntax_words(language, text):
    out = set()
    for kind, value in lexer_for(language, text).get_tokens(text):
        if any(kind in syntax for syntax in SYNTAX):
            word = value.strip().lower()
            if word:
                out.add(word)
    return out


def main():
    answer = {}
    for snippet in json.load(sys.stdin):
        found = syntax_words(snippet["lang"].lower(), snippet["text"])
        answer[snippet["key"]] = [w for w in snippet["words"] if w.lower() in found]
    json.dump(answer, sys.stdout)


if __name__ == "__main__":
    main()
