/*
 * Shows figures about the selected folder in a scrolling side panel: its clip and search counts,
 * content types, keywords and source applications. A change of selection goes through follow(),
 * which switches the panel to that folder's tallies and searches, and then to rebuild(). A change
 * in the folder list, the tallies, the searches or the palette goes to rebuild() directly.
 * rebuild() reads the current state, builds a complete new page, with Builder making the cards and
 * rows, and swaps it into the scroll area. follow() must run before rebuild() when the selection
 * changes, because rebuild() reads the tallies that follow() fetched.
 */
#include "core/widgets/folder_insights_panel.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/icons/korvel_icons.h"
#include "core/state/folder_insights.h"
#include "core/state/folder_state.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"
#include "core/theme/readable_colors.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/ink_label.h"
#include "core/widgets/shell_look.h"

namespace korvel {

namespace {

// Upper limits for the two lists. Entries are taken from the front in the order the tallies give
// them, and the rest are left out.
constexpr int kKeywordChips = 8;
constexpr int kSourceApps = 4;

// The alpha comes first, as in #80000000 for half-transparent black. The plain name() would drop
// it and turn the faint tints into solid colours.
QString css(const QColor& color) { return color.name(QColor::HexArgb); }

ElidedLabel* elidedLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
  auto* label = new ElidedLabel(parent);
  label->setFont(font);
  // The palette is copied and changed in one role, so the label keeps the rest of the colours it
  // inherited.
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  label->setFullText(text);
  return label;
}

// A rounded box filled with `fill` and bordered with `border`.
QFrame* roundedBox(const QString& name, const QColor& fill, const QColor& border, double radius, QWidget* parent) {
  auto* box = new QFrame(parent);
  // The style sheet selects by this name. QLabel is itself a QFrame, so a rule without the name
  // would also draw the border and fill on the labels inside. Renaming the box later would make it
  // lose its look.
  box->setObjectName(name);
  box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                         .arg(name, css(fill), css(border))
                         .arg(radius));
  return box;
}

// How one content type appears in the breakdown: the words, the icon's name and the colour of its
// bar.
struct ContentTypeLook {
  QString label;
  QString icon;
  QColor bar;
};

// Material accent shades: deep purple A200, teal A400, pink A200, orange A200.
ContentTypeLook contentTypeLook(const QString& contentType, const QColor& folderColor) {
  // Matching ignores case. Types that share a look, such as "image" and "imagepath", are not added
  // together here: each call serves one row with its own count.
  const QString type = contentType.toLower();
  if (type == QLatin1String("text")) return {QStringLiteral("Text"), QStringLiteral("file_text"), QColor(0x7C4DFF)};
  if (type == QLatin1String("url")) return {QStringLiteral("Web Links"), QStringLiteral("link"), QColor(0x1DE9B6)};
  if (type == QLatin1String("image") || type == QLatin1String("imagepath"))
    return {QStringLiteral("Images"), QStringLiteral("image"), QColor(0xFF4081)};
  if (type == QLatin1String("file") || type == QLatin1String("filepath"))
    return {QStringLiteral("Files"), QStringLiteral("file"), QColor(0xFFAB40)};
  // An unknown type still gets a row, under its name as it was passed in, not in lower case, and
  // with the folder's colour for the bar.
  return {contentType, QStringLiteral("document"), folderColor};
}

// A bar `height` high, filled to `share` in `fill` over `track`.
class ShareBar : public QWidget {
 public:
  // The share is held between 0 and 1, so a count larger than its total fills the bar and never
  // draws past its end.
  ShareBar(double share, QColor fill, QColor track, QWidget* parent)
      : QWidget(parent), share_(std::clamp(share, 0.0, 1.0)), fill_(std::move(fill)), track_(std::move(track)) {
    setFixedHeight(6);
    setObjectName(QStringLiteral("shareBar"));
  }
  double share() const { return share_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF all(rect());
    // Half the height as radius gives fully round ends: 3 for the fixed height of 6.
    const double r = all.height() / 2;
    p.setBrush(track_);
    p.drawRoundedRect(all, r, r);
    // Needed because of the least width below: without this return a share of zero would still
    // draw a dot.
    if (share_ <= 0) return;
    p.setBrush(fill_);
    // The filled part is at least as wide as it is high, so its round ends keep their shape. On a
    // bar 200 wide, a share of 0.01 comes to 2 pixels and is drawn 6 wide.
    p.drawRoundedRect(QRectF(all.left(), all.top(), std::max(all.height(), all.width() * share_), all.height()), r, r);
  }

 private:
  double share_;
  QColor fill_, track_;
};

// Makes the parts of the insights page in one set of colours. Each public method returns a
// finished widget that is already a child of the page, and the caller only has to add it to a
// layout. The folder's own colour is used for fills and borders, and the readable shade worked out
// in the constructor for text and icons.
class Builder {
 public:
  Builder(QWidget* parent, const KorvelColors& colors, bool dark, QColor folderColor)
      : parent_(parent), colors_(colors), dark_(dark), folder_(std::move(folderColor)) {
    // The folder's own colour (a bright cyan, say) as text and icons: a shade
    // of it that reads on the panel, the window and the folder's tints.
    const QColor panel = colors_.panel;
    // These blends work out the solid colours that result when the translucent fills used below
    // are painted over the panel: the header's tile, the figure boxes, and the count badge, which
    // lies on a chip's own tint and so is blended twice. The factors must stay equal to the
    // opacities in headerCard(), figure() and keywordChip(); otherwise the ink is chosen for
    // backgrounds that are not the ones on screen.
    const QColor tile = lerpColor(panel, folder_, 0.15);
    const QColor box = lerpColor(panel, colors_.textPrimary, dark_ ? 0.05 : 0.03);
    const QColor badge = lerpColor(lerpColor(panel, folder_, dark_ ? 0.08 : 0.05), folder_, 0.15);
    folderInk_ = readableOnAll(folder_, {panel, colors_.background, tile, box, badge});
  }

  QWidget* headerCard(const Collection& folder, qint64 clips, qint64 searches) const {
    QFrame* card = roundedBox(QStringLiteral("folderHeaderCard"), colors_.panel, colors_.hairline.color, colors_.radius,
                              parent_);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(14);

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    // The tile is tinted with the folder's own colour at the 0.15 the constructor reckons with,
    // while the icon on it takes the readable shade.
    QFrame* tile = roundedBox(QStringLiteral("folderTile"), withOpacity(folder_, 0.15), Qt::transparent, 10, card);
    tile->setFixedSize(40, 40);
    auto* tileBox = new QVBoxLayout(tile);
    tileBox->setContentsMargins(0, 0, 0, 0);
    tileBox->addWidget(KorvelIcons::icon(QStringLiteral("folder"), 20, folderInk_, tile), 0, Qt::AlignCenter);
    top->addWidget(tile, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    ElidedLabel* name = elidedLabel(folder.name, pixelFont(card->font(), 15, QFont::Bold), colors_.textPrimary, card);
    name->setObjectName(QStringLiteral("folderName"));
    titles->addWidget(name);
    // The time is made local before its date is taken, so the day is the user's own: 23:30 UTC
    // already belongs to the next day for someone two hours ahead.
    QLabel* created = inkLabel(QStringLiteral("Created ") +
                                     QLocale().toString(folder.createdAt.toLocalTime().date(), QStringLiteral("MMM d, yyyy")),
                                 pixelFont(card->font(), 12, QFont::Normal), colors_.textSecondary, card);
    created->setObjectName(QStringLiteral("folderCreated"));
    titles->addWidget(created);
    top->addLayout(titles, 1);
    column->addLayout(top);

    auto* figures = new QHBoxLayout;
    figures->setSpacing(10);
    // Only exactly 1 takes the singular; 0 reads "Clippings". The equal stretch of 1 gives both
    // boxes the same claim to the row's width.
    figures->addWidget(figure(QStringLiteral("clipCount"), clips, folderInk_,
                              clips == 1 ? QStringLiteral("Clipping") : QStringLiteral("Clippings"), card),
                       1);
    figures->addWidget(figure(QStringLiteral("searchCount"), searches, withOpacity(colors_.textPrimary, 0.8),
                              searches == 1 ? QStringLiteral("Saved Search") : QStringLiteral("Saved Searches"), card),
                       1);
    column->addLayout(figures);
    return card;
  }

  QWidget* sectionHeader(const QString& text) const {
    auto* row = new QWidget(parent_);
    row->setObjectName(QStringLiteral("sectionHeader"));
    auto* box = new QHBoxLayout(row);
    box->setContentsMargins(0, 10, 0, 2);
    box->setSpacing(8);
    // Fill and border share one colour, so the strip looks solid; the radius of 1.5 is half its
    // width of 3 and rounds its ends.
    auto* bar = roundedBox(QStringLiteral("sectionBar"), folder_, folder_, 1.5, row);
    bar->setFixedSize(3, 14);
    box->addWidget(bar);
    QLabel* label = inkLabel(text, pixelFont(row->font(), 11, QFont::Black, 1.1),
                               withOpacity(colors_.textPrimary, 0.7), row);
    label->setObjectName(QStringLiteral("sectionLabel"));
    box->addWidget(label, 1);
    return row;
  }

  // One row of the breakdown: icon, label and figure on a line, with the bar below. The total is
  // the folder's whole clip count, so the bars show shares of all its clips and are not scaled to
  // the largest type.
  QWidget* contentTypeRow(const QString& type, qint64 count, qint64 total) const {
    const ContentTypeLook look = contentTypeLook(type, folder_);
    auto* row = new QWidget(parent_);
    row->setObjectName(QStringLiteral("contentTypeRow"));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(5);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    line->addWidget(KorvelIcons::icon(look.icon, 14, withOpacity(colors_.textPrimary, 0.6), row));
    ElidedLabel* label = elidedLabel(look.label, pixelFont(row->font(), 13, QFont::Medium), colors_.textPrimary, row);
    label->setObjectName(QStringLiteral("contentTypeLabel"));
    // The label takes all the spare width and is the part that gives way when the panel is narrow,
    // so the figure beside it keeps its room.
    line->addWidget(label, 1);
    QLabel* figure = inkLabel(countWithShare(count, total), monospaceFont(12), colors_.textSecondary, row);
    figure->setObjectName(QStringLiteral("contentTypeShare"));
    line->addWidget(figure);
    column->addLayout(line);
    // Both counts are turned into doubles first, as 3 / 12 in whole numbers would be 0 instead of
    // 0.25. A total of zero gives an empty bar rather than a division by zero.
    column->addWidget(new ShareBar(total > 0 ? double(count) / double(total) : 0.0, look.bar,
                                   withOpacity(colors_.textPrimary, 0.05), row));
    return row;
  }

  QWidget* keywordCloud(const FolderTally& keywords) const {
    auto* cloud = new QWidget(parent_);
    cloud->setObjectName(QStringLiteral("keywordCloud"));
    // The chips wrap onto as many lines as the panel's width calls for, and the layout reports the
    // height for that width to the column around it.
    auto* flow = new FlowLayout(6, cloud);
    flow->setContentsMargins(0, 0, 0, 0);
    // With 5 keywords all 5 are shown, with 20 the first 8. The size is converted to int so both
    // arguments of min have one type.
    const int shown = std::min<int>(kKeywordChips, static_cast<int>(keywords.size()));
    for (int i = 0; i < shown; ++i) flow->addWidget(keywordChip(keywords[i].first, keywords[i].second, cloud));
    return cloud;
  }

  QWidget* noKeywords() const {
    QFont italic = pixelFont(parent_->font(), 12, QFont::Normal);
    italic.setItalic(true);
    QLabel* label =
        inkLabel(QStringLiteral("No keywords extracted yet."), italic, colors_.textSecondary, parent_);
    label->setObjectName(QStringLiteral("noKeywords"));
    return label;
  }

  // A bordered box with one row per application. An empty tally would leave a box with nothing in
  // it, so the caller adds this section only when there is something to list.
  QWidget* sourceApps(const FolderTally& apps) const {
    QFrame* box = roundedBox(QStringLiteral("sourceApps"), colors_.panel, colors_.hairline.color, 10, parent_);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);
    // The same cap as for the keywords: 3 applications give 3 rows, 10 give the first 4.
    const int shown = std::min<int>(kSourceApps, static_cast<int>(apps.size()));
    for (int i = 0; i < shown; ++i) {
      auto* row = new QWidget(box);
      row->setObjectName(QStringLiteral("sourceAppRow"));
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(0, 2, 0, 2);
      line->setSpacing(8);
      line->addWidget(KorvelIcons::icon(QStringLiteral("square_grid_2x2"), 14, folderInk_, row));
      ElidedLabel* name = elidedLabel(apps[i].first, pixelFont(row->font(), 13, QFont::Normal), colors_.textPrimary, row);
      name->setObjectName(QStringLiteral("sourceAppName"));
      line->addWidget(name, 1);
      QLabel* count = inkLabel(QString::number(apps[i].second), pixelFont(row->font(), 12, QFont::DemiBold),
                                 colors_.textSecondary, row);
      count->setObjectName(QStringLiteral("sourceAppCount"));
      line->addWidget(count);
      column->addWidget(row);
    }
    return box;
  }

 private:
  // One number with its caption. The name is the stem of three object names: "clipCount" gives
  // clipCountBox for the frame, clipCount for the number and clipCountCaption for the words. The
  // frame's name is also the one its style sheet selects by, so the stem must be fit for a style
  // sheet selector.
  QWidget* figure(const QString& name, qint64 value, const QColor& color, const QString& captionText,
                  QWidget* parent) const {
    // The same pair of values the constructor uses for its box blend; change them together.
    const double tint = dark_ ? 0.05 : 0.03;
    const QColor fill = withOpacity(colors_.textPrimary, tint);
    QFrame* box = roundedBox(name + QStringLiteral("Box"), fill, Qt::transparent, 10, parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(2);
    QLabel* number = inkLabel(QString::number(value), pixelFont(box->font(), 26, QFont::Black), color, box);
    number->setObjectName(name);
    column->addWidget(number);
    // The box's faint tint darkens (or lightens) the panel behind the caption.
    const QColor caption = readableOnAll(colors_.textSecondary, {lerpColor(colors_.panel, colors_.textPrimary, tint)});
    // Small type a weight heavier than body text, so its thin strokes keep their colour.
    QLabel* words = inkLabel(captionText, pixelFont(box->font(), 11, QFont::DemiBold), caption, box);
    words->setObjectName(name + QStringLiteral("Caption"));
    column->addWidget(words);
    return box;
  }

  QWidget* keywordChip(const QString& keyword, qint64 count, QWidget* parent) const {
    // The chip's fill at 0.08 or 0.05 is the lower of the two tints behind the badge, and the
    // constructor's badge blend starts from it.
    QFrame* chip = roundedBox(QStringLiteral("keywordChip"), withOpacity(folder_, dark_ ? 0.08 : 0.05),
                              withOpacity(folder_, dark_ ? 0.25 : 0.15), 12, parent);
    auto* line = new QHBoxLayout(chip);
    // The right margin is half the left one because the badge brings 5 pixels of padding of its
    // own: 5 + 5 puts the number as far from the chip's edge as the keyword's 10.
    line->setContentsMargins(10, 4, 5, 4);
    line->setSpacing(6);
    QLabel* label = inkLabel(keywordChipLabel(keyword), pixelFont(chip->font(), 12, QFont::Medium),
                               colors_.textPrimary, chip);
    label->setObjectName(QStringLiteral("keywordLabel"));
    line->addWidget(label);
    // Worked out from left to right in whole numbers: 9 * 4 is 36, and 36 / 3 is 12. Written as 9
    // * (4 / 3) it would give 9.
    QLabel* badge = inkLabel(QString::number(count), pixelFont(chip->font(), 9 * 4 / 3, QFont::Bold), folderInk_, chip);
    badge->setObjectName(QStringLiteral("keywordCount"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 7px; padding: 0px 5px; }")
                             .arg(css(withOpacity(folder_, 0.15))));
    line->addWidget(badge);
    return chip;
  }

  QWidget* parent_;
  // A reference to the caller's colours, not a copy, so they must outlive the builder. rebuild()
  // keeps both as locals, with the colours declared first.
  const KorvelColors& colors_;
  bool dark_;
  // The folder's colour as chosen, for tints, borders and bars, where it need not be legible as
  // text.
  QColor folder_;
  QColor folderInk_;
};

}  // namespace

FolderInsightsSidebar::FolderInsightsSidebar(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("folderInsightsPanel"));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("folderInsightsScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  // The page follows the viewport's width, which is what makes labels shorten and chips wrap
  // instead of asking for sideways scrolling, turned off below.
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  box->addWidget(scroll_);

  selectedCollectionIdProvider(container_).listen(this, [this](const std::optional<qint64>& id) {
    // The order matters: rebuild() reads folderId_ and tallies_, and both must belong to the new
    // selection by then.
    follow(id);
    rebuild();
  });
  collectionsProvider(container_).listen(this, [this](const auto&) { rebuild(); });
  // Binds and draws the selection that exists already, so the panel has content as soon as it is
  // constructed.
  follow(selectedCollectionIdProvider(container_).state());
  rebuild();
}

FolderInsightsSidebar::~FolderInsightsSidebar() = default;

void FolderInsightsSidebar::follow(std::optional<qint64> folderId) {
  // Nothing to do when the folder is the same and its tallies are held, or when there was no
  // folder and still is none. Going on would drop the tallies and connect everything anew for no
  // gain.
  if (folderId == folderId_ && (tallies_ || !folderId)) return;
  // The previous folder's connections are cut before its tallies are let go, so a late change
  // there can no longer rebuild the panel.
  disconnect(talliesConnection_);
  disconnect(searchesConnection_);
  tallies_.reset();
  folderId_ = folderId;
  // Without a folder tallies_ stays empty. rebuild() tests folderId_ before it reads the tallies,
  // so it never follows the empty handle.
  if (!folderId) return;
  // Kept in a member for as long as this folder is followed, because rebuild() reads its state
  // each time.
  tallies_ = folderClipTalliesProvider(container_, *folderId);
  talliesConnection_ = connect(tallies_.get(), &NotifierBase::changed, this, [this] { rebuild(); });
  searchesConnection_ =
      connect(&collectionSearchesProvider(container_, *folderId), &NotifierBase::changed, this, [this] { rebuild(); });
}

// Puts the content in the middle of a padded page; equal stretches above and below share the spare
// height. The page has no parent yet, so the caller must add it to a layout, which adopts it. The
// content may come without a parent too, as it is adopted here.
QWidget* FolderInsightsSidebar::buildCentered(QWidget* content) {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(24, 24, 24, 24);
  column->addStretch(1);
  column->addWidget(content, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return page;
}

// Makes the whole page anew from the current state instead of updating single labels. Each branch
// records its name in shownState_ and either sets `shown` or, for the insights, fills `page`
// itself. The page is swapped in only at the end, so the old one stays up until the new one is
// complete.
void FolderInsightsSidebar::rebuild() {
  const KorvelColors colors = korvelColors(this);
  const bool dark = shellIsDark(this);
  // Read before the swap, since the new page starts at the top.
  const int keepScroll = scroll_->verticalScrollBar()->value();
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("folderInsightsPage"));
  page->setAutoFillBackground(false);

  const auto centredText = [&](const QString& state, const QString& text) {
    shownState_ = state;
    QLabel* label = inkLabel(text, pixelFont(font(), 13, QFont::Normal), colors.textSecondary, nullptr);
    label->setObjectName(QStringLiteral("folderInsightsMessage"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return buildCentered(label);
  };
  const auto emptyState = [&](const QString& state, QWidget* icon, const QString& title, const QString& message) {
    shownState_ = state;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel* heading = inkLabel(title, pixelFont(font(), 15, QFont::Bold), colors.textPrimary, content);
    heading->setObjectName(QStringLiteral("folderInsightsTitle"));
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    QLabel* text = inkLabel(message, pixelFont(font(), 12, QFont::Normal), colors.textSecondary, content);
    text->setObjectName(QStringLiteral("folderInsightsMessage"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    return buildCentered(content);
  };

  QWidget* shown = nullptr;
  const AsyncValue<std::vector<Collection>>& folders = collectionsProvider(container_).state();
  // Returns a copy, so the rest of the method does not depend on the list it was found in. No
  // selection and no match both give an empty result; the branches below tell them apart by
  // testing folderId_ first.
  const std::optional<Collection> folder = [&]() -> std::optional<Collection> {
    if (!folderId_) return std::nullopt;
    if (const auto list = folders.value())
      for (const Collection& f : *list)
        if (f.id == *folderId_) return f;
    return std::nullopt;
  }();

  if (!folderId_) {
    shown = emptyState(QStringLiteral("noSelection"),
                       KorvelIcons::icon(QStringLiteral("folder_open"), 48, withOpacity(colors.textPrimary, 0.3)),
                       QStringLiteral("No Folder Selected"),
                       QStringLiteral("Select a folder from the navigation sidebar to view its insights, metadata, "
                                      "and analytics."));
  } else if (!folder) {
    shown = centredText(QStringLiteral("notFound"), QStringLiteral("Folder not found"));
  } else {
    // Reaching this point means folderId_ is set, and follow() sets tallies_ whenever it sets a
    // folder, so the handle can be followed.
    const AsyncValue<FolderClipTallies>& tallies = tallies_->state();
    const AsyncValue<std::vector<SavedSearch>>& searches = collectionSearchesProvider(container_, *folderId_).state();
    // Loading is tested first, then the two errors, and only then are the values read: the last
    // branch takes both values without testing them and relies on this order. If both loads
    // failed, the clips' error is the one shown.
    if (tallies.isLoading() || searches.isLoading()) {
      shownState_ = QStringLiteral("loading");
      auto* spinner = new BusySpinner(page, 20);
      spinner->setRunning(true);
      shown = buildCentered(spinner);
    } else if (const auto* error = tallies.error()) {
      shown = centredText(QStringLiteral("error"), QStringLiteral("Error loading clips: ") + error->message);
    } else if (const auto* failed = searches.error()) {
      shown = centredText(QStringLiteral("error"), QStringLiteral("Error loading searches: ") + failed->message);
    } else {
      // The number is cut to its low 32 bits, read as alpha, red, green and blue. A value held as
      // negative still works: -14575885 has the same bits as 0xFF2196F3. fromRgba() keeps the
      // alpha, which the plain QColor constructor would ignore.
      const QColor folderColor = QColor::fromRgba(static_cast<QRgb>(static_cast<quint32>(folder->colorValue)));
      const FolderClipTallies t = *tallies.value();
      const qint64 searchCount = static_cast<qint64>(searches.value()->size());
      // Both counts must be zero. A folder that holds only saved searches still gets the insights
      // page, with its header and the keyword section.
      if (t.clipCount == 0 && searchCount == 0) {
        // The radius of 32 is half the fixed size of 64, which turns the box into a circle. It has
        // no parent until emptyState() adds it to its column.
        QFrame* circle = roundedBox(QStringLiteral("emptyFolderCircle"), withOpacity(folderColor, 0.15),
                                    Qt::transparent, 32, nullptr);
        circle->setFixedSize(64, 64);
        auto* centre = new QVBoxLayout(circle);
        centre->setContentsMargins(0, 0, 0, 0);
        centre->addWidget(KorvelIcons::icon(QStringLiteral("folder_open"), 32, folderColor, circle), 0, Qt::AlignCenter);
        shown = emptyState(QStringLiteral("empty"), circle, QStringLiteral("Folder is Empty"),
                           QStringLiteral("No clippings or saved searches found in this folder.\n\nTo view analytics "
                                          "and insights, drag some clips from your main clipboard history into this "
                                          "folder, or choose \"Move to Folder\" in a clip's menu (Shift+F10)."));
      } else {
        shownState_ = QStringLiteral("insights");
        // This branch lays its parts out on the page itself and leaves `shown` null. A widget can
        // hold only one layout, so the wrapping column further down must not be made as well.
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(8);
        const Builder build(page, colors, dark, folderColor);
        column->addWidget(build.headerCard(*folder, t.clipCount, searchCount));
        // Without clips there are no shares to show, so the breakdown is skipped, heading
        // included.
        if (t.clipCount > 0) {
          column->addWidget(build.sectionHeader(QStringLiteral("CONTENT TYPE BREAKDOWN")));
          for (const auto& [type, count] : t.contentTypes) column->addWidget(build.contentTypeRow(type, count, t.clipCount));
        }
        column->addWidget(build.sectionHeader(QStringLiteral("POPULAR KEYWORDS")));
        // This section is there even without keywords and then says so, unlike the applications,
        // which vanish with their heading.
        column->addWidget(t.keywords.empty() ? build.noKeywords() : build.keywordCloud(t.keywords));
        if (!t.sourceApps.empty()) {
          column->addWidget(build.sectionHeader(QStringLiteral("SOURCE APPLICATIONS")));
          column->addWidget(build.sourceApps(t.sourceApps));
        }
        // Takes up the spare height, so on a tall panel the sections stay together at the top.
        column->addStretch(1);
      }
    }
  }
  // Wraps the message, spinner or empty state in the page; without margins, as buildCentered() has
  // added its own.
  if (shown) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(shown);
  }
  // Taking the old page out first matters: setWidget() would delete it on the spot, while
  // deleteLater() waits until the events in progress are done with it. The first time there is no
  // old page.
  if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
  scroll_->setWidget(page);
  // Only the insights get their scroll position back, so a change in the counts does not throw the
  // reader to the top. The bar holds the value within its range if the new page is shorter.
  if (shownState_ == QLatin1String("insights")) scroll_->verticalScrollBar()->setValue(keepScroll);
}

// rebuild() changes the palettes of the widgets it makes but not the panel's own, so it does not
// set off another palette change here.
void FolderInsightsSidebar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Colours are drawn into labels and style sheets: follow a theme change.
  if (event->type() == QEvent::PaletteChange) rebuild();
}

}  // namespace korvel
