// The academy's screen: a large bottom sheet with the lesson list (search, categories, paging) and
// the open lesson (its PDF or the audio controls, attachments, previous/next, completion and the
// note while progress waits to be sent). It hands new errors to its opener, closes itself when the
// signed-in session changes, and ties progress to the application's lifecycle.
#pragma once

#include "core/app_error.h"
#include "state/academy/academy_state.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace qv {

class AcademyAudioPanel;
class AcademyCubit;
class AcademyLessonList;
class GlobalCubit;
class QvButton;
class QvModalPresenter;
class QvWrapLayout;

// "1:05", "60:00": minutes without leading zeros, seconds always with two digits.
QString academyClockText(std::int64_t milliseconds);
// "Guía · 1.5 MB": the size in MiB with one decimal, 0.0 without a size.
QString academyAttachmentLabel(const AcademyAttachmentBo& attachment);
// "1.0x", "1.25x".
QString academyRateLabel(double rate);

class AcademySheet final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QString email;  // of the signed-in session at opening
    // Each new error of the holder except a permission one, which shows only inside the sheet.
    std::function<void(const AppError& error)> onError = {};
    std::function<void()> onClose = {};  // the session watch asks the sheet's frame to close
  };

  static constexpr int kWidth = 1400;
  static constexpr qreal kBodyHeightFraction = 0.72;  // of the window's height
  static constexpr int kWideLayout = 750;              // from this body width the panes stand side by side
  static constexpr int kListWidth = 280;
  static constexpr qreal kListHeightFraction = 0.3;  // of the body, when the panes are stacked
  static constexpr int kShortBody = 450;             // under this height the lesson pane scrolls…
  static constexpr int kScrolledLessonHeight = 650;  // …at this height
  static constexpr int kDescriptionMaxHeight = 90;

  // Reads the academy holder and the session holder from above `parent`.
  AcademySheet(Params params, QWidget* parent);
  ~AcademySheet() override;

  // The body is kBodyHeightFraction of `window`'s height, now and after each resize of it.
  void followWindow(QWidget* window);

  // The status page shown now: the activity indicator, the panes, the disabled or failure text.
  QWidget* currentPage() const;
  AcademyLessonList* lessonList() const { return m_list; }
  AcademyAudioPanel* audioPanel() const { return m_audio; }
  // The PDF viewer shown now, or null.
  QWidget* pdfView() const { return m_pdfView; }
  QScrollArea* lessonScroll() const { return m_lessonScroll; }
  QWidget* lessonPane() const { return m_lessonPane; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();
  QWidget* buildLessonPane();
  void heard();
  void sync();
  void syncLessonPane(const AcademyState& state);
  void syncPdf(const AcademyState& state);
  void syncAttachments(const AcademyState& state);
  void placePanes();
  void fitToWindow();
  void sessionChanged();

  Params m_params;
  QPointer<AcademyCubit> m_cubit;
  QPointer<GlobalCubit> m_global;
  QPointer<QWidget> m_watchedWindow;
  std::optional<AppError> m_previousError;

  QStackedWidget* m_pages = nullptr;
  QWidget* m_loadingPage = nullptr;
  QWidget* m_panes = nullptr;
  QLabel* m_disabledText = nullptr;
  QWidget* m_failurePage = nullptr;
  QLabel* m_failureText = nullptr;

  AcademyLessonList* m_list = nullptr;
  QWidget* m_paneDivider = nullptr;
  QScrollArea* m_lessonScroll = nullptr;
  QWidget* m_lessonPane = nullptr;
  QStackedWidget* m_lessonPages = nullptr;
  QWidget* m_lessonSpinner = nullptr;
  QLabel* m_lessonPlaceholder = nullptr;
  QWidget* m_lessonDetail = nullptr;
  QLabel* m_title = nullptr;
  QScrollArea* m_descriptionScroll = nullptr;
  QLabel* m_description = nullptr;
  QLabel* m_errorLine = nullptr;
  QStackedWidget* m_media = nullptr;
  QWidget* m_pdfHost = nullptr;
  QWidget* m_pdfView = nullptr;
  std::optional<QByteArray> m_pdfBytes;  // what the viewer shows; another buffer gets a new viewer
  QLabel* m_pdfFailure = nullptr;
  QScrollArea* m_audioScroll = nullptr;
  AcademyAudioPanel* m_audio = nullptr;
  QWidget* m_attachments = nullptr;
  QvWrapLayout* m_attachmentsLayout = nullptr;
  QString m_attachmentsKey;  // what the attachment row was built for
  QvButton* m_previous = nullptr;
  QvButton* m_complete = nullptr;
  QvButton* m_next = nullptr;
  QLabel* m_pending = nullptr;
};

struct AcademySheetOpening {
  GlobalCubit* global;
  // Makes the sheet's own holder (already loading); it is closed and deleted with the sheet.
  std::function<AcademyCubit*()> makeCubit;
  AcademySheet::Params sheet;
};

// Shows the academy over `anchor`'s window as a bottom sheet titled "Academia Quorvanta" with
// "Cerrar"; Escape or a press beside the sheet closes it too. Wait on the presenter's
// waitClosed() for its end.
QvModalPresenter* presentAcademySheet(QWidget* anchor, AcademySheetOpening opening);

}  // namespace qv
