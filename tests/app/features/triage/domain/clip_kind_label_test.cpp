// A copied text that reads as code in any language the highlighter knows is a
// code snippet; prose stays a text snippet, also with a brace, a semicolon or
// a word code uses.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/database/korvel_tables.g.h"
#include "features/triage/domain/clip_kind_label.h"

namespace korvel {
namespace {

// Runs each sample through textKindLabel() and compares the label. The code samples come first and
// the prose after them; a new sample needs just a row with its text and the expected label.
TEST(ClipKindLabel, CodeInAnyLanguageIsCodeAndProseIsText) {
  // Several rows sit near the border on purpose: SQL inside a PHP string, a lone shell command,
  // and prose with "class", "import", semicolons or brackets. The last row fixes that an empty
  // text counts as a text snippet.
  const struct {
    const char* text;
    const char* label;
  } cases[] = {
      {"<?php\n$name = $_GET['name'] ?? 'guest';\necho \"Hello, \" . htmlspecialchars($name);\n", "code snippet"},
      {"<?php echo date('Y-m-d'); ?>", "code snippet"},
      // PHP without its opening tag, with a static call Rust would write alike.
      {"$user = User::find($id);\nif ($user->isActive()) {\n    $mailer->send($user->email, 'Welcome back');\n}\n",
       "code snippet"},
      // A query inside a PHP string is still PHP.
      {"<?php\n$stmt = $pdo->prepare('SELECT sku, price FROM products WHERE id = ?');\n$stmt->execute([$id]);\n",
       "code snippet"},
      {"fun main() {\n    val names = listOf(\"Ada\", \"Linus\")\n    for (name in names) println(\"Hello, $name\")\n}\n",
       "code snippet"},
      {"data class Booking(val guest: String, val nights: Int)\n", "code snippet"},
      {"package main\n\nimport \"fmt\"\n\nfunc main() {\n\tch := make(chan int)\n\tgo func() { ch <- 42 }()\n"
       "\tfmt.Println(<-ch)\n}\n",
       "code snippet"},
      {"fn main() {\n    let mut v: Vec<i32> = Vec::new();\n    v.push(1);\n    println!(\"{:?}\", v);\n}\n",
       "code snippet"},
      {"#!/bin/bash\nset -euo pipefail\nfor f in *.log; do\n  gzip \"$f\"\ndone\n", "code snippet"},
      {"#!/usr/bin/env python3\nprint('hello')\n", "code snippet"},
      {"sudo apt-get update && sudo apt-get install -y build-essential", "code snippet"},
      {"class Invoice < ApplicationRecord\n  belongs_to :customer\n  def total\n    line_items.sum(&:amount)\n  end\n"
       "end\n",
       "code snippet"},
      {"local function greet(name)\n  print(\"Hello, \" .. name)\nend\nfor i = 1, 3 do\n  greet(\"player\" .. i)\nend\n",
       "code snippet"},
      {"SELECT c.name, COUNT(o.id) AS orders\nFROM customers c\nLEFT JOIN orders o ON o.customer_id = c.id\n"
       "GROUP BY c.name;\n",
       "code snippet"},
      {"version: '3.8'\nservices:\n  web:\n    image: nginx:latest\n    ports:\n      - \"8080:80\"\n", "code snippet"},
      {"interface Item {\n  price: number;\n}\nconst total = (items: Item[]): number => items.reduce((sum, i) => "
       "sum + i.price, 0);\n",
       "code snippet"},
      {"const total = items.reduce((sum, item) => sum + item.price, 0);\nconsole.log(`Total: ${total}`);\n",
       "code snippet"},
      // Prose, whatever words and signs it shares with code.
      {"Please let me know if the class on Thursday is still on; I will import the photos afterwards.",
       "text snippet"},
      {"Mix 200 g flour with 2 eggs; add milk until smooth. Let it rest for 30 minutes (covered).", "text snippet"},
      {"Le conseil municipal a voté (à l'unanimité) le budget de 2025; les travaux commenceront en mars.",
       "text snippet"},
      {"Hi Sam,\n\nThanks for the update. Could you send the final version by noon?\n\nBest,\nRita", "text snippet"},
      {"", "text snippet"},
  };
  // The label is turned into a std::string so that the comparison with the const char* goes by
  // content. EXPECT lets the remaining samples run after a wrong one, and the text printed with it
  // tells which one failed.
  for (const auto& c : cases) EXPECT_EQ(textKindLabel(QString::fromUtf8(c.text)).toStdString(), c.label) << c.text;
}

// The texts of the strict corpus on topics other than code are prose.
TEST(ClipKindLabel, NoProseOfTheStrictCorpusIsCalledCode) {
  // Reads the corpus from the fixtures directory built into the test, so the working directory
  // doesn't matter.
  QFile file(QStringLiteral(KORVEL_FIXTURES_DIR "/strict_corpus/strict_corpus.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  int prose = 0;
  for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll()).array()) {
    const QJsonObject text = value.toObject();
    // Entries are left out by an exact match on "code". One without a topic gives an empty string
    // here and is checked as prose.
    if (text.value("topic").toString() == QLatin1String("code")) continue;
    ++prose;
    EXPECT_EQ(textKindLabel(text.value("text").toString()), "text snippet") << text.value("id").toString().toStdString();
  }
  // Malformed JSON yields an empty array, and the loop above would then pass without checking
  // anything. This count makes that case fail.
  EXPECT_GT(prose, 0);
}

// Text detection applies to clips of type "text". A link or a path gets its label from its type
// and payload, and nothing has to exist at the paths used here.
TEST(ClipKindLabel, OtherClipsKeepTheirSubtypeLabel) {
  // Sets the two fields these checks need, type and payload, and leaves the rest of the event at
  // its defaults.
  const auto clip = [](const char* type, const char* payload) {
    ClipEvent event;
    event.contentType = QString::fromLatin1(type);
    event.payload = QString::fromLatin1(payload);
    return event;
  };
  EXPECT_EQ(clipKindLabel(clip("url", "https://example.org/page")), "web article");
  EXPECT_EQ(clipKindLabel(clip("filePath", "/home/me/index.php")), "source code");
  // The same PHP would count as code in textKindLabel(), so a text clip takes the label of its
  // content.
  EXPECT_EQ(clipKindLabel(clip("text", "<?php echo 1; ?>")), "code snippet");
  // The payload of an image clip is a path and not copied text, so its kind must not be reported
  // as read from the text.
  EXPECT_FALSE(kindReadFromText(clip("imagePath", "/home/me/a.png")));
}

}  // namespace
}  // namespace korvel
