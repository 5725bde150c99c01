// The home page's error toasts and reports, its informative toasts, and the error report and
// feedback dialogs.
#include "views/home/home_page.h"

#include "core/support_error_codes.h"
#include "l10n/app_localizations_context.h"
#include "state/auth/global_cubit.h"
#include "state/reporting/reporting_cubit.h"
#include "views/home/error_report_dialog.h"
#include "views/home/feedback_dialog.h"
#include "views/navigation/view_scope.h"
#include "views/shell/global_overlay_host.h"

namespace qv {

namespace {

// What one error toast knows of its report: the id, once the backend gave one.
using KnownReport = std::shared_ptr<std::optional<std::int64_t>>;

// "Informar": the dialog for the report already known, else for the report still being sent
// (shared, never sent twice), else nothing.
Task<void> openReportFor(QPointer<HomePage> page, QPointer<ReportingCubit> reporting, AppError error,
                         QString supportCode, KnownReport known) {
  if (*known) {
    if (page) page->showErrorReportDialog(**known, supportCode);
    co_return;
  }
  if (!reporting) co_return;
  auto reportingNow = reporting->ensureErrorReported(error, supportCode);
  const std::optional<std::int64_t> reportId = co_await std::move(reportingNow);
  if (!reportId) co_return;
  *known = reportId;
  if (page) page->showErrorReportDialog(*reportId, supportCode);
}

// After a dialog's send: once it went through, the dialog closes and the thanks are shown; a
// failure keeps the dialog open with the holder's error and the typed text.
void afterSend(const QPointer<HomePage>& page, const QPointer<ReportingCubit>& reporting,
               const GlobalOverlayHost::ModalClose<bool>& close, QString toastId, QString thanks) {
  if (!page || !reporting || reporting->state().status() != ReportingStatus::loaded) return;
  close(true);
  if (GlobalOverlayHost* host = page->overlayHost()) {
    host->showToast({.id = std::move(toastId), .message = std::move(thanks), .tone = QvToastTone::success});
  }
}

Task<void> sendErrorInformation(QPointer<HomePage> page, QPointer<ReportingCubit> reporting, std::int64_t reportId,
                                QString text, GlobalOverlayHost::ModalClose<bool> close) {
  if (!reporting) co_return;
  auto sending = reporting->addInformation(reportId, text);
  co_await std::move(sending);
  afterSend(page, reporting, close, QStringLiteral("error-reported"),
            QStringLiteral("Gracias. Hemos recibido la información del error."));
}

Task<void> sendFeedbackText(QPointer<HomePage> page, QPointer<ReportingCubit> reporting, QString text,
                            GlobalOverlayHost::ModalClose<bool> close) {
  if (!reporting) co_return;
  auto sending = reporting->sendFeedback(text);
  co_await std::move(sending);
  afterSend(page, reporting, close, QStringLiteral("feedback-sent"), QStringLiteral("Gracias. Hemos recibido tu feedback."));
}

}  // namespace

Task<void> HomePage::presentErrorToast(AppError error, QString source) {
  const QString supportCode = SupportErrorCodes::forError(error, source);
  // The ordinary end of a session and the update gate at work are neither shown nor reported.
  if (error.isExpectedInterruption()) co_return;
  QPointer<HomePage> self(this);
  QPointer<ReportingCubit> reporting = lookup<ReportingCubit>(this);

  QString incident;
  if (error.reportId()) incident = QString::number(*error.reportId());
  else if (reporting) incident = reporting->incidentIdFor(error);
  else incident = QString::number(m_params.clock->now().time_since_epoch().count());
  // Network failures of one source share a toast; any other failure gets its own, and the same
  // error object shown again finds its toast by its remembered incident id.
  const bool network = error.code() == AppErrorCode::offline || error.code() == AppErrorCode::serviceUnavailable;
  const QString id = network ? QStringLiteral("error-network-") + source
                             : QStringLiteral("error-%1-%2-%3").arg(source, supportCode, incident);

  auto known = std::make_shared<std::optional<std::int64_t>>(error.reportId());
  showToast({.id = id,
             .message = localizedError(this, error) + QStringLiteral(" · Código ") + supportCode,
             .tone = QvToastTone::danger,
             .persistent = true,
             .action = QvAction::report(),
             .onAction = [self, reporting, error, supportCode, known] {
               detach(openReportFor(self, reporting, error, supportCode, known));
             }});

  if (!reporting) co_return;
  auto reportingNow = reporting->ensureErrorReported(error, supportCode);
  const std::optional<std::int64_t> reportId = co_await std::move(reportingNow);
  // The id lives with the toast's handler, whether or not the page is still there.
  if (reportId) *known = reportId;
}

void HomePage::showInformativeToast(const QString& id, const QString& message) {
  showToast({.id = id, .message = message, .tone = QvToastTone::info, .persistent = false});
}

void HomePage::showErrorReportDialog(std::int64_t reportId, QString supportCode) {
  QPointer<ReportingCubit> reporting = lookup<ReportingCubit>(this);
  if (!m_overlayHost || !reporting) return;
  QPointer<HomePage> self(this);
  detach(m_overlayHost->showModal<bool>(
      QStringLiteral("error-report-") + QString::number(reportId),
      [self, reporting, reportId, supportCode](GlobalOverlayHost::ModalClose<bool> close) -> QWidget* {
        return new ErrorReportDialog(
            {.supportCode = supportCode,
             .reporting = reporting,
             .onClose = [close] { close(std::nullopt); },
             .onSubmit = [self, reporting, reportId, close](QString text) {
               detach(sendErrorInformation(self, reporting, reportId, std::move(text), close));
             }});
      }));
}

void HomePage::showFeedbackDialog() {
  QPointer<ReportingCubit> reporting = lookup<ReportingCubit>(this);
  if (!m_overlayHost || !reporting) return;
  const QString email = m_global ? m_global->state().profile.email : QString();
  QPointer<HomePage> self(this);
  detach(m_overlayHost->showModal<bool>(
      QStringLiteral("feedback"), [self, reporting, email](GlobalOverlayHost::ModalClose<bool> close) -> QWidget* {
        return new FeedbackDialog(
            {.email = email,
             .reporting = reporting,
             .onClose = [close] { close(std::nullopt); },
             .onSubmit = [self, reporting, close](QString text) {
               detach(sendFeedbackText(self, reporting, std::move(text), close));
             }});
      }));
}

}  // namespace qv
