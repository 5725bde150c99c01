// The app search's placeholders: the loading skeleton (a spinner over three grey rows that a
// light band sweeps across, one live region "Buscando aplicaciones" for screen readers) and the
// centred message of the idle, empty and failed states (a 34-point icon over a text).
#pragma once

#include "views/components/qv_icon.h"

#include <QString>
#include <QWidget>

class QLabel;

namespace qv {

class QvShimmer;

class AppSearchSkeleton final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRows = 3;

  explicit AppSearchSkeleton(QWidget* parent = nullptr);

  QvShimmer* shimmer() const { return m_shimmer; }

 private:
  QvShimmer* m_shimmer;
};

class SearchMessage final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QvIcon icon;
    QString text;  // plain text, server words included
  };

  static constexpr int kIconSize = 34;

  explicit SearchMessage(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);
  QLabel* textLabel() const { return m_text; }

 private:
  class Icon;

  Params m_params;
  Icon* m_icon;
  QLabel* m_text;
};

}  // namespace qv
