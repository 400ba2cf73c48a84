#include "features/brief_studio/domain/services/brief_library_items.h"

#include "features/brief_studio/domain/services/brief_secrets.h"

#include "core/models/clip_own_text.h"
#include "core/widgets/highlight_text.h"

#include <QRegularExpression>

#include <algorithm>

#include "core/utils/app_regex.h"
#include "core/utils/iso_time.h"
#include "core/models/sensitive_clip_label.h"
#include "core/utils/user_characters.h"

namespace korvel {

namespace {

const QRegularExpression& urlPattern() {
  static const QRegularExpression pattern = appRegex(QStringLiteral("https?://\\S+"));
  return pattern;
}

const QSet<QString>& stopWords() {
  static const QSet<QString> words{"a",  "an",   "and",  "are",  "as",   "at",  "be",   "by",   "for",
                                   "from", "how", "in",  "into", "is",  "it",  "of",  "on",   "or",
                                   "that", "the", "this", "to",  "was", "were", "will", "with"};
  return words;
}

bool isAsciiAlnum(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

QString trimmedOrEmpty(const std::optional<QString>& text) { return text.value_or(QString()).trimmed(); }

int compareText(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive); }

QString librarySortLabel(const ClipEvent& clip) {
  for (const QString& candidate : {trimmedOrEmpty(clip.tag), trimmedOrEmpty(clip.generatedSummary), clip.payload.trimmed()})
    if (!candidate.isEmpty()) return candidate.toLower();
  return {};
}

QString clipIcon(const QString& contentType) {
  const QString type = contentType.toLower();
  if (type.contains(QLatin1String("image"))) return QStringLiteral("file_image");
  if (type.contains(QLatin1String("pdf")) || type.contains(QLatin1String("document"))) return QStringLiteral("file_pdf");
  if (type.contains(QLatin1String("url")) || type.contains(QLatin1String("link"))) return QStringLiteral("link");
  if (type.contains(QLatin1String("file"))) return QStringLiteral("file");
  return QStringLiteral("clipboard");
}

std::optional<QString> firstUrl(const QString& text) {
  const QRegularExpressionMatch match = urlPattern().match(text);
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(0);
}

OrderedJson textOrNull(const std::optional<QString>& value) {
  return value ? OrderedJson(*value) : OrderedJson(nullptr);
}

}  // namespace

QString truncateLibraryText(const QString& text, int limit) {
  const QString trimmed = text.trimmed();
  if (userCharacterCount(trimmed) <= limit) return trimmed;
  return leftUserCharacters(trimmed, limit - 1) + QChar(0x2026);
}

QString normalizeTitleWord(const QString& word) {
  qsizetype start = 0;
  qsizetype end = word.size();
  while (start < end && !isAsciiAlnum(word[start])) ++start;
  while (end > start && !isAsciiAlnum(word[end - 1])) --end;
  const QString core = word.mid(start, end - start);
  if (core.isEmpty()) return {};
  const QString upper = core.toUpper();
  if (core.size() <= 2 && core != upper) return {};
  if (core.size() >= 2 && core == upper) return core;
  return core.left(1).toUpper() + core.mid(1).toLower();
}

QString compactTitle(const QString& text) {
  static const QRegularExpression separators(QStringLiteral("[_|/\\\\]+"));
  static const QRegularExpression brackets(QStringLiteral("[\\[\\]{}()<>]"));
  static const QRegularExpression spaces = appRegex(QStringLiteral("\\s+"));
  QString cleaned = text;
  cleaned.replace(urlPattern(), QStringLiteral(" "));
  cleaned.replace(separators, QStringLiteral(" "));
  cleaned.replace(brackets, QStringLiteral(" "));
  cleaned.replace(spaces, QStringLiteral(" "));
  cleaned = cleaned.trimmed();
  if (cleaned.isEmpty()) return {};
  const QStringList words = cleaned.split(QLatin1Char(' '));
  QStringList kept;
  for (const QString& word : words) {
    const QString normal = normalizeTitleWord(word);
    if (normal.isEmpty() || stopWords().contains(normal.toLower())) continue;
    kept << normal;
    if (kept.size() == 4) break;
  }
  if (!kept.isEmpty()) return truncateLibraryText(kept.join(QLatin1Char(' ')), 32);
  return truncateLibraryText(words.mid(0, 4).join(QLatin1Char(' ')), 32);
}

bool isPlaceholderTag(const QString& tag) {
  static const QSet<QString> placeholders{"#untagged", "#processing", "#error", "#unknowncontent", "#lowquality"};
  const QString t = tag.trimmed().toLower();
  // The kind tags the system gives files ("#MarkdownDocument", "#DataFile")
  // name a kind, not a subject, and repeat as often as the placeholders.
  return placeholders.contains(t) || (t.startsWith(u'#') && metadataWords().contains(t.mid(1)));
}

QString withoutSearchMarks(const QString& snippet) {
  QString plain;
  for (const HighlightSpan& span : highlightSpans(snippet)) plain += span.text;
  return plain;
}

QString truncateMarkedSnippet(const QString& snippet, int limit) {
  QString cut = truncateLibraryText(snippet, limit);
  // A cut inside a marked span leaves its opening marker alone: close it.
  const qsizetype open = cut.lastIndexOf(QStringLiteral("[["));
  if (open >= 0 && cut.indexOf(QStringLiteral("]]"), open) < 0) {
    const bool ellipsis = cut.endsWith(QChar(0x2026));
    if (ellipsis) cut.chop(1);
    cut += QStringLiteral("]]");
    if (ellipsis) cut += QChar(0x2026);
  }
  return cut;
}

QString clipSubjectTitle(const ClipEvent& clip, const QString& content) {
  // A placeholder tag ("#Untagged") names no subject: the next rule titles the clip.
  const QString tag = trimmedOrEmpty(clip.tag);
  const qsizetype tagLength = userCharacterCount(tag);
  if (tagLength >= 1 && tagLength <= 36 && !isPlaceholderTag(tag)) return truncateLibraryText(tag, 32);

  const QStringList keywords = decodeBriefJsonList(clip.extractedKeywords.value_or(QString()));
  QStringList present;
  for (const QString& keyword : keywords)
    if (!keyword.trimmed().isEmpty()) present << keyword.trimmed();
  if (!present.isEmpty()) {
    QStringList words;
    for (const QString& keyword : present.mid(0, 4)) {
      const QString normal = normalizeTitleWord(keyword);
      if (!normal.isEmpty()) words << normal;
    }
    return words.join(QLatin1Char(' '));
  }

  const QString summary = trimmedOrEmpty(clip.generatedSummary);
  if (!summary.isEmpty()) {
    const QString compact = compactTitle(summary);
    if (!compact.isEmpty()) return compact;
  }
  const QString fromContent = compactTitle(content);
  if (!fromContent.isEmpty()) return fromContent;
  const QString payload = clip.payload.trimmed();
  if (!payload.isEmpty()) {
    const QString firstLine = payload.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!firstLine.isEmpty()) return truncateLibraryText(firstLine, 48);
  }
  return clip.contentType;
}

BriefLibraryAsset clipLibraryAsset(const ClipSearchResult& result) {
  const ClipEvent& clip = result.clip;
  QString content = trimmedOrEmpty(clip.articleText);
  if (content.isEmpty()) content = trimmedOrEmpty(clip.generatedSummary);
  if (content.isEmpty()) content = clip.payload.trimmed();
  std::optional<QString> url = firstUrl(content);
  if (!url) url = firstUrl(clip.payload);
  QStringList label;
  if (!trimmedOrEmpty(clip.sourceApp).isEmpty()) label << trimmedOrEmpty(clip.sourceApp);
  if (!trimmedOrEmpty(clip.tag).isEmpty()) label << trimmedOrEmpty(clip.tag);
  const QString sourceLabel = label.isEmpty() ? QStringLiteral("Clipboard history") : label.join(QStringLiteral(" • "));
  const QString snippet = trimmedOrEmpty(result.snippet);

  BriefLibraryAsset asset;
  asset.key = QStringLiteral("clip:") + clip.id;
  asset.section = QStringLiteral("Clips");
  asset.title = clipSubjectTitle(clip, content);
  asset.content = content;
  asset.preview = clip.contentType + QStringLiteral(" • ") +
                  (snippet.isEmpty() ? truncateLibraryText(content, 110) : truncateMarkedSnippet(snippet, 110));
  if (const std::optional<QString> masked = maskedClipLabel(clip)) {
    // A secret is listed by its kind; dropping it into a brief brings its
    // text, which the section keeps masked until revealed.
    asset.title = *masked;
    asset.preview = clip.contentType + QStringLiteral(" • ") + *masked;
  }
  asset.icon = clipIcon(clip.contentType);
  asset.timestamp = clip.timestamp;
  asset.sourceLabel = sourceLabel;
  asset.contentType = clip.contentType;
  OrderedJson metadata = OrderedJson::object();
  metadata["sourceKind"] = "clipboard";
  metadata["clipId"] = clip.id;
  metadata["contentType"] = clip.contentType;
  metadata["sourceApp"] = textOrNull(clip.sourceApp);
  metadata["sourceLabel"] = sourceLabel;
  // A sensitive clip's link may carry its secret ("https://user:token@host").
  metadata["sourceUrl"] = isSensitiveClip(clip) ? OrderedJson(nullptr) : textOrNull(url);
  // The search marks are for the card only: what a brief keeps (and may
  // export) is the snippet's plain text.
  metadata["snippet"] =
      isSensitiveClip(clip) || !result.snippet ? OrderedJson(nullptr) : OrderedJson(withoutSearchMarks(*result.snippet));
  metadata["description"] =
      clip.generatedSummary ? OrderedJson(clip.generatedSummary->trimmed()) : OrderedJson(nullptr);
  metadata["capturedAt"] = formatIsoLocal(clip.timestamp);
  // The section it becomes stays masked in the studio, and exports ask first.
  if (isSensitiveClip(clip)) metadata[brief_metadata::sensitive] = true;
  asset.metadata = std::move(metadata);
  return asset;
}

std::vector<BriefLibraryAsset> clipLibraryAssets(const std::vector<ClipSearchResult>& results, bool keepOrder,
                                                 HistorySortOption sort) {
  std::vector<ClipSearchResult> sorted = results;
  const auto byTime = [](bool newest) {
    return [newest](const ClipSearchResult& a, const ClipSearchResult& b) {
      return newest ? a.clip.timestamp > b.clip.timestamp : a.clip.timestamp < b.clip.timestamp;
    };
  };
  const auto byText = [](auto key, bool ascending) {
    return [key, ascending](const ClipSearchResult& a, const ClipSearchResult& b) {
      const int c = compareText(key(a.clip), key(b.clip));
      return ascending ? c < 0 : c > 0;
    };
  };
  const auto tag = [](const ClipEvent& c) { return c.tag.value_or(QString()); };
  const auto type = [](const ClipEvent& c) { return c.contentType; };
  const auto label = [](const ClipEvent& c) { return librarySortLabel(c); };
  auto& v = sorted;
  switch (sort) {
    case HistorySortOption::relevance:
      if (!keepOrder) std::stable_sort(v.begin(), v.end(), byTime(true));
      break;
    case HistorySortOption::newest: std::stable_sort(v.begin(), v.end(), byTime(true)); break;
    case HistorySortOption::oldest: std::stable_sort(v.begin(), v.end(), byTime(false)); break;
    case HistorySortOption::titleAsc: std::stable_sort(v.begin(), v.end(), byText(label, true)); break;
    case HistorySortOption::titleDesc: std::stable_sort(v.begin(), v.end(), byText(label, false)); break;
    case HistorySortOption::tagAsc: std::stable_sort(v.begin(), v.end(), byText(tag, true)); break;
    case HistorySortOption::tagDesc: std::stable_sort(v.begin(), v.end(), byText(tag, false)); break;
    case HistorySortOption::contentTypeAsc: std::stable_sort(v.begin(), v.end(), byText(type, true)); break;
    case HistorySortOption::contentTypeDesc: std::stable_sort(v.begin(), v.end(), byText(type, false)); break;
  }
  std::vector<BriefLibraryAsset> assets;
  assets.reserve(sorted.size());
  for (const ClipSearchResult& result : sorted) assets.push_back(clipLibraryAsset(result));
  return assets;
}

std::vector<BriefLibraryAsset> researchLibraryAssets(const SavedSearch& search, const QString& filter) {
  std::vector<BriefLibraryAsset> assets;
  const QString results = trimmedOrEmpty(search.resultsJson);
  if (results.isEmpty()) return assets;
  const OrderedJson parsed = parseJson(results);
  if (parsed.is_discarded() || !parsed.is_array()) return assets;
  for (const OrderedJson& element : parsed) {
    if (!element.is_object()) continue;
    QString fields[4];
    const char* names[4] = {"title", "description", "url", "domain"};
    for (int i = 0; i < 4; ++i) {
      const auto it = element.find(names[i]);
      if (it == element.end() || it->is_null()) continue;
      // A result of the wrong shape ends this search's items.
      if (!it->is_string()) return assets;
      fields[i] = fromStd(it->get<std::string>()).trimmed();
    }
    const QString& title = fields[0];
    const QString& description = fields[1];
    const QString& url = fields[2];
    const QString& domain = fields[3];
    if (!filter.isEmpty()) {
      const QString haystack = QStringList{search.query, title, description, url, domain}.join(QLatin1Char(' ')).toLower();
      if (!haystack.contains(filter)) continue;
    }
    BriefLibraryAsset asset;
    asset.key = QStringLiteral("research:%1:").arg(search.id) + url;
    asset.section = QStringLiteral("Research");
    asset.timestamp = search.timestamp;
    asset.sourceLabel = domain.isEmpty() ? search.query : domain;
    asset.contentType = QStringLiteral("web_result");
    asset.icon = QStringLiteral("travel_explore");
    if (!title.isEmpty()) {
      asset.title = compactTitle(title);
    } else if (!description.isEmpty()) {
      asset.title = compactTitle(description);
    } else if (!search.query.isEmpty()) {
      asset.title = compactTitle(search.query);
    } else if (!domain.isEmpty()) {
      asset.title = compactTitle(domain);
    } else {
      asset.title = QStringLiteral("Research Result");
    }
    QStringList body;
    if (!description.isEmpty()) body << description;
    if (!url.isEmpty()) body << url;
    asset.content = body.join(QStringLiteral("\n\n")).trimmed();
    asset.preview = truncateLibraryText(!description.isEmpty() ? description : !url.isEmpty() ? url : search.query, 110);
    OrderedJson metadata = OrderedJson::object();
    metadata["sourceKind"] = "web_discovery";
    metadata["savedSearchId"] = search.id;
    metadata["sourceLabel"] = "Research history";
    metadata["sourceUrl"] = url;
    metadata["description"] = description;
    metadata["query"] = search.query;
    metadata["domain"] = domain;
    metadata["contentType"] = "web_result";
    metadata["capturedAt"] = formatIsoLocal(search.timestamp);
    asset.metadata = std::move(metadata);
    assets.push_back(std::move(asset));
  }
  return assets;
}

BriefLibraryAsset snippetLibraryAsset(const BriefSectionModel& section) {
  BriefLibraryAsset asset;
  asset.key = QStringLiteral("snippet:") + section.id;
  asset.section = QStringLiteral("Saved");
  asset.title = section.resolvedTitle();
  asset.content = section.content;
  asset.preview = truncateLibraryText(section.content, 90);
  asset.icon = QStringLiteral("snippet_folder");
  asset.timestamp = section.updatedAt;
  asset.sourceLabel = QStringLiteral("Saved snippet");
  asset.contentType = QStringLiteral("snippet");
  asset.metadata = OrderedJson{{"sourceKind", "saved_snippet"}, {"blockId", section.id}, {"sourceLabel", "Saved snippet"}};
  if (isSensitiveBriefSection(section)) {
    // A secret reused from another brief stays masked in the list and in the brief it goes to.
    asset.preview = briefSectionSecretKind(section) + QStringLiteral(" held back");
    asset.metadata[brief_metadata::sensitive] = true;
  }
  return asset;
}

void sortResearchAssets(std::vector<BriefLibraryAsset>& assets, BriefResearchSortOption sort) {
  const auto byText = [](auto key, bool ascending) {
    return [key, ascending](const BriefLibraryAsset& a, const BriefLibraryAsset& b) {
      const int c = compareText(key(a), key(b));
      return ascending ? c < 0 : c > 0;
    };
  };
  const auto title = [](const BriefLibraryAsset& a) { return a.title.toLower(); };
  const auto source = [](const BriefLibraryAsset& a) { return a.sourceLabel.toLower(); };
  const auto type = [](const BriefLibraryAsset& a) { return a.contentType; };
  auto& v = assets;
  switch (sort) {
    case BriefResearchSortOption::newest:
      std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.timestamp > b.timestamp; });
      break;
    case BriefResearchSortOption::oldest:
      std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.timestamp < b.timestamp; });
      break;
    case BriefResearchSortOption::titleAsc: std::stable_sort(v.begin(), v.end(), byText(title, true)); break;
    case BriefResearchSortOption::titleDesc: std::stable_sort(v.begin(), v.end(), byText(title, false)); break;
    case BriefResearchSortOption::sourceAsc: std::stable_sort(v.begin(), v.end(), byText(source, true)); break;
    case BriefResearchSortOption::sourceDesc: std::stable_sort(v.begin(), v.end(), byText(source, false)); break;
    case BriefResearchSortOption::typeAsc: std::stable_sort(v.begin(), v.end(), byText(type, true)); break;
    case BriefResearchSortOption::typeDesc: std::stable_sort(v.begin(), v.end(), byText(type, false)); break;
  }
}

QSet<QString> briefAssetKeys(const std::vector<BriefSectionModel>& sections) {
  QSet<QString> keys;
  for (const BriefSectionModel& section : sections) {
    const QString kind = briefMetadataText(section.metadata, brief_metadata::sourceKind).value_or(QString()).trimmed();
    const auto text = [&section](const char* key) {
      return briefMetadataText(section.metadata, key).value_or(QString()).trimmed();
    };
    if (kind == QLatin1String("clipboard") && !text(brief_metadata::clipId).isEmpty()) {
      keys.insert(QStringLiteral("clip:") + text(brief_metadata::clipId));
    } else if (kind == QLatin1String("web_discovery") && briefMetadataText(section.metadata, brief_metadata::savedSearchId) &&
               !text(brief_metadata::sourceUrl).isEmpty()) {
      keys.insert(QStringLiteral("research:") + *briefMetadataText(section.metadata, brief_metadata::savedSearchId) +
                  QLatin1Char(':') + text(brief_metadata::sourceUrl));
    } else if (kind == QLatin1String("saved_snippet") && !text(brief_metadata::blockId).isEmpty()) {
      keys.insert(QStringLiteral("snippet:") + text(brief_metadata::blockId));
    }
  }
  return keys;
}

}  // namespace korvel
