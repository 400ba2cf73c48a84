// Writes prism_syntax_words.json: the syntax and standard-library words of
// every language of Prism (Debian's node-prismjs), read out of its grammars:
// the words its tokens for keywords, built-in names, constants, booleans
// and word operators match, where a token's pattern names a finite
// set of words ("\b(?:abs|foldr|snd)\b"). A pattern that matches any name
// ("\w+(?=\()") names none, and the finite alternatives beside such a one are
// still read. Prism names what the other grammars leave out: Haskell's
// Prelude, COBOL's divisions, Python's built-in functions. The words join the
// highlighter's (code_syntax_words.js) under its name of the language, so
// the analysis keeps them out of a code clip's keywords.
//
//   apt-get install node-prismjs libjs-highlight.js
//   node app/assets/highlight/make_prism_syntax_words.js [/usr/share/nodejs/prismjs] [highlight.min.js]
'use strict';
const fs = require('fs');
const path = require('path');

const prismDir = process.argv[2] || '/usr/share/nodejs/prismjs';
const hljsScript = process.argv[3] || '/usr/share/javascript/highlight.js/highlight.min.js';

// Tokens (by name or alias) that name the language's own words; others
// (strings, comments, "class-name", "variable", "property") hold what a
// program names, and so may "function": a shell grammar lists the commands
// people run under it ("curl", "npm"), which are what a script is about.
const SYNTAX_TOKEN = /^(keyword|builtin|boolean|constant|operator|important|directive|macro)$/;
// Grammars that are no programming language of their own: a highlighter's
// helpers, prose markup and data formats whose words are a document's.
const SKIPPED = new Set(['markup', 'html', 'xml', 'svg', 'mathml', 'ssml', 'atom', 'rss', 'plain', 'plaintext',
  'text', 'txt', 'markdown', 'md', 'extend', 'insertBefore', 'DFS', 'clike', 'javadoclike', 'js-templates',
  'latex', 'tex', 'context', 'bibtex', 'wiki', 'asciidoc', 'adoc', 'rest', 'textile', 'log', 'csv', 'json',
  'json5', 'jsonp', 'webmanifest', 'uri', 'url', 'regex', 'diff', 'git', 'ini', 'properties', 'editorconfig',
  'dns-zone-file', 'dns-zone', 'hosts', 'http', 'mermaid', 'gedcom', 'abnf', 'bnf', 'ebnf', 'rbnf']);
const WORDISH = /^[-@#]?[A-Za-z_][\w-]*[!?]?$/;
// A pattern naming more words than this is a generator's, not a list.
const MAX_WORDS = 20000;

// The strings a regular expression matches, when they are finitely many:
// alternatives, groups, "?", small counts and small character classes;
// assertions ("\b", "^", lookarounds) match nothing. Null when any part
// repeats without bound or matches a class of characters ("\w", ".").
function enumerate(source) {
  let i = 0;
  const fail = () => {
    throw new Error('infinite');
  };
  const cross = (left, right) => {
    const out = [];
    for (const a of left) for (const b of right) out.push(a + b);
    if (out.length > MAX_WORDS) fail();
    return out;
  };
  function alternatives() {
    const branches = [];
    let finite = true;
    for (;;) {
      const start = i;
      try {
        branches.push(...sequence());
      } catch (e) {
        // An endless branch ("\w+_t") drops; its finite neighbours stay.
        finite = false;
        i = start;
        skipBranch();
      }
      if (source[i] === '|') {
        i++;
        continue;
      }
      break;
    }
    if (!finite && branches.length === 0) fail();
    return [...new Set(branches)];
  }
  function skipBranch() {
    let depth = 0;
    let inClass = false;
    while (i < source.length) {
      const c = source[i];
      if (c === '\\') {
        i += 2;
        continue;
      }
      if (inClass) {
        if (c === ']') inClass = false;
      } else if (c === '[') {
        inClass = true;
      } else if (c === '(') {
        depth++;
      } else if (c === ')') {
        if (depth === 0) return;
        depth--;
      } else if (c === '|' && depth === 0) {
        return;
      }
      i++;
    }
  }
  function sequence() {
    let out = [''];
    while (i < source.length && source[i] !== '|' && source[i] !== ')') {
      let atom = atomAt();
      // A quantifier after the atom.
      const q = source[i];
      if (q === '*' || q === '+') fail();
      if (q === '?') {
        i++;
        atom = ['', ...atom];
        if (source[i] === '?') i++;
      } else if (q === '{') {
        const m = /^\{(\d+)(?:,(\d*))?\}/.exec(source.slice(i));
        if (!m) fail();
        const lo = Number(m[1]);
        const hi = m[2] === undefined ? lo : m[2] === '' ? Infinity : Number(m[2]);
        if (hi > 4) fail();
        i += m[0].length;
        let repeated = [];
        let power = [''];
        for (let n = 0; n <= hi; n++) {
          if (n >= lo) repeated.push(...power);
          power = cross(power, atom);
        }
        atom = repeated;
      }
      out = cross(out, atom);
    }
    return out;
  }
  function atomAt() {
    const c = source[i];
    if (c === '(') {
      i++;
      let lookaround = false;
      if (source[i] === '?') {
        if (source[i + 1] === ':') i += 2;
        else if (source[i + 1] === '=' || source[i + 1] === '!') {
          lookaround = true;
          i += 2;
        } else if (source[i + 1] === '<' && (source[i + 2] === '=' || source[i + 2] === '!')) {
          lookaround = true;
          i += 3;
        } else if (source[i + 1] === '<') {
          i = source.indexOf('>', i) + 1;  // a named group
        }
      }
      if (lookaround) {
        skipGroup();
        return [''];
      }
      const inner = alternatives();
      if (source[i] !== ')') fail();
      i++;
      return inner;
    }
    if (c === '[') return characterClass();
    if (c === '\\') {
      const e = source[i + 1];
      i += 2;
      if (e === 'b' || e === 'B') return [''];
      if (/[wWdDsSnrtvf0]/.test(e) || e === 'u' || e === 'x' || /[1-9]/.test(e) || e === 'p' || e === 'k') fail();
      return [e];
    }
    if (c === '^' || c === '$') {
      i++;
      return [''];
    }
    if (c === '.') fail();
    i++;
    return [c];
  }
  function skipGroup() {
    let depth = 0;
    while (i < source.length) {
      const c = source[i];
      if (c === '\\') {
        i += 2;
        continue;
      }
      if (c === '[') {
        i++;
        while (i < source.length && source[i] !== ']') i += source[i] === '\\' ? 2 : 1;
      } else if (c === '(') {
        depth++;
      } else if (c === ')') {
        if (depth === 0) {
          i++;
          return;
        }
        depth--;
      }
      i++;
    }
  }
  function characterClass() {
    i++;
    if (source[i] === '^') fail();
    const chars = [];
    while (i < source.length && source[i] !== ']') {
      let c = source[i];
      if (c === '\\') {
        const e = source[i + 1];
        if (/[wWdDsS]/.test(e)) fail();
        c = e;
        i += 2;
      } else {
        i++;
      }
      if (source[i] === '-' && source[i + 1] !== ']') {
        const to = source[i + 1] === '\\' ? source[i + 2] : source[i + 1];
        i += source[i + 1] === '\\' ? 3 : 2;
        const span = to.charCodeAt(0) - c.charCodeAt(0);
        if (span < 0 || span > 3) fail();
        for (let k = 0; k <= span; k++) chars.push(String.fromCharCode(c.charCodeAt(0) + k));
      } else {
        chars.push(c);
      }
    }
    i++;
    if (chars.length > 6) fail();
    return [...new Set(chars)];
  }
  try {
    const out = alternatives();
    return i >= source.length ? out : null;
  } catch (e) {
    return null;
  }
}

// The words a grammar's syntax tokens name, nested grammars ("inside") too.
function collect(grammar, words, seen) {
  if (!grammar || typeof grammar !== 'object' || seen.has(grammar)) return;
  seen.add(grammar);
  for (const [name, value] of Object.entries(grammar)) {
    if (name === 'rest') continue;
    for (const token of Array.isArray(value) ? value : [value]) {
      const pattern = token instanceof RegExp ? token : token && token.pattern;
      const aliases = token && !(token instanceof RegExp) && token.alias ?
          [].concat(token.alias) : [];
      if (pattern instanceof RegExp && [name, ...aliases].some((n) => SYNTAX_TOKEN.test(n))) {
        for (const word of enumerate(pattern.source) || []) {
          if (WORDISH.test(word)) words.add(word.replace(/^[@#]/, '').toLowerCase());
        }
      }
      if (token && token.inside) collect(token.inside, words, seen);
    }
  }
}

// The highlighter's name of a Prism language: the one highlight.js gives
// the same name or alias, else Prism's own.
function highlighterNames() {
  const hljs = require(path.resolve(hljsScript));
  const byAlias = new Map();
  for (const name of hljs.listLanguages()) {
    const language = hljs.getLanguage(name);
    byAlias.set(name, name);
    for (const alias of language.aliases || []) if (!byAlias.has(alias)) byAlias.set(alias, name);
  }
  return byAlias;
}

function main() {
  const Prism = require(path.join(prismDir, 'prism.js'));
  require(path.join(prismDir, 'components', 'index.js'))();
  const version = JSON.parse(fs.readFileSync(path.join(prismDir, 'package.json'), 'utf8')).version;
  const names = highlighterNames();
  // Prism's languages under their names and aliases are one grammar each.
  const grammars = new Map();
  for (const [id, grammar] of Object.entries(Prism.languages)) {
    if (typeof grammar !== 'object' || SKIPPED.has(id) || grammars.has(grammar)) continue;
    grammars.set(grammar, id);
  }
  // Languages highlight.js knows too join its lists; the others are read
  // only where the code's marks name them ("marked"): guessed from their
  // words alone, a hundred more lists would outvote the right one on a few
  // lines of code.
  const languages = {};
  const marked = {};
  for (const [grammar, id] of grammars) {
    const words = new Set();
    collect(grammar, words, new Set());
    if (words.size === 0) continue;
    const into = names.has(id) ? languages : marked;
    const name = names.get(id) || id;
    into[name] = [...new Set([...(into[name] || []), ...words])].sort();
  }
  const listed = (lists) => Object.fromEntries(Object.entries(lists).sort().map(([k, v]) => [k, v.join(' ')]));
  const out = {
    about: `Syntax and standard-library words by language, read out of the grammars of Prism ${version} ` +
        'by make_prism_syntax_words.js. Do not edit by hand.',
    languages: listed(languages),
    marked: listed(marked),
  };
  fs.writeFileSync(path.join(__dirname, 'prism_syntax_words.json'), JSON.stringify(out, null, 1) + '\n');
  console.log(`${Object.keys(languages).length} languages beside highlight.js's, ${Object.keys(marked).length} read where marked`);
}

module.exports = {enumerate};
if (require.main === module) main();
