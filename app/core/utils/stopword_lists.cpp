#include "core/utils/stopword_lists.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>

#include "core/utils/logger.h"
#include "core/utils/sorted_word_list.h"
#include "core/utils/text_words.h"
#include "core/utils/word_case.h"

namespace korvel {
namespace {

// A language of the multilingual collection is read only when it explains
// at least this share of the words the best language explains.
constexpr double kLeadingLanguageShare = 1.0;

const QString kWordListsAsset = QStringLiteral(":/assets/word_lists.json");
// The other languages' words, from a multilingual collection.
const QString kLanguageWordListsAsset = QStringLiteral(":/assets/language_word_lists.json");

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
             u"unser unsere dieser diese dieses jener hier dort dann was wer wo warum kann können muss wegen trotz "
             u"während")},
      {QStringLiteral("es"),
       setOf(u"el la los las un una unos unas y o pero que de del al en por para sobre entre hasta desde como más "
             u"menos muy ya también no sí es son ser estar está están fue fueron ha han hay yo tú él ella nosotros "
             u"vosotros ellos ellas me te se nos le les lo mi mis su sus este esta estos estas ese esa esos esas "
             u"aquel cuando donde porque qué cual cuál todo toda todos todas otro otra puede")},
      {QStringLiteral("it"),
       setOf(u"il lo la gli le un uno una di del della dei delle degli al allo alla ai agli alle da dal dalla in "
             u"nel nella con su sul sulla per tra fra ed ma che chi cui non più anche quando perché se sono è "
             u"erano essere hanno ho io tu lui lei noi voi loro mi ti ci vi si questo questa questi queste "
             u"quello quella molto tutto tutti vendesi affittasi cercasi")},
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
             u"με για από που ως ότι αν θα δεν μη μην είναι ήταν είχε έχει έχουν αυτό αυτή αυτός αλλά ή όπως πολύ "
             u"πολλά πολλές πολλοί πιο")},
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
             u"เพื่อ ซึ่ง อย่าง สำหรับ ความ ต้อง เมื่อ ถ้า แม้ ตาม เพราะ แม้ว่า มาก")},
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
  // By language other than English, lookup forms: its everyday words, and
  // the word forms that say nothing in a text read as it (tens of thousands
  // of verb forms: kept compact, and apart from `ofLanguage`).
  QHash<QString, SortedWordList> everyday;
  QHash<QString, SortedWordList> readAs;
  QSet<QString> englishCore;                 // lookup forms
  QSet<QString> english;                     // every English word of the lists, lookup forms
  QSet<QString> ofCollection;                // the languages of the multilingual collection
  QSet<QString> always;                      // lookup forms
  QHash<QString, QSet<QString>> whenRead;    // by language: lookup forms
  QHash<QString, QSet<QString>> ofLanguage;  // by language: every word, lookup forms
};

void addWords(QSet<QString>& set, const QString& words) {
  for (const QString& word : words.split(u' ', Qt::SkipEmptyParts)) set.insert(text::lookupForm(word));
}

SortedWordList lookupFormsOf(const QString& words) {
  QStringList forms = words.split(u' ', Qt::SkipEmptyParts);
  for (QString& word : forms) word = text::lookupForm(word);
  return SortedWordList(std::move(forms));
}

// The names of the months and the days of the week in a language, as its
// dates write them and as they stand alone, lower case.
QSet<QString> calendarWords(QLocale::Language language) {
  const QLocale locale(language);
  QSet<QString> words;
  const auto addName = [&](const QString& name) {
    for (const QString& part : name.split(u' ', Qt::SkipEmptyParts)) {
      const QString lower = text::keywordCase(part).remove(u'.');
      if (lower.size() >= 3) words.insert(text::lookupForm(lower));
    }
  };
  for (int month = 1; month <= 12; ++month) {
    addName(locale.monthName(month, QLocale::LongFormat));
    addName(locale.standaloneMonthName(month, QLocale::LongFormat));
  }
  for (int day = 1; day <= 7; ++day) {
    addName(locale.dayName(day, QLocale::LongFormat));
    addName(locale.standaloneDayName(day, QLocale::LongFormat));
  }
  return words;
}

// Month and day names say when, never what: in a text that reads as a
// language with lists here, its own names go; the names of the languages
// without lists go from every text. English keeps its names to its lists, so
// that an English text keeps "Mars" and "August" as it means them.
void addCalendarWords(Lists& lists) {
  static const QList<std::pair<const char*, QLocale::Language>> withLists{
      {"fr", QLocale::French},  {"de", QLocale::German}, {"es", QLocale::Spanish}, {"it", QLocale::Italian},
      {"pt", QLocale::Portuguese}, {"ru", QLocale::Russian}, {"el", QLocale::Greek}, {"he", QLocale::Hebrew},
      {"ar", QLocale::Arabic}, {"hi", QLocale::Hindi}, {"zh", QLocale::Chinese}, {"th", QLocale::Thai}};
  for (const auto& [code, language] : withLists) lists.whenRead[QString::fromLatin1(code)].unite(calendarWords(language));
  static const QList<QLocale::Language> others{
      QLocale::Dutch,   QLocale::Swedish, QLocale::Danish,     QLocale::NorwegianBokmal, QLocale::Finnish,
      QLocale::Polish,  QLocale::Czech,   QLocale::Slovak,     QLocale::Hungarian,       QLocale::Turkish,
      QLocale::Romanian, QLocale::Indonesian, QLocale::Vietnamese, QLocale::Ukrainian,   QLocale::Catalan,
      QLocale::Croatian, QLocale::Japanese, QLocale::Korean};
  QSet<QString> english;
  for (const QString& word : lists.everydayEnglish) english.insert(text::lookupForm(word));
  for (const QLocale::Language language : others)
    for (const QString& word : calendarWords(language))
      if (!english.contains(word)) lists.always.insert(word);
}

// The parts of a day and the spans of time a text of each language tells
// when by ("à tarde", "ieri sera"); English has its own in its lists.
void addTimeWords(Lists& lists) {
  static const QList<std::pair<const char*, const char16_t*>> byLanguage{
      {"pt", u"manhã tarde noite madrugada hora horas minuto minutos dia dias semana semanas mês meses ano anos hoje "
             u"ontem amanhã segundos instante momento vez vezes"},
      {"es", u"mañana tarde noche madrugada hora horas minuto minutos día días semana semanas mes meses año años hoy "
             u"ayer segundos instante momento vez veces"},
      {"it", u"mattina mattino pomeriggio sera serata notte ora ore minuto minuti giorno giorni giornata settimana "
             u"settimane mese mesi anno anni oggi ieri domani secondi istante momento volta volte"},
      {"fr", u"matin matinée après-midi soir soirée nuit heure heures minute minutes jour jours journée semaine "
             u"semaines mois année années aujourd'hui hier demain secondes instant moment fois"},
      {"de", u"morgen vormittag mittag nachmittag abend nacht stunde stunden minute minuten tag tage tagen woche "
             u"wochen monat monate jahr jahre jahren heute gestern sekunden moment mal"},
  };
  for (const auto& [code, words] : byLanguage) addWords(lists.whenRead[QString::fromLatin1(code)], QString::fromUtf16(words));
}

QJsonObject languagesOf(const QString& asset) {
  QFile file(asset);
  const QJsonObject languages = file.open(QIODevice::ReadOnly)
                                    ? QJsonDocument::fromJson(file.readAll()).object().value(u"languages").toObject()
                                    : QJsonObject();
  if (languages.isEmpty()) {
    logger().warning(QStringLiteral("The word lists are missing (") + asset +
                     QStringLiteral("): keywords may include words that say nothing of their subject."));
  }
  return languages;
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
  const QJsonObject languages = languagesOf(kWordListsAsset);
  // A language's words that say nothing only in a text read as it, from
  // both assets (a language has its words in one of them, or both).
  QHash<QString, QString> whenRead;
  for (auto it = languages.constBegin(); it != languages.constEnd(); ++it) {
    const QJsonObject language = it.value().toObject();
    QSet<QString> always;
    addWords(always, language.value(u"words").toString());
    whenRead[it.key()] = language.value(u"whenRead").toString();
    lists.always.unite(always);
    lists.ofLanguage[it.key()].unite(always);
    if (it.key() != QLatin1String("en")) lists.everyday.insert(it.key(), lookupFormsOf(language.value(u"everyday").toString()));
  }
  const QJsonObject more = languagesOf(kLanguageWordListsAsset);
  for (auto it = more.constBegin(); it != more.constEnd(); ++it) {
    QString& words = whenRead[it.key()];
    words += u' ' + it.value().toObject().value(u"whenRead").toString();
    // A language is read by its words (below): its list must exist.
    lists.ofLanguage[it.key()];
    lists.ofCollection.insert(it.key());
  }
  for (auto it = whenRead.cbegin(); it != whenRead.cend(); ++it) lists.readAs.insert(it.key(), lookupFormsOf(*it));
  for (const QString& word :
       languages.value(u"en").toObject().value(u"everyday").toString().split(u' ', Qt::SkipEmptyParts))
    lists.everydayEnglish.insert(word);
  addCalendarWords(lists);
  addTimeWords(lists);
  // A language is read by its own words: those it shares with English's core
  // list ("in", "so", and the English that frequency texts quote) tell none,
  // and neither do, for the languages of the multilingual collection, the
  // words English uses ("door" is Dutch for "through", "over" and "die" are
  // Dutch too): an English text never reads as Dutch by them.
  for (const QString& word : coreLists().value(QStringLiteral("en"))) lists.englishCore.insert(text::lookupForm(word));
  for (auto it = lists.ofLanguage.begin(); it != lists.ofLanguage.end(); ++it)
    if (it.key() != QLatin1String("en")) it->subtract(lists.englishCore);
  lists.english = lists.ofLanguage.value(QStringLiteral("en"));
  for (const QString& word : lists.everydayEnglish) lists.english.insert(text::lookupForm(word));
  return lists;
}

std::atomic<bool> listsRead{false};

// Read once; a caller that comes while another thread reads them waits for
// that reading.
const Lists& lists() {
  static const Lists read = [] {
    Lists made = readLists();
    listsRead.store(true, std::memory_order_release);
    return made;
  }();
  return read;
}

bool isHiraganaWord(const QString& word) {
  for (const QChar c : word) {
    if (!text::isHiragana(c.unicode())) return false;
  }
  return !word.isEmpty();
}

// A two-character Chinese word made of a degree adverb and an adjective
// ("很高", "太多") or closed by the particle of an attribute or a finished
// action ("新的", "好了"): it describes or tells what happened, it does not
// name a subject. "目的" (purpose) is a noun.
bool isChineseDescription(const QString& word) {
  if (word.size() != 2 || !text::hasUnspacedScript(word)) return false;
  const char16_t first = word.at(0).unicode();
  const char16_t last = word.at(1).unicode();
  if (first == u'很' || first == u'太') return true;
  return (last == u'的' || last == u'了') && word != QStringLiteral("目的");
}

bool saysNothingIn(const QString& word, const QStringList& languages) {
  if (isHiraganaWord(word) || isChineseDescription(word)) return true;
  const QString form = text::lookupForm(word);
  const Lists& all = lists();
  if (all.always.contains(form)) return true;
  for (const QString& language : languages) {
    if (all.whenRead.value(language).contains(form)) return true;
    const auto analysed = all.readAs.constFind(language);
    if (analysed != all.readAs.constEnd() && analysed->contains(form)) return true;
  }
  if (!form.contains(u'-')) return false;
  const QStringList parts = form.split(u'-', Qt::SkipEmptyParts);
  if (parts.isEmpty()) return true;
  if (std::any_of(parts.begin(), parts.end(), [](const QString& part) { return numberWords().contains(part); }))
    return true;
  return saysNothingIn(parts.last(), languages);
}

}  // namespace

QFuture<void> StopwordLists::ready() {
  static const QFuture<void> reading = QtConcurrent::run([] { lists(); });
  return reading;
}

bool StopwordLists::isReady() { return listsRead.load(std::memory_order_acquire); }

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
    const auto analysed = all.readAs.constFind(it.key());
    const bool english = it.key() == QLatin1String("en");
    const QSet<QString>& notTelling = all.ofCollection.contains(it.key()) ? all.english : all.englishCore;
    qsizetype found = 0;
    for (const QString& word : distinct) {
      const bool ofIt = it->contains(word) || (!english && analysed != all.readAs.constEnd() &&
                                               analysed->contains(word) && !notTelling.contains(word));
      found += ofIt ? 1 : 0;
    }
    if (found >= 2 && found * 10 >= distinct.size()) read.append({found, it.key()});
  }
  std::sort(read.begin(), read.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  Filter filter;
  // The collection's lists of related languages share many words, and each
  // holds words the other uses as names or nouns (Galician "cunha" is a
  // Portuguese name): a text reads as a language of the collection only
  // when that language explains nearly as much of it as the one that
  // explains most.
  for (const auto& [found, language] : read) {
    if (!all.ofCollection.contains(language) || found >= kLeadingLanguageShare * double(read.first().first))
      filter.languages_ << language;
  }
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

namespace {

// The endings of adjectives that say what can be done with a thing
// ("trattabile", "amovible", "disponível"), for the words a language's
// lists do not hold.
bool hasAdjectiveEnding(const QString& word, const QString& language) {
  static const QHash<QString, QStringList> endings{
      {QStringLiteral("it"), {QStringLiteral("abile"), QStringLiteral("ibile"), QStringLiteral("abili"), QStringLiteral("ibili")}},
      {QStringLiteral("fr"), {QStringLiteral("able"), QStringLiteral("ible"), QStringLiteral("ables"), QStringLiteral("ibles")}},
      {QStringLiteral("es"), {QStringLiteral("able"), QStringLiteral("ible"), QStringLiteral("ables"), QStringLiteral("ibles")}},
      {QStringLiteral("pt"), {QStringLiteral("ável"), QStringLiteral("ível"), QStringLiteral("áveis"), QStringLiteral("íveis")}},
  };
  const QStringList forLanguage = endings.value(language);
  return word.size() > 6 && std::any_of(forLanguage.begin(), forLanguage.end(),
                                        [&](const QString& ending) { return word.endsWith(ending); });
}

}  // namespace

bool StopwordLists::isEverydayIn(const QString& word, const QStringList& languages) {
  if (lists().everydayEnglish.contains(word)) return true;
  if (languages.isEmpty()) return false;
  const QString form = text::lookupForm(word);
  return std::any_of(languages.begin(), languages.end(), [&](const QString& language) {
    const auto everyday = lists().everyday.constFind(language);
    return (everyday != lists().everyday.constEnd() && everyday->contains(form)) || hasAdjectiveEnding(form, language);
  });
}

}  // namespace korvel
