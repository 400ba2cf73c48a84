// Writes the syntax words of every language the code highlighter knows: each
// language's keywords, literals, types and built-in names, taken from the
// grammars of highlight.js itself (the same script the previews run), so the
// analysis keeps them out of a code clip's keywords without a script engine.
//
//   node code_syntax_words.js <highlight.js> <output.json>
//
// Output: {"languages": {"<name>": "<word> <word> ...", ...}, "prefixes":
// {"<name>": "<prefix> ...", ...}, "anyCase": ["<name>", ...]}: words lower
// case without their relevance suffix ("nonlocal|10" gives "nonlocal"), each
// language's words once, in the grammar's order. A grammar that tells its
// built-in names by a pattern of plain alternatives gives their words (a
// pattern "\b(int|long|void)\b") or, when more of the name follows, their
// prefixes as written: Objective-C's frameworks ("\b(NS|UI|CG)\w+" gives
// "NS", "UI", "CG") and PowerShell's verbs ("(Get|Set)+(-)[\w\d]+" gives
// "Get-", "Set-"). "anyCase" names the grammars whose prefixes match in
// any case.
'use strict';
const fs = require('fs');

const [scriptPath, outputPath] = process.argv.slice(2);
if (!scriptPath || !outputPath) {
  console.error('usage: node code_syntax_words.js <highlight.js> <output.json>');
  process.exit(2);
}
const hljs = require(require('path').resolve(scriptPath));

// Classes of keyword lists that name the language's own words. Others
// ("title", "name", "meta", "symbol", ...) hold names a program defines.
// Lists are strings of words or (newer grammars) arrays of them; "this" and
// "self" sit under "variable.language".
const SYNTAX_CLASSES = new Set([
  'keyword', 'literal', 'type', 'built_in', 'built-in', 'builtin-name', 'meta-keyword', 'variable.language',
]);

// A pattern of plain alternatives and what may follow them: nothing or a
// word boundary (whole words), a word's rest ("\w+") or a hyphen and a
// word's rest (a prefix ending in "-").
const ALTERNATIVES = /^(?:\\b)?\(([A-Za-z_|]+)\)(\+?\(-\)\[\\w\\d\]\+|\\w\+|\\b)?$/;

const languages = {};
const prefixes = {};
const anyCase = [];
for (const name of hljs.listLanguages()) {
  const words = new Set();
  const starts = new Set();
  const addPattern = (begin) => {
    const source = begin instanceof RegExp ? begin.source : typeof begin === 'string' ? begin : '';
    const m = ALTERNATIVES.exec(source);
    if (!m) return;
    const alternatives = m[1].split('|').filter(Boolean);
    if (!m[2] || m[2] === '\\b') alternatives.forEach((w) => words.add(w.toLowerCase()));
    else if (m[2] === '\\w+') alternatives.forEach((w) => starts.add(w));
    else alternatives.forEach((w) => starts.add(w + '-'));
  };
  const addList = (list) => {
    const entries = Array.isArray(list) ? list : typeof list === 'string' ? list.split(/\s+/) : [];
    for (const entry of entries) {
      if (typeof entry !== 'string') continue;
      const word = entry.split('|')[0].toLowerCase();
      if (word) words.add(word);
    }
  };
  // A grammar's modes nest (and refer back to themselves); each is read once.
  const seen = new Set();
  // `syntaxClass`: the mode (or the mode whose variant it is) names syntax.
  const walk = (mode, inherited) => {
    if (!mode || typeof mode !== 'object' || seen.has(mode)) return;
    seen.add(mode);
    const syntaxClass = SYNTAX_CLASSES.has(mode.className) || (inherited && !mode.className);
    if (syntaxClass) addPattern(mode.begin);
    const keywords = typeof mode.keywords === 'string' ? {keyword: mode.keywords} : mode.keywords;
    if (keywords && typeof keywords === 'object') {
      for (const [cls, list] of Object.entries(keywords)) {
        if (SYNTAX_CLASSES.has(cls)) addList(list);
      }
    }
    addList(mode.beginKeywords);
    for (const key of ['contains', 'variants', 'starts']) {
      const next = mode[key];
      const passOn = key === 'variants' && syntaxClass;
      if (Array.isArray(next)) next.forEach((m) => walk(m, passOn));
      else walk(next, passOn);
    }
  };
  const grammar = hljs.getLanguage(name);
  walk(grammar, false);
  if (words.size > 0) languages[name] = [...words].join(' ');
  if (starts.size > 0) {
    prefixes[name] = [...starts].join(' ');
    if (grammar.case_insensitive) anyCase.push(name);
  }
}
if (Object.keys(languages).length === 0) {
  console.error(`no language grammars found in ${scriptPath}`);
  process.exit(1);
}
fs.writeFileSync(outputPath, JSON.stringify({languages, prefixes, anyCase}) + '\n');
