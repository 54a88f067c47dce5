// Exported entries of the companion library.
#include "Helpdk32Buffer.h"
#include "TAboutBox.h"
#include "TMessageEditor.h"
#include "TSupportBox.h"

#include <QWidget>

// extern "C" keeps the names unmangled, so a lookup of "GetNewMsg" by name finds them. Default
// visibility exports them even when the rest of the library is hidden.
#define HELPDK32_EXPORT extern "C" __attribute__((visibility("default")))

HELPDK32_EXPORT void GetNewMsg(void* owner, char* buffer, const char* title)
{
    // A null buffer means nothing to edit, so no dialog is shown. A null title gives an empty
    // caption.
    if (!buffer) return;
    TMessageEditor editor(static_cast<QWidget*>(owner));
    editor.setWindowTitle(QString::fromUtf8(title ? title : ""));
    editor.setMessage(Helpdk32Buffer::read(buffer));
    // On Cancel the buffer stays as it was. On OK it is zero-filled and rewritten.
    if (editor.exec() != QDialog::Accepted) return;
    Helpdk32Buffer::fill(editor.message(), buffer);
}

HELPDK32_EXPORT void ShowSupport(void* owner)
{
    TSupportBox box(static_cast<QWidget*>(owner));
    box.exec();
}

HELPDK32_EXPORT void ShowAbout(void* owner)
{
    TAboutBox box(static_cast<QWidget*>(owner));
    box.exec();
}
