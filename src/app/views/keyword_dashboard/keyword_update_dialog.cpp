// The data-update dialog, the paused-app question and the flow that joins them.
#include "views/keyword_dashboard/keyword_update_dialog.h"

#include "state/keywords/keywords_cubit.h"
#include "views/components/qv_button.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/navigation/view_scope.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

namespace qv {

namespace {

// The button comes without a press handler; setUpdateDialogPress adds it later, once the handler
// has a guarded pointer to its dialog to capture.
QvButton* updateDialogButton(const QString& label, QvButtonTone tone, const QString& name, QWidget* parent) {
  auto* button = new QvButton(
      {.label = label, .tone = tone, .size = QvButtonSize::medium, .variant = QvButtonVariant::text}, parent);
  button->setObjectName(name);
  return button;
}

// Swaps only the handler: the button's current params are copied, onPressed is replaced and the
// whole set goes back, so the label, tone, size and variant given at creation survive.
void setUpdateDialogPress(QvButton* button, std::function<void()> onPressed) {
  QvButton::Params params = button->params();
  params.onPressed = std::move(onPressed);
  button->setParams(std::move(params));
}

// Shows `content` as a modal over `anchor`'s window and waits for `answered`, which the content
// sets before it closes; a modal dismissed any other way leaves it unset.
template <typename T>
Task<std::optional<T>> runUpdateDialogModal(QWidget* anchor, QWidget* content, int width,
                                            std::shared_ptr<std::optional<T>> answered,
                                            std::shared_ptr<QPointer<QvModalPresenter>> presenter) {
  *presenter = QvModalPresenter::present(anchor, {.content = content, .width = width, .dismissOnBackdropPress = true});
  // The shared holder is filled before the first suspension, so the content's answer callback,
  // which was built before any presenter existed, finds the modal by the time a button can be
  // pressed.
  const QPointer<QvModalPresenter> shown = *presenter;
  // With no presenter there is nothing to wait for, and the still empty answer is returned, which
  // callers treat like a dismissal.
  if (shown) {
    Task<void> closing = shown->waitClosed();
    co_await std::move(closing);
  }
  // Read only after the modal has closed; a press on the backdrop leaves it empty.
  co_return *answered;
}

}  // namespace

// The order here is the order of the radio buttons. A temporary app gets two scopes, any other app
// four.
QList<UpdateScopeBo> offeredUpdateScopes(bool temporaryApp) {
  QList<UpdateScopeBo> scopes{UpdateScopeBo::context, UpdateScopeBo::keywords};
  if (!temporaryApp) scopes << UpdateScopeBo::app << UpdateScopeBo::ratings;
  return scopes;
}

// The count matters to the keywords label alone: 3 gives "Keywords seleccionadas (3)", while the
// other labels ignore it.
QString updateScopeLabel(UpdateScopeBo scope, qsizetype selectedCount) {
  switch (scope) {
    case UpdateScopeBo::context: return QStringLiteral("Contexto activo");
    case UpdateScopeBo::keywords: return QStringLiteral("Keywords seleccionadas (%1)").arg(selectedCount);
    case UpdateScopeBo::app: return QStringLiteral("Toda la app");
    case UpdateScopeBo::ratings: return QStringLiteral("Valoraciones de la app");
  }
  // Reached only by a value outside the listed scopes. The switch has no default, so a compiler
  // that checks enum switches can point at a scope added without a label.
  return QString();
}

// ---- KeywordUpdateDialog

KeywordUpdateDialog::KeywordUpdateDialog(Params params, QWidget* parent)
    : QWidget(parent),
      m_params(std::move(params)),
      m_chosen(m_params.selectedCount > 0 ? UpdateScopeBo::keywords : UpdateScopeBo::context) {
  // The initialiser of m_chosen reads m_params, since params has been moved from by then, so
  // m_params must stay declared before m_chosen. The preselection is always an offered, enabled
  // scope: keywords with 3 selected, context with 0.
  setObjectName(QStringLiteral("keywordUpdateDialog"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  QLabel* title = createQvTextLabel(tokens::headlineMedium, QStringLiteral("Actualizar datos"), this);
  title->setObjectName(QStringLiteral("keywordUpdateTitle"));
  column->addWidget(title);
  QLabel* text = createQvTextLabel(
      tokens::bodyMedium,
      QStringLiteral("La solicitud se pondrá en cola. Puedes seguir trabajando mientras se completa."), this);
  text->setObjectName(QStringLiteral("keywordUpdateText"));
  text->setWordWrap(true);
  column->addWidget(text);

  auto* group = new QButtonGroup(this);
  group->setExclusive(true);
  const QPointer<KeywordUpdateDialog> self(this);
  for (const UpdateScopeBo scope : offeredUpdateScopes(m_params.temporaryApp)) {
    auto* radio = new QRadioButton(updateScopeLabel(scope, m_params.selectedCount), this);
    radio->setObjectName(QStringLiteral("keywordUpdateScope_") + updateScopeName(scope));
    // Set before the toggled connection exists, so the initial check does not run the handler;
    // m_chosen already holds this scope.
    radio->setChecked(scope == m_chosen);
    // Without a selection the keywords choice stays visible as "(0)" but cannot be picked, so the
    // dialog never answers with keywords for an empty selection.
    radio->setEnabled(scope != UpdateScopeBo::keywords || m_params.selectedCount > 0);
    group->addButton(radio);
    // A change of choice toggles two radios, the old one off and the new one on; only the one
    // turned on may write m_chosen.
    connect(radio, &QRadioButton::toggled, this, [self, scope](bool checked) {
      if (self && checked) self->m_chosen = scope;
    });
    m_choices.insert(scope, radio);
    column->addWidget(radio);
  }

  auto* actions = new QHBoxLayout();
  actions->setSpacing(8);
  actions->addStretch(1);
  m_cancel = updateDialogButton(QStringLiteral("Cancelar"), QvButtonTone::secondary,
                                QStringLiteral("keywordUpdateCancel"), this);
  m_request = updateDialogButton(QStringLiteral("Solicitar"), QvButtonTone::primary,
                                 QStringLiteral("keywordUpdateRequest"), this);
  // Cancel answers with an empty scope, which the flow below handles exactly like a press on the
  // backdrop.
  setUpdateDialogPress(m_cancel, [self] {
    if (self) self->answer(std::nullopt);
  });
  // m_chosen is read at the press, not when the handler is built, so the latest choice is sent.
  setUpdateDialogPress(m_request, [self] {
    if (self) self->answer(self->m_chosen);
  });
  actions->addWidget(m_cancel);
  actions->addWidget(m_request);
  column->addSpacing(4);
  column->addLayout(actions);
}

// Both buttons end here. The dialog does not close itself: that is left to onClose, and without
// one a press does nothing. No member may be touched after the call.
void KeywordUpdateDialog::answer(std::optional<UpdateScopeBo> scope) {
  // A copy: answering closes and deletes this dialog.
  if (const auto onClose = m_params.onClose) onClose(scope);
}

// ---- KeywordConfirmationForm

KeywordConfirmationForm::KeywordConfirmationForm(Params params, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("keywordConfirmation"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  QLabel* title = createQvTextLabel(tokens::headlineMedium, m_params.title, this);
  title->setObjectName(QStringLiteral("keywordConfirmationTitle"));
  column->addWidget(title);
  QLabel* message = createQvTextLabel(tokens::bodyMedium, m_params.message, this);
  message->setObjectName(QStringLiteral("keywordConfirmationMessage"));
  message->setWordWrap(true);
  column->addWidget(message);

  auto* actions = new QHBoxLayout();
  actions->setSpacing(8);
  actions->addStretch(1);
  m_cancel = updateDialogButton(QStringLiteral("Cancelar"), QvButtonTone::secondary,
                                QStringLiteral("keywordConfirmationCancel"), this);
  m_confirm = updateDialogButton(m_params.confirmLabel, QvButtonTone::primary,
                                 QStringLiteral("keywordConfirmationConfirm"), this);
  const QPointer<KeywordConfirmationForm> self(this);
  // One handler serves both buttons. It copies onAnswer to a local first, because the answer
  // closes the modal and the form may go with it, m_params included.
  const auto answer = [self](bool confirmed) {
    if (!self) return;
    if (const auto onAnswer = self->m_params.onAnswer) onAnswer(confirmed);
  };
  setUpdateDialogPress(m_cancel, [answer] { answer(false); });
  setUpdateDialogPress(m_confirm, [answer] { answer(true); });
  actions->addWidget(m_cancel);
  actions->addWidget(m_confirm);
  column->addSpacing(4);
  column->addLayout(actions);
}

// Gives true only when the confirm button was pressed; cancel, a press on the backdrop, a null
// anchor and a modal that could not be shown all give false.
Task<bool> askKeywordConfirmation(QWidget* anchor, QString title, QString message, QString confirmLabel) {
  if (!anchor) co_return false;
  auto answered = std::make_shared<std::optional<bool>>();
  auto presenter = std::make_shared<QPointer<QvModalPresenter>>();
  auto* form = new KeywordConfirmationForm({.title = std::move(title),
                                            .message = std::move(message),
                                            .confirmLabel = std::move(confirmLabel),
                                            .onAnswer = [answered, presenter](bool confirmed) {
                                              *answered = confirmed;
                                              // The answer is stored before the close, because
                                              // closing wakes the coroutine that reads it.
                                              if (QvModalPresenter* shown = *presenter) shown->closeModal();
                                            }});
  Task<std::optional<bool>> asking =
      runUpdateDialogModal<bool>(anchor, form, KeywordConfirmationForm::kWidth, answered, presenter);
  const std::optional<bool> confirmed = co_await std::move(asking);
  co_return confirmed.value_or(false);
}

// Asks for the scope, then, for a paused app, for consent, and only then requests the update. The
// selected count and the paused flag are those of the moment of the call; the request carries just
// the scope and the consent.
Task<void> showKeywordUpdateDialog(QWidget* anchor, KeywordsState state, bool paused, bool temporaryApp) {
  if (!anchor) co_return;
  // The anchor can be destroyed while a modal is open, so the code after each wait goes through
  // this guarded pointer instead of the raw one.
  const QPointer<QWidget> view(anchor);
  auto answered = std::make_shared<std::optional<UpdateScopeBo>>();
  auto presenter = std::make_shared<QPointer<QvModalPresenter>>();
  auto* dialog = new KeywordUpdateDialog({.selectedCount = state.selectedIds.size(),
                                          .temporaryApp = temporaryApp,
                                          .onClose = [answered, presenter](std::optional<UpdateScopeBo> scope) {
                                            *answered = scope;
                                            if (QvModalPresenter* shown = *presenter) shown->closeModal();
                                          }});
  Task<std::optional<UpdateScopeBo>> choosing =
      runUpdateDialogModal<UpdateScopeBo>(anchor, dialog, KeywordUpdateDialog::kWidth, answered, presenter);
  const std::optional<UpdateScopeBo> scope = co_await std::move(choosing);
  // Empty covers both cancel and dismissal; either ends the flow with no request.
  if (!scope || !view) co_return;

  // Stays false for an app that is not paused, so true always means that the user agreed to
  // reactivate measurement.
  bool confirmPaused = false;
  if (paused) {
    Task<bool> asking = askKeywordConfirmation(
        view, QStringLiteral("La app está pausada"),
        QStringLiteral("Esta solicitud reactivará la medición seleccionada. ¿Quieres continuar?"),
        QStringLiteral("Continuar"));
    confirmPaused = co_await std::move(asking);
    if (!confirmPaused || !view) co_return;
  }
  // The cubit is looked up after the last question, so none is held across the waits, and without
  // one nothing is requested. The request is detached: this flow ends without waiting for it.
  if (KeywordsCubit* cubit = lookup<KeywordsCubit>(view)) detach(cubit->requestDataUpdate(*scope, confirmPaused));
}

}  // namespace qv
