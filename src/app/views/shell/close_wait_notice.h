// What the window shows while its close waits for an answer (core/close_waits.h): what it waits
// for, what happens then, and a running bar. It has no buttons: the window closes by itself once
// the answer is in, or once the wait's limit has passed.
#pragma once

#include <QWidget>

class QLabel;

namespace qv {

class CloseWaitNotice final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 440;

  explicit CloseWaitNotice(QWidget* parent = nullptr);

  void setReason(const QString& title, const QString& detail);
  QString title() const;
  QString detail() const;

 private:
  QLabel* m_title;
  QLabel* m_detail;
};

}  // namespace qv
