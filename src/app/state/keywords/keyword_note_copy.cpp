// What a kept keyword note was typed over, and how the note editor opens from it.
#include "state/keywords/keyword_note_copy.h"

#include "core/format_error.h"
#include "core/json.h"
#include "core/utc_time.h"

namespace qv {

bool sameKeywordNote(const KeywordNoteBase& a, const KeywordNoteBase& b) {
  return a.note.value_or(QString()) == b.note.value_or(QString());
}

KeywordNoteBase noteBaseOf(const TrackedKeywordBo& row) { return {.version = row.updatedAt, .note = row.note}; }

KeptKeywordNote keptKeywordNote(const QString& text, const std::optional<QString>& record) {
  return {.text = text, .typedOver = record ? decodeKeywordNoteBase(*record, text) : std::nullopt};
}

KeywordNoteOpening keywordNoteOpening(const KeywordNoteBase& row, const std::optional<KeptKeywordNote>& kept) {
  if (!kept) return {.text = row.note.value_or(QString()), .saveOver = row, .keepOver = row};
  KeywordNoteOpening opening{.text = kept->text, .fromCopy = true, .saveOver = row, .keepOver = row};
  // Nothing the user has not seen stands in the way: the same version, or a newer one (a
  // favourite, a tag) that left the note as it was typed over, or a server that already holds
  // the kept text.
  const bool noteAsTyped = kept->typedOver && (kept->typedOver->version == row.version ||
                                               sameKeywordNote(*kept->typedOver, row));
  const bool alreadyThere = kept->text.trimmed() == row.note.value_or(QString());
  if (noteAsTyped || alreadyThere) return opening;
  opening.changed = row;
  opening.keepOver = kept->typedOver;
  return opening;
}

QString keywordNoteDraftKey(const QString& keywordUuid) { return QStringLiteral("keyword-note/") + keywordUuid; }

QString keywordNoteBaseDraftKey(const QString& keywordUuid) { return keywordNoteDraftKey(keywordUuid) + QStringLiteral("/over"); }

QString encodeKeywordNoteBase(const QString& text, const KeywordNoteBase& base) {
  const Json record = JsonOut()
                          .put("text", text)
                          .put("updated_at", utcJson(base.version))
                          .put("note", base.note)
                          .json();
  return QString::fromUtf8(jsonText(record));
}

std::optional<KeywordNoteBase> decodeKeywordNoteBase(const QString& stored, const QString& text) {
  try {
    const Json record = parseJson(stored.toUtf8());
    if (!record.is_object()) return std::nullopt;
    const JsonIn in(record);
    // The draft store keeps texts cut to its limit: compare as it kept them.
    if (in.required<QString>("text") != text) return std::nullopt;
    return KeywordNoteBase{.version = in.required("updated_at", &UtcDateTimeJsonConverter::fromText),
                           .note = in.optional<QString>("note")};
  } catch (const FormatError&) {
    return std::nullopt;
  }
}

}  // namespace qv
