// The pagination bar under paged tables: the range of rows shown, previous and next page, the
// page number and the page-size select.
#pragma once

#include "views/components/qv_select.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;

namespace qv {

class QvButton;

class QvPagination : public QWidget {
  Q_OBJECT

 public:
  // Every caller gives the page, the page count, the page size, the total and the size options.
  struct Params {
    int page;       // from 1
    int pageCount;  // at least 1; see pageCountFor()
    int pageSize;
    qint64 total;  // rows in all pages
    std::vector<int> pageSizeOptions;
    std::function<void(int page)> onPageChanged = {};
    std::function<void(int pageSize)> onPageSizeChanged = {};
    bool loading = false;  // both arrows off while a page loads
  };

  explicit QvPagination(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  // Callbacks are always taken over; only the parts whose text or state changed repaint.
  void setParams(Params params);

  // The page count of `total` rows at `pageSize` per page: rounded up, at least 1, and at most
  // INT_MAX so that it fits the int the bar takes. A page size under 1 counts as one page.
  static int pageCountFor(qint64 total, int pageSize);
  // "F–L de T": the first and last row of the page (0–0 for an empty list) and the total.
  static QString rangeText(const Params& params);

  QLabel* rangeLabel() const { return m_range; }
  QLabel* pageLabel() const { return m_pageText; }
  QvButton* previousButton() const { return m_previous; }
  QvButton* nextButton() const { return m_next; }
  QvSelect<int>* pageSizeSelect() const { return m_pageSize; }

 private:
  void apply();
  void goTo(int page);
  QvSelect<int>::Params selectParams() const;

  Params m_params;
  QLabel* m_range = nullptr;
  QvButton* m_previous = nullptr;
  QLabel* m_pageText = nullptr;
  QvButton* m_next = nullptr;
  QvSelect<int>* m_pageSize = nullptr;
};

}  // namespace qv
