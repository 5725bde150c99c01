// The measurement cells, the tags field, the competitor pictures and the note dialog.
#include "views/keyword_dashboard/keyword_cells.h"

#include "state/insights/market_insights_cubit.h"
#include "state/keywords/keywords_cubit.h"
#include "views/components/competitor_artwork.h"
#include "views/components/difficulty_progress.h"
#include "views/components/qv_button.h"
#include "views/components/qv_glyph.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_style_sheet.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_text_limit.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"
#include "views/keyword_dashboard/keyword_competitor_drawer.h"
#include "views/navigation/view_scope.h"

#include <QAbstractTextDocumentLayout>
#include <QBoxLayout>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <chrono>

namespace qv {

namespace {

// Builds the small widgets that fill a tracked keyword's table row, and the dialog that edits its
// note. The measurement cells pick their text, glyph or bar once, in the constructor, from a value
// and its state. The tags, note and competitor cells hold a copy of the keyword; the tags cell
// also listens to the KeywordsCubit and redraws from its state, while the note cell changes when
// it is handed a new keyword. Clicks start detached tasks, so their handlers do not wait. The note
// dialog is a coroutine: it asks the cubit what to open with, shows the form, waits for it to
// close, then acts on an answer object shared with the form's callbacks.
constexpr int kKeywordCellsGlyph = 14;
constexpr int kKeywordCellsGap = 4;
constexpr int kKeywordCellsPicture = 28;
constexpr int kKeywordCellsPictureRadius = 7;
// Upper bound of the number after the "+": with 12000 further competitors the label still reads
// "+9999".
constexpr int kKeywordCellsMaxMore = 9999;
constexpr int kKeywordNoteDialogWidth = 520;
constexpr int kKeywordNoteMinLines = 4;
constexpr int kKeywordNoteMaxLines = 10;
constexpr int kKeywordNoteCurrentMaxLines = 5;  // the note as it is now, shown beside a text typed over an older one
constexpr tokens::TextStyle kKeywordCellsTextStyle{13, 400, 18, tokens::text};

// Pads with a zero to at least two digits: 7 gives "07", 12 stays "12", and a longer number is not
// cut.
QString keywordCellsTwoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// A check-box glyph before a tag's name: ticked in the accent colour, or an empty grey box.
QPixmap keywordTagCheckPixmap(bool ticked) {
  constexpr int size = 17;
  // The pixmap has 34 x 34 device pixels at a ratio of 2, so the painter below works in 17 x 17
  // logical units and the glyph stays sharp on dense screens.
  QPixmap pixmap(size * 2, size * 2);
  pixmap.setDevicePixelRatio(2);
  // A new QPixmap holds undefined pixels; without this fill they would show around the rounded
  // corners.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // A square from 2.5 to 14.5, 12 units wide and centred; the margin leaves room for the outer
  // half of the 1.5-unit pen of the empty box.
  const QRectF box(2.5, 2.5, size - 5, size - 5);
  const QColor color = ticked ? tokens::primary : tokens::secondaryText;
  if (ticked) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(box, 3, 3);
    paintQvIcon(painter, QvIcon::check, box.adjusted(1.5, 1.5, -1.5, -1.5), tokens::white);
  } else {
    painter.setPen(QPen(color, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, 3, 3);
  }
  return pixmap;
}

// A read-only note as high as its lines wrapped at the width it is given, up to
// kKeywordNoteCurrentMaxLines; longer text scrolls inside. The plain-text layout wraps a block
// only once it has a width and announces no change of size when it does, so the height is taken
// again from the laid-out blocks at every resize.
class KeywordNoteNowText final : public QPlainTextEdit {
 public:
  explicit KeywordNoteNowText(QWidget* parent) : QPlainTextEdit(parent) {
    // Lines wrap at the box's width: a sideways bar would only take the room of a line.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Starts one line high, until the first resize brings a width to wrap at and fitLines() takes
    // over.
    setFixedHeight(fontMetrics().lineSpacing());
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    // The base class must go first: it lays the document out for the new width, and fitLines()
    // would otherwise measure lines wrapped at the old one.
    QPlainTextEdit::resizeEvent(event);
    fitLines();
  }

 private:
  // Sums the heights of the wrapped blocks, takes the average line height and gives the widget
  // room for at most five such lines. With 8 lines totalling 136 pixels the average is 17, so 5 x
  // 17 = 85 is shown, plus the spare pixel and the margins.
  void fitLines() {
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    qreal total = 0;
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
      total += layout->blockBoundingRect(block).height();  // lays the block out at the width given
      // A block that reports no laid-out lines still counts as one, so the average is not taken
      // over too few lines.
      lines += std::max(1, block.layout()->lineCount());
    }
    // Keeps the division below from dividing by zero.
    if (lines == 0) return;
    const qreal lineHeight = total / lines;
    const int shown = int(std::ceil(std::min(lines, kKeywordNoteCurrentMaxLines) * lineHeight));
    const QMargins margins = contentsMargins();
    // The editor counts a line as visible only with a pixel to spare below it.
    const int wanted = shown + 1 + margins.top() + margins.bottom() + 2 * int(document()->documentMargin());
    // setFixedHeight() causes another resizeEvent(), which comes back here; the comparison ends
    // that loop once the height has settled.
    if (wanted != height()) setFixedHeight(wanted);
  }
};

}  // namespace

// --- text ---

KeywordCellText::KeywordCellText(QString text, const QColor& color, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_color(color) {
  // Set on the widget itself so that sizeHint(), the eliding and the painter, which starts with
  // the widget's font, agree on the text's width.
  setFont(QvTheme::font(kKeywordCellsTextStyle));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setAccessibleName(m_text);
}

void KeywordCellText::setText(QString text, const QColor& color) {
  // Setting the same text and colour again costs neither a layout pass nor a repaint.
  if (text == m_text && color == m_color) return;
  m_text = std::move(text);
  m_color = color;
  setAccessibleName(m_text);
  // The hinted width follows the text, so the parent layout has to ask for it again; update()
  // alone would repaint within the old size.
  updateGeometry();
  update();
}

// Asks for the width of the whole text. The minimum hint has width zero, so a layout may still
// squeeze the cell, and paintEvent() then cuts the text.
QSize KeywordCellText::sizeHint() const {
  return {fontMetrics().horizontalAdvance(m_text), kKeywordCellsTextStyle.lineHeight};
}

void KeywordCellText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(m_color);
  // The ellipsis is worked out at each paint from the current width, so m_text keeps the full
  // string and a wider column brings the hidden part back.
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fontMetrics().elidedText(m_text, Qt::ElideRight, width()));
}

QString keywordMeasuredAt(Instant at) {
  // Qt takes milliseconds since 1970, so Instant must count from that same epoch; anything finer
  // than a millisecond is dropped.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::systemTimeZone());
  return keywordCellsTwoDigits(local.date().day()) + QStringLiteral("/") + keywordCellsTwoDigits(local.date().month()) +
         QStringLiteral("/") + QString::number(local.date().year()) + QStringLiteral(" ") +
         keywordCellsTwoDigits(local.time().hour()) + QStringLiteral(":") + keywordCellsTwoDigits(local.time().minute());
}

QString keywordMeasuredSuffix(const std::optional<Instant>& at) {
  return at ? QStringLiteral(" · Última medición: ") + keywordMeasuredAt(*at) : QString();
}

// --- Metric ---

QString Metric::textFor(const std::optional<QString>& value, KeywordMetricStateBo state) {
  // The value is used for `available` and `stale` alone: a pending or failed metric shows its
  // fixed word even when a number came with it. Where the value is missing, `available` reads "0"
  // and `stale` reads "Antigua".
  switch (state) {
    case KeywordMetricStateBo::available: return value.value_or(QStringLiteral("0"));
    case KeywordMetricStateBo::pending: return QStringLiteral("Pendiente");
    case KeywordMetricStateBo::stale: return value.value_or(QStringLiteral("Antigua"));
    case KeywordMetricStateBo::partialError: return QStringLiteral("No disponible");
  }
  return {};
}

std::optional<QvIcon> Metric::iconFor(KeywordMetricStateBo state) {
  switch (state) {
    case KeywordMetricStateBo::available: return std::nullopt;
    case KeywordMetricStateBo::pending: return QvIcon::clock;
    case KeywordMetricStateBo::stale: return QvIcon::history;
    case KeywordMetricStateBo::partialError: return QvIcon::error;
  }
  return std::nullopt;
}

Metric::Metric(std::optional<QString> value, KeywordMetricStateBo state, std::optional<Instant> registeredAt,
               QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("keyword-metric"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kKeywordCellsGap);
  // For a fresh value m_glyph stays null, so callers of glyph() must expect that.
  if (const std::optional<QvIcon> icon = iconFor(state)) {
    m_glyph = new QvGlyph({.icon = *icon, .size = kKeywordCellsGlyph, .color = tokens::secondaryText}, this);
    row->addWidget(m_glyph);
  }
  const QString text = textFor(value, state);
  m_text = new KeywordCellText(text, tokens::text, this);
  // The stretch gives the text the remaining width, while the glyph keeps its own size.
  row->addWidget(m_text, 1);
  // The tooltip and the accessible name carry the whole text and the measurement time, also when
  // the cell is too narrow to show the text uncut.
  const QString description = text + keywordMeasuredSuffix(registeredAt);
  setToolTip(qvPlainToolTip(description));
  setAccessibleName(description);
}

QString Metric::text() const { return m_text->text(); }

// --- DifficultyMetric ---

QString DifficultyMetric::tooltipFor(double difficulty, bool stale, const std::optional<Instant>& registeredAt) {
  // The number is held to 0..100 before it is formatted with one decimal, so 104.26 reads "100.0"
  // and 41.96 reads "42.0".
  return QStringLiteral("Dificultad ") + QString::number(std::clamp(difficulty, 0.0, 100.0), 'f', 1) +
         QStringLiteral(" sobre 100") + (stale ? QStringLiteral(" · Dato antiguo") : QString()) +
         keywordMeasuredSuffix(registeredAt);
}

DifficultyMetric::DifficultyMetric(std::optional<double> difficulty, KeywordMetricStateBo state,
                                   std::optional<Instant> registeredAt, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("keyword-difficulty"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kKeywordCellsGap);
  const bool stale = state == KeywordMetricStateBo::stale;
  // A bar needs both a number and a state that vouches for it. A number with `pending` or
  // `partialError`, or a stale state without a number, goes on to the Metric below.
  if (difficulty && (state == KeywordMetricStateBo::available || stale)) {
    if (stale) row->addWidget(new QvGlyph({.icon = QvIcon::history, .size = 13, .color = tokens::secondaryText}, this));
    m_bar = new DifficultyProgress(*difficulty, this);
    row->addWidget(m_bar, 1);
    const QString tooltip = tooltipFor(*difficulty, stale, registeredAt);
    setToolTip(qvPlainToolTip(tooltip));
    // Leaving here keeps m_metric null; the path below leaves m_bar null instead.
    return;
  }
  // The Metric picks the wording itself, so with a pending state the number passed here is not
  // displayed. It also sets its own tooltip, which is why this widget sets none on this path.
  m_metric = new Metric(difficulty ? std::optional<QString>(QString::number(*difficulty, 'f', 1)) : std::nullopt,
                        state, registeredAt, this);
  row->addWidget(m_metric, 1);
}

// --- KeywordTagsCell ---

bool KeywordTagsCell::carries(const TrackedKeywordBo& keyword, const QString& tagUuid) {
  // Tags are matched by uuid, so a renamed tag is still recognised.
  return std::any_of(keyword.tags.begin(), keyword.tags.end(), [&](const KeywordTagBo& tag) { return tag.uuid == tagUuid; });
}

QString KeywordTagsCell::fieldText(const QList<UserTagBo>& tags, const TrackedKeywordBo& keyword) {
  QStringList names;
  // Names come from the user's tag list, not from the keyword: a tag the keyword carries but the
  // list lacks is left out, and if that leaves no name the invitation text is shown.
  for (const UserTagBo& tag : tags)
    if (carries(keyword, tag.uuid)) names << tag.name;
  return names.isEmpty() ? QStringLiteral("Añadir etiqueta") : names.join(QStringLiteral(", "));
}

KeywordTagsCell::KeywordTagsCell(TrackedKeywordBo keyword, bool busy, QWidget* parent)
    : QWidget(parent), m_keyword(std::move(keyword)), m_busy(busy), m_cubit(lookup<KeywordsCubit>(parent)) {
  setObjectName(QStringLiteral("keyword-tags-cell"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  // Created with empty parameters. The render() call below fills them, and it cannot return early
  // because m_shown is still empty.
  m_selector = new QvDropdownSelector<UserTagBo>({.values = {}, .labelOf = {}}, this);
  m_selector->setObjectName(QStringLiteral("keyword-tags-field"));
  row->addWidget(m_selector, 1, Qt::AlignVCenter);
  render();
  // Passing `this` as the context drops the connection with the cell, so the lambda does not run
  // on a destroyed one.
  if (m_cubit) connect(m_cubit, &CubitBase::changed, this, [this] { render(); });
}

void KeywordTagsCell::setKeyword(const TrackedKeywordBo& keyword) {
  m_keyword = keyword;
  render();
}

void KeywordTagsCell::setBusy(bool busy) {
  m_busy = busy;
  render();
}

// Gathers what the field should show from the cell's own copy and the cubit's current state,
// changing nothing. render() compares the result with the last one shown.
KeywordTagsCell::Shown KeywordTagsCell::shownNow() const {
  Shown shown{.keyword = m_keyword};
  const KeywordsState* state = m_cubit ? &m_cubit->state() : nullptr;
  bool loading = false;
  if (state) {
    shown.tags = state->tags;
    loading = state->operationStatus == KeywordOperationStatus::loading;
    // The keyword as the page shows it now, else as the cell was given it.
    if (state->page) {
      // The page's version wins over the cell's copy, so a tag change made through the cubit shows
      // before the table calls setKeyword().
      for (const TrackedKeywordBo& item : state->page->items) {
        if (item.uuid == m_keyword.uuid) {
          shown.keyword = item;
          break;
        }
      }
    }
  }
  // Without a cubit the tag list is empty, so the field is disabled in that case as well.
  shown.disabled = m_busy || shown.tags.isEmpty() || loading;
  return shown;
}

void KeywordTagsCell::render() {
  Shown shown = shownNow();
  // This comparison is what lets unrelated state changes pass without touching the selector.
  // Anything new that the field displays must become a member of Shown, or a change in it would
  // not be drawn.
  if (m_shown == shown) return;
  // Stored because choose() reads it to decide whether a click adds or removes the tag.
  m_shown = shown;
  // The tick builder captures this copy, so the ticks belong to the same version of the keyword as
  // the field text, even if the cell is handed another one meanwhile.
  const TrackedKeywordBo keyword = shown.keyword;
  QPointer<KeywordTagsCell> self(this);
  // A field switched off while it has the focus would hand it to the next control, and the table
  // would scroll there (to the next row's start): the cell keeps it meanwhile, in place.
  if (shown.disabled && m_selector->hasFocus()) setFocus(Qt::OtherFocusReason);
  m_selector->setParams({
      .values = std::vector<UserTagBo>(shown.tags.begin(), shown.tags.end()),
      .onChanged = [self](const UserTagBo& tag) { if (self) self->choose(tag); },
      .labelOf = [](const UserTagBo& tag) { return tag.name; },
      .leadingBuilder = [keyword](const UserTagBo& tag) -> std::optional<QPixmap> {
        return keywordTagCheckPixmap(carries(keyword, tag.uuid));
      },
      .placeholder = fieldText(shown.tags, keyword),
      .disabled = shown.disabled,
      .searchable = true,
      .searchHint = QStringLiteral("Buscar etiqueta…"),
      .emptyText = QStringLiteral("No hay opciones disponibles"),
      .expand = true,
      .height = 36,
      .maxMenuHeight = 320,
  });
  // Gives the focus back once the field is usable again, provided the cell still holds it. If the
  // user has moved elsewhere in the meantime, hasFocus() is false and the focus stays there.
  if (!shown.disabled && hasFocus()) m_selector->setFocus(Qt::OtherFocusReason);
}

// Flips one tag: if the keyword as last shown carries it, `false` is sent to take it off,
// otherwise `true` to put it on. The field is not changed here; the cubit's `changed` signal leads
// back to render().
void KeywordTagsCell::choose(const UserTagBo& tag) {
  if (!m_cubit || !m_shown) return;
  const TrackedKeywordBo& keyword = m_shown->keyword;
  detach(m_cubit->setTagOnKeyword(keyword.uuid, tag.uuid, !carries(keyword, tag.uuid)));
}

// --- KeywordNoteCell ---

KeywordNoteCell::KeywordNoteCell(TrackedKeywordBo keyword, QWidget* parent)
    : QWidget(parent), m_keyword(std::move(keyword)) {
  setObjectName(QStringLiteral("keyword-note-cell"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  // The dash and the grey colour depend on whether a note is present, not on its length: a present
  // but empty note gives a blank text in the normal colour.
  m_text = new KeywordCellText(m_keyword.note.value_or(QStringLiteral("—")),
                               m_keyword.note ? tokens::text : tokens::secondaryText, this);
  m_text->setObjectName(QStringLiteral("keyword-note-text"));
  row->addWidget(m_text, 1);
  QPointer<KeywordNoteCell> self(this);
  auto* edit = new QvIconButton({.icon = QvIcon::editNote,
                                 .tooltip = QStringLiteral("Editar nota"),
                                 .onPressed =
                                     [self] {
                                       // m_keyword is read at the click, so the dialog gets the
                                       // version last passed to setKeyword() and not the one the
                                       // cell was built with.
                                       if (self) detach(showNoteDialog(self, self->m_keyword));
                                     },
                                 .tone = QvButtonTone::ghost,
                                 .size = QvButtonSize::small},
                                this);
  edit->setObjectName(QStringLiteral("keyword-note-edit"));
  row->addWidget(edit);
}

void KeywordNoteCell::setKeyword(const TrackedKeywordBo& keyword) {
  m_keyword = keyword;
  m_text->setText(m_keyword.note.value_or(QStringLiteral("—")), m_keyword.note ? tokens::text : tokens::secondaryText);
}

// --- KeywordCompetitorsCell ---

QString KeywordCompetitorsCell::moreLabel(const TrackedKeywordBo& keyword) {
  // Total minus previews, in 64 bits: a total of 23 with 5 previews gives "+18", and 5 with 5
  // gives "Ver". A total below the number of previews would be negative, is raised to 0 and also
  // gives "Ver".
  const qint64 further =
      std::clamp<qint64>(qint64(keyword.competitorTotal) - keyword.competitors.size(), 0, kKeywordCellsMaxMore);
  return further > 0 ? QStringLiteral("+") + QString::number(further) : QStringLiteral("Ver");
}

KeywordCompetitorsCell::KeywordCompetitorsCell(TrackedKeywordBo keyword, QWidget* parent)
    : QWidget(parent), m_keyword(std::move(keyword)) {
  setObjectName(QStringLiteral("keyword-competitors-cell"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kKeywordCellsGap);
  if (m_keyword.competitors.isEmpty()) {
    row->addWidget(new KeywordCellText(QStringLiteral("—"), tokens::secondaryText, this), 1);
    // With no previews there is no button either, so moreButton() returns null for such a keyword.
    return;
  }
  const QPointer<KeywordCompetitorsCell> cell(this);
  for (const KeywordCompetitorPreviewBo& preview : m_keyword.competitors) {
    auto* picture = new CompetitorArtwork(
        {.preview = preview,
         .size = kKeywordCellsPicture,
         .radius = kKeywordCellsPictureRadius,
         .tooltip = QStringLiteral("#") + QString::number(preview.position) + QStringLiteral(" · ") + preview.name,
         .onOpen = [cell](const QString& storeAppId) {
           // The cubit is looked up at the click and through the guarded pointer, so a picture
           // pressed after the cell is gone, or where no cubit is found, does nothing.
           if (MarketInsightsCubit* insights = cell ? lookup<MarketInsightsCubit>(cell) : nullptr)
             detach(insights->openAppStore(storeAppId));
         }},
        this);
    picture->setObjectName(QStringLiteral("keyword-competitor-picture"));
    row->addWidget(picture);
  }
  QPointer<KeywordCompetitorsCell> self(this);
  m_more = new QvButton({.label = moreLabel(m_keyword),
                         .tone = QvButtonTone::ghost,
                         .size = QvButtonSize::small,
                         .variant = QvButtonVariant::text,
                         .onPressed =
                             [self] {
                               if (self) detach(showCompetitorDrawer(self, self->m_keyword));
                             }},
                        this);
  m_more->setObjectName(QStringLiteral("keyword-competitors-more"));
  row->addWidget(m_more);
  // Takes up the spare width, keeping the pictures and the button together at the left.
  row->addStretch(1);
}

// The keyword is taken by value so that the coroutine owns its copy while suspended, whatever
// becomes of the cell that asked.
Task<void> showCompetitorDrawer(QWidget* anchor, TrackedKeywordBo keyword) {
  Task<void> drawer = showKeywordCompetitorDrawer(anchor, keyword.uuid);
  co_await std::move(drawer);
}

// --- note dialog ---

KeywordNoteForm::KeywordNoteForm(const TrackedKeywordBo& keyword, const std::optional<KeywordNoteBase>& changed,
                                 std::function<void()> onCancel, std::function<void(QString)> onSave, QWidget* parent)
    : QWidget(parent) {
  // The form does not close itself or save anything: both buttons report through the callbacks,
  // and whoever supplies them ends the dialog.
  setObjectName(QStringLiteral("keyword-note-form"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  QLabel* title = createQvTextLabel(tokens::headlineMedium, QStringLiteral("Nota · ") + keyword.keyword, this);
  title->setObjectName(QStringLiteral("keyword-note-title"));
  title->setWordWrap(true);
  column->addWidget(title);
  if (changed) column->addWidget(changedNotice(*changed));

  m_field = new QPlainTextEdit(this);
  m_field->setObjectName(QStringLiteral("keyword-note-field"));
  m_field->setPlaceholderText(QStringLiteral("Nota privada…"));
  // Tab moves on to the buttons instead of typing a tab character into the note.
  m_field->setTabChangesFocus(true);
  m_field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  m_field->verticalScrollBar()->setStyleSheet(qvThinScrollBarStyle(Qt::Vertical, 6));
  // Cut here because textChanged is connected further down, so limitLength() does not run for the
  // starting text.
  m_field->setPlainText(keyword.note.value_or(QString()).left(kMaxLength));
  const int line = m_field->fontMetrics().lineSpacing();
  // Room taken by the frame and the document margin on both sides, plus 4 pixels. With a frame of
  // 1, a margin of 4 and lines of 17, it is 14, so the field's height ranges from 4 x 17 + 14 = 82
  // to 10 x 17 + 14 = 184.
  const int frame = 2 * (m_field->frameWidth() + int(m_field->document()->documentMargin())) + 4;
  m_field->setMinimumHeight(kKeywordNoteMinLines * line + frame);
  m_field->setMaximumHeight(kKeywordNoteMaxLines * line + frame);
  column->addWidget(m_field);

  m_counter = createQvTextLabel(tokens::bodySmall, this);
  m_counter->setObjectName(QStringLiteral("keyword-note-counter"));
  m_counter->setAlignment(Qt::AlignRight);
  column->addWidget(m_counter);
  const auto count = [this] {
    // QString::size() counts UTF-16 units, so an emoji outside the basic plane adds 2 to the
    // counter.
    m_counter->setText(QString::number(m_field->toPlainText().size()) + QStringLiteral("/") +
                       QString::number(kMaxLength));
  };
  count();
  connect(m_field, &QPlainTextEdit::textChanged, this, [this, count] {
    // The limit is applied before counting, so that the counter shows the text as it stands after
    // the limit.
    limitLength();
    count();
  });

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  m_cancel = new QvButton({.label = QStringLiteral("Cancelar"),
                           .tone = QvButtonTone::secondary,
                           .size = QvButtonSize::medium,
                           .variant = QvButtonVariant::text,
                           .onPressed = std::move(onCancel)},
                          this);
  m_cancel->setObjectName(QStringLiteral("keyword-note-cancel"));
  buttons->addWidget(m_cancel);
  // The save handler captures the field rather than the form; field and button are both children
  // of this form.
  QPlainTextEdit* field = m_field;
  m_save = new QvButton({.label = QStringLiteral("Guardar"),
                         .tone = QvButtonTone::primary,
                         .size = QvButtonSize::medium,
                         .variant = QvButtonVariant::text,
                         .onPressed = [field, onSave = std::move(onSave)] { onSave(field->toPlainText()); }},
                        this);
  m_save->setObjectName(QStringLiteral("keyword-note-save"));
  buttons->addWidget(m_save);
  column->addLayout(buttons);
}

void KeywordNoteForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Done on showing, when the form is in its window and can take the focus. The cursor goes to the
  // end so that typing continues the existing text.
  m_field->setFocus(Qt::OtherFocusReason);
  m_field->moveCursor(QTextCursor::End);
}

void KeywordNoteForm::limitLength() { qvLimitPlainText(m_field, kMaxLength); }

// Builds the warning box that sits above the field. When the note is now empty the heading says so
// and no text box is made, so currentNote() stays null.
QWidget* KeywordNoteForm::changedNotice(const KeywordNoteBase& now) {
  auto* notice = new QFrame(this);
  notice->setObjectName(QStringLiteral("keyword-note-changed"));
  QColor fill = tokens::warning;
  fill.setAlpha(26);
  QColor line = tokens::warning;
  line.setAlpha(90);
  // HexArgb keeps the alpha set above, about 10 % for the fill and 35 % for the border; the plain
  // colour name would drop it and paint the box solid.
  notice->setStyleSheet(QStringLiteral("#keyword-note-changed { background: %1; border: 1px solid %2; border-radius: 8px; }")
                            .arg(fill.name(QColor::HexArgb), line.name(QColor::HexArgb)));
  auto* row = new QHBoxLayout(notice);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(8);
  row->addWidget(new QvGlyph({.icon = QvIcon::warningFilled, .size = 18, .color = tokens::warning}, notice), 0,
                 Qt::AlignTop);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(6);
  const QString current = now.note.value_or(QString());
  QLabel* heading = createQvTextLabel(
      tokens::labelLarge,
      current.isEmpty() ? QStringLiteral("La nota cambió después de que escribieras tu texto: ahora está vacía.")
                        : QStringLiteral("La nota cambió después de que escribieras tu texto. Ahora dice:"),
      notice);
  heading->setObjectName(QStringLiteral("keyword-note-changed-heading"));
  heading->setWordWrap(true);
  texts->addWidget(heading);
  if (!current.isEmpty()) {
    // The note as it is now, whole: as high as its wrapped lines, scrolling beyond a few.
    m_current = new KeywordNoteNowText(notice);
    m_current->setObjectName(QStringLiteral("keyword-note-current"));
    m_current->setReadOnly(true);
    m_current->setFrameShape(QFrame::NoFrame);
    m_current->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; padding: 0px; }"));
    // A click can focus the text for selecting and copying, while Tab passes over it.
    m_current->setFocusPolicy(Qt::ClickFocus);
    m_current->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_current->verticalScrollBar()->setStyleSheet(qvThinScrollBarStyle(Qt::Vertical, 6));
    // Without a document margin the text lines up with the heading, and the margin term in
    // fitLines() becomes zero.
    m_current->document()->setDocumentMargin(0);
    m_current->setPlainText(current);
    texts->addWidget(m_current);
  }
  QLabel* choice = createQvTextLabel(
      tokens::bodySmall, QStringLiteral("«Guardar» la sustituye por tu texto; «Cancelar» descarta tu texto."), notice);
  choice->setObjectName(QStringLiteral("keyword-note-changed-choice"));
  choice->setWordWrap(true);
  texts->addWidget(choice);
  row->addLayout(texts, 1);
  return notice;
}

namespace {

// Carries the outcome from the form's callbacks to the waiting coroutine. A set `text` means
// "Guardar", even when the string is empty; keptForLater means the dialog went with its workspace;
// neither means the user dismissed it.
struct KeywordNoteAnswer {
  std::optional<QString> text;
  QPointer<QvModalPresenter> presenter;
  // The workspace went with the dialog open: its text was kept, not dismissed.
  bool keptForLater = false;
};

// Kept out of the coroutine: GCC 12 mishandles braced initialisers inside coroutine bodies.
// `opening` says what the field starts with and what it is typed over; `keyword` is the row.
QvModalPresenter* presentKeywordNote(QWidget* anchor, const TrackedKeywordBo& keyword, const KeywordNoteOpening& opening,
                                     const std::shared_ptr<KeywordNoteAnswer>& answer,
                                     const QPointer<KeywordsCubit>& cubit) {
  TrackedKeywordBo shown = keyword;
  // The form starts from the opening's text, which may be a kept copy, while `keyword` itself
  // still holds the row's note for the comparison in `keep`.
  shown.note = opening.text;
  auto* form = new KeywordNoteForm(
      shown, opening.changed,
      [answer] {
        // The presenter is read from the answer at the click, because it does not exist yet when
        // the form is built; the guarded pointer also covers one that is already gone.
        if (QvModalPresenter* presenter = answer->presenter) presenter->closeModal();
      },
      [answer](QString text) {
        // The text must be stored before closing: the coroutine reads the answer once the dialog
        // has closed and would take a missing text for a dismissal.
        answer->text = std::move(text);
        if (QvModalPresenter* presenter = answer->presenter) presenter->closeModal();
      });
  // A text that differs from the saved note is the user's unsaved work: it stays theirs, as typed
  // over what the field was typed over (a change shown and not answered is shown again).
  const QPointer<KeywordNoteForm> field(form);
  // Compared with the row's note, not with the text the field opened with. If the row says "A" and
  // a copy "AB" was opened and left untouched, "AB" still differs and is kept again.
  const QString saved = keyword.note.value_or(QString());
  const QString keywordUuid = keyword.uuid;
  const std::optional<KeywordNoteBase> keepOver = opening.keepOver;
  const auto keep = [answer, field, saved, keywordUuid, keepOver, cubit] {
    // Set ahead of the checks, so that even when nothing can be kept the coroutine does not treat
    // the closing as a dismissal and forget an earlier copy.
    answer->keptForLater = true;
    if (!field || !cubit) return;
    const QString text = field->field()->toPlainText();
    if (text != saved) detach(cubit->keepUnsavedNote(keywordUuid, KeptKeywordNote{.text = text, .typedOver = keepOver}));
  };
  // A press on the backdrop closes without setting a text, so it counts as "Cancelar".
  answer->presenter = QvModalPresenter::present(
      anchor,
      {.content = form, .width = kKeywordNoteDialogWidth, .dismissOnBackdropPress = true, .onScopeGone = keep});
  return answer->presenter;
}

// Without a holder the field starts from the row's note, typed over the row.
KeywordNoteOpening keywordNoteOpeningOf(const TrackedKeywordBo& keyword) {
  return keywordNoteOpening(noteBaseOf(keyword), std::nullopt);
}

}  // namespace

Task<void> showNoteDialog(QWidget* anchor, TrackedKeywordBo keyword, std::function<void(QvModalPresenter*)> opened) {
  // The holder of the table that asked, whatever is shown when the dialog closes.
  QPointer<KeywordsCubit> cubit(lookup<KeywordsCubit>(anchor));
  // The row may be destroyed while openNote() is awaited, so after that point this guarded pointer
  // is used and the raw `anchor` is not.
  const QPointer<QWidget> opener(anchor);
  // A copy left by this owner opens in place of the note, with the note as it is now when that
  // changed since the copy was typed.
  KeywordNoteOpening opening = keywordNoteOpeningOf(keyword);
  if (cubit) {
    // The await comes before anything is shown: the dialog needs the answer to know its starting
    // text and whether to display the change notice.
    auto reading = cubit->openNote(keyword);
    opening = co_await std::move(reading);
  }
  // The row went away during the wait, so there is nothing to open the dialog over; a kept copy is
  // left as it was.
  if (!opener) co_return;
  // Shared because the form's callbacks and this coroutine both hold it, and either may be the
  // last to let go.
  auto answer = std::make_shared<KeywordNoteAnswer>();
  QPointer<QvModalPresenter> presenter(presentKeywordNote(opener, keyword, opening, answer, cubit));
  if (opened) opened(presenter);
  if (presenter) co_await presenter->waitClosed();
  // Once the text was handed over by `keep`, both branches below must be skipped: the second would
  // forget the copy just kept.
  if (!cubit || answer->keptForLater) co_return;
  // Saved: the holder keeps the text in place of the copy until the server confirms it. The text
  // was typed over what the dialog showed as it opened, whatever reload came behind it.
  if (answer->text) {
    // saveOver comes from the opening, not from the keyword's current state, so the save names the
    // version the user had on screen.
    detach(cubit->saveNote(keyword.uuid, *answer->text, opening.saveOver));
  } else if (opening.fromCopy) {
    // Dismissed by the user: the copy has served.
    detach(cubit->forgetUnsavedNote(keyword.uuid));
  }
}

}  // namespace qv
