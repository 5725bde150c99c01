// The cells of the tracked-keyword table that show a measurement (`Metric`, `DifficultyMetric`)
// or let the user work on one keyword in place: the note dialog, the tags field and the
// competitor pictures. Notes and tags go to the KeywordsCubit found above the cell at the moment
// of the action.
#pragma once

#include "core/clock.h"
#include "core/task.h"
#include "entities/catalog/page_bo.h"
#include "entities/research/keyword_metric_bo.h"
#include "entities/research/tracked_keyword_bo.h"
#include "entities/research/user_tag_bo.h"
#include "state/keywords/keyword_note_copy.h"
#include "state/keywords/keywords_state.h"
#include "views/components/qv_dropdown_selector.h"
#include "views/components/qv_icon.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;

namespace qv {

class DifficultyProgress;
class KeywordsCubit;
class QvButton;
class QvGlyph;
class QvModalPresenter;

// One line of text cut with an ellipsis at the cell's width; the whole text is kept.
class KeywordCellText final : public QWidget {
  Q_OBJECT

 public:
  KeywordCellText(QString text, const QColor& color, QWidget* parent = nullptr);
  const QString& text() const { return m_text; }
  void setText(QString text, const QColor& color);
  void setText(QString text) { setText(std::move(text), m_color); }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_text;
  QColor m_color;
};

// A local time as day/month/year hour:minute, zero-padded but for the year ("05/03/2025 09:07").
QString keywordMeasuredAt(Instant at);
// "", or " · Última medición: " and the local time.
QString keywordMeasuredSuffix(const std::optional<Instant>& at);

// A measured value and its freshness: the value (fresh), "Pendiente" with a clock, the value with
// a history glyph (stale), or "No disponible" with an error glyph.
class Metric final : public QWidget {
  Q_OBJECT

 public:
  Metric(std::optional<QString> value, KeywordMetricStateBo state, std::optional<Instant> registeredAt,
         QWidget* parent = nullptr);

  static QString textFor(const std::optional<QString>& value, KeywordMetricStateBo state);
  // None for a fresh value.
  static std::optional<QvIcon> iconFor(KeywordMetricStateBo state);

  QString text() const;
  QvGlyph* glyph() const { return m_glyph; }

 private:
  QvGlyph* m_glyph = nullptr;
  KeywordCellText* m_text = nullptr;
};

// A present, fresh or stale difficulty as a bar (a history glyph before it when stale); anything
// else as a `Metric` of the value with one decimal.
class DifficultyMetric final : public QWidget {
  Q_OBJECT

 public:
  DifficultyMetric(std::optional<double> difficulty, KeywordMetricStateBo state, std::optional<Instant> registeredAt,
                   QWidget* parent = nullptr);

  // "Dificultad 42.0 sobre 100", then " · Dato antiguo" when stale and the measurement time.
  static QString tooltipFor(double difficulty, bool stale, const std::optional<Instant>& registeredAt);

  // Exactly one of the two is set.
  DifficultyProgress* bar() const { return m_bar; }
  Metric* metricCell() const { return m_metric; }

 private:
  DifficultyProgress* m_bar = nullptr;
  Metric* m_metric = nullptr;
};

// The user's tags a keyword carries as a dropdown: every choice flips one tag on this keyword.
// Follows the holder itself, so a tag change shows without the table being rebuilt; the field is
// set again only when what it shows changed (the user's tags, this keyword's version on the page,
// whether it may be used), so an open menu stays open through unrelated changes.
class KeywordTagsCell final : public QWidget {
  Q_OBJECT

 public:
  KeywordTagsCell(TrackedKeywordBo keyword, bool busy, QWidget* parent = nullptr);

  // The names of the user's tags the keyword carries, in the user's order, or "Añadir etiqueta".
  static QString fieldText(const QList<UserTagBo>& tags, const TrackedKeywordBo& keyword);
  static bool carries(const TrackedKeywordBo& keyword, const QString& tagUuid);

  QvDropdownSelector<UserTagBo>* selector() const { return m_selector; }
  // The keyword as the table has it now, shown when the holder's page does not hold it.
  void setKeyword(const TrackedKeywordBo& keyword);
  void setBusy(bool busy);

 private:
  // What the field shows.
  struct Shown {
    QList<UserTagBo> tags;
    TrackedKeywordBo keyword;
    bool disabled = false;
    bool operator==(const Shown&) const = default;
  };

  Shown shownNow() const;
  void render();
  void choose(const UserTagBo& tag);

  TrackedKeywordBo m_keyword;
  bool m_busy;
  QPointer<KeywordsCubit> m_cubit;
  std::optional<Shown> m_shown;
  QvDropdownSelector<UserTagBo>* m_selector = nullptr;
};

// The note, or "—", on one line, and the button that opens the note dialog for it.
class KeywordNoteCell final : public QWidget {
  Q_OBJECT

 public:
  explicit KeywordNoteCell(TrackedKeywordBo keyword, QWidget* parent = nullptr);

  KeywordCellText* textLabel() const { return m_text; }
  void setKeyword(const TrackedKeywordBo& keyword);

 private:
  TrackedKeywordBo m_keyword;
  KeywordCellText* m_text = nullptr;
};

// Up to the previews' pictures (a tap opens the app's store page when it has a store id), then
// "Ver" or "+N" further competitors, which opens the competitor drawer.
class KeywordCompetitorsCell final : public QWidget {
  Q_OBJECT

 public:
  explicit KeywordCompetitorsCell(TrackedKeywordBo keyword, QWidget* parent = nullptr);

  // "Ver", or "+" and competitorTotal minus the previews, kept to 0..9999.
  static QString moreLabel(const TrackedKeywordBo& keyword);

  QvButton* moreButton() const { return m_more; }

 private:
  TrackedKeywordBo m_keyword;
  QvButton* m_more = nullptr;
};

// The note dialog's form: a field of at most 4000 characters with its counter, "Cancelar" and
// "Guardar".
class KeywordNoteForm final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxLength = 4000;

  // `keyword.note` is the text the field starts with; `changed`, when the note changed since that
  // text was typed, is the note as it is now, shown above the field with the choice the buttons make.
  KeywordNoteForm(const TrackedKeywordBo& keyword, const std::optional<KeywordNoteBase>& changed,
                  std::function<void()> onCancel, std::function<void(QString)> onSave, QWidget* parent = nullptr);

  QPlainTextEdit* field() const { return m_field; }
  // The note as it is now, when a change is shown and the note is not empty: as high as its
  // lines wrapped at the box's width, up to five, scrolling beyond.
  QPlainTextEdit* currentNote() const { return m_current; }
  QLabel* counter() const { return m_counter; }
  QvButton* cancelButton() const { return m_cancel; }
  QvButton* saveButton() const { return m_save; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void limitLength();
  QWidget* changedNotice(const KeywordNoteBase& now);

  QPlainTextEdit* m_field = nullptr;
  QPlainTextEdit* m_current = nullptr;
  QLabel* m_counter = nullptr;
  QvButton* m_cancel = nullptr;
  QvButton* m_save = nullptr;
};

// Opens the note dialog over `anchor`'s window; after "Guardar" (also without changes) the text
// goes to `saveNote` of the holder above `anchor`, taken before the dialog opens, as typed over
// `keyword`'s version and note as the dialog opened: a reload behind the dialog does not change
// them. Completes once the dialog has closed. The presenter is handed to `opened` for whoever
// needs to reach it. When the workspace goes with the dialog open, an edited text is kept by that
// holder for its owner (`keepUnsavedNote`) with what it was typed over, and so is a saved text
// until the server confirms it; the next opening of the keyword's note starts from the copy,
// showing the note as it is now when it changed since the copy was typed (`openNote`): only a
// "Guardar" with that note on screen goes over the newer version. Dismissing that opening forgets
// the copy.
Task<void> showNoteDialog(QWidget* anchor, TrackedKeywordBo keyword,
                          std::function<void(QvModalPresenter*)> opened = {});

// Opens the competitor drawer for the keyword's ranking apps; completes when it closes.
Task<void> showCompetitorDrawer(QWidget* anchor, TrackedKeywordBo keyword);

}  // namespace qv
