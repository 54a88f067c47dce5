#pragma once
// The companion library "Helpdk32": welcome message editor, support and about
// boxes. The console loads it by name for each use and looks these entries up
// by name, so only the names and argument lists below are binding.
//
// owner is the console's main window (a QWidget*), used as the dialogs' parent.

#define HELPDK32_GETNEWMSG "GetNewMsg"
#define HELPDK32_SHOWSUPPORT "ShowSupport"
#define HELPDK32_SHOWABOUT "ShowAbout"

// Size of the message buffer of GetNewMsg, terminating zero included.
enum { HELPDK32_MESSAGE_SIZE = 255 };

extern "C" {
// Edits the zero-terminated UTF-8 text in buffer (HELPDK32_MESSAGE_SIZE bytes)
// in place; title is shown as the editor's caption. Cancel leaves it unchanged.
typedef void (*GetNewMsgFn)(void* owner, char* buffer, const char* title);
typedef void (*ShowSupportFn)(void* owner);
typedef void (*ShowAboutFn)(void* owner);
}
