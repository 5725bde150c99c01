// The metadata workspace's views by state: the editor, the coverage and validation panels, the
// header with the storefront selector and save status, and the two banners.
#include "views/metadata/metadata_workspace_page.h"

#include "state/metadata/metadata_workspace_cubit.h"
#include "views/components/async_state_panel.h"
#include "views/components/qv_activity_indicator.h"
#include "views/components/qv_button.h"
#include "views/components/qv_divider.h"
#include "views/components/qv_dropdown_selector.h"
#include "views/components/qv_glyph.h"
#include "views/components/qv_scroll_list.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/keyword_dashboard/keyword_dialog_parts.h"
#include "views/navigation/view_scope.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTextCursor>
#include <QTextDocument>

namespace qv {
namespace {

// Turns the cubit's state into widgets and hands the user's edits and presses back to the cubit.
// The constructor builds the loading, failed and workspace views once and stacks them; after that,
// each `changed` signal runs `render`, which fills the fields when the draft differs, picks the
// view and passes the state on to the header, editor and two analysis panels. Typing goes the
// other way, from a field's `textChanged` to the cubit, unless `fill` is writing the texts itself.
// Callbacks hold the cubit and the page through `QPointer`, since either may be gone when a press
// or a finished task reaches them.
constexpr int kMetadataPageGap = 16;
constexpr int kMetadataCardPadding = 20;
constexpr int kMetadataScrollBar = 8;
constexpr int kMetadataKeywordLines = 5;
constexpr int kMetadataStatusIndicator = 14;

const QString kMetadataNoValue = QStringLiteral("N/D");

// A missing value gives "N/D", while a stored zero still prints as "0", so the two stay distinct
// on screen.
QString metadataNumber(const std::optional<std::int64_t>& value) {
  return value ? QString::number(*value) : kMetadataNoValue;
}

// One decimal is printed even for whole numbers, so 12 becomes "12.0". `QString::number` ignores
// the system locale, so the separator is a point.
QString metadataDecimal(const std::optional<double>& value) {
  return value ? QString::number(*value, 'f', 1) : kMetadataNoValue;
}

QLabel* metadataWrappingLabel(const tokens::TextStyle& style, QWidget* parent) {
  QLabel* label = createQvTextLabel(style, parent);
  label->setWordWrap(true);
  return label;
}

// A white card whose content scrolls vertically on its own; items go into `layout`.
struct MetadataCard {
  // `frame` is what a caller places in its own layout; `layout` lies inside the scroll area, and
  // its parent widget is the right parent for new rows.
  QFrame* frame;
  QBoxLayout* layout;
};

// The frame itself has no margins, so the scroll bar sits at the card's edge; the 20 px padding
// belongs to the scrolled content and moves with it.
MetadataCard metadataCard(const QString& objectName, QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(objectName);
  frame->setProperty("qvCard", true);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(0, 0, 0, 0);
  const QvScrollList scroll = createQvScrollList(Qt::Vertical, kMetadataScrollBar, frame);
  scroll.layout->setContentsMargins(kMetadataCardPadding, kMetadataCardPadding, kMetadataCardPadding,
                                    kMetadataCardPadding);
  scroll.layout->setSpacing(12);
  column->addWidget(scroll.area);
  return {frame, scroll.layout};
}

// One action of a banner: its label, what it does, and the suffix of its object name.
struct MetadataBannerAction {
  QString label;
  std::function<void()> onPressed;
  // Two actions of one banner need different names, as this suffix is all that separates their
  // object names.
  QString name = QStringLiteral("Action");
};

// A banner with a text and its actions, in the tone of the notice.
QFrame* metadataBanner(const QString& objectName, const QColor& tone, QLabel** text,
                       const QList<MetadataBannerAction>& actions, QWidget* parent) {
  // `text` is an output: the label is created empty and handed back through it, so the caller sets
  // the words, once or at every render.
  auto* banner = new QFrame(parent);
  banner->setObjectName(objectName);
  QColor fill = tone;
  // Alpha runs to 255, so the fill is about 10 % of the tone and the border, at 90, about 35 %.
  fill.setAlpha(26);
  QColor line = tone;
  line.setAlpha(90);
  // The `#name` selector keeps the border and background on the banner alone; a bare rule would
  // also reach its labels and buttons. `HexArgb` is needed because the default `name()` drops the
  // alpha set above.
  banner->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                            .arg(objectName, fill.name(QColor::HexArgb), line.name(QColor::HexArgb)));
  auto* row = new QHBoxLayout(banner);
  row->setContentsMargins(12, 6, 6, 6);
  row->setSpacing(8);
  row->addWidget(new QvGlyph({.icon = QvIcon::warningFilled, .size = 18, .color = tone}, banner));
  *text = createQvTextLabel(tokens::bodyMedium, banner);
  (*text)->setObjectName(objectName + QStringLiteral("Text"));
  (*text)->setWordWrap(true);
  row->addWidget(*text, 1);
  for (const MetadataBannerAction& each : actions) {
    auto* action = new QvButton({.label = each.label,
                                 .tone = QvButtonTone::secondary,
                                 .size = QvButtonSize::small,
                                 .variant = QvButtonVariant::text,
                                 .onPressed = each.onPressed},
                                banner);
    // With "metadataConflictBanner" and "KeepMine" the button is named
    // "metadataConflictBannerKeepMine"; an action without a name of its own ends in "Action".
    action->setObjectName(objectName + each.name);
    row->addWidget(action);
  }
  return banner;
}

// Removes every item of `layout` before its final stretch and deletes their widgets later.
void metadataClearRows(QBoxLayout* layout) {
  // Stopping at one item keeps the trailing stretch, which the inserting code relies on when it
  // places widgets at `count() - 1`.
  while (layout->count() > 1) {
    QLayoutItem* item = layout->takeAt(0);
    if (QWidget* widget = item->widget()) {
      // `deleteLater` waits for the event loop, and until then the widget is still a child of the
      // card's body. Hiding it at once keeps it from being drawn among the new rows.
      widget->hide();
      widget->deleteLater();
    }
    // `takeAt` hands the item over to the caller, and deleting it does not delete the widget it
    // wraps.
    delete item;
  }
}

}  // namespace

// ---- editor ----

class MetadataWorkspacePage::Editor final : public QWidget {
 public:
  struct Field {
    // One key serves four uses: it looks up the limit, the count and the over-limit flag in the
    // state, and it starts the object names of the two labels.
    QString limitKey;
    QWidget* edit;
    QLabel* counter;
    QLabel* overLimit;
  };

  // Builds the fields first and connects their signals last. The cubit is checked at every edit
  // because it is held weakly and may be destroyed before the editor.
  Editor(QPointer<MetadataWorkspaceCubit> cubit, QWidget* parent) : QWidget(parent), m_cubit(cubit) {
    const MetadataCard card = metadataCard(QStringLiteral("metadataEditor"), this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card.frame);
    // The widget inside the scroll area, not the card's frame; what is parented here scrolls with
    // the content.
    QWidget* body = card.layout->parentWidget();

    m_title = new QLineEdit(body);
    m_title->setObjectName(QStringLiteral("metadataTitleField"));
    m_subtitle = new QLineEdit(body);
    m_subtitle->setObjectName(QStringLiteral("metadataSubtitleField"));
    m_keywords = new QPlainTextEdit(body);
    m_keywords->setObjectName(QStringLiteral("metadataKeywordField"));
    // Tab moves on to the next widget instead of typing a tab character into the keyword text.
    m_keywords->setTabChangesFocus(true);
    m_keywords->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    const int lineHeight = m_keywords->fontMetrics().lineSpacing();
    // Room for five lines, the document margin above and below, and 8 px more. With a line spacing
    // of 16 and a margin of 4 that is 80 + 8 + 8 = 96 px.
    m_keywords->setFixedHeight(lineHeight * kMetadataKeywordLines + 2 * static_cast<int>(m_keywords->document()->documentMargin()) + 8);

    // The order of these calls is the order on screen, since each `addField` inserts just before
    // the trailing stretch.
    int index = 0;
    m_fields[index++] = addField(card.layout, QStringLiteral("Title"), QStringLiteral("title"), m_title);
    m_fields[index++] = addField(card.layout, QStringLiteral("Subtitle"), QStringLiteral("subtitle"), m_subtitle);
    m_fields[index++] = addField(card.layout, QStringLiteral("Keyword field"), QStringLiteral("keyword_field"), m_keywords);
    QLabel* note = metadataWrappingLabel(tokens::bodySmall, body);
    note->setObjectName(QStringLiteral("metadataNote"));
    note->setText(QStringLiteral("Este workspace prepara un borrador privado. No publica en App Store Connect."));
    card.layout->insertWidget(card.layout->count() - 1, note);

    // `textChanged` also fires when code sets the text, so `m_filling` is what tells typing from a
    // fill. Without that check, showing a draft would be reported to the cubit as an edit.
    QObject::connect(m_title, &QLineEdit::textChanged, this, [this](const QString& text) {
      if (!m_filling && m_cubit) m_cubit->changeTitle(text);
    });
    QObject::connect(m_subtitle, &QLineEdit::textChanged, this, [this](const QString& text) {
      if (!m_filling && m_cubit) m_cubit->changeSubtitle(text);
    });
    // This signal carries no text, unlike the one of `QLineEdit`, so the handler reads the whole
    // field back.
    QObject::connect(m_keywords, &QPlainTextEdit::textChanged, this, [this] {
      if (!m_filling && m_cubit) m_cubit->changeKeywordField(m_keywords->toPlainText());
    });
  }

  QLineEdit* title() const { return m_title; }
  QLineEdit* subtitle() const { return m_subtitle; }
  QPlainTextEdit* keywords() const { return m_keywords; }

  // Replaces the three texts without reporting them as edits.
  void fill(const QString& title, const QString& subtitle, const QString& keywordField) {
    // The setters emit `textChanged` before they return, so a plain flag around them is enough. It
    // has to cover all three calls, and be lowered afterwards, or later typing would not reach the
    // cubit.
    m_filling = true;
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    m_keywords->setPlainText(keywordField);
    m_filling = false;
  }

  // Updates counters and error lines but leaves the texts alone, so it can run on every state
  // change while the user types.
  void render(const MetadataWorkspaceState& state) {
    for (const Field& field : m_fields) {
      const std::optional<std::int64_t> limit =
          state.rules ? state.rules->limitFor(field.limitKey) : std::optional<std::int64_t>();
      // Without rules, or without a limit for this key, there is nothing to count against and the
      // counter disappears. With a count of 12 and a limit of 30 it reads "12 / 30 caracteres
      // Unicode".
      field.counter->setVisible(limit.has_value());
      if (limit) {
        field.counter->setText(QString::number(state.count(field.limitKey)) + QStringLiteral(" / ") +
                               QString::number(*limit) + QStringLiteral(" caracteres Unicode"));
      }
      // The verdict comes from the state and is not worked out again from the counter's numbers.
      const bool over = state.overLimit(field.limitKey);
      field.overLimit->setVisible(over);
      // The field's frame turns red with its error line.
      if (field.edit->property("metadataOverLimit").toBool() != over) {
        // The property remembers which style is applied, so the style sheet is set again only when
        // the verdict flips, not at every keystroke. Before the first render it is unset and reads
        // as false, matching the plain style; an empty sheet goes back to the inherited look.
        field.edit->setProperty("metadataOverLimit", over);
        field.edit->setStyleSheet(over ? QStringLiteral("QLineEdit, QPlainTextEdit { border: 1px solid %1; }")
                                             .arg(tokens::danger.name())
                                       : QString());
      }
    }
  }

 private:
  // Wraps `edit` in a box with its caption, counter and error line, and inserts the box before the
  // layout's trailing stretch. The returned pointers do not own anything: the box is the parent of
  // all three widgets.
  Field addField(QBoxLayout* layout, const QString& caption, const QString& limitKey, QWidget* edit) {
    QWidget* body = layout->parentWidget();
    auto* box = new QWidget(body);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(createQvTextLabel(tokens::labelLarge, caption, box));
    edit->setParent(box);
    column->addWidget(edit);
    QLabel* counter = createQvTextLabel(tokens::bodySmall, box);
    counter->setObjectName(limitKey + QStringLiteral("Counter"));
    // Both labels start hidden, as limits and verdicts are known only once `render` has a state.
    counter->hide();
    column->addWidget(counter);
    QLabel* overLimit =
        createQvTextLabel(tokens::bodySmall, tokens::danger, box);
    overLimit->setObjectName(limitKey + QStringLiteral("OverLimit"));
    overLimit->setText(QStringLiteral("Supera el límite configurado"));
    overLimit->hide();
    column->addWidget(overLimit);
    layout->insertWidget(layout->count() - 1, box);
    return {limitKey, edit, counter, overLimit};
  }

  QPointer<MetadataWorkspaceCubit> m_cubit;
  QLineEdit* m_title = nullptr;
  QLineEdit* m_subtitle = nullptr;
  QPlainTextEdit* m_keywords = nullptr;
  // `render` walks the whole array, so every slot must be set in the constructor; a further field
  // needs both a larger array and another `addField` call.
  Field m_fields[3];
  // True only while `fill` runs; the three change handlers then stay silent.
  bool m_filling = false;
};

// ---- coverage ----

namespace {

// A row with a title and a subtitle; pressing it runs `onPressed` when there is one.
class MetadataCoverageRow final : public QWidget {
 public:
  // An empty `onPressed` makes a plain row: no hand cursor, and a press does nothing.
  MetadataCoverageRow(const QString& title, const QString& subtitle, std::function<void()> onPressed, QWidget* parent)
      : QWidget(parent), m_onPressed(std::move(onPressed)) {
    setObjectName(QStringLiteral("metadataCoverageRow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(2);
    column->addWidget(createQvTextLabel(tokens::headlineSmall, title, this));
    QLabel* second = metadataWrappingLabel(tokens::bodySmall, this);
    second->setText(subtitle);
    column->addWidget(second);
    if (m_onPressed) setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QWidget::mouseReleaseEvent(event);
    // Counts as a press only when the left button is let go inside the row, so dragging off the
    // row before releasing cancels it.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    // The local copy stays alive for the whole call even if running it ends up destroying the row;
    // no member is touched afterwards.
    const auto onPressed = m_onPressed;
    if (onPressed) onPressed();
  }

 private:
  std::function<void()> m_onPressed;
};

}  // namespace

namespace {

// A card listing what one analysis says; its rows are built again only when the analysis changes.
class MetadataAnalysisCard : public QWidget {
 protected:
  MetadataAnalysisCard(const QString& objectName, QWidget* parent) : QWidget(parent) {
    const MetadataCard card = metadataCard(objectName, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card.frame);
    m_rows = card.layout;
  }

  // Clears the rows for `analysis`; false when they already show it.
  bool restart(const std::optional<MetadataAnalysisBo>& analysis) {
    // `m_shown` without a value means nothing was built yet, which differs from having built the
    // rows for "no analysis". A first call with an empty `analysis` therefore goes on and returns
    // true; a second such call returns false.
    if (m_shown && analysis == *m_shown) return false;
    m_shown = analysis;
    metadataClearRows(m_rows);
    return true;
  }
  QWidget* body() const { return m_rows->parentWidget(); }
  // Inserts before the trailing stretch, so widgets appear in the order they are added and short
  // content stays at the top.
  void add(QWidget* widget, int stretch = 0, Qt::Alignment alignment = {}) {
    m_rows->insertWidget(m_rows->count() - 1, widget, stretch, alignment);
  }

 private:
  QBoxLayout* m_rows = nullptr;
  // The outer optional tells whether rows were built at all, the inner one whether they were built
  // for an analysis or for its absence. Flattening the two would make the first render without an
  // analysis look already done.
  std::optional<std::optional<MetadataAnalysisBo>> m_shown;
};

}  // namespace

// Covered keywords can be pressed and lead to `highlight`; unused candidates are listed below them
// as plain rows.
class MetadataWorkspacePage::CoveragePanel final : public MetadataAnalysisCard {
 public:
  CoveragePanel(std::function<void(const MetadataCoverageBo&)> highlight, QWidget* parent)
      : MetadataAnalysisCard(QStringLiteral("metadataCoverage"), parent), m_highlight(std::move(highlight)) {}

  void render(const std::optional<MetadataAnalysisBo>& analysis) {
    if (!restart(analysis)) return;
    // Without an analysis the spinner is the card's whole content, centred by its stretch factor,
    // and it stays until an analysis arrives.
    if (!analysis) {
      auto* waiting = new QvActivityIndicator(28, 0, body());
      waiting->setObjectName(QStringLiteral("metadataCoverageProgress"));
      add(waiting, 1, Qt::AlignCenter);
      return;
    }
    add(createQvTextLabel(tokens::headlineMedium, QStringLiteral("Cobertura"), body()));
    for (const MetadataCoverageBo& entry : analysis->coverage) {
      // The row's callback takes its own copies of the function and the entry, so it depends
      // neither on this panel nor on the analysis being iterated.
      const auto highlight = m_highlight;
      add(new MetadataCoverageRow(entry.keyword, coverageSubtitle(entry, true),
                                  [highlight, entry] { if (highlight) highlight(entry); }, body()));
    }
    add(new QvDivider({}, body()));
    add(createQvTextLabel(tokens::headlineMedium, QStringLiteral("Candidatas sin usar"), body()));
    // Candidates get an empty callback and a subtitle without fields, as there is no text to
    // select for them.
    for (const MetadataCoverageBo& entry : analysis->candidates)
      add(new MetadataCoverageRow(entry.keyword, coverageSubtitle(entry, false), {}, body()));
  }

 private:
  std::function<void(const MetadataCoverageBo&)> m_highlight;
};

// ---- validation ----

class MetadataWorkspacePage::ValidationPanel final : public MetadataAnalysisCard {
 public:
  explicit ValidationPanel(QWidget* parent) : MetadataAnalysisCard(QStringLiteral("metadataValidation"), parent) {}

  // Builds up to three parts in order: the heading with a "no issues" row where it applies, one
  // row per issue, then the repeated terms.
  void render(const std::optional<MetadataAnalysisBo>& analysis) {
    if (!restart(analysis)) return;
    add(createQvTextLabel(tokens::headlineMedium, QStringLiteral("Validación"), body()));
    // A missing analysis and one without issues give the same row. Only the second goes on, and it
    // may still list repeated terms below.
    if (!analysis || analysis->issues.isEmpty()) {
      QWidget* row = iconRow(QvIcon::checkCircleFilled, tokens::success, QStringLiteral("Sin incidencias"), {}, body());
      row->setObjectName(QStringLiteral("metadataNoIssues"));
      add(row);
    }
    if (!analysis) return;
    for (const MetadataIssueBo& issue : analysis->issues) {
      // Severity is matched against the exact text "error"; any other value is drawn as a warning.
      const bool error = issue.severity == QLatin1String("error");
      QWidget* row = iconRow(error ? QvIcon::error : QvIcon::warning, error ? tokens::danger : tokens::warning,
                             issue.field, issue.message, body());
      row->setObjectName(QStringLiteral("metadataIssue"));
      add(row);
    }
    // The divider belongs to the repeated terms, so both are left out when there are none.
    if (analysis->duplicatedTerms.isEmpty()) return;
    add(new QvDivider({}, body()));
    QLabel* repeated = metadataWrappingLabel(tokens::bodySmall, body());
    repeated->setObjectName(QStringLiteral("metadataRepeated"));
    repeated->setText(QStringLiteral("Repetidas: ") + analysis->duplicatedTerms.join(QStringLiteral(", ")));
    add(repeated);
  }

 private:
  static QWidget* iconRow(QvIcon icon, const QColor& color, const QString& title, const QString& subtitle,
                          QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(10);
    // Aligned to the top so that the icon stays beside the title when the message wraps over
    // several lines.
    line->addWidget(new QvGlyph({.icon = icon, .size = 20, .color = color}, row), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(createQvTextLabel(tokens::headlineSmall, title, row));
    if (!subtitle.isEmpty()) {
      QLabel* second = metadataWrappingLabel(tokens::bodySmall, row);
      second->setText(subtitle);
      texts->addWidget(second);
    }
    line->addLayout(texts, 1);
    return row;
  }
};

// ---- page ----

MetadataWorkspacePage::View MetadataWorkspacePage::viewFor(const MetadataWorkspaceState& state) {
  // The status is checked before the draft, so a loading state shows the loading view even if it
  // still holds a draft. An error status with a draft falls through to the workspace, which keeps
  // the user's texts on screen after a failed save; without a draft it is the failed view.
  if (state.status == MetadataWorkspaceStatus::initial || state.status == MetadataWorkspaceStatus::loading)
    return View::loading;
  if (!state.draft) return View::failed;
  return View::workspace;
}

QString MetadataWorkspacePage::saveStatusText(const MetadataWorkspaceState& state) {
  // Conflict, error and saving win over `unsaved`: a state that is saving with unsaved changes
  // reads "Guardando…". The remaining statuses leave the switch and let `unsaved` decide. Having
  // no default lets the compiler warn when a new status is not handled.
  switch (state.status) {
    case MetadataWorkspaceStatus::conflict: return QStringLiteral("Conflicto de versión");
    case MetadataWorkspaceStatus::error: return QStringLiteral("Error al guardar");
    case MetadataWorkspaceStatus::saving: return QStringLiteral("Guardando…");
    case MetadataWorkspaceStatus::initial:
    case MetadataWorkspaceStatus::loading:
    case MetadataWorkspaceStatus::loaded: break;
  }
  return state.unsaved ? QStringLiteral("Cambios pendientes") : QStringLiteral("Guardado");
}

QString MetadataWorkspacePage::coverageSubtitle(const MetadataCoverageBo& entry, bool withFields) {
  // Each number is formatted on its own, so one missing value does not hide the others. Fields
  // title and subtitle with 45, 12.5 and 7 give "title, subtitle · pop 45 · dif 12.5 · rank 7".
  const QString numbers = QStringLiteral("pop ") + metadataNumber(entry.popularity) + QStringLiteral(" · dif ") +
                          metadataDecimal(entry.difficulty) + QStringLiteral(" · rank ") + metadataNumber(entry.rank);
  if (!withFields) return numbers;
  return entry.fields.join(QStringLiteral(", ")) + QStringLiteral(" · ") + numbers;
}

MetadataWorkspacePage::MetadataWorkspacePage(Params params, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)), m_cubit(&read<MetadataWorkspaceCubit>(parent)) {
  setObjectName(QStringLiteral("metadataWorkspacePage"));
  m_stack = new QStackedLayout(this);

  m_loading = new AsyncStatePanel({.state = QvAsyncState::loading,
                                   .title = QStringLiteral("Cargando metadata"),
                                   .message = QStringLiteral("Preparando el borrador privado."),
                                   .variant = AsyncStatePanelVariant::card},
                                  this);
  m_loading->setObjectName(QStringLiteral("metadataLoadingPanel"));
  m_stack->addWidget(m_loading);

  // Captured by the button callbacks in place of `this`; it turns null when the cubit is
  // destroyed, and the press then does nothing.
  const QPointer<MetadataWorkspaceCubit> cubit = m_cubit;
  m_failed = new AsyncStatePanel({.state = QvAsyncState::error,
                                  .title = QStringLiteral("No se pudo abrir el borrador"),
                                  .message = QStringLiteral("Inténtalo de nuevo."),
                                  .action = QvAction::retry(),
                                  .variant = AsyncStatePanelVariant::card,
                                  .onAction = [cubit] { if (cubit) detach(cubit->retry()); }},
                                 this);
  m_failed->setObjectName(QStringLiteral("metadataFailedPanel"));
  m_stack->addWidget(m_failed);

  m_workspace = new QWidget(this);
  m_workspace->setObjectName(QStringLiteral("metadataWorkspace"));
  auto* column = new QVBoxLayout(m_workspace);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kMetadataPageGap);

  auto* header = new QHBoxLayout();
  header->setSpacing(12);
  header->addWidget(createQvTextLabel(tokens::headlineLarge, QStringLiteral("Metadata"), m_workspace));
  // Starts without values or labels; `renderSelector` supplies them before the constructor ends.
  m_selector = new QvDropdownSelector<QString>({.values = {}, .labelOf = {}}, m_workspace);
  m_selector->setObjectName(QStringLiteral("metadataStorefrontSelector"));
  m_selector->setFixedWidth(kSelectorWidth);
  header->addWidget(m_selector);
  header->addStretch(1);
  m_savingIndicator = new QvActivityIndicator(kMetadataStatusIndicator, 0, m_workspace);
  m_savingIndicator->setObjectName(QStringLiteral("metadataSavingIndicator"));
  header->addWidget(m_savingIndicator);
  m_saveStatus = createQvTextLabel(tokens::labelLarge, m_workspace);
  m_saveStatus->setObjectName(QStringLiteral("metadataSaveStatus"));
  header->addWidget(m_saveStatus);
  column->addLayout(header);

  // The conflict text is fixed, so its label is needed just long enough to set it. The error
  // banner's label is kept in a member because `renderHeader` rewrites it.
  QLabel* conflictText = nullptr;
  const QPointer<MetadataWorkspacePage> page(this);
  // Keeping the user's version goes straight to the cubit, while reloading goes through
  // `confirmReload`, as it discards what was typed.
  m_conflictBanner = metadataBanner(
      QStringLiteral("metadataConflictBanner"), tokens::warning, &conflictText,
      {{.label = QStringLiteral("Guardar mi versión"),
        .onPressed = [cubit] { if (cubit) detach(cubit->keepMine()); },
        .name = QStringLiteral("KeepMine")},
       {.label = QStringLiteral("Recargar última versión"),
        .onPressed = [page] { if (page) detach(page->confirmReload()); }}},
      m_workspace);
  conflictText->setText(QStringLiteral("El borrador cambió en otro equipo."));
  column->addWidget(m_conflictBanner);
  m_errorBanner = metadataBanner(QStringLiteral("metadataSaveErrorBanner"), tokens::danger, &m_errorBannerText,
                                 {{.label = QStringLiteral("Reintentar"),
                                   .onPressed = [cubit] { if (cubit) detach(cubit->retry()); }}},
                                 m_workspace);
  column->addWidget(m_errorBanner);

  auto* row = new QHBoxLayout();
  row->setSpacing(kMetadataPageGap);
  // Must exist before the first `render`, which calls `fillFields` whatever the view, and before a
  // coverage row can call `highlight`.
  m_editor = new Editor(m_cubit, m_workspace);
  // The stretch factors share the width 5 : 3 : 3; of 1100 px left after the gaps the editor gets
  // 500 and each panel 300, as far as their minimum widths allow.
  row->addWidget(m_editor, 5);
  const QPointer<MetadataWorkspacePage> self(this);
  m_coverage = new CoveragePanel(
      [self](const MetadataCoverageBo& entry) {
        if (self) self->highlight(entry);
      },
      m_workspace);
  row->addWidget(m_coverage, 3);
  m_validation = new ValidationPanel(m_workspace);
  row->addWidget(m_validation, 3);
  column->addLayout(row, 1);
  m_stack->addWidget(m_workspace);

  // The selector depends on the params and not on the cubit's state, so `render` leaves it out and
  // it is filled here.
  renderSelector();
  connect(m_cubit, &CubitBase::changed, this, &MetadataWorkspacePage::render);
  // `changed` reports later changes only, so the state the cubit already has must be drawn by hand
  // once.
  render();
}

// Refreshes the selector and nothing else: the texts and panels follow the cubit, so a new
// `active` context does not by itself change the draft shown.
void MetadataWorkspacePage::setParams(Params params) {
  m_params = std::move(params);
  renderSelector();
}

// The selector works on uuids, so two contexts with the same storefront stay separate entries; its
// callbacks translate a uuid back to the context or its label. They capture copies of the list and
// of `onContextSelected`, which is why this must run again whenever the params change.
void MetadataWorkspacePage::renderSelector() {
  std::vector<QString> uuids;
  uuids.reserve(static_cast<std::size_t>(m_params.contexts.size()));
  for (const MarketContextBo& context : m_params.contexts) uuids.push_back(context.uuid);
  const QList<MarketContextBo> contexts = m_params.contexts;
  const auto onSelected = m_params.onContextSelected;
  // Eight contexts give a plain menu, nine a searchable one.
  m_selector->setParams({.values = std::move(uuids),
                         .value = m_params.active.uuid,
                         .onChanged =
                             [contexts, onSelected](const QString& uuid) {
                               // A uuid that is not in the captured list selects nothing.
                               for (const MarketContextBo& context : contexts) {
                                 if (context.uuid != uuid) continue;
                                 if (onSelected) onSelected(context);
                                 return;
                               }
                             },
                         .labelOf =
                             [contexts](const QString& uuid) {
                               for (const MarketContextBo& context : contexts)
                                 if (context.uuid == uuid) return context.storefront.toUpper();
                               return QString();
                             },
                         .searchable = contexts.size() > kUnsearchableContexts,
                         .expand = true,
                         .height = 36,
                         .maxMenuHeight = 320});
}

void MetadataWorkspacePage::render() {
  if (!m_cubit) return;
  const MetadataWorkspaceState& state = m_cubit->state();
  // Runs before the view is chosen, so that a loading or failed state without a draft also resets
  // `m_filledUuid`. If this were done only for the workspace view, reopening the same draft would
  // look unchanged and the old texts would stay.
  fillFields(state);
  m_view = viewFor(state);
  switch (m_view) {
    case View::loading:
      // Returning here leaves the hidden workspace as it was; it is brought up to date before it
      // is shown again.
      m_stack->setCurrentWidget(m_loading);
      return;
    case View::failed: {
      // Starts from the panel's present params so that the title and the retry action survive and
      // only the message changes. The message is set every time, which keeps an earlier error's
      // text from lingering.
      AsyncStatePanel::Params params = m_failed->params();
      const QString message = state.error ? state.error->message() : QString();
      params.message = message.isEmpty() ? QStringLiteral("Inténtalo de nuevo.") : message;
      m_failed->setParams(std::move(params));
      m_stack->setCurrentWidget(m_failed);
      return;
    }
    case View::workspace:
      break;
  }
  // Everything inside the workspace is updated before the stack switches to it, so stale content
  // does not show first.
  renderHeader(state);
  m_editor->render(state);
  m_coverage->render(state.analysis);
  m_validation->render(state.analysis);
  m_stack->setCurrentWidget(m_workspace);
}

void MetadataWorkspacePage::fillFields(const MetadataWorkspaceState& state) {
  std::optional<QString> uuid;
  if (state.draft) uuid = state.draft->uuid;
  // Opening draft "a" fills the fields; a newly saved version of "a" compares equal and returns
  // here; a reload goes from "a" to no value and back to "a", which fills twice. At the start both
  // sides are empty, so nothing is written.
  if (uuid == m_filledUuid) return;
  m_filledUuid = uuid;
  m_editor->fill(state.title, state.subtitle, state.keywordField);
}

void MetadataWorkspacePage::renderHeader(const MetadataWorkspaceState& state) {
  const bool saving = state.status == MetadataWorkspaceStatus::saving;
  m_savingIndicator->setVisible(saving);
  m_saveStatus->setText(saveStatusText(state));
  // Both banners depend on the one status value, so they cannot be visible together.
  m_conflictBanner->setVisible(state.status == MetadataWorkspaceStatus::conflict);
  // An error with nothing unsaved changes the status text but brings up no banner, as there is no
  // edit to save again.
  const bool saveFailed = state.status == MetadataWorkspaceStatus::error && state.unsaved;
  m_errorBanner->setVisible(saveFailed);
  if (saveFailed) {
    const QString message = state.error ? state.error->message() : QString();
    m_errorBannerText->setText(message.isEmpty() ? QStringLiteral("No se pudo guardar.") : message);
  }
}

// The page may be destroyed while the question is open. The guard is therefore taken before the
// first suspension, and afterwards members are reached through `self`, not `this`.
Task<void> MetadataWorkspacePage::confirmReload() {
  QPointer<MetadataWorkspacePage> self(this);
  Task<bool> asking = confirmKeywordAction(this, QStringLiteral("¿Recargar la última versión?"),
                                           QStringLiteral("Se descartarán los textos que has escrito y no se han "
                                                          "guardado en este borrador."),
                                           QStringLiteral("Descartar y recargar"), QvButtonTone::danger);
  const bool confirmed = co_await std::move(asking);
  // Declining, a destroyed page and a destroyed cubit all end here with the user's texts
  // untouched.
  if (!confirmed || !self || !self->m_cubit) co_return;
  Task<void> reloading = self->m_cubit->resolveConflict();
  co_await std::move(reloading);
}

void MetadataWorkspacePage::highlight(const MetadataCoverageBo& entry) {
  // An entry without fields gives an empty name, which matches neither line edit and so falls to
  // the keyword field.
  const QString field = entry.fields.isEmpty() ? QString() : entry.fields.first();
  if (field == QLatin1String("title") || field == QLatin1String("subtitle")) {
    QLineEdit* edit = field == QLatin1String("title") ? m_editor->title() : m_editor->subtitle();
    const qsizetype at = edit->text().indexOf(entry.keyword, 0, Qt::CaseInsensitive);
    // An empty keyword is found at position 0, so it needs its own check; otherwise an empty
    // selection would replace the user's. For "editor" in "Photo Editor", `at` is 6 and six
    // characters are selected.
    if (at < 0 || entry.keyword.isEmpty()) return;
    edit->setSelection(static_cast<int>(at), static_cast<int>(entry.keyword.size()));
    return;
  }
  QPlainTextEdit* edit = m_editor->keywords();
  // Offsets in the plain text can be used as cursor positions, because a line break counts as one
  // character in both.
  const qsizetype at = edit->toPlainText().indexOf(entry.keyword, 0, Qt::CaseInsensitive);
  if (at < 0 || entry.keyword.isEmpty()) return;
  QTextCursor cursor = edit->textCursor();
  // The first call puts anchor and position at the start, the second moves the position alone, and
  // the span between them is the selection. For "video" in "foto,video" the cursor goes to 5 and
  // then to 10.
  cursor.setPosition(static_cast<int>(at));
  cursor.setPosition(static_cast<int>(at + entry.keyword.size()), QTextCursor::KeepAnchor);
  // `textCursor()` returned a copy, so the selection takes effect only once it is set back.
  edit->setTextCursor(cursor);
}

}  // namespace qv
