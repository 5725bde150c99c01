// Leak reports the sanitizer build leaves out: only a leak inside Qt itself, never one of ours.
// Linked into sanitizer builds of the program and of the tests that check for leaks.

// QtPdf 6.4 creates its loader state (FPDFAvail_Create) in initiateAsyncLoadWithTotalSizeKnown and
// frees it only from QPdfDocument::close(), which returns at once when no document was opened: a
// PDF the library refused keeps that state until the process ends, whatever its owner does. The
// academy's viewer hands the library only bytes that look like a whole PDF; what it still refuses
// (a damaged or password-protected file) lands here. Everything allocated elsewhere, including a
// QPdfDocument left undeleted, is still reported.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:QPdfDocumentPrivate::initiateAsyncLoadWithTotalSizeKnown\n";
}
