// Writes grammar_syntax_words.json: the syntax words of the languages whose
// tree-sitter grammars scripts/npm/package.json pins, read out of each
// grammar's own highlight query (queries/highlights.scm): the words it
// captures as keywords, built-in functions, types, constants and variables,
// and word operators ("and", "-eq"). They join the words the build reads
// out of highlight.js (code_syntax_words.js) under the highlighter's name
// of the language, so the analysis keeps them out of a code clip's keywords.
//
//   bash scripts/setup     # unpacks the npm sources into build/deps
//   node app/assets/highlight/make_grammar_syntax_words.js [build/deps/node_modules]
//
// A query names words three ways: a string literal followed by its capture
// ("return" @keyword.return), a bracketed list of them (["if" "else"]
// @conditional) and a predicate on a capture ((#any-of? @function.builtin
// "print" "pairs"), (#eq? @keyword "def"), (#match? @keyword "^(private|public)$")).
'use strict';
const fs = require('fs');
const path = require('path');

// The grammar packages read, with the highlighter's name of each language.
const GRAMMARS = {
  'tree-sitter-c': 'cpp',
  'tree-sitter-cpp': 'cpp',
  'tree-sitter-c-sharp': 'cs',
  'tree-sitter-css': 'css',
  'tree-sitter-elixir': 'elixir',
  'tree-sitter-haskell': 'haskell',
  'tree-sitter-javascript': 'javascript',
  'tree-sitter-julia': 'julia',
  'tree-sitter-make': 'makefile',
  'tree-sitter-objc': 'objectivec',
  'tree-sitter-powershell': 'powershell',
  'tree-sitter-python': 'python',
  'tree-sitter-ruby': 'ruby',
  'tree-sitter-rust': 'rust',
  'tree-sitter-scala': 'scala',
  'tree-sitter-swift': 'swift',
  '@eagleoutice/tree-sitter-r': 'r',
  '@tree-sitter-grammars/tree-sitter-lua': 'lua',
};

// Captures that name the language's own words; others (@function, @variable,
// @property, @string...) name what a program defines or writes.
const SYNTAX_CAPTURE = /^@(keyword|conditional|repeat|include|exception|storageclass|boolean|type\.builtin|type\.qualifier|function\.builtin|function\.macro|constant\.builtin|variable\.builtin|module\.builtin|operator)(\.|$)/;
// A word: letters, digits, "_", "-" inside (PowerShell's "-eq"), a leading "-",
// "@" or "#" (Objective-C's "@interface", the preprocessor's "#include").
const WORDISH = /^[-@#]?[A-Za-z_][\w-]*[!?]?$/;

// The query as nested lists of atoms: strings ({s}), captures ({c}) and
// other symbols ({y}).
function parse(source) {
  const root = [];
  const stack = [root];
  let i = 0;
  while (i < source.length) {
    const ch = source[i];
    if (ch === ';') {
      while (i < source.length && source[i] !== '\n') i++;
    } else if (ch === '(' || ch === '[') {
      const list = [];
      list.bracket = ch;
      stack[stack.length - 1].push(list);
      stack.push(list);
      i++;
    } else if (ch === ')' || ch === ']') {
      if (stack.length > 1) stack.pop();
      i++;
    } else if (ch === '"') {
      let j = i + 1;
      let text = '';
      while (j < source.length && source[j] !== '"') {
        if (source[j] === '\\') {
          text += source[j + 1];
          j += 2;
        } else {
          text += source[j++];
        }
      }
      stack[stack.length - 1].push({s: text});
      i = j + 1;
    } else if (/\s/.test(ch)) {
      i++;
    } else {
      let j = i;
      while (j < source.length && !/[\s()\[\]";]/.test(source[j])) j++;
      const atom = source.slice(i, j);
      stack[stack.length - 1].push(atom.startsWith('@') ? {c: atom} : {y: atom});
      i = j;
    }
  }
  return root;
}

// The plain words of a regular expression made of alternatives:
// "^(a|b|c)$" ("\\." before a word is a literal dot, kept out).
function wordsOfPattern(pattern) {
  const m = /^\^?\((.*)\)\$?$/.exec(pattern) || /^\^?([\w|-]+)\$?$/.exec(pattern);
  if (!m) return [];
  return m[1].split('|').map((w) => w.replace(/^\\\./, '')).filter((w) => /^[\w-]+$/.test(w));
}

// The captures that name syntax, and those given to the same node beside one
// ("(word) @clean @constant.builtin": a predicate on @clean tests a built-in).
function syntaxCaptures(list, names) {
  for (let k = 0; k < list.length; k++) {
    const item = list[k];
    if (Array.isArray(item)) {
      syntaxCaptures(item, names);
      continue;
    }
    if (!item.c) continue;
    let end = k;
    while (end + 1 < list.length && list[end + 1].c) end++;
    const run = list.slice(k, end + 1).map((a) => a.c);
    if (run.some((c) => SYNTAX_CAPTURE.test(c))) run.forEach((c) => names.add(c));
    k = end;
  }
  return names;
}

function collect(list, words, syntaxNames) {
  for (let k = 0; k < list.length; k++) {
    const item = list[k];
    const next = list[k + 1];
    const captured = next && next.c && SYNTAX_CAPTURE.test(next.c);
    if (Array.isArray(item)) {
      const head = item[0] && item[0].y;
      if (head && head.startsWith('#')) {
        // A predicate: (#any-of? @capture "a" "b"), (#eq? ...), (#match? ...).
        const capture = item[1] && item[1].c;
        if (capture && syntaxNames.has(capture)) {
          const strings = item.slice(2).filter((a) => a.s !== undefined).map((a) => a.s);
          if (head === '#any-of?' || head === '#eq?') strings.forEach((s) => words.add(s));
          if (head === '#match?' || head === '#lua-match?') strings.forEach((s) => wordsOfPattern(s).forEach((w) => words.add(w)));
        }
        continue;
      }
      if (captured && item.bracket === '[') {
        for (const atom of item) if (atom.s !== undefined) words.add(atom.s);
      }
      collect(item, words, syntaxNames);
    } else if (item.s !== undefined && captured) {
      words.add(item.s);
    }
  }
}

function main() {
  const modules = process.argv[2] || path.join(__dirname, '..', '..', '..', 'build', 'deps', 'node_modules');
  const languages = {};
  const sources = [];
  for (const [pkg, language] of Object.entries(GRAMMARS)) {
    const dir = path.join(modules, pkg);
    const query = path.join(dir, 'queries', 'highlights.scm');
    if (!fs.existsSync(query)) {
      console.error(`missing ${query} (run scripts/setup)`);
      process.exit(1);
    }
    const version = JSON.parse(fs.readFileSync(path.join(dir, 'package.json'), 'utf8')).version;
    sources.push(`${pkg} ${version}`);
    const words = new Set();
    const tree = parse(fs.readFileSync(query, 'utf8'));
    collect(tree, words, syntaxCaptures(tree, new Set()));
    const kept = [...words].filter((w) => WORDISH.test(w)).map((w) => w.replace(/^[@#]/, '').toLowerCase());
    languages[language] = [...new Set([...(languages[language] || []), ...kept])].sort();
  }
  const out = {
    about: 'Syntax words by language, read out of the highlight queries of ' + sources.join(', ') +
        ' by make_grammar_syntax_words.js. Do not edit by hand.',
    languages: Object.fromEntries(Object.entries(languages).sort().map(([k, v]) => [k, v.join(' ')])),
  };
  fs.writeFileSync(path.join(__dirname, 'grammar_syntax_words.json'), JSON.stringify(out, null, 1) + '\n');
  for (const [k, v] of Object.entries(languages)) console.log(k, v.length);
}

main();
