// What the academy sheet shows: the lesson catalogue of the current search, the open lesson with
// its live progress and media, the player's flags, and the last error.
#pragma once

#include "core/app_error.h"
#include "entities/academy/academy_lesson_bo.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace qv {

enum class AcademyStatus { loading, ready, disabled, failure };

struct AcademyState {
  AcademyStatus status = AcademyStatus::loading;  // of the catalogue
  QList<AcademyLessonBo> items = {};  // lessons of the current query in server order; pages append
  std::optional<AcademyLessonBo> welcome = {};
  std::optional<AcademyLessonBo> selected = {};  // the open lesson as the server last gave it
  AcademyProgressBo progress = {};  // the open lesson's progress while the user changes it
  std::optional<QByteArray> pdf = {};  // the PDF on screen: the lesson's own or an attachment's
  bool playing = false;
  bool loadingLesson = false;  // a lesson, a PDF or the start of audio is loading
  bool searching = false;
  bool pending = false;  // the open lesson has progress the server has not confirmed
  QString query = {};
  std::optional<AppError> error = {};
  std::int64_t total = 0;  // lessons matching the query on the server
  double speed = 1.0;
  double volume = 1.0;

  // New values for some fields. A flag wins over a value given for the same field; `clearMedia`
  // removes `selected` and `pdf`.
  struct Changes {
    std::optional<AcademyStatus> status = {};
    std::optional<QList<AcademyLessonBo>> items = {};
    std::optional<AcademyLessonBo> welcome = {};
    std::optional<AcademyLessonBo> selected = {};
    std::optional<AcademyProgressBo> progress = {};
    std::optional<QByteArray> pdf = {};
    std::optional<bool> playing = {};
    std::optional<bool> loadingLesson = {};
    std::optional<bool> searching = {};
    std::optional<bool> pending = {};
    std::optional<QString> query = {};
    std::optional<AppError> error = {};
    std::optional<std::int64_t> total = {};
    std::optional<double> speed = {};
    std::optional<double> volume = {};
    bool clearError = false;
    bool clearMedia = false;
    bool clearWelcome = false;
  };
  AcademyState copyWith(const Changes& changes) const;

  bool operator==(const AcademyState&) const = default;
};

}  // namespace qv
