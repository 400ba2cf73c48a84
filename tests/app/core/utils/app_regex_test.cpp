/*
 * Checks the expressions that appRegex builds from pattern text, by matching them against short
 * subjects. The shorthand for white space covers Unicode, while those for words and digits stay
 * ASCII. The second test covers where the shorthand stands: in a class, outside one, escaped or
 * quoted.
 */
#include "core/utils/app_regex.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(AppRegexTest, WhitespaceIsUnicodeButWordAndDigitStayAscii) {
  static const QRegularExpression space = appRegex(R"(^\s+$)");
  for (const QString& s : {QString(" \t\n"), QString(QChar(0x00A0)), QString(QChar(0x2003)), QString(QChar(0x3000)),
                           QString(QChar(0xFEFF))})
    EXPECT_TRUE(space.match(s).hasMatch()) << s.toStdString();
  EXPECT_FALSE(space.match("x").hasMatch());
  EXPECT_FALSE(space.match(QString(QChar(0x200B))).hasMatch());  // zero-width space is not white space

  static const QRegularExpression word = appRegex(R"(^\w+$)");
  EXPECT_TRUE(word.match("abc_123").hasMatch());
  // The anchors demand a match of the whole string, so the one letter outside ASCII is enough to
  // fail it.
  EXPECT_FALSE(word.match("café").hasMatch());
  static const QRegularExpression digit = appRegex(R"(^\d$)");
  EXPECT_FALSE(digit.match(QString(QChar(0x0663))).hasMatch());  // Arabic-Indic three
}

TEST(AppRegexTest, ExpansionInsideAndOutsideClasses) {
  struct Case {
    const char* pattern;
    const char* subject;
    bool matches;
  };
  // A closing bracket placed first in a class is a literal member, so in the fourth case the class
  // runs on to the second bracket.
  const Case cases[] = {
      {R"(^[\s,]+$)", " ,\u00a0", true},
      {R"(^a\Sb$)", "axb", true},
      {R"(^a\Sb$)", "a\u00a0b", false},
      {R"(^[]\s]+$)", "] ]", true},
      {R"(^\\s$)", "\\s", true},          // an escaped backslash followed by s is literal
      {R"(^\Q\s\E$)", "\\s", true},       // quoted text is left alone
  };
  for (const Case& c : cases) {
    const QRegularExpression re = appRegex(QString::fromUtf8(c.pattern));
    // An invalid expression matches nothing, which would let a case that expects no match pass for
    // the wrong reason.
    ASSERT_TRUE(re.isValid()) << c.pattern << ": " << re.errorString().toStdString();
    EXPECT_EQ(re.match(QString::fromUtf8(c.subject)).hasMatch(), c.matches) << c.pattern;
  }
}

}  // namespace
}  // namespace korvel
