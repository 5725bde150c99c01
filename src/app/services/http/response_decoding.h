// Turns the raw body of an answer into what the caller asked for: JSON (by content type), text,
// or bytes. Large JSON bodies are parsed on a worker thread so the event loop keeps running.
#pragma once

#include "core/task.h"
#include "services/http/http_response.h"

#include <QtGlobal>

namespace qv {

// Bodies of this many bytes or more are parsed off the event loop.
inline constexpr qsizetype kWorkerDecodeThreshold = 51'200;

// JSON responses: an empty body gives null; a JSON content type (application/json, text/json,
// "+json") is parsed; any other body becomes a JSON string of its text. A malformed JSON body of
// a successful answer raises FormatError; that of an error answer is kept as text, so the status
// still decides the error. Byte responses and successful downloads pass unchanged.
Task<HttpResponse> decodeResponse(HttpResponse response);

}  // namespace qv
