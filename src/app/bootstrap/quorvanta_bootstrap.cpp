// Swaps the start-up screen and the root as the start-up state changes.
#include "bootstrap/quorvanta_bootstrap.h"

#include "bootstrap/bootstrap_app.h"
#include "bootstrap/bootstrap_cubit.h"
#include "bootstrap/quorvanta.h"
#include "core/task.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"

#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

namespace qv {
namespace {

// The old content may be the button whose press led here: it goes once its event is handled.
void retire(QWidget* content) {
  if (!content) return;
  content->hide();
  content->setObjectName(QString());
  content->deleteLater();
}

}  // namespace

QuorvantaBootstrap::QuorvantaBootstrap(BootstrapCubit* cubit, QWidget* parent, ServiceLocator& locator)
    : QWidget(parent), m_cubit(cubit), m_locator(locator) {
  // The start-up screen sets no language of its own: the system's preferences pick one of the
  // supported tables. The root view sets its own scope.
  AppLocalizations::setScope(this, AppLocalizationsDelegate::resolve(QLocale::system().uiLanguages()));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  connect(m_cubit, &CubitBase::changed, this, &QuorvantaBootstrap::rebuild);
  rebuild();
}

BootstrapApp* QuorvantaBootstrap::startupScreen() const { return qobject_cast<BootstrapApp*>(m_content); }

void QuorvantaBootstrap::rebuild() {
  const BootstrapState& state = m_cubit->state();
  if (state.status == BootstrapStatus::ready && m_cubit->globalCubit()) {
    if (auto* root = qobject_cast<Quorvanta*>(m_content); root && root->globalCubit() == m_cubit->globalCubit())
      return;
    retire(m_content);
    m_content = new Quorvanta(m_cubit->globalCubit(), m_locator, this);
    layout()->addWidget(m_content);
    m_content->show();
    return;
  }

  BootstrapApp::Params params{.state = state, .onRetry = [cubit = QPointer<BootstrapCubit>(m_cubit)] {
                                if (cubit) detach(cubit->initialize());
                              }};
  if (auto* screen = startupScreen()) {
    screen->setParams(std::move(params));
    return;
  }
  retire(m_content);
  m_content = new BootstrapApp(std::move(params), this);
  m_content->setObjectName(QStringLiteral("startupScreen"));
  layout()->addWidget(m_content);
  // At once rather than on the layout's queued show, so the swap is complete when this returns.
  m_content->show();
}

}  // namespace qv
