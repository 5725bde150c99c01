// The worker: gio, loaded here rather than linked, opens the session bus and asks the bus to start
// the Secret Service. Without a session bus gio runs dbus-launch and waits for it, and the
// service's first start takes a while more; on the UI thread that time would hold back the
// sign-in screen, which needs the keychain first.
#include "plugins/secret_service_warm_up.h"

#include <QLibrary>

#include <type_traits>

namespace qv::host {
namespace {

// The few gio and glib calls used here, with gio's pointer types left opaque. The program does not
// link gio: the keychain loads it (through libsecret) at its first call.
struct GioCalls {
  void* (*busGetSync)(int busType, void* cancellable, void** error);
  void* (*connectionCallSync)(void* connection, const char* busName, const char* objectPath,
                              const char* interfaceName, const char* methodName, void* parameters,
                              const void* replyType, int flags, int timeoutMsec, void* cancellable, void** error);
  void* (*variantNew)(const char* format, ...);
  void (*variantUnref)(void* variant);
  void* (*cancellableNew)();
  void (*cancellableCancel)(void* cancellable);
  void (*objectUnref)(void* object);
};

constexpr int kWarmUpSessionBus = 2;  // G_BUS_TYPE_SESSION
constexpr int kWarmUpDefaultTimeout = -1;

// Null where gio is missing. Loaded once; the library stays for the life of the process.
const GioCalls* gioCalls() {
  static const GioCalls* const calls = []() -> const GioCalls* {
    QLibrary library(QStringLiteral("gio-2.0"), 0);
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) return nullptr;
    static GioCalls loaded{};
    bool complete = true;
    const auto resolve = [&](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
      complete = complete && function;
    };
    resolve(loaded.busGetSync, "g_bus_get_sync");
    resolve(loaded.connectionCallSync, "g_dbus_connection_call_sync");
    resolve(loaded.variantNew, "g_variant_new");
    resolve(loaded.variantUnref, "g_variant_unref");
    resolve(loaded.cancellableNew, "g_cancellable_new");
    resolve(loaded.cancellableCancel, "g_cancellable_cancel");
    resolve(loaded.objectUnref, "g_object_unref");
    return complete ? &loaded : nullptr;
  }();
  return calls;
}

}  // namespace

SecretServiceWarmUp::SecretServiceWarmUp() : m_worker([this] { run(); }) {}

SecretServiceWarmUp::~SecretServiceWarmUp() {
  {
    const std::lock_guard lock(m_lock);
    m_stopping = true;
    if (m_cancellable) gioCalls()->cancellableCancel(m_cancellable);
  }
  m_worker.join();
  if (m_cancellable) gioCalls()->objectUnref(m_cancellable);
  if (m_connection) gioCalls()->objectUnref(m_connection);
}

void SecretServiceWarmUp::run() {
  const GioCalls* gio = gioCalls();
  if (gio) {
    void* cancellable = nullptr;
    {
      const std::lock_guard lock(m_lock);
      if (!m_stopping) cancellable = m_cancellable = gio->cancellableNew();
    }
    // gio keeps one session bus connection per process for as long as someone holds it; the
    // keychain's calls get this one.
    if (cancellable) m_connection = gio->busGetSync(kWarmUpSessionBus, cancellable, nullptr);
    if (m_connection) {
      void* reply = gio->connectionCallSync(
          m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "StartServiceByName",
          gio->variantNew("(su)", "org.freedesktop.secrets", 0u), nullptr, 0, kWarmUpDefaultTimeout, cancellable,
          nullptr);
      // No answer (no such service, cancelled) only means the keychain finds out for itself.
      if (reply) gio->variantUnref(reply);
    }
  }
  m_finished = true;
}

}  // namespace qv::host
