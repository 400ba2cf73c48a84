/*
 * Turns Markdown into text plus a picture list for the renderer, in passes whose order matters.
 * The first pass takes footnote definitions out of the prose lines, so that a reference standing
 * before its definition is still recognised in the second. The second joins neighbouring prose
 * lines and scans them character by character, replacing pictures, comments, tags and references,
 * while code lines are copied untouched. The collected notes are then written as a list and sent
 * through the same second pass, so note numbers and picture indices run on from the body. Two
 * small functions at the end serve the view, reading a mark back and naming its picture.
 */
#include "features/triage/domain/previews/markdown_source.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace korvel {
namespace {

// The empty elements of HTML: they have no end tag of their own.
bool isEmptyElement(const QString& name) {
  static const QSet<QString> kNames = {
      QStringLiteral("area"),  QStringLiteral("base"),   QStringLiteral("br"),     QStringLiteral("col"),
      QStringLiteral("embed"), QStringLiteral("hr"),     QStringLiteral("input"),  QStringLiteral("link"),
      QStringLiteral("meta"),  QStringLiteral("param"),  QStringLiteral("source"), QStringLiteral("track"),
      QStringLiteral("wbr"),   QStringLiteral("keygen"),
  };
  return kNames.contains(name);
}

// Where a tag that opens at `at` ends (its ">"), quotes minded; -1 when it
// does not end within a bounded stretch, so a stray "<" costs little.
qsizetype tagClose(QStringView text, qsizetype at) {
  // Counted from the "<", so a longer tag is treated as not closed and its "<" stays plain text.
  constexpr qsizetype kMaxTag = 4096;
  QChar quote;
  // `quote` holds the quotation mark still open, or null outside quotes. In `<img alt="a > b">`
  // the first ">" is therefore passed over and the last one is returned.
  for (qsizetype i = at + 1; i < text.size() && i < at + kMaxTag; ++i) {
    const QChar c = text[i];
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      quote = c;
    } else if (c == QLatin1Char('>')) {
      return i;
    } else if (c == QLatin1Char('<')) {
      // A second "<" outside quotes means that the first one opened no complete tag.
      return -1;
    }
  }
  return -1;
}

// The lower-cased name of the start tag at `at` ("<img src=…>" gives "img"), or empty.
QString startTagName(QStringView text, qsizetype at) {
  qsizetype end = at + 1;
  // The first character must be an ASCII letter, so "</b>", "<!--" and "<3" give no name.
  if (end >= text.size() || !text[end].isLetter() || text[end].unicode() > 0x7F) return {};
  while (end < text.size() && (text[end].isLetterOrNumber() || text[end] == QLatin1Char('-')) &&
         text[end].unicode() <= 0x7F)
    ++end;
  // The name must be followed by a space, "/" or ">". An autolink such as "<mailto:…>" stops at
  // the colon and is not taken for a tag.
  if (end < text.size() && !text[end].isSpace() && text[end] != QLatin1Char('/') && text[end] != QLatin1Char('>'))
    return {};
  return text.mid(at + 1, end - at - 1).toString().toLower();
}

// "&amp;" has to be replaced last. "&amp;lt;" then becomes "&lt;", as written; replaced first, it
// would be decoded a second time into "<".
QString decodeAttribute(QString value) {
  value.replace(QLatin1String("&quot;"), QLatin1String("\""));
  value.replace(QLatin1String("&#39;"), QLatin1String("'"));
  value.replace(QLatin1String("&apos;"), QLatin1String("'"));
  value.replace(QLatin1String("&lt;"), QLatin1String("<"));
  value.replace(QLatin1String("&gt;"), QLatin1String(">"));
  value.replace(QLatin1String("&amp;"), QLatin1String("&"));
  return value;
}

// The decoded value of the first attribute called `name`, in any letter case, or a null string
// when there is none with a value. The pattern takes in whole names and whole values, so
// "data-src" does not pass for "src", nor does a "src=" inside another attribute's quoted value.
QString attribute(QStringView tag, const QString& name) {
  static const QRegularExpression kAttribute(
      QStringLiteral("([A-Za-z_:][-A-Za-z0-9_:.]*)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'=<>`]+))"));
  for (QRegularExpressionMatchIterator it = kAttribute.globalMatch(tag); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    if (match.captured(1).compare(name, Qt::CaseInsensitive) != 0) continue;
    // Groups 2 to 4 are the double-quoted, single-quoted and bare forms, of which one takes part
    // in a match. Testing the start position rather than the text lets `alt=""` count as found and
    // empty.
    for (int group = 2; group <= 4; ++group)
      if (match.capturedStart(group) >= 0) return decodeAttribute(match.captured(group));
  }
  return {};
}

// Backslash escapes of Markdown removed ("\*" is "*").
QString unescaped(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Stepping onto the escaped character copies it unexamined, so two backslashes give one. A
    // backslash before a letter stays, as in "C:\dir".
    if (text[i] == QLatin1Char('\\') && i + 1 < text.size() && text[i + 1].isPunct()) ++i;
    out += text[i];
  }
  return out;
}

// Written digit by digit, so 12 gives "¹²". The number must not be negative, because a minus sign
// would index outside the table.
QString superscript(int number) {
  static const char16_t kDigits[] = {0x2070, 0x00B9, 0x00B2, 0x00B3, 0x2074, 0x2075, 0x2076, 0x2077, 0x2078, 0x2079};
  QString out;
  for (const QChar digit : QString::number(number)) out += QChar(kDigits[digit.unicode() - u'0']);
  return out;
}

// An inline image "![alt](src "title")" at `at`: its alt, its source and where it ends.
struct InlineImage {
  QString alt;
  QString source;
  qsizetype end = 0;  // just after the closing ")"
};

// Expects "![" at `at`. Gives nothing unless the whole form is there up to its closing ")", and
// the caller then copies the "!" as ordinary text.
std::optional<InlineImage> inlineImageAt(QStringView text, qsizetype at) {
  const qsizetype n = text.size();
  qsizetype i = at + 2;
  // Brackets inside the alternative text are balanced: "![a [b] c](x)" has the alt "a [b] c". An
  // escaped bracket is not counted.
  int depth = 1;
  for (; i < n; ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('\\')) {
      ++i;
    } else if (c == QLatin1Char('[')) {
      ++depth;
    } else if (c == QLatin1Char(']') && --depth == 0) {
      break;
    }
  }
  // An escape at the very end can leave `i` one past `n`, which is why the test is ">=" and comes
  // before any access.
  if (i >= n || i + 1 >= n || text[i + 1] != QLatin1Char('(')) return std::nullopt;
  const QStringView alt = text.mid(at + 2, i - at - 2);
  qsizetype k = i + 2;
  const auto skipSpace = [&] {
    while (k < n && (text[k] == QLatin1Char(' ') || text[k] == QLatin1Char('\t') || text[k] == QLatin1Char('\n'))) ++k;
  };
  skipSpace();
  QString source;
  if (k < n && text[k] == QLatin1Char('<')) {
    const qsizetype close = text.indexOf(QLatin1Char('>'), k + 1);
    // A source in angle brackets may hold spaces but no line break.
    if (close < 0 || text.mid(k, close - k).contains(QLatin1Char('\n'))) return std::nullopt;
    source = text.mid(k + 1, close - k - 1).toString();
    k = close + 1;
  } else {
    const qsizetype start = k;
    int parens = 0;
    // The bare source ends at white space or at a ")" that it did not open. For "a(1).png)" the
    // first ")" brings `parens` back to 0 and the second ends the source.
    for (; k < n && !text[k].isSpace(); ++k) {
      if (text[k] == QLatin1Char('\\')) {
        ++k;
      } else if (text[k] == QLatin1Char('(')) {
        ++parens;
      } else if (text[k] == QLatin1Char(')')) {
        if (parens == 0) break;
        --parens;
      }
    }
    // A trailing backslash moves `k` to n + 1, and the length taken from it must stay within the
    // text.
    k = std::min(k, n);
    source = unescaped(text.mid(start, k - start));
  }
  skipSpace();
  // An optional title is only stepped over; no title is kept in the result. One opened by "("
  // closes with ")", the others with the same quotation mark.
  if (k < n && (text[k] == QLatin1Char('"') || text[k] == QLatin1Char('\'') || text[k] == QLatin1Char('('))) {
    const QChar close = text[k] == QLatin1Char('(') ? QLatin1Char(')') : text[k];
    for (++k; k < n && text[k] != close; ++k)
      if (text[k] == QLatin1Char('\\')) ++k;
    if (k >= n) return std::nullopt;
    ++k;
    skipSpace();
  }
  if (k >= n || text[k] != QLatin1Char(')')) return std::nullopt;
  return InlineImage{unescaped(alt), source, k + 1};
}

// One definition: `label` is lower-cased for the lookup, and `text` has its continuation lines
// already indented for the numbered list.
struct Footnote {
  QString label;
  QString text;
  int number = 0;  // 0 until its first reference
};

// Good for one run: the notes, the numbering and the pictures gather in its members and are not
// reset.
class Preparer {
 public:
  PreparedMarkdown run(QStringView markdown) {
    const QString body = withoutFootnoteDefinitions(markdown);
    PreparedMarkdown out;
    // Needs `notes_` complete, since a reference is replaced only when its label is already known.
    out.text = transformed(body);
    if (!notes_.isEmpty()) {
      // Notes never referenced follow the referenced ones, so none is lost.
      for (Footnote& note : notes_)
        if (note.number == 0) note.number = ++numbered_;
      // Sorted through pointers, so `notes_` keeps its order and the indices in `noteIndex_` stay
      // right. If the text refers to the second definition first, that note has number 1 and leads
      // the list.
      QList<const Footnote*> ordered;
      for (const Footnote& note : notes_) ordered << &note;
      std::sort(ordered.begin(), ordered.end(), [](auto* a, auto* b) { return a->number < b->number; });
      // The blank line in front matters: "---" directly below a line of text would turn that line
      // into a heading.
      QString section = QStringLiteral("\n\n---\n\n");
      for (const Footnote* note : ordered)
        section += QString::number(note->number) + QStringLiteral(". ") + note->text + QStringLiteral("\n");
      // Every note has a number by now, so a reference inside a note can be replaced too. Pictures
      // in notes are added behind those of the body.
      out.text += transformed(section);
    }
    // Moved out only after both calls to transformed(), as each may add pictures.
    out.pictures = std::move(pictures_);
    return out;
  }

 private:
  // Lines of `text` with whether each is code.
  struct Line {
    QStringView text;  // without its line end
    QStringView end;   // its line end ("\n", "\r\n" or nothing)
    bool code = false;
  };

  // The lines are views into `text`, which must outlive them. Joining each `text` and `end` gives
  // the input back unchanged.
  static QList<Line> classify(QStringView text) {
    static const QRegularExpression kFence(QStringLiteral("^ {0,3}(`{3,}|~{3,})"));
    static const QRegularExpression kListItem(QStringLiteral("^ {0,3}(?:[-*+]|\\d{1,9}[.)])(?:[ \\t]|$)"));
    QList<Line> lines;
    qsizetype at = 0;
    while (at < text.size()) {
      qsizetype feed = text.indexOf(QLatin1Char('\n'), at);
      qsizetype next = feed < 0 ? text.size() : feed + 1;
      qsizetype stop = feed < 0 ? text.size() : feed;
      // The "\r" of "\r\n" goes into `end`; otherwise it would count as part of the line's text.
      if (stop > at && text[stop - 1] == QLatin1Char('\r')) --stop;
      lines << Line{text.mid(at, stop - at), text.mid(stop, next - stop), false};
      at = next;
    }
    QString fence;  // the open fence's marks
    bool previousBlank = true;
    bool previousCode = false;
    bool inList = false;
    for (Line& line : lines) {
      const QStringView content = line.text;
      const bool blank = content.trimmed().isEmpty();
      if (!fence.isEmpty()) {
        line.code = true;
        qsizetype lead = 0;
        while (lead < content.size() && content[lead] == QLatin1Char(' ')) ++lead;
        qsizetype run = 0;
        while (lead + run < content.size() && content[lead + run] == fence[0]) ++run;
        // A fence closes on the same character, at least as many times, indented by at most three
        // spaces and with nothing behind it. "````" is thus not closed by "```", nor "```" by
        // "~~~". The closing line itself still counts as code.
        if (lead <= 3 && run >= fence.size() && content.mid(lead + run).trimmed().isEmpty()) fence.clear();
        previousBlank = false;
        previousCode = true;
        continue;
      }
      if (const QRegularExpressionMatch match = kFence.match(content); match.hasMatch()) {
        const QString marks = match.captured(1);
        // A backtick fence's info string holds no backtick.
        if (marks[0] != QLatin1Char('`') || !content.mid(match.capturedEnd(1)).contains(QLatin1Char('`'))) {
          fence = marks;
          line.code = true;
          previousBlank = false;
          previousCode = true;
          continue;
        }
      }
      const bool indented = content.startsWith(QLatin1String("    ")) || content.startsWith(QLatin1Char('\t'));
      // Indentation means code only after a blank line or other code. After a line of text it
      // continues the paragraph, and inside a list it belongs to the item.
      if (indented && !blank && !inList && (previousBlank || previousCode)) {
        line.code = true;
        previousCode = true;
        previousBlank = false;
        continue;
      }
      if (!blank) {
        // A list lasts over blank and indented lines, until an unindented line that is no item.
        if (kListItem.match(content).hasMatch()) inList = true;
        else if (!indented) inList = false;
      }
      previousCode = previousCode && blank;
      previousBlank = blank;
    }
    return lines;
  }

  // `markdown` without its footnote definitions, which are kept in `notes_`.
  QString withoutFootnoteDefinitions(QStringView markdown) {
    static const QRegularExpression kDefinition(QStringLiteral("^ {0,3}\\[\\^([^\\]\\s]+)\\]:[ \\t]?(.*)$"));
    const QList<Line> lines = classify(markdown);
    QString body;
    body.reserve(markdown.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
      // Code lines are never tried, so a definition shown as an example in a fenced block stays in
      // the body.
      const QRegularExpressionMatch match = lines[i].code ? QRegularExpressionMatch() : kDefinition.match(lines[i].text);
      if (!match.hasMatch()) {
        body += lines[i].text;
        body += lines[i].end;
        continue;
      }
      QString text = match.captured(2);
      // The note's paragraph runs on to the next blank line; later paragraphs
      // of it are indented.
      qsizetype j = i + 1;
      for (; j < lines.size(); ++j) {
        const QStringView line = lines[j].text;
        if (line.trimmed().isEmpty()) {
          // Blank lines end the note unless the next line with text is indented. That line is then
          // taken as a new paragraph, and `j` jumps onto it, so a run of blank lines shrinks to
          // one.
          qsizetype after = j;
          while (after < lines.size() && lines[after].text.trimmed().isEmpty()) ++after;
          if (after < lines.size() &&
              (lines[after].text.startsWith(QLatin1String("    ")) || lines[after].text.startsWith(QLatin1Char('\t')))) {
            text += QStringLiteral("\n\n    ") + lines[after].text.trimmed().toString();
            j = after;
            continue;
          }
          break;
        }
        // A definition directly below another begins its own note.
        if (kDefinition.match(line).hasMatch()) break;
        // The four spaces keep the line inside the numbered item that run() writes.
        text += QStringLiteral("\n    ") + line.trimmed().toString();
      }
      const QString label = match.captured(1).toLower();
      // The first definition of a label wins.
      if (!noteIndex_.contains(label)) {
        noteIndex_.insert(label, notes_.size());
        notes_ << Footnote{label, text, 0};
      }
      // `j` is the first line that is not part of the note; the loop's own ++i lands on it.
      i = j - 1;
    }
    return body;
  }

  // The renderer adds a raw-HTML block to the block before it, so a picture
  // or <div> standing on its own ends up in the heading or paragraph above.
  // An empty link "[]()" in front shows nothing but makes the block a
  // paragraph of its own, its tags read as inline HTML. Blocks whose end is
  // not a blank line (<pre>, <script> …) are left as written.
  static bool opensRawHtmlBlock(QStringView line) {
    static const QRegularExpression kTag(QStringLiteral("^ {0,3}</?([A-Za-z][A-Za-z0-9-]*)(?:[ \t/>]|$)"));
    const QRegularExpressionMatch match = kTag.match(line);
    if (!match.hasMatch()) return false;
    static const QSet<QString> kRawText = {QStringLiteral("pre"), QStringLiteral("script"), QStringLiteral("style"),
                                           QStringLiteral("textarea")};
    return !kRawText.contains(match.captured(1).toLower());
  }

  // Prose is gathered up to the next code line before it is transformed, because a code span,
  // comment, tag or picture may run over several lines. The flush before each code line keeps the
  // order.
  QString transformed(QStringView text) {
    static const QRegularExpression kAtxHeading(QStringLiteral("^ {0,3}#{1,6}(?:[ \t]|$)"));
    const QList<Line> lines = classify(text);
    QString out;
    out.reserve(text.size());
    QString prose;
    const auto flush = [&] {
      if (!prose.isEmpty()) out += transformProse(prose);
      prose.clear();
    };
    bool blockStart = true;  // no paragraph runs on into the next line
    for (const Line& line : lines) {
      if (line.code) {
        flush();
        out += line.text;
        out += line.end;
        blockStart = true;
        continue;
      }
      // "<div>" at the start of a block becomes "[]()<div>". Inside a paragraph the line stays as
      // it is, since there it opens no block of its own.
      if (blockStart && opensRawHtmlBlock(line.text)) {
        const qsizetype indent = line.text.indexOf(QLatin1Char('<'));
        prose += line.text.first(indent);
        prose += QStringLiteral("[]()");
        prose += line.text.sliced(indent);
      } else {
        prose += line.text;
      }
      prose += line.end;
      blockStart = line.text.trimmed().isEmpty() || kAtxHeading.match(line.text).hasMatch();
    }
    flush();
    return out;
  }

  // The size before the append is the new picture's index, so the first mark holds 0.
  QString pictureMark(MarkdownPicture picture) {
    const QString mark = QChar(kPictureMarkOpen) + QString::number(pictures_.size()) + QChar(kPictureMarkClose);
    pictures_ << std::move(picture);
    return mark;
  }

  // One pass from left to right. A branch that handles a construct leaves `i` on its last
  // character, and the loop's ++i moves past it; whatever no branch takes is copied as a single
  // character.
  QString transformProse(QStringView text) {
    QString out;
    out.reserve(text.size());
    // A failed search has seen the whole rest of the text, so a later one for the same length
    // would fail too. Remembering that keeps text full of stray backticks from being rescanned
    // each time; `commentsClose` does the same for "<!--".
    QSet<qsizetype> spansWithoutClose;  // backtick runs of these lengths close nowhere further on
    bool commentsClose = true;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
      const QChar c = text[i];
      // The escape is copied with its backslash for the renderer to resolve, and the escaped
      // character starts nothing: "\![a](b)" makes no picture.
      if (c == QLatin1Char('\\') && i + 1 < n) {
        out += c;
        out += text[++i];
        continue;
      }
      if (c == QLatin1Char('`')) {
        qsizetype run = 1;
        while (i + run < n && text[i + run] == QLatin1Char('`')) ++run;
        qsizetype close = -1;
        if (!spansWithoutClose.contains(run)) {
          // A code span closes at a run of exactly the opening length. In "``a`b``" the single
          // backtick is skipped and the final pair closes.
          for (qsizetype at = text.indexOf(QLatin1Char('`'), i + run); at >= 0;) {
            qsizetype length = 1;
            while (at + length < n && text[at + length] == QLatin1Char('`')) ++length;
            if (length == run) {
              close = at;
              break;
            }
            at = text.indexOf(QLatin1Char('`'), at + length);
          }
          if (close < 0) spansWithoutClose.insert(run);
        }
        // Without a close only the backticks themselves are copied, and what follows is still read
        // as prose.
        const qsizetype end = close < 0 ? i + run : close + run;
        out += text.mid(i, end - i);
        i = end - 1;
        continue;
      }
      if (c == QLatin1Char('<')) {
        if (text.mid(i).startsWith(QLatin1String("<!--"))) {
          const qsizetype close = commentsClose ? text.indexOf(QLatin1String("-->"), i + 4) : -1;
          if (close >= 0) {
            i = close + 2;  // a comment shows nothing
            continue;
          }
          commentsClose = false;
        }
        // An unclosed "<!--" arrives here too, gets no name and is copied as text.
        const QString name = startTagName(text, i);
        if (!name.isEmpty()) {
          const qsizetype close = tagClose(text, i);
          if (close > i) {
            const QStringView tag = text.mid(i, close - i + 1);
            if (name == QLatin1String("img")) {
              // A missing attribute gives an empty string, for which markdownPictureText has a
              // fallback.
              out += pictureMark({attribute(tag, QStringLiteral("alt")), attribute(tag, QStringLiteral("src"))});
              i = close;
              continue;
            }
            // The renderer counts a tag open until it is closed, and only a
            // self-closing one closes itself: "<br>" is written "<br />".
            if (isEmptyElement(name) && !tag.chopped(1).trimmed().endsWith(QLatin1Char('/'))) {
              // The ">" is cut off and " />" put in its place. A tag already written "<br/>" does
              // not come here.
              out += tag.chopped(1);
              out += QStringLiteral(" />");
              i = close;
              continue;
            }
          }
        }
      }
      if (c == QLatin1Char('!') && i + 1 < n && text[i + 1] == QLatin1Char('[')) {
        if (const std::optional<InlineImage> image = inlineImageAt(text, i)) {
          out += pictureMark({image->alt, image->source});
          i = image->end - 1;
          continue;
        }
      }
      if (c == QLatin1Char('[') && i + 1 < n && text[i + 1] == QLatin1Char('^') && !notes_.isEmpty()) {
        const qsizetype close = text.indexOf(QLatin1Char(']'), i + 2);
        // The label needs at least one character; "[^]" stays as written, and so does a label
        // without a definition.
        if (close > i + 2) {
          const QString label = text.mid(i + 2, close - i - 2).toString().toLower();
          if (const auto found = noteIndex_.constFind(label); found != noteIndex_.constEnd()) {
            Footnote& note = notes_[*found];
            // Numbers follow the order of first references, and a repeated reference shows the
            // same number again.
            if (note.number == 0) note.number = ++numbered_;
            out += superscript(note.number);
            i = close;
            continue;
          }
        }
      }
      out += c;
    }
    return out;
  }

  // In order of definition and only appended to during the first pass, so the positions held in
  // `noteIndex_` remain valid.
  QList<Footnote> notes_;
  QHash<QString, qsizetype> noteIndex_;
  // The last number given out; the first note gets 1.
  int numbered_ = 0;
  QList<MarkdownPicture> pictures_;
};

}  // namespace

// A fresh Preparer for each call, so no numbering or pictures carry over.
PreparedMarkdown prepareMarkdownSource(QStringView markdown) { return Preparer().run(markdown); }

QString markdownPictureText(const MarkdownPicture& picture) {
  QString name = picture.alt.trimmed();
  if (name.isEmpty()) {
    QString source = picture.source.trimmed();
    while (source.endsWith(QLatin1Char('/'))) source.chop(1);
    // "pics/logo.png" gives "logo.png". Without a slash lastIndexOf returns -1, and the whole
    // source is the name.
    name = source.mid(source.lastIndexOf(QLatin1Char('/')) + 1);
  }
  return name.isEmpty() ? QStringLiteral("[image]") : QStringLiteral("[image: ") + name + QLatin1Char(']');
}

std::optional<std::pair<qsizetype, qsizetype>> pictureMarkAt(QStringView text) {
  if (text.isEmpty() || text[0] != QChar(kPictureMarkOpen)) return std::nullopt;
  const qsizetype close = text.indexOf(QChar(kPictureMarkClose));
  // `close` is one more than the number of characters between the marks, so one to nine are
  // accepted.
  if (close < 2 || close > 10) return std::nullopt;
  bool ok = false;
  const qsizetype index = text.mid(1, close - 1).toLongLong(&ok);
  if (!ok || index < 0) return std::nullopt;
  // For a mark around "12", `close` is 3 and the result is {12, 4}, both mark characters included.
  // The index is not compared with any picture list here; that is up to the caller.
  return std::pair{index, close + 1};
}

}  // namespace korvel
