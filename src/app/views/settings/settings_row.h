// One line of a settings card: an optional leading element, the title in semibold with an
// optional grey subtitle under it taking the free width, and an optional control at the end. The
// row itself does nothing when clicked.
#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QHBoxLayout;

namespace qv {

class SettingsRow final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QString title;
    std::optional<QString> subtitle = {};
    QWidget* leading = nullptr;   // taken over
    QWidget* trailing = nullptr;  // taken over
    bool enabled = true;
  };

  explicit SettingsRow(Params params, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  // None (or an empty text) hides the subtitle.
  void setSubtitle(const std::optional<QString>& subtitle);
  QString title() const;
  // Empty while hidden.
  QString subtitle() const;
  QWidget* trailing() const { return m_trailing; }

 private:
  QLabel* m_title;
  QLabel* m_subtitle;
  QWidget* m_trailing;
};

// A white rounded card with a thin border that holds a section's rows one under another.
class SettingsCard final : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsCard(QWidget* parent = nullptr);

  void addRow(QWidget* row, Qt::Alignment alignment = {});
  // A thin line across the card between two rows.
  void addDivider();

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace qv
