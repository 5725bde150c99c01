// The dialog that asks for one published app of the portfolio, or finds a store app and tracks
// it on the spot, and hands back the chosen portfolio entry.
#pragma once

#include "core/task.h"
#include "entities/portfolio/app_search_result_bo.h"
#include "entities/portfolio/portfolio_item_bo.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace qv {

class PortfolioCubit;
class PortfolioState;
class QvButton;
class QvProgressBar;

class PublishedAppPicker final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QString storefront;
    std::optional<QString> initialQuery = {};
    // The dialog's answer: the chosen entry, or none when cancelled.
    std::function<void(std::optional<PortfolioItemBo>)> onClose = {};
  };

  static constexpr int kWidth = 620;
  static constexpr int kHeight = 440;

  // Reads the `PortfolioCubit` provided above `parent`.
  explicit PublishedAppPicker(Params params, QWidget* parent);

  QLineEdit* queryField() const { return m_query; }
  QvButton* cancelButton() const { return m_cancel; }
  QLabel* errorLabel() const { return m_error; }
  QvProgressBar* progressBar() const { return m_progress; }
  QWidget* list() const { return m_list; }

  QSize sizeHint() const override { return {kWidth, kHeight}; }

 private:
  void render();
  void rebuildRows(bool busy);
  // What a failed search says in the list, none while the search has not failed.
  std::optional<QString> searchFailureText(const PortfolioState& state) const;
  static bool retryable(const PortfolioState& state);
  // The failure's text and its "Reintentar", in place of the results.
  QWidget* searchFailure(const QString& text, bool retryable, bool busy);
  void addTracked(AppSearchResultBo result);
  void close(std::optional<PortfolioItemBo> item);

  Params m_params;
  QPointer<PortfolioCubit> m_cubit;
  QLineEdit* m_query;
  QLabel* m_error;
  QvProgressBar* m_progress;
  QWidget* m_list;
  QVBoxLayout* m_rows;
  QvButton* m_cancel;
  QString m_rowsKey;  // what the rows were last built from
};

// True while the portfolio runs an operation or a refresh: the research dialogs then refuse to
// close and disable every control that changes something.
bool portfolioBusy(const PortfolioCubit& cubit);

// Opens the picker over `context`'s window with the search panel of the `PortfolioCubit` that
// `context` sees, and answers the chosen entry (none when cancelled or when the view went).
Task<std::optional<PortfolioItemBo>> showPublishedAppPicker(QWidget* context, QString storefront,
                                                            std::optional<QString> initialQuery = {});

}  // namespace qv
