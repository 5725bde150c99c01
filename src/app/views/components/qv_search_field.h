// The one-line search box of table toolbars: it reports its text once the user pauses typing,
// clears at once with a button, and shows a shortcut hint while idle and a spinner while searching.
#pragma once

#include "core/clock.h"

#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>

class QLineEdit;

namespace qv {

class QvFrameTicker;
class QvGlyphButton;

enum class QvSearchVariant { table };

// The caller owns the searched text and passes it back as `value`; a shortcut elsewhere focuses
// the box with setFocus().
class QvSearchField : public QWidget {
  Q_OBJECT

 public:
  // Every caller gives the value, both hints and the quiet time: they have no default.
  struct Params {
    QString value;  // the initial text, and a text imposed from outside later
    QString hint;   // shown while the box is not focused
    QString shortcutLabel;  // empty: a box no shortcut reaches, and no hint
    std::chrono::milliseconds debounce;  // quiet time before an edit is reported
    bool loading = false;                // the caller is searching: a spinner shows
    QvSearchVariant variant = QvSearchVariant::table;
    std::function<void(const QString& text)> onChanged = {};
  };

  // What the right-hand end of the box shows, the first that applies.
  enum class Trailing { spinner, clearButton, shortcutHint, nothing };

  static constexpr int kHeight = 36;

  explicit QvSearchField(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  // A new `value` that differs from the previous one and from the text replaces the text, with
  // the caret at its end, and drops the pending change without reporting anything.
  void setParams(Params params);

  QLineEdit* lineEdit() const;
  QString text() const;
  // "Escribe para buscar…" while focused, else the caller's hint.
  QString shownHint() const;
  Trailing trailing() const;
  // An edit waits for the quiet time to pass.
  bool hasPendingChange() const { return m_pending.isActive(); }
  // Null while the text is empty or the spinner shows.
  QWidget* clearButton() const;
  // Empty unless the shortcut hint shows.
  QRect shortcutHintRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Edit;

  void changed(const QString& text);
  void clear();
  void focusChanged();
  void sync();
  int trailingWidth() const;
  QRect trailingBox() const;

  Params m_params;
  Edit* m_edit = nullptr;
  QvGlyphButton* m_clear = nullptr;
  QvFrameTicker* m_spinnerFrames = nullptr;
  TimerHandle m_pending;
};

}  // namespace qv
