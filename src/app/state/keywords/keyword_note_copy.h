// A keyword note kept on this machine until the server confirms it, with what it was typed over:
// the row's version and the note the server had at that version. How the note editor opens on a
// row follows from the two: a text typed over a note that has changed since is never sent over
// the newer version unless the editor showed the user the note as it is now.
//
// In the draft store the text stays alone under "keyword-note/<uuid>" (as copies kept before
// versions were); what it was typed over is written beside it under "keyword-note/<uuid>/over",
// naming the text it belongs to, so a record that missed a write of its text never passes for
// that text's. A text without a readable record of its own was typed over a version not known.
#pragma once

#include "core/clock.h"
#include "entities/research/tracked_keyword_bo.h"

#include <QString>

#include <optional>

namespace qv {

// A row's version on the server and the note the server had at that version.
struct KeywordNoteBase {
  Instant version{};
  std::optional<QString> note{};  // none or empty: no note
  bool operator==(const KeywordNoteBase&) const = default;
};

// Whether the two bases carry the same note (an empty note is none).
bool sameKeywordNote(const KeywordNoteBase& a, const KeywordNoteBase& b);
// A row as the server sent it.
KeywordNoteBase noteBaseOf(const TrackedKeywordBo& row);

struct KeptKeywordNote {
  QString text;
  // None: typed over a version not known.
  std::optional<KeywordNoteBase> typedOver{};
  bool operator==(const KeptKeywordNote&) const = default;
};

// The note editor of one row.
struct KeywordNoteOpening {
  QString text;           // the field starts with it
  bool fromCopy = false;  // a kept copy, which dismissing the editor lets go
  // The note changed since the kept text was typed: the row's note as it is now, which the
  // editor shows beside the text.
  std::optional<KeywordNoteBase> changed{};
  // What "Guardar" in this editor was typed over; the row's own base only when the editor showed
  // a change or there was none.
  KeywordNoteBase saveOver{};
  // What the field's text is kept as typed over when the workspace goes with the editor open: a
  // change shown but not answered is still to be answered at the next opening.
  std::optional<KeywordNoteBase> keepOver{};
};

// A kept text with the record stored beside it (none: no record).
KeptKeywordNote keptKeywordNote(const QString& text, const std::optional<QString>& record);

// `row`: the base of the row the editor opens on; `kept`: the copy kept for it, if any.
KeywordNoteOpening keywordNoteOpening(const KeywordNoteBase& row, const std::optional<KeptKeywordNote>& kept);

QString keywordNoteDraftKey(const QString& keywordUuid);
QString keywordNoteBaseDraftKey(const QString& keywordUuid);
// The record beside `text`; reading it back gives none for a record unreadable or of another text.
QString encodeKeywordNoteBase(const QString& text, const KeywordNoteBase& base);
std::optional<KeywordNoteBase> decodeKeywordNoteBase(const QString& stored, const QString& text);

}  // namespace qv
