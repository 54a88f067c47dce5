#pragma once
// The paging library "powerp32": one entry, PowerPage, that sends a page
// through a modem with the Telocator Alphanumeric Protocol. The console's
// pager test and the authentication service's alarm load it by name.
//
// Arguments, all zero-terminated texts: comm port ("COM2"), baud rate, modem
// initialization string (empty: "ATZ"), dial string (empty: "ATDT"), pager
// service phone number, pager id, seconds to wait for each step, message,
// transcript file name (written in the instance directory), the error
// buffer (POWERPAGE_ERROR_SIZE bytes, filled on failure), the window title,
// status and hint texts (there is no window; they go to the transcript), and
// "Yes"/"No" (unused). Returns 0 when the paging terminal accepted the page.
#define POWERPAGE_ENTRY "PowerPage"

enum { POWERPAGE_ERROR_SIZE = 255 };

extern "C" {
typedef int (*PowerPageFn)(const char* commPort, const char* baud, const char* initString, const char* dialString,
                           const char* serviceNumber, const char* pagerId, const char* stepSeconds,
                           const char* message, const char* logFile, char* error, const char* title,
                           const char* status, const char* hint, const char* flag);
}
