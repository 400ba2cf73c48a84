#!/usr/bin/env python3
"""Writes pygments_syntax_words.json: the syntax and standard-library words
of the languages Pygments (Debian's python3-pygments) highlights, read out of
its lexers: the word lists its rules give keyword, built-in and word-operator
tokens, the patterns of such rules when they name a finite set of words
("\\b(defmodule|defp)\\b"), and the word lists a lexer keeps beside its rules
for them (F#'s primitives, Common Lisp's built-in functions, PHP's library).
Pygments names what the other grammars leave out (Crystal's "getter",
Common Lisp's "setq", PHP's "curl_init").

The words join the other lists ("library") under the highlighter's name of
a language they know, and count as theirs do, both toward which language
the code reads as and as its syntax; a language neither highlight.js nor
the other grammars know is left out: nothing would read code as it.

    apt-get install python3-pygments libjs-highlight.js node-prismjs
    python3 app/assets/highlight/make_pygments_syntax_words.py
"""
import json
import os
import re
import subprocess
import sys

import pygments
from pygments.lexer import RegexLexer, words
from pygments.lexers import find_lexer_class_by_name, get_all_lexers
from pygments.token import Keyword, Name, Operator

try:  # Python 3.11 and later
    import re._parser as sre_parse
    import re._constants as sre_constants
except ImportError:  # pragma: no cover
    import sre_parse
    import sre_constants

HERE = os.path.dirname(os.path.abspath(__file__))
HLJS = '/usr/share/javascript/highlight.js/highlight.min.js'

# The lists a lexer keeps beside its rules, by their names; those of
# operators and punctuation hold no words.
LIST_NAME = re.compile(r'keyword|builtin|reserved|primitive|macro|special|constant|types?$|function|pseudo|'
                       r'declaration|namespace|directive', re.I)
NOT_WORDS = re.compile(r'operator|punct|ascii|opts|symbol', re.I)
WORDISH = re.compile(r'^[@#]?[A-Za-z_][\w-]*[!?]?$')
# A pattern naming more words than this is a generator's, not a list.
MAX_WORDS = 20000
# Lexers of no programming language: prose markup, data, sessions and logs.
SKIPPED = re.compile(r'markdown|rst|restructuredtext|tex|text|json|yaml|xml|html|csv|diff|log|ini|toml|'
                     r'console|session|irc|email|http|properties|po$|gettext|output|todo', re.I)


def syntax_token(token):
    return token in Keyword or token in Name.Builtin or token is Operator.Word


def enumerate_pattern(pattern):
    """The strings a regular expression matches, when they are finitely
    many; assertions match nothing. None when a part repeats without bound
    or matches a class of characters."""
    try:
        parsed = sre_parse.parse(pattern)
    except Exception:
        return None

    class Infinite(Exception):
        pass

    def cross(left, right):
        out = [a + b for a in left for b in right]
        if len(out) > MAX_WORDS:
            raise Infinite()
        return out

    def sequence(items):
        out = ['']
        for op, av in items:
            out = cross(out, item(op, av))
        return out

    def item(op, av):
        if op == sre_constants.LITERAL:
            return [chr(av)]
        if op in (sre_constants.AT, sre_constants.ASSERT, sre_constants.ASSERT_NOT):
            return ['']
        if op == sre_constants.SUBPATTERN:
            return sequence(av[-1])
        if op == sre_constants.BRANCH:
            out = []
            for branch in av[1]:
                try:
                    out.extend(sequence(branch))
                except Infinite:
                    pass  # an endless branch drops; its finite neighbours stay
            if not out:
                raise Infinite()
            return out
        if op == sre_constants.IN:
            chars = []
            for kind, value in av:
                if kind == sre_constants.LITERAL:
                    chars.append(chr(value))
                elif kind == sre_constants.RANGE and value[1] - value[0] <= 3:
                    chars.extend(chr(c) for c in range(value[0], value[1] + 1))
                else:
                    raise Infinite()
            if len(chars) > 6:
                raise Infinite()
            return chars
        if op in (sre_constants.MAX_REPEAT, sre_constants.MIN_REPEAT):
            low, high, body = av
            if high > 2:
                raise Infinite()
            inner = sequence(body)
            out = []
            for count in range(low, high + 1):
                part = ['']
                for _ in range(count):
                    part = cross(part, inner)
                out.extend(part)
            return out
        raise Infinite()

    try:
        return sequence(parsed)
    except (Infinite, RecursionError):
        return None


def words_of_rules(cls):
    """The words a lexer's rules give its syntax tokens, its base classes'
    rules too."""
    out = set()
    for klass in cls.__mro__:
        tokens = klass.__dict__.get('tokens')
        if not isinstance(tokens, dict):
            continue
        for rules in tokens.values():
            for rule in rules:
                if not isinstance(rule, tuple) or len(rule) < 2 or not syntax_token(rule[1]):
                    continue
                if isinstance(rule[0], words):
                    out.update(rule[0].words)
                elif isinstance(rule[0], str):
                    out.update(enumerate_pattern(rule[0]) or [])
    return out


def words_of_lists(cls):
    """The word lists a lexer keeps beside its rules, on its class or made
    when it starts (Common Lisp's built-in functions, PHP's and Lua's
    library functions)."""
    out = set()
    holders = [vars(klass) for klass in cls.__mro__ if klass not in (RegexLexer, object)]
    try:
        holders.append(vars(cls()))
    except Exception:
        pass
    for holder in holders:
        for name, value in holder.items():
            if not LIST_NAME.search(name) or NOT_WORDS.search(name):
                continue
            if isinstance(value, (set, frozenset, tuple, list)) and all(isinstance(v, str) for v in value):
                out.update(value)
    return out


def highlighter_names():
    """highlight.js's name of each of its languages' names and aliases."""
    script = ('const h = require(process.argv[1]); const m = {};'
              'for (const n of h.listLanguages()) { m[n] = m[n] || n;'
              ' for (const a of h.getLanguage(n).aliases || []) m[a] = m[a] || n; }'
              'console.log(JSON.stringify(m));')
    return json.loads(subprocess.check_output(['node', '-e', script, HLJS]))


def other_grammars_names():
    names = set()
    for asset in ('grammar_syntax_words.json', 'prism_syntax_words.json'):
        with open(os.path.join(HERE, asset), encoding='utf-8') as f:
            document = json.load(f)
        for key in ('languages', 'marked'):
            names.update(document.get(key, {}))
    return names


def main():
    by_alias = highlighter_names()
    known = other_grammars_names()
    library = {}
    for name, aliases, _, _ in get_all_lexers():
        if not aliases or SKIPPED.search(aliases[0]):
            continue
        target = next((by_alias[a] for a in aliases if a in by_alias), None)
        target = target or next((a for a in aliases if a in known), None)
        if not target:
            continue
        cls = find_lexer_class_by_name(aliases[0])
        found = set()
        for word in words_of_rules(cls) | words_of_lists(cls):
            word = word.strip()
            if WORDISH.match(word):
                found.add(re.sub(r'^[@#]', '', word).lower())
        if found:
            library.setdefault(target, set()).update(found)
    out = {
        'about': 'Syntax and standard-library words by language, read out of the lexers of Pygments %s by '
                 'make_pygments_syntax_words.py. Do not edit by hand.' % pygments.__version__,
        'library': {k: ' '.join(sorted(v)) for k, v in sorted(library.items())},
    }
    with open(os.path.join(HERE, 'pygments_syntax_words.json'), 'w', encoding='utf-8') as f:
        json.dump(out, f, indent=1, ensure_ascii=False)
        f.write('\n')
    print('%d languages, %d words' % (len(library), sum(len(v) for v in library.values())), file=sys.stderr)


if __name__ == '__main__':
    main()
