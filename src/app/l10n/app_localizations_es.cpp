// Spanish texts, exactly as the screens show them.
#include "l10n/app_localizations_es.h"

namespace qv {

// Same field order as Texts, as designated initialisers require; the compiler rejects a table
// whose fields are swapped. It cannot tell whether a text sits under the right name, since every
// field is a QString, so check the wording against the field when editing. Accented letters stand
// directly in the literals, which needs the source to be read in the encoding it is saved in.
// homeTrackingNote speaks of "Pausada y retirada", the states that homePausedEntry and
// homeBannedEntry label, so keep the three in step. The texts are whole sentences without
// placeholders: a screen shows them as they are, with nothing to fill in.
AppLocalizationsEs::AppLocalizationsEs()
    : AppLocalizations(QStringLiteral("es"),
                       {
                           .errorOffline = QStringLiteral("No hemos podido conectar con Quorvanta. Inténtalo de nuevo."),
                           .errorValidation = QStringLiteral("Revisa los datos introducidos."),
                           .errorDuplicate = QStringLiteral("Ese registro ya existe."),
                           .errorRateLimit = QStringLiteral("Has realizado demasiadas solicitudes. Inténtalo más tarde."),
                           .errorPermission = QStringLiteral("No tienes permiso para realizar esta acción."),
                           .errorAuthentication = QStringLiteral("Tu sesión no es válida o ha caducado."),
                           .errorNotFound = QStringLiteral("No hemos encontrado lo que buscas."),
                           .errorConflict = QStringLiteral("Los datos han cambiado. Actualiza antes de continuar."),
                           .errorServiceUnavailable = QStringLiteral("El servicio no está disponible temporalmente."),
                           .errorOperationFailed = QStringLiteral("No se ha podido completar la operación."),
                           .authForgotPassword = QStringLiteral("He olvidado mi contraseña"),
                           .accountChangeEmailTitle = QStringLiteral("Cambiar email"),
                           .accountRecoverPasswordTitle = QStringLiteral("Recuperar contraseña"),
                           .accountNewEmailLabel = QStringLiteral("Nuevo email"),
                           .accountEmailLabel = QStringLiteral("Email de tu cuenta"),
                           .accountCurrentPasswordLabel = QStringLiteral("Contraseña actual"),
                           .accountLinkNote = QStringLiteral("Te enviaremos un enlace de un solo uso. No compartas ese correo ni tu contraseña."),
                           .accountClose = QStringLiteral("Cerrar"),
                           .accountCancel = QStringLiteral("Cancelar"),
                           .accountSendLink = QStringLiteral("Enviar enlace"),
                           .homeTitle = QStringLiteral("Tu espacio de trabajo"),
                           .homeLocalCopyNotice = QStringLiteral("Estás viendo tu última copia local. Conecta para actualizarla."),
                           .homeIntro = QStringLiteral("Selecciona una app para revisar sus datos y continuar tu investigación."),
                           .homeAddApp = QStringLiteral("Añadir app"),
                           .homeResearchIdea = QStringLiteral("Investigar una idea"),
                           .homeGettingStarted = QStringLiteral("Cómo empezar"),
                           .homeNextStep = QStringLiteral("Siguiente paso: abre una app, elige su mercado y añade las keywords que quieras seguir."),
                           .homeEntriesTitle = QStringLiteral("Tus apps e investigaciones"),
                           .homeTrackingNote = QStringLiteral("Pausada y retirada describen el estado de seguimiento; no equivalen a cero instalaciones."),
                           .homeTemporaryEntry = QStringLiteral("Investigación · sin posiciones propias"),
                           .homeBannedEntry = QStringLiteral("Retirada de App Store · revisar"),
                           .homePausedEntry = QStringLiteral("Seguimiento pausado"),
                           .homePublishedEntry = QStringLiteral("App publicada"),
                       }) {}

}  // namespace qv
