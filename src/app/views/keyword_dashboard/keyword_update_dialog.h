// "Actualizar datos": the user picks what the server measures again (the active market context,
// the selected keywords, the whole app or its ratings) and the request goes to KeywordsCubit,
// which queues it and polls the job. A paused app asks once more, since the request reactivates
// its measurement. The dialog reads the selection of the state it was opened with; the holder
// checks it again when the request runs.
#pragma once

#include "core/task.h"
#include "entities/analytics/product_analytics_bo.h"
#include "state/keywords/keywords_state.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QRadioButton;

namespace qv {

class QvButton;

// The scopes offered, in order: context and keywords always, app and ratings only for an app
// that is not temporary.
QList<UpdateScopeBo> offeredUpdateScopes(bool temporaryApp);
QString updateScopeLabel(UpdateScopeBo scope, qsizetype selectedCount);

class KeywordUpdateDialog final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    qsizetype selectedCount;
    bool temporaryApp;
    // The dialog's answer: the chosen scope, or none for "Cancelar".
    std::function<void(std::optional<UpdateScopeBo>)> onClose;
  };

  static constexpr int kWidth = 430;

  explicit KeywordUpdateDialog(Params params, QWidget* parent = nullptr);

  UpdateScopeBo chosen() const { return m_chosen; }
  // The radio button of an offered scope; null for one not offered.
  QRadioButton* choice(UpdateScopeBo scope) const { return m_choices.value(scope); }
  QvButton* cancelButton() const { return m_cancel; }
  QvButton* requestButton() const { return m_request; }

 private:
  void answer(std::optional<UpdateScopeBo> scope);

  Params m_params;
  UpdateScopeBo m_chosen;
  QMap<UpdateScopeBo, QRadioButton*> m_choices;
  QvButton* m_cancel;
  QvButton* m_request;
};

// A short question with "Cancelar" and a confirming button; used before the keyword workspace
// does something the user may not expect.
class KeywordConfirmationForm final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QString title;
    QString message;
    QString confirmLabel;
    std::function<void(bool confirmed)> onAnswer;
  };

  static constexpr int kWidth = 440;

  explicit KeywordConfirmationForm(Params params, QWidget* parent = nullptr);

  QvButton* cancelButton() const { return m_cancel; }
  QvButton* confirmButton() const { return m_confirm; }

 private:
  Params m_params;
  QvButton* m_cancel;
  QvButton* m_confirm;
};

// Asks over `anchor`'s window; true only through the confirming button (Escape, a click outside
// or "Cancelar" answer false, and so does a window that goes first).
Task<bool> askKeywordConfirmation(QWidget* anchor, QString title, QString message, QString confirmLabel);

// The whole request: the scope dialog, the paused-app confirmation when `paused`, then
// `KeywordsCubit::requestDataUpdate` of the holder `anchor` sees (not awaited). Stops without a
// scope, without confirmation, or once `anchor` has gone.
Task<void> showKeywordUpdateDialog(QWidget* anchor, KeywordsState state, bool paused, bool temporaryApp);

}  // namespace qv
