/*
 * Pushes the wait cursor onto Qt's override cursor stack, and pops it again.
 */
#include "WidgetWaitCursor.h"

#include <QApplication>
#include <QCursor>

void WidgetWaitCursor::begin() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

void WidgetWaitCursor::end() { QApplication::restoreOverrideCursor(); }
