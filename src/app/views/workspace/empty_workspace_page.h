// The page the workspace shows where its home page belongs: the page background, nothing on it.
#pragma once

#include <QWidget>

namespace qv {

class EmptyWorkspacePage final : public QWidget {
  Q_OBJECT

 public:
  explicit EmptyWorkspacePage(QWidget* parent = nullptr);
};

}  // namespace qv
