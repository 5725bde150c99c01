// Copying the academy state with changes.
#include "state/academy/academy_state.h"

namespace qv {

// An empty optional means "leave unchanged", so a change cannot carry "remove this"; `welcome`,
// `selected`, `pdf` and `error` are emptied through the flags instead. Each flag is applied after
// its field's value, which is what makes it win. `clearMedia` leaves `progress` as it was.
AcademyState AcademyState::copyWith(const Changes& c) const {
  AcademyState next = *this;
  if (c.status) next.status = *c.status;
  if (c.items) next.items = *c.items;
  if (c.welcome) next.welcome = c.welcome;
  if (c.clearWelcome) next.welcome.reset();
  if (c.selected) next.selected = c.selected;
  if (c.pdf) next.pdf = c.pdf;
  if (c.clearMedia) {
    next.selected.reset();
    next.pdf.reset();
  }
  if (c.progress) next.progress = *c.progress;
  if (c.playing) next.playing = *c.playing;
  if (c.loadingLesson) next.loadingLesson = *c.loadingLesson;
  if (c.searching) next.searching = *c.searching;
  if (c.pending) next.pending = *c.pending;
  if (c.query) next.query = *c.query;
  if (c.error) next.error = c.error;
  if (c.clearError) next.error.reset();
  if (c.total) next.total = *c.total;
  if (c.speed) next.speed = *c.speed;
  if (c.volume) next.volume = *c.volume;
  return next;
}

}  // namespace qv
