// The academy sheet's status pages, panes and lesson pane, its watches (errors, session,
// application lifecycle) and its presentation over the window.
#include "views/academy/academy_sheet.h"

#include "core/support_error_codes.h"
#include "core/task.h"
#include "state/academy/academy_cubit.h"
#include "state/auth/global_cubit.h"
#include "views/academy/academy_audio_panel.h"
#include "views/academy/academy_lesson_list.h"
#include "views/academy/academy_pdf_module.h"
#include "views/components/qv_activity_indicator.h"
#include "views/components/qv_bottom_sheet.h"
#include "views/components/qv_button.h"
#include "views/components/qv_divider.h"
#include "views/components/qv_layout_items.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"
#include "views/components/qv_wrap_layout.h"
#include "views/navigation/view_scope.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

namespace qv {
namespace {

// A widget that puts its first child in its middle.
QWidget* academySheetCentred(QWidget* child, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(24, 24, 24, 24);
  // Equal stretches above and below share the spare height, which keeps the child in the vertical
  // middle.
  layout->addStretch(1);
  layout->addWidget(child, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  // sync() and syncLessonPane() find the page again through the child's parentWidget(), so the
  // child has to stay a direct child of box.
  child->setParent(box);
  return box;
}

// The parent may be null when the label goes straight into academySheetCentred(), which gives it
// one.
QLabel* academySheetMessage(const QString& name, QWidget* parent) {
  QLabel* label = createQvTextLabel(tokens::bodyMedium, tokens::secondaryText, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// A one-pixel line in the border colour between the two panes.
class AcademyPaneDivider final : public QWidget {
 public:
  explicit AcademyPaneDivider(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), tokens::border);
  }
};

// The panes place themselves by the room the body gives them.
class AcademyPanes final : public QWidget {
 public:
  AcademyPanes(std::function<void()> place, QWidget* parent) : QWidget(parent), m_place(std::move(place)) {}

 protected:
  // Called without a test, so the callback must not be empty. The panes have no layout; without
  // this call their children would keep the old geometry when the page stack resizes them.
  void resizeEvent(QResizeEvent*) override { m_place(); }

 private:
  std::function<void()> m_place;
};

bool academySignedInAs(const GlobalState& state, const QString& email) {
  // A session that is logging out already counts as ended. The email must match too, so signing in
  // under another account is not taken for the same session, and a state without an email compares
  // as an empty one.
  return state.isAuthenticated() && state.status != GlobalStatus::loggingOut && state.email.value_or(QString()) == email;
}

}  // namespace

QString academyClockText(std::int64_t milliseconds) {
  // Negative positions count as 0 and fractions of a second are dropped: 59,999 ms is still 59
  // seconds.
  const std::int64_t seconds = std::max<std::int64_t>(0, milliseconds) / 1000;
  // Seconds are padded to two digits, minutes are not and never turn into hours: 65,000 ms gives
  // "1:05" and 3,661,000 ms gives "61:01".
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString academyAttachmentLabel(const AcademyAttachmentBo& attachment) {
  // 1,572,864 bytes divided by 1,048,576 gives "1.5 MB" in the label; a negative size is shown as
  // 0.0.
  const double mebibytes = double(std::max<std::int64_t>(0, attachment.sizeBytes)) / 1'048'576.0;
  return attachment.title + QStringLiteral(" · ") + QString::number(mebibytes, 'f', 1) + QStringLiteral(" MB");
}

QString academyRateLabel(double rate) {
  // QString::number() drops trailing zeros and uses a point in every locale, so 1.0 arrives as "1"
  // and becomes "1.0x", while 1.25 becomes "1.25x".
  QString text = QString::number(rate);
  if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
  return text + QStringLiteral("x");
}

// Both cubits are looked up from the parent, so they must be provided there before the sheet is
// made; presentAcademySheet() does it in that order.
AcademySheet::AcademySheet(Params params, QWidget* parent)
    : QWidget(parent),
      m_params(std::move(params)),
      m_cubit(&read<AcademyCubit>(parent)),
      m_global(&read<GlobalCubit>(parent)) {
  setObjectName(QStringLiteral("academySheet"));
  // The widgets have to exist before the first state is heard, because heard() and sync() write to
  // them without testing them.
  build();
  connect(m_cubit, &CubitBase::changed, this, &AcademySheet::heard);
  connect(m_global, &CubitBase::changed, this, &AcademySheet::sessionChanged);
  // Back in front: is the academy still on, and the open lesson still there? Anything else
  // (inactive, hidden, suspended): the progress so far goes to the queue.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    // The application can change state after the cubit has gone or closed; then there is nothing
    // to check or store.
    if (!m_cubit || m_cubit->isClosed()) return;
    if (state == Qt::ApplicationActive) detach(m_cubit->checkAccess());
    else detach(m_cubit->persist());
  });
  // The holder may have failed already while it was being made.
  heard();
  sync();
}

AcademySheet::~AcademySheet() = default;

// Makes the pages and their fixed controls once. Later states only choose the current page and
// fill it in, while the PDF viewer and the attachment buttons are created on demand by syncPdf()
// and syncAttachments().
void AcademySheet::build() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  m_pages = new QStackedWidget(this);
  column->addWidget(m_pages);

  m_loadingPage = academySheetCentred(new QvActivityIndicator(32), m_pages);
  m_loadingPage->setObjectName(QStringLiteral("academyLoading"));
  m_pages->addWidget(m_loadingPage);

  m_panes = new AcademyPanes([this] { placePanes(); }, m_pages);
  m_panes->setObjectName(QStringLiteral("academyPanes"));
  // The callbacks below hold this guarded pointer instead of the sheet, so a press that arrives
  // after the cubit has gone does nothing.
  const QPointer<AcademyCubit> cubit = m_cubit;
  m_list = new AcademyLessonList({.onSearch =
                                      [cubit](const QString& text) {
                                        if (cubit) detach(cubit->search(text));
                                      },
                                  .onSelect =
                                      [cubit](const AcademyLessonBo& lesson) {
                                        if (cubit) detach(cubit->select(lesson));
                                      },
                                  .onMore =
                                      [cubit] {
                                        // Loading more repeats the query the cubit's state holds
                                        // at the time of the press, not the text in the search
                                        // field.
                                        if (cubit) detach(cubit->search(cubit->state().query, false, true));
                                      }},
                                 m_panes);
  m_paneDivider = new AcademyPaneDivider(m_panes);
  m_lessonScroll = new QScrollArea(m_panes);
  m_lessonScroll->setObjectName(QStringLiteral("academyLessonScroll"));
  m_lessonScroll->setFrameShape(QFrame::NoFrame);
  m_lessonScroll->setWidgetResizable(true);
  m_lessonScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_lessonScroll->viewport()->setAutoFillBackground(false);
  // buildLessonPane() returns the pane without a parent; the scroll area becomes its owner here.
  m_lessonScroll->setWidget(buildLessonPane());
  // The sheet's white shows through; a scroll area would paint the window's ground.
  m_lessonPane->setAutoFillBackground(false);
  m_pages->addWidget(m_panes);

  // Created without a parent, since academySheetCentred() two lines down puts it into its page.
  m_disabledText = academySheetMessage(QStringLiteral("academyDisabled"), nullptr);
  m_disabledText->setText(QStringLiteral("La academia estará disponible pronto."));
  m_pages->addWidget(academySheetCentred(m_disabledText, m_pages));

  m_failurePage = new QWidget(m_pages);
  auto* failure = new QVBoxLayout(m_failurePage);
  failure->addStretch(1);
  m_failureText = academySheetMessage(QStringLiteral("academyFailure"), m_failurePage);
  failure->addWidget(m_failureText);
  auto* retry = new QvButton({.label = QStringLiteral("Reintentar"),
                              .tone = QvButtonTone::primary,
                              .size = QvButtonSize::medium,
                              .variant = QvButtonVariant::text,
                              .onPressed =
                                  [cubit] {
                                    // Trying again starts the cubit's load() anew; the resulting
                                    // states come back through heard(), which also leaves the
                                    // failure page.
                                    if (cubit) detach(cubit->load());
                                  }},
                             m_failurePage);
  retry->setObjectName(QStringLiteral("academyRetry"));
  failure->addSpacing(12);
  failure->addWidget(retry, 0, Qt::AlignHCenter);
  failure->addStretch(1);
  m_pages->addWidget(m_failurePage);
}

// Builds the lesson side as three pages: the spinner, a placeholder text and the lesson's detail,
// between which syncLessonPane() switches. The pane is returned without a parent, for the caller
// to place.
QWidget* AcademySheet::buildLessonPane() {
  const QPointer<AcademyCubit> cubit = m_cubit;
  m_lessonPane = new QWidget();
  m_lessonPane->setObjectName(QStringLiteral("academyLessonPane"));
  auto* paneLayout = new QVBoxLayout(m_lessonPane);
  paneLayout->setContentsMargins(0, 0, 0, 0);
  m_lessonPages = new QStackedWidget(m_lessonPane);
  paneLayout->addWidget(m_lessonPages);

  m_lessonSpinner = academySheetCentred(new QvActivityIndicator(28), m_lessonPages);
  m_lessonSpinner->setObjectName(QStringLiteral("academyLessonLoading"));
  m_lessonPages->addWidget(m_lessonSpinner);
  m_lessonPlaceholder = academySheetMessage(QStringLiteral("academyLessonPlaceholder"), nullptr);
  m_lessonPages->addWidget(academySheetCentred(m_lessonPlaceholder, m_lessonPages));

  m_lessonDetail = new QWidget(m_lessonPages);
  auto* detail = new QVBoxLayout(m_lessonDetail);
  detail->setContentsMargins(20, 16, 20, 12);
  detail->setSpacing(8);
  m_title = createQvTextLabel(tokens::headlineMedium, m_lessonDetail);
  m_title->setObjectName(QStringLiteral("academyLessonTitle"));
  m_title->setWordWrap(true);
  detail->addWidget(m_title);

  m_descriptionScroll = new QScrollArea(m_lessonDetail);
  m_descriptionScroll->setFrameShape(QFrame::NoFrame);
  m_descriptionScroll->setWidgetResizable(true);
  m_descriptionScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_descriptionScroll->viewport()->setAutoFillBackground(false);
  // The cap makes a long description scroll inside its own area instead of taking the height the
  // PDF or the player needs.
  m_descriptionScroll->setMaximumHeight(kDescriptionMaxHeight);
  m_description = createQvTextLabel(tokens::bodyMedium, tokens::secondaryText, nullptr);
  m_description->setObjectName(QStringLiteral("academyLessonDescription"));
  m_description->setWordWrap(true);
  m_description->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  m_descriptionScroll->setWidget(m_description);
  // Has to follow setWidget(), which turns background filling on for the label.
  m_description->setAutoFillBackground(false);
  detail->addWidget(m_descriptionScroll);

  m_errorLine = createQvTextLabel(tokens::bodySmall, tokens::danger, m_lessonDetail);
  m_errorLine->setObjectName(QStringLiteral("academyLessonError"));
  m_errorLine->setWordWrap(true);
  detail->addWidget(m_errorLine);

  // Holds the PDF viewer's host, the text for a PDF that did not open and the audio panel, one
  // shown at a time.
  m_media = new QStackedWidget(m_lessonDetail);
  // The host stays empty until syncPdf() puts a viewer into its layout, and is empty again once
  // that viewer is deleted.
  m_pdfHost = new QWidget(m_media);
  auto* pdfLayout = new QVBoxLayout(m_pdfHost);
  pdfLayout->setContentsMargins(0, 0, 0, 0);
  m_media->addWidget(m_pdfHost);
  m_pdfFailure = academySheetMessage(QStringLiteral("academyPdfFailure"), nullptr);
  m_pdfFailure->setText(QStringLiteral("No se pudo abrir el PDF. Vuelve a seleccionar la clase."));
  m_media->addWidget(academySheetCentred(m_pdfFailure, m_media));
  m_audioScroll = new QScrollArea(m_media);
  m_audioScroll->setFrameShape(QFrame::NoFrame);
  m_audioScroll->setWidgetResizable(true);
  m_audioScroll->viewport()->setAutoFillBackground(false);
  m_audio = new AcademyAudioPanel({.onSeek =
                                       [cubit](std::int64_t positionMs) {
                                         if (cubit) detach(cubit->seek(positionMs));
                                       },
                                   .onTogglePlay =
                                       [cubit] {
                                         if (cubit) detach(cubit->togglePlay());
                                       },
                                   .onSpeed =
                                       [cubit](double rate) {
                                         if (cubit) detach(cubit->setSpeed(rate));
                                       },
                                   .onVolume =
                                       [cubit](double volume) {
                                         if (cubit) detach(cubit->setVolume(volume));
                                       }});
  m_audioScroll->setWidget(m_audio);
  m_audio->setAutoFillBackground(false);
  m_media->addWidget(m_audioScroll);
  // The only stretching row of the detail column, so the media takes whatever height the title,
  // texts and buttons leave.
  detail->addWidget(m_media, 1);

  m_attachments = new QWidget(m_lessonDetail);
  m_attachments->setObjectName(QStringLiteral("academyAttachments"));
  m_attachmentsLayout = new QvWrapLayout(8, m_attachments);
  m_attachmentsLayout->setContentsMargins(0, 0, 0, 0);
  detail->addWidget(m_attachments);

  detail->addWidget(new QvDivider({}, m_lessonDetail));
  auto* navigation = new QHBoxLayout();
  navigation->setSpacing(8);
  // This button and the two after it are made without an action; syncLessonPane() gives them their
  // callbacks and enabled states once a lesson is shown.
  m_previous = new QvButton({.label = QStringLiteral("Anterior"),
                             .tone = QvButtonTone::secondary,
                             .size = QvButtonSize::medium,
                             .variant = QvButtonVariant::text,
                             .icon = QvIcon::chevronLeft},
                            m_lessonDetail);
  m_previous->setObjectName(QStringLiteral("academyPrevious"));
  m_complete = new QvButton({.label = QStringLiteral("Marcar como completada"),
                             .tone = QvButtonTone::secondary,
                             .size = QvButtonSize::medium,
                             .variant = QvButtonVariant::text,
                             .icon = QvIcon::circleOutline},
                            m_lessonDetail);
  m_complete->setObjectName(QStringLiteral("academyComplete"));
  m_next = new QvButton({.label = QStringLiteral("Siguiente"),
                         .tone = QvButtonTone::secondary,
                         .size = QvButtonSize::medium,
                         .variant = QvButtonVariant::text,
                         .icon = QvIcon::chevronRight},
                        m_lessonDetail);
  m_next->setObjectName(QStringLiteral("academyNext"));
  navigation->addWidget(m_previous);
  // This stretch and the one after the completion button share the spare width, pushing the outer
  // buttons to the edges.
  navigation->addStretch(1);
  navigation->addWidget(m_complete);
  navigation->addStretch(1);
  navigation->addWidget(m_next);
  detail->addLayout(navigation);
  m_pending = createQvTextLabel(tokens::bodySmall, QStringLiteral("Progreso pendiente de sincronizar"), m_lessonDetail);
  m_pending->setObjectName(QStringLiteral("academyPending"));
  // The line comes and goes with every queued write; its room stays, so the buttons above it
  // never move under the pointer.
  QSizePolicy pendingPolicy = m_pending->sizePolicy();
  pendingPolicy.setRetainSizeWhenHidden(true);
  m_pending->setSizePolicy(pendingPolicy);
  detail->addWidget(m_pending);
  m_lessonPages->addWidget(m_lessonDetail);
  return m_lessonPane;
}

QWidget* AcademySheet::currentPage() const { return m_pages->currentWidget(); }

// Moves the resize watch to another window, or ends it for null. A repeated call with the same
// window adds no second filter but still fits the height again.
void AcademySheet::followWindow(QWidget* window) {
  if (m_watchedWindow != window) {
    // Without this the former window's resizes would keep arriving at eventFilter().
    if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = window;
    if (window) window->installEventFilter(this);
  }
  fitToWindow();
}

void AcademySheet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The sheet is first fitted to the opener's window, before it is shown; from here on it follows
  // the window it really stands in.
  followWindow(window());
}

void AcademySheet::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // placePanes() reads the size of m_panes, not of the sheet, so AcademyPanes repeats the
  // placement when its own size changes.
  placePanes();
}

bool AcademySheet::eventFilter(QObject* watched, QEvent* event) {
  // The resize is only observed, not consumed: the result comes from the base class, and the
  // window handles the event as usual.
  if (watched == m_watchedWindow && event->type() == QEvent::Resize) fitToWindow();
  return QWidget::eventFilter(watched, event);
}

void AcademySheet::fitToWindow() {
  if (!m_watchedWindow) return;
  // The height is fixed from the window alone, so the sheet does not grow or shrink with the
  // lesson it shows.
  setFixedHeight(int(std::lround(m_watchedWindow->height() * kBodyHeightFraction)));
}

// Places list, divider and lesson by hand: side by side from kWideLayout on, one above the other
// below that width. In both cases the lesson gets what the list and the one-pixel divider leave,
// so the three parts fill the panes exactly.
void AcademySheet::placePanes() {
  const int width = m_panes->width();
  const int height = m_panes->height();
  if (width >= kWideLayout) {
    m_list->setGeometry(0, 0, kListWidth, height);
    m_paneDivider->setGeometry(kListWidth, 0, 1, height);
    m_lessonScroll->setGeometry(kListWidth + 1, 0, width - kListWidth - 1, height);
  } else {
    // Rounded once and reused below: the divider and the lesson start from the same whole number,
    // so no gap or overlap can come from rounding.
    const int listHeight = int(std::lround(height * kListHeightFraction));
    m_list->setGeometry(0, 0, width, listHeight);
    m_paneDivider->setGeometry(0, listHeight, width, 1);
    m_lessonScroll->setGeometry(0, listHeight + 1, width, height - listHeight - 1);
  }
  // A short body scrolls the lesson pane at a height its controls fit in.
  if (height < kShortBody) {
    m_lessonPane->setFixedHeight(kScrolledLessonHeight);
    m_lessonScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  } else {
    // setFixedHeight() in the other branch sets both the minimum and the maximum, so both must be
    // released here, or the pane would keep its scrolled height after the window grows.
    m_lessonPane->setMinimumHeight(0);
    m_lessonPane->setMaximumHeight(QWIDGETSIZE_MAX);
    m_lessonScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
}

void AcademySheet::heard() {
  if (!m_cubit) return;
  // Every state is looked at here, so an error that only passes through is still told; the very
  // same error object carried on by later states is told once.
  const std::optional<AppError>& error = m_cubit->state().error;
  // For the states error E, E again, no error, E, the first and the last are fresh: a state
  // without an error clears what is remembered.
  const bool fresh = error && !(m_previousError && *m_previousError == *error);
  // Remembered before the callback runs, so a state change caused by the callback does not report
  // the same error a second time.
  m_previousError = error;
  // Permission errors are not handed to onError, yet they are remembered like the others and still
  // appear in the sheet through sync().
  if (fresh && error->code() != AppErrorCode::permission && m_params.onError) {
    // Callback and error are copied because the call may bring a new state, and the reference
    // above must not be relied on while it runs.
    const auto onError = m_params.onError;
    const AppError told = *error;
    onError(told);
  }
  // The screen follows each state at once, so it never lags behind the holder. The audio
  // position's frequent states stay cheap: the list rebuilds only when what it shows changed.
  sync();
}

void AcademySheet::sessionChanged() {
  // Each change of the global state ends here as long as the account the sheet was opened for is
  // still signed in.
  if (!m_global || academySignedInAs(m_global->state(), m_params.email)) return;
  // A local copy keeps the callback alive while it closes the sheet, whose parameters it comes
  // from.
  if (const auto onClose = m_params.onClose) onClose();
}

// Shows the cubit's current state from scratch, without needing to know what changed, so it can be
// called at any time and repeated without harm.
void AcademySheet::sync() {
  if (!m_cubit) return;
  const AcademyState& state = m_cubit->state();
  switch (state.status) {
    case AcademyStatus::loading:
      m_pages->setCurrentWidget(m_loadingPage);
      break;
    case AcademyStatus::ready:
      m_pages->setCurrentWidget(m_panes);
      break;
    case AcademyStatus::disabled:
      // The page in the stack is the box that academySheetCentred() put around the text, not the
      // text itself.
      m_pages->setCurrentWidget(m_disabledText->parentWidget());
      break;
    case AcademyStatus::failure:
      // The text is set before the page turns to it; a failure without an error object gets the
      // general sentence.
      m_failureText->setText(state.error ? state.error->message() : QStringLiteral("No se pudo cargar la academia."));
      m_pages->setCurrentWidget(m_failurePage);
      break;
  }
  // List and lesson pane are updated whatever page is in front, so they are already current when
  // the panes appear.
  m_list->setState(state);
  syncLessonPane(state);
}

void AcademySheet::syncLessonPane(const AcademyState& state) {
  // Must come first. The early returns below would otherwise leave an outdated viewer in place,
  // and the choice of the media page further down depends on m_pdfView.
  syncPdf(state);
  // Loading goes before the selection: while a lesson is being fetched the spinner is shown even
  // if the state still has a selected one.
  if (state.loadingLesson) {
    m_lessonPages->setCurrentWidget(m_lessonSpinner);
    return;
  }
  if (!state.selected) {
    // With no lesson open, an error takes the place of the invitation, since the error line
    // belongs to the detail page, which is not visible then.
    m_lessonPlaceholder->setText(state.error ? state.error->message() : QStringLiteral("Selecciona una clase para empezar."));
    m_lessonPages->setCurrentWidget(m_lessonPlaceholder->parentWidget());
    return;
  }
  const AcademyLessonBo& lesson = *state.selected;
  m_lessonPages->setCurrentWidget(m_lessonDetail);
  m_title->setText(lesson.title);
  m_description->setText(lesson.description);
  m_descriptionScroll->setVisible(!lesson.description.isEmpty());
  if (state.error) {
    m_errorLine->setText(state.error->message() + QStringLiteral(" (") +
                         SupportErrorCodes::forError(*state.error, QStringLiteral("academy")) + QStringLiteral(")"));
  }
  // The line keeps its last text once the error is gone; hiding it is what removes it from view.
  m_errorLine->setVisible(state.error.has_value());

  // A viewer wins over the lesson's kind, because an audio lesson can have a PDF attachment open.
  // Without a viewer, a PDF lesson shows the failure text and an audio lesson its player.
  if (m_pdfView) {
    m_media->setCurrentWidget(m_pdfHost);
  } else if (!lesson.isAudio) {
    m_media->setCurrentWidget(m_pdfFailure->parentWidget());
  } else {
    m_media->setCurrentWidget(m_audioScroll);
    m_audio->setShown({.durationMs = lesson.durationMs,
                       .positionMs = state.progress.positionMs,
                       .playing = state.playing,
                       .speed = state.speed,
                       .volume = state.volume});
  }
  syncAttachments(state);

  const QPointer<AcademyCubit> cubit = m_cubit;
  const bool completed = state.progress.completed;
  // The button's present parameters are taken over and only some replaced, so label, tone and icon
  // stay as build time set them.
  QvButton::Params previous = m_previous->params();
  previous.enabled = m_cubit->hasPrevious();
  previous.onPressed = [cubit] {
    if (cubit) detach(cubit->navigate(-1));
  };
  m_previous->setParams(std::move(previous));
  QvButton::Params complete = m_complete->params();
  // Once completed the label names the state, before that the action. The callback below captures
  // the same value, so a press asks for the opposite of what the button shows.
  complete.label = completed ? QStringLiteral("Completada") : QStringLiteral("Marcar como completada");
  complete.icon = completed ? QvIcon::checkCircle : QvIcon::circleOutline;
  complete.onPressed = [cubit, completed] {
    if (cubit) detach(cubit->complete(!completed));
  };
  m_complete->setParams(std::move(complete));
  QvButton::Params next = m_next->params();
  // At the last loaded lesson the button stays enabled if the full list has more: 20 of 45 loaded
  // and no query. Under a search only lessons already loaded count.
  next.enabled = m_cubit->hasNext() || (state.query.isEmpty() && state.items.size() < state.total);
  next.onPressed = [cubit] {
    if (cubit) detach(cubit->navigate(1));
  };
  m_next->setParams(std::move(next));
  m_pending->setVisible(state.pending);
}

void AcademySheet::syncPdf(const AcademyState& state) {
  // Compares address and size instead of contents, so frequent states cost nothing however large
  // the PDF. m_pdfBytes keeps the data alive, so its address cannot be reused by other bytes
  // meanwhile.
  const bool same = state.pdf && m_pdfBytes && state.pdf->constData() == m_pdfBytes->constData() &&
                    state.pdf->size() == m_pdfBytes->size();
  if (same) return;
  if (m_pdfView) {
    // Hidden at once because deleteLater() waits for the event loop; deleting directly could
    // destroy the viewer while one of its own callbacks is still running.
    m_pdfView->hide();
    m_pdfView->deleteLater();
    m_pdfView = nullptr;
  }
  // Taken over before the viewer is made, and also when there is no PDF, so the next state is
  // compared with this one.
  m_pdfBytes = state.pdf;
  if (!state.pdf || !state.selected) return;
  // A PDF lesson reopens at its page, also under one of its attachments; an audio lesson's
  // attachment starts at the top and its pages are not the lesson's progress.
  const bool pdfLesson = !state.selected->isAudio;
  // Pages count from 1: a stored page of 0 opens page 1, a stored 7 opens page 7.
  const int initialPage = pdfLesson ? int(std::max<std::int64_t>(1, state.progress.page)) : 1;
  const QPointer<AcademyCubit> cubit = m_cubit;
  try {
    m_pdfView = createAcademyPdfView({.bytes = *state.pdf,
                                      .initialPage = initialPage,
                                      .onPage =
                                          [cubit, pdfLesson](int page) {
                                            if (cubit && pdfLesson) cubit->page(page);
                                          },
                                      .onLink =
                                          [cubit](const QUrl& url) {
                                            if (cubit) detach(cubit->openExternal(url));
                                          }},
                                     m_pdfHost);
  } catch (const std::exception&) {
    // Without the viewer's library the lesson pane says the PDF cannot be opened.
    reportDetachedException(std::current_exception());
    // m_pdfView stays null, which makes syncLessonPane() show the failure text for a PDF lesson.
    // As m_pdfBytes is already set, the same bytes are not tried again on every later state.
    return;
  }
  m_pdfView->setObjectName(QStringLiteral("academyPdfView"));
  m_pdfHost->layout()->addWidget(m_pdfView);
  // Shown with the state that brought it, not a turn of the event loop later.
  m_pdfView->show();
}

// Rebuilds the attachment buttons only when their key changes. A selected lesson is required,
// which syncLessonPane() has made sure of before calling.
void AcademySheet::syncAttachments(const AcademyState& state) {
  const AcademyLessonBo& lesson = *state.selected;
  // Whether a PDF is open belongs to the key because the button back to the lesson depends on it.
  // Lesson L1 with attachment a7 and an open PDF gives "L1|pdf|a7Notes · 1.5 MB".
  QString key = lesson.uuid + (state.pdf ? QStringLiteral("|pdf") : QString());
  for (const AcademyAttachmentBo& attachment : lesson.attachments) key += QLatin1Char('|') + attachment.uuid + academyAttachmentLabel(attachment);
  if (key == m_attachmentsKey) return;
  m_attachmentsKey = key;
  // A press on one of these buttons can lead here through the cubit, so they are retired as the
  // lesson list's rows are.
  retireQvLayoutItems(m_attachmentsLayout);
  m_attachments->setVisible(!lesson.attachments.isEmpty());
  // Without attachments there is no way back to offer either, so the button below is never made
  // for such a lesson.
  if (lesson.attachments.isEmpty()) return;
  const QPointer<AcademyCubit> cubit = m_cubit;
  for (const AcademyAttachmentBo& attachment : lesson.attachments) {
    auto* button = new QvButton({.label = academyAttachmentLabel(attachment),
                                 .tone = QvButtonTone::secondary,
                                 .size = QvButtonSize::small,
                                 .variant = QvButtonVariant::text,
                                 .icon = QvIcon::pdf,
                                 .onPressed =
                                     [cubit, id = attachment.uuid] {
                                       // The id was copied into the callback, because the
                                       // attachment it came from belongs to a state that will be
                                       // replaced.
                                       if (cubit) detach(cubit->attachment(id));
                                     }},
                                m_attachments);
    button->setObjectName(QStringLiteral("academyAttachment"));
    button->setProperty("uuid", attachment.uuid);
    m_attachmentsLayout->addWidget(button);
    // Shown explicitly, like the rows of the lesson list, so it appears together with the state
    // that brought it.
    button->show();
  }
  if (state.pdf) {
    auto* back = new QvButton({.label = QStringLiteral("Volver a la clase"),
                               .tone = QvButtonTone::ghost,
                               .size = QvButtonSize::small,
                               .variant = QvButtonVariant::text,
                               .onPressed =
                                   [cubit] {
                                     // Going back means selecting the open lesson again; it is
                                     // read at the time of the press, and nothing happens if none
                                     // is selected any more.
                                     if (cubit && cubit->state().selected) detach(cubit->select(*cubit->state().selected));
                                   }},
                              m_attachments);
    back->setObjectName(QStringLiteral("academyBackToLesson"));
    m_attachmentsLayout->addWidget(back);
    back->show();
  }
}

namespace {

// Closes the academy when the dimmed window beside the sheet is pressed.
class AcademyOutsidePress final : public QObject {
 public:
  // The presenter is also the parent, so this filter is deleted together with the window it
  // watches.
  AcademyOutsidePress(QvModalPresenter* presenter) : QObject(presenter), m_presenter(presenter) {
    presenter->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_presenter && event->type() == QEvent::MouseButtonPress && m_presenter->card()) {
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      // The press is in the presenter's coordinates and geometry() in those of the card's parent,
      // so the comparison holds while the card is a direct child of the presenter.
      if (!m_presenter->card()->geometry().contains(at)) {
        m_presenter->closeModal();
        // Consumes the press that closed the sheet; a press on the card, like other events, goes
        // on as usual.
        return true;
      }
    }
    return false;
  }

 private:
  QPointer<QvModalPresenter> m_presenter;
};

}  // namespace

QvModalPresenter* presentAcademySheet(QWidget* anchor, AcademySheetOpening opening) {
  // The close callback is needed by the sheet and its button before the presenter exists. This
  // shared slot is filled after presentSheet(), and closing before that does nothing.
  auto presenter = std::make_shared<QPointer<QvModalPresenter>>();
  const auto close = [presenter] {
    if (*presenter) (*presenter)->closeModal();
  };
  // The sheet lives in the overlay layer, outside the opener's tree: its holders are provided
  // here, and the academy's own goes with the sheet.
  auto* scope = new QWidget();
  scope->setObjectName(QStringLiteral("academySheetScope"));
  // Both cubits must be provided before AcademySheet is constructed below, since its constructor
  // reads them from scope. The global one is only borrowed and has to outlive the sheet.
  provideBorrowed<GlobalCubit>(scope, opening.global);
  provideLazy<AcademyCubit>(scope, std::move(opening.makeCubit));
  auto* layout = new QVBoxLayout(scope);
  layout->setContentsMargins(0, 0, 0, 0);
  AcademySheet::Params params = std::move(opening.sheet);
  // Replaces an onClose the opener may have set, so a session that ends closes this presenter.
  params.onClose = close;
  auto* body = new AcademySheet(std::move(params), scope);
  // Its height is known before the sheet first shows.
  body->followWindow(anchor->window());
  layout->addWidget(body);

  auto* closeButton = new QvButton({.label = QStringLiteral("Cerrar"),
                                    .tone = QvButtonTone::ghost,
                                    .size = QvButtonSize::medium,
                                    .variant = QvButtonVariant::text,
                                    .onPressed = close});
  closeButton->setObjectName(QStringLiteral("academyClose"));
  auto* sheet = new QvBottomSheet({.title = QStringLiteral("Academia Quorvanta"),
                                   .child = scope,
                                   .actions = {closeButton},
                                   .width = AcademySheet::kWidth});
  sheet->setObjectName(QStringLiteral("academyBottomSheet"));
  *presenter = QvModalPresenter::presentSheet(anchor, sheet, {.content = nullptr, .width = AcademySheet::kWidth});
  // No pointer is kept, because the presenter it is given becomes its owner.
  new AcademyOutsidePress(*presenter);
  // Keys typed while nothing inside has the focus still reach the sheet, and Escape rises from
  // there to the presenter.
  sheet->setFocusPolicy(Qt::StrongFocus);
  sheet->setFocus(Qt::OtherFocusReason);
  return *presenter;
}

}  // namespace qv
