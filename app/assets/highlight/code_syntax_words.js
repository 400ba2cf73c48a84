// Writes the syntax words of every language the code highlighter knows: each
// language's keywords, literals, types and built-in names, taken from the
// grammars of highlight.js itself (the same script the previews run), so the
// analysis keeps them out of a code clip's keywords without a script engine.
//
//   node code_syntax_words.js <highlight.js> <output.json>
//
// Output: {"languages": {"<name>": "<word> <word> ...", ...}}, words lower
// case without their relevance suffix ("nonlocal|10" gives "nonlocal"), each
// language's words once, in the grammar's order.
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

const languages = {};
for (const name of hljs.listLanguages()) {
  const words = new Set();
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
  const walk = (mode) => {
    if (!mode || typeof mode !== 'object' || seen.has(mode)) return;
    seen.add(mode);
    const keywords = typeof mode.keywords === 'string' ? {keyword: mode.keywords} : mode.keywords;
    if (keywords && typeof keywords === 'object') {
      for (const [cls, list] of Object.entries(keywords)) {
        if (SYNTAX_CLASSES.has(cls)) addList(list);
      }
    }
    addList(mode.beginKeywords);
    for (const key of ['contains', 'variants', 'starts']) {
      const next = mode[key];
      if (Array.isArray(next)) next.forEach(walk);
      else walk(next);
    }
  };
  walk(hljs.getLanguage(name));
  if (words.size > 0) languages[name] = [...words].join(' ');
}
if (Object.keys(languages).length === 0) {
  console.error(`no language grammars found in ${scriptPath}`);
  process.exit(1);
}
fs.writeFileSync(outputPath, JSON.stringify({languages}) + '\n');
