#include "core/utils/stopword_lists.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include "core/utils/logger.h"
#include "core/utils/text_words.h"
#include "core/utils/word_case.h"

namespace korvel {
namespace {

const QString kWordListsAsset = QStringLiteral(":/assets/word_lists.json");

QSet<QString> setOf(const char16_t* words) {
  QSet<QString> set;
  for (const QString& word : QString::fromUtf16(words).split(u' ', Qt::SkipEmptyParts)) set.insert(word);
  return set;
}

// The core lists. Words that mean something else in English (the German
// "war", the French "car") are left out of the others.
const QHash<QString, QSet<QString>>& coreLists() {
  static const QHash<QString, QSet<QString>> byCode{
      {QStringLiteral("en"),
       setOf(u"a an the and or but in on at to for of with by from is are was were be been being have has had do "
             u"does did will would could should may might shall can this that these those it its i me my we our you "
             u"your he him his she her they them their what which who whom where when how not no nor as if then "
             u"than so just also very too only about up out into over after before between under above such each "
             u"every all any both few more most other some many much own same well back even still new now old "
             u"first last long great little already")},
      {QStringLiteral("fr"),
       setOf(u"le la les un une des du de et ou mais donc ni que qui quoi dont où ce cet cette ces mon ma mes ton "
             u"ta tes sa ses notre nos votre vos leur leurs je tu il elle on nous vous ils elles me te se lui eux "
             u"moi toi soi en au aux dans par pour sur sous avec chez entre vers est sont était étaient être avoir "
             u"ai avons avez ont avait fait faire moins très tout tous toute toutes aussi comme pas ne non oui "
             u"si même bien encore alors puis déjà ici là cela ça celui celle ceux celles quand comment pourquoi "
             u"parce lorsque peut plus")},
      {QStringLiteral("de"),
       setOf(u"der die das den dem des ein eine einer eines einem einen und oder aber doch denn weil dass wenn als "
             u"wie ist sind waren wird werden wurde worden sein hat haben hatte hatten nicht kein keine auch noch "
             u"schon nur sehr mit von vom zum zur bei aus nach für über unter vor auf durch gegen ohne um ich du er "
             u"sie es wir ihr mich mir dich dir sich uns euch ihm ihn ihnen seine ihre mein meine dein deine "
             u"unser unsere dieser diese dieses jener hier dort dann was wer wo warum kann können muss wegen")},
      {QStringLiteral("es"),
       setOf(u"el la los las un una unos unas y o pero que de del al en por para sobre entre hasta desde como más "
             u"menos muy ya también no sí es son ser estar está están fue fueron ha han hay yo tú él ella nosotros "
             u"vosotros ellos ellas me te se nos le les lo mi mis su sus este esta estos estas ese esa esos esas "
             u"aquel cuando donde porque qué cual cuál todo toda todos todas otro otra puede")},
      {QStringLiteral("it"),
       setOf(u"il lo la gli le un uno una di del della dei delle degli al allo alla ai agli alle da dal dalla in "
             u"nel nella con su sul sulla per tra fra ed ma che chi cui non più anche quando perché se sono è "
             u"erano essere hanno ho io tu lui lei noi voi loro mi ti ci vi si questo questa questi queste "
             u"quello quella molto tutto tutti")},
      {QStringLiteral("pt"),
       setOf(u"os as um uma uns umas do da dos das em no na nos nas por pelo pela para com sem sobre entre ou mas "
             u"que se não sim é são foi ser estar está tem têm ter eu ele ela nós eles elas lhe seu sua seus suas "
             u"este esta isso isto esse essa aquele muito mais menos também como quando onde porque já")},
      {QStringLiteral("ru"),
       setOf(u"и в во не что он на я с со как а то все она так его но да ты к у же вы за бы по только ее её мне "
             u"было вот от меня еще ещё нет о из ему теперь когда даже ну ли если уже или ни быть был него до вас "
             u"опять уж вам ведь там потом себя ничего ей может они тут где есть надо ней для мы тебя их чем была "
             u"сам без чего тоже себе под будет тогда кто этот того потому этого какой здесь этом один мой тем "
             u"чтобы сейчас были куда всех можно при об другой после над больше тот через эти нас про всего них "
             u"какая много это эта эту этой")},
      {QStringLiteral("el"),
       setOf(u"και να το του της την των τα τη τις τον το οι ο η ένα μια ένας σε στο στην στα στη στις στον στους "
             u"με για από που ως ότι αν θα δεν μη μην είναι ήταν είχε έχει έχουν αυτό αυτή αυτός αλλά ή όπως")},
      {QStringLiteral("he"),
       setOf(u"של את על עם זה זו זאת הוא היא הם הן אני אתה אנחנו אתם לא כן גם רק כל כי אם או אבל מה מי איך "
             u"למה כמו יש אין היה היתה היו להיות אל מן עד בין אחרי לפני כך כאן שם עוד כבר אשר")},
      {QStringLiteral("ar"),
       setOf(u"في من على إلى الى عن مع هذا هذه ذلك تلك التي الذي الذين هو هي هم نحن أنا أنت أن إن ان لا ما "
             u"لم لن قد كان كانت يكون كل بعض أو او ثم بين حتى عند بعد قبل كما هناك هنا أي وقد وهو وهي ولا وفي "
             u"عليه فيه منذ خلال حول أكثر أيضا أيضاً لكن غير")},
      {QStringLiteral("hi"),
       setOf(u"का के की को में से पर और या है हैं था थे थी हो भी नहीं यह वह ये वे इस उस इन उन जो कि तो ही "
             u"एक लिए साथ तक")},
      {QStringLiteral("zh"),
       setOf(u"我们 你们 他们 她们 它们 这个 那个 这些 那些 什么 怎么 为什么 没有 可以 因为 所以 但是 如果 就是 "
             u"还是 已经 自己 这样 那样 一个 一些 不是 而且 或者 以及 然后 因此 其中 通过 进行 我的 你的 他的 的话 "
             u"这里 那里 现在 时候 可能 应该 需要 知道 正在 越来越")},
      {QStringLiteral("th"),
       setOf(u"ที่ และ ของ ใน มี เป็น การ จะ ได้ ไม่ ให้ ว่า กับ แล้ว นี้ ก็ คือ โดย จาก หรือ แต่ ไป มา อยู่ ยัง "
             u"เพื่อ ซึ่ง อย่าง สำหรับ ความ ต้อง เมื่อ ถ้า แม้ ตาม")},
  };
  return byCode;
}

// English number words: a hyphenated word holding one says how many, not what
// ("three-course", "ten-hour").
const QSet<QString>& numberWords() {
  static const QSet<QString> words = setOf(
      u"one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen seventeen "
      u"eighteen nineteen twenty thirty forty fifty sixty seventy eighty ninety hundred thousand million billion "
      u"first second third fourth fifth sixth seventh eighth ninth tenth half single double triple multi");
  return words;
}

struct Lists {
  QSet<QString> core;                        // lookup forms
  QSet<QString> everydayEnglish;
  QSet<QString> always;                      // lookup forms
  QHash<QString, QSet<QString>> whenRead;    // by language: lookup forms
  QHash<QString, QSet<QString>> ofLanguage;  // by language: every word, lookup forms
};

void addWords(QSet<QString>& set, const QString& words) {
  for (const QString& word : words.split(u' ', Qt::SkipEmptyParts)) set.insert(text::lookupForm(word));
}

Lists readLists() {
  Lists lists;
  for (auto it = coreLists().cbegin(); it != coreLists().cend(); ++it) {
    for (const QString& word : *it) {
      const QString form = text::lookupForm(word);
      lists.always.insert(form);
      lists.ofLanguage[it.key()].insert(form);
    }
  }
  for (const QString& word : StopwordLists::fillerWords()) lists.always.insert(word);
  lists.core = lists.always;
  QFile file(kWordListsAsset);
  const QJsonObject languages = file.open(QIODevice::ReadOnly)
                                    ? QJsonDocument::fromJson(file.readAll()).object().value(u"languages").toObject()
                                    : QJsonObject();
  if (languages.isEmpty()) {
    logger().warning(QStringLiteral("The word lists are missing (") + kWordListsAsset +
                     QStringLiteral("): keywords may include words that say nothing of their subject."));
  }
  for (auto it = languages.constBegin(); it != languages.constEnd(); ++it) {
    const QJsonObject language = it.value().toObject();
    QSet<QString> always;
    addWords(always, language.value(u"words").toString());
    QSet<QString>& whenRead = lists.whenRead[it.key()];
    addWords(whenRead, language.value(u"whenRead").toString());
    lists.always.unite(always);
    lists.ofLanguage[it.key()].unite(always).unite(whenRead);
  }
  for (const QString& word :
       languages.value(u"en").toObject().value(u"everyday").toString().split(u' ', Qt::SkipEmptyParts))
    lists.everydayEnglish.insert(word);
  // A language is read by its own words: those it shares with English's core
  // list ("in", "so", and the English that frequency texts quote) tell none.
  QSet<QString> english;
  for (const QString& word : coreLists().value(QStringLiteral("en"))) english.insert(text::lookupForm(word));
  for (auto it = lists.ofLanguage.begin(); it != lists.ofLanguage.end(); ++it)
    if (it.key() != QLatin1String("en")) it->subtract(english);
  return lists;
}

const Lists& lists() {
  static const Lists read = readLists();
  return read;
}

bool isHiraganaWord(const QString& word) {
  for (const QChar c : word) {
    if (!text::isHiragana(c.unicode())) return false;
  }
  return !word.isEmpty();
}

bool saysNothingIn(const QString& word, const QStringList& languages) {
  if (isHiraganaWord(word)) return true;
  const QString form = text::lookupForm(word);
  const Lists& all = lists();
  if (all.always.contains(form)) return true;
  for (const QString& language : languages)
    if (all.whenRead.value(language).contains(form)) return true;
  if (!form.contains(u'-')) return false;
  const QStringList parts = form.split(u'-', Qt::SkipEmptyParts);
  if (parts.isEmpty()) return true;
  if (std::any_of(parts.begin(), parts.end(), [](const QString& part) { return numberWords().contains(part); }))
    return true;
  return saysNothingIn(parts.last(), languages);
}

}  // namespace

const QSet<QString>& StopwordLists::forLanguage(const QString& code) {
  const auto& all = coreLists();
  const auto it = all.constFind(code.toLower());
  return it == all.constEnd() ? *all.constFind(QStringLiteral("en")) : *it;
}

const QSet<QString>& StopwordLists::allLanguages() {
  static const QSet<QString> all = [] {
    QSet<QString> set;
    for (const QSet<QString>& list : coreLists()) set.unite(list);
    return set;
  }();
  return all;
}

const QSet<QString>& StopwordLists::fillerWords() {
  static const QSet<QString> words = setOf(
      u"minute minutes hour hours second seconds day days week weeks month months year years time times percent "
      u"cent include includes included including specify specifies specified use uses used using usage must add "
      u"adds added adding top get gets got getting make makes made making set sets see seen way ways thing things "
      u"lot lots part parts example examples following follow follows followed given give gives number numbers "
      u"based case cases end ends start starts started type types another certain various etc able want wants need "
      u"needed needs change changes changed likely one two four five six seven eight nine ten third good best "
      u"better large small big high low short full whole via per within without around across also rather quite "
      u"really simply often usually always never sometimes either whether instead note notes please thanks thank "
      u"available possible able required require requires provide provides provided allow allows allowed ");
  return words;
}

bool StopwordLists::Filter::saysNothing(const QString& word) const {
  if (nounsOnly_ && !capitalised_.contains(word)) return true;
  return saysNothingIn(word, languages_);
}

StopwordLists::Filter StopwordLists::forText(const QStringList& words, const QSet<QString>& capitalised) {
  QSet<QString> distinct;
  for (const QString& word : words) distinct.insert(text::lookupForm(word));
  QList<std::pair<qsizetype, QString>> read;
  const Lists& all = lists();
  for (auto it = all.ofLanguage.cbegin(); it != all.ofLanguage.cend(); ++it) {
    qsizetype found = 0;
    for (const QString& word : distinct) found += it->contains(word) ? 1 : 0;
    if (found >= 2 && found * 10 >= distinct.size()) read.append({found, it.key()});
  }
  std::sort(read.begin(), read.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  Filter filter;
  for (const auto& [found, language] : read) filter.languages_ << language;
  if (!capitalised.isEmpty() && !filter.languages_.isEmpty() && filter.languages_.first() == QLatin1String("de")) {
    filter.nounsOnly_ = true;
    filter.capitalised_ = capitalised;
  }
  return filter;
}

bool StopwordLists::saysNothing(const QString& word) { return saysNothingIn(word, {}); }

bool StopwordLists::isCoreStopword(const QString& word) {
  return isHiraganaWord(word) || lists().core.contains(text::lookupForm(word));
}

bool StopwordLists::isEverydayEnglish(const QString& word) { return lists().everydayEnglish.contains(word); }

}  // namespace korvel
