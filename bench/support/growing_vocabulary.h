#pragma once

// Copies whose words are mostly new, as real copies are: made-up words, names,
// order and ticket codes, links, numbers and words of other scripts (accented
// Latin, Cyrillic, Greek, Hebrew, Arabic, Japanese), between a few everyday
// words; now and then a picture or a list of files. Nothing repeats, so every
// per-word or per-clip store of the program meets a new key with each copy.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <random>

namespace korvel::bench {

class GrowingVocabulary {
 public:
  explicit GrowingVocabulary(unsigned seed) : random_(seed) {}

  // A text of `minLength` to `maxLength` characters (most copies short, a few
  // long, as copies are).
  QString text(int serial, int minLength = 50, int maxLength = 3000) {
    const double shape = uniform();
    const int target = minLength + int(double(maxLength - minLength) * shape * shape * shape);
    QString out = pick({"Re:", "Note", "From", "Copy", "TODO", "Ticket", "Ref"}) + ' ' + code() + ' ';
    while (out.size() < target) {
      out += token();
      out += uniform() < 0.08 ? QStringLiteral(". ") : QStringLiteral(" ");
      if (uniform() < 0.01) out += '\n';
    }
    out += QStringLiteral(" #%1").arg(serial);
    return out;
  }

  // A picture of its own (a few hundred pixels, never the same twice).
  QImage picture(int serial) {
    QImage image(160 + int(random_() % 240), 120 + int(random_() % 160), QImage::Format_RGB32);
    image.fill(QColor::fromRgb(random_() & 0xFFFFFF));
    QPainter painter(&image);
    for (int i = 0; i < 12; ++i) {
      painter.fillRect(int(random_() % image.width()), int(random_() % image.height()), 10 + int(random_() % 60),
                       10 + int(random_() % 60), QColor::fromRgb(random_() & 0xFFFFFF));
    }
    painter.drawText(8, 20, QStringLiteral("%1 %2").arg(serial).arg(word()));
    return image;
  }

  // A list of one to three new files in `folder`, as a file manager copies them.
  QMimeData* fileList(const QString& folder, int serial) {
    QList<QUrl> urls;
    const int count = 1 + int(random_() % 3);
    for (int i = 0; i < count; ++i) {
      const QString path = QDir(folder).filePath(QStringLiteral("%1-%2-%3.txt").arg(word(), code()).arg(serial * 10 + i));
      QFile file(path);
      if (file.open(QIODevice::WriteOnly)) file.write(text(serial, 80, 800).toUtf8());
      urls << QUrl::fromLocalFile(path);
    }
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
  }

 private:
  double uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(random_); }
  QString pick(std::initializer_list<const char*> choices) {
    return QString::fromUtf8(*(choices.begin() + random_() % choices.size()));
  }

  QString token() {
    const double roll = uniform();
    if (roll < 0.20) return pick({"the", "and", "of", "to", "with", "for", "in", "on", "is", "from", "by", "at"});
    if (roll < 0.50) return word();
    if (roll < 0.62) return name();
    if (roll < 0.72) return code();
    if (roll < 0.78) return link();
    if (roll < 0.84) return QString::number(random_() % 100000);
    return foreignWord();
  }

  // A made-up word of Latin letters, sometimes accented.
  QString word() {
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzaeiouaeiouéèüöçñ");
    const int length = 3 + int(random_() % 9);
    QString out;
    for (int i = 0; i < length; ++i) out += letters[int(random_() % letters.size())];
    return out;
  }

  QString name() {
    QString first = word();
    QString last = word();
    first[0] = first[0].toUpper();
    last[0] = last[0].toUpper();
    return first + ' ' + last;
  }

  QString code() {
    QString out;
    for (int i = 0; i < 3; ++i) out += QChar('A' + int(random_() % 26));
    out += QStringLiteral("-%1-").arg(random_() % 100000, 5, 10, QChar('0'));
    out += QChar('A' + int(random_() % 26));
    out += QString::number(random_() % 10);
    return out;
  }

  QString link() {
    return QStringLiteral("https://%1.%2/%3/%4?id=%5")
        .arg(word(), pick({"com", "org", "io", "de", "co.jp", "net"}), word(), word())
        .arg(random_() % 1000000);
  }

  // A word of another script, from the script's own letters.
  QString foreignWord() {
    struct Script {
      char32_t first;
      int count;
    };
    static const Script scripts[] = {
        {0x0430, 32},  // Cyrillic
        {0x03B1, 24},  // Greek
        {0x05D0, 27},  // Hebrew
        {0x0627, 26},  // Arabic
        {0x3042, 80},  // Hiragana
        {0x30A2, 80},  // Katakana
        {0x4E00, 3000},  // CJK ideographs
    };
    const Script& script = scripts[random_() % std::size(scripts)];
    const int length = script.count > 100 ? 2 + int(random_() % 3) : 3 + int(random_() % 7);
    QString out;
    for (int i = 0; i < length; ++i) {
      const char32_t code = script.first + char32_t(random_() % script.count);
      out += QString::fromUcs4(&code, 1);
    }
    return out;
  }

  std::mt19937 random_;
};

}  // namespace korvel::bench
