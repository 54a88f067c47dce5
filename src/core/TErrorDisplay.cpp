/*
 * Routes unreported failures to the installed display. By default they go to Dialogs' warning or
 * error box, chosen by severity. showCurrent turns the exception being handled into text.
 */
#include "TErrorDisplay.h"

#include "Dialogs.h"

#include <exception>

namespace {
class DialogsErrorDisplay : public TErrorDisplay {
public:
    void Show(const QString& text, Severity severity, QWidget* parent) override
    {
        if (severity == Warning)
            Dialogs::warning(text, parent);
        else
            Dialogs::error(text, parent);
    }
};
TErrorDisplay* g_current = nullptr;
}  // namespace

TErrorDisplay& TErrorDisplay::instance()
{
    static DialogsErrorDisplay boxes;
    return g_current ? *g_current : boxes;
}

void TErrorDisplay::setInstance(TErrorDisplay* display) { g_current = display; }

void TErrorDisplay::error(const QString& text, QWidget* parent) { instance().Show(text, Error, parent); }

void TErrorDisplay::warning(const QString& text, QWidget* parent) { instance().Show(text, Warning, parent); }

void TErrorDisplay::showCurrent(QWidget* parent)
{
    QString text;
    try {
        // Rethrows the exception being handled. Outside a catch block this calls std::terminate,
        // so callers must be inside one.
        throw;
    } catch (const std::exception& e) {
        // what() holds UTF-8, as EMessageError builds it.
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("An unexpected error occurred.");
    }
    error(text, parent);
}

void TLogErrorDisplay::Show(const QString& text, Severity severity, QWidget*)
{
    // A sink left empty drops the text. Warnings get a prefix; errors go as they are.
    if (m_sink) m_sink(severity == Warning ? QStringLiteral("Warning: ") + text : text);
}
