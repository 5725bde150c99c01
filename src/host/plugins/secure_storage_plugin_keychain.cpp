// qtkeychain jobs as awaitable outcomes, with qtkeychain's errors named in words.
#include "plugins/secure_storage_plugin_keychain.h"

#include "plugins/secret_service_warm_up.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

namespace qv::host {
namespace {

// The credential store classifies failures by the words of the code ("denied" is access denied),
// so the numeric enumerator would lose the distinction.
QString errorCode(QKeychain::Error error) {
  switch (error) {
    case QKeychain::NoError: return QStringLiteral("no_error");
    case QKeychain::EntryNotFound: return QStringLiteral("entry_not_found");
    case QKeychain::CouldNotDeleteEntry: return QStringLiteral("could_not_delete_entry");
    case QKeychain::AccessDeniedByUser: return QStringLiteral("access_denied_by_user");
    case QKeychain::AccessDenied: return QStringLiteral("access_denied");
    case QKeychain::NoBackendAvailable: return QStringLiteral("no_backend_available");
    case QKeychain::NotImplemented: return QStringLiteral("not_implemented");
    case QKeychain::OtherError: return QStringLiteral("other_error");
  }
  // A value without a case above comes back as its decimal digits, so the code is never empty.
  return QString::number(static_cast<int>(error));
}

// Runs a prepared job to its end and turns its result into an outcome; read, write and remove all
// pass through here. It takes ownership of `job`, which must be on the heap and not yet started.
template <typename Job>
QCoro::Task<SecureStorageOutcome> runJob(Job* job) {
  // The job's error and text are read after it has finished, and `owner` deletes it when the
  // coroutine ends, so it must not also delete itself.
  job->setAutoDelete(false);
  job->setInsecureFallback(false);
  std::unique_ptr<Job> owner(job);
  job->start();
  co_await qCoro(job, &QKeychain::Job::finished);
  SecureStorageOutcome outcome;
  if (job->error() == QKeychain::NoError) {
    outcome.ok = true;
  } else if (job->error() == QKeychain::EntryNotFound) {
    // A missing item is an answer, not a failure.
    outcome.ok = true;
  } else {
    outcome.errorCode = errorCode(job->error());
    outcome.errorMessage = job->errorString();
  }
  // Only the read job has textData(), so the other job types must not compile this branch. For a
  // missing item `ok` is true and `value` stays as it was constructed.
  if constexpr (std::is_same_v<Job, QKeychain::ReadPasswordJob>) {
    if (job->error() == QKeychain::NoError) outcome.value = job->textData();
  }
  co_return outcome;
}

}  // namespace

KeychainSecureStoragePlugin::KeychainSecureStoragePlugin(QString service) : m_service(std::move(service)) {}

// Defined here, where SecretServiceWarmUp is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
KeychainSecureStoragePlugin::~KeychainSecureStoragePlugin() = default;

void KeychainSecureStoragePlugin::prepare() {
  // The object is kept after its worker has finished, because it holds the bus connection open for
  // the jobs. Destroying the plug-in waits for the worker.
  if (!m_warmUp) m_warmUp = std::make_unique<SecretServiceWarmUp>();
}

QCoro::Task<SecureStorageOutcome> KeychainSecureStoragePlugin::read(QString account, SecureStorageOptions options) {
  auto* job = new QKeychain::ReadPasswordJob(serviceFor(options));
  job->setKey(account);
  co_return co_await runJob(job);
}

QCoro::Task<SecureStorageOutcome> KeychainSecureStoragePlugin::write(QString account, QString value,
                                                                    SecureStorageOptions options) {
  auto* job = new QKeychain::WritePasswordJob(serviceFor(options));
  job->setKey(account);
  job->setTextData(value);
  co_return co_await runJob(job);
}

QCoro::Task<SecureStorageOutcome> KeychainSecureStoragePlugin::remove(QString account, SecureStorageOptions options) {
  auto* job = new QKeychain::DeletePasswordJob(serviceFor(options));
  job->setKey(account);
  // Removing an item that is not there succeeds, since runJob() counts EntryNotFound as ok.
  co_return co_await runJob(job);
}

}  // namespace qv::host
