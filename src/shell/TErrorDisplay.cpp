/*
 * Rethrows the active exception to get the box text: a std::exception's what() as UTF-8, otherwise
 * a fixed sentence.
 */
#include "TErrorDisplay.h"

#include "Dialogs.h"

#include <QString>
#include <exception>

void TErrorDisplay::showCurrent(QWidget* parent)
{
    QString text;
    try {
        throw;
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("An unexpected error occurred.");
    }
    Dialogs::error(text, parent);
}
