/*
 * Runs a service's debug program in a top-level window whose read-only, fixed-font memo shows each
 * output line. Open builds the window, starts the run and shows the window only when the start
 * succeeded. A close request while the program runs hides the window and asks the run to stop. The
 * finished signal then marks the run as ended, adds a closing line and, if the window is hidden,
 * closes it again so that the second closeEvent accepts.
 */
#include "TDebugRunWindow.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <stdexcept>

TDebugRunWindow::TDebugRunWindow(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("DebugRunWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 360);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    // The memo keeps at most MaxLines blocks and drops the oldest beyond that, which bounds the
    // scroll-back.
    Memo->setMaximumBlockCount(MaxLines);
    Memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(Memo);
    connect(&m_run, &TDebugRun::line, Memo, &QPlainTextEdit::appendPlainText);
    connect(&m_run, &TDebugRun::finished, this, [this](const QString& how) {
        m_ended = true;
        Memo->appendPlainText(QStringLiteral("--- debug run ended: ") + how);
        if (isHidden()) close();  // closed while it was still running
    });
}

TDebugRunWindow* TDebugRunWindow::Open(QWidget* owner, const TServiceManager::DebugCommand& command, QString* error)
{
    auto* w = new TDebugRunWindow(owner);
    w->setWindowTitle(command.title);
    if (!w->m_run.Start(command, error)) {
        // The constructor is private, so every window comes through here. A failed start deletes
        // the window before it was ever shown, and the reason is left in error.
        delete w;
        return nullptr;
    }
    w->show();
    return w;
}

void TDebugRunWindow::closeEvent(QCloseEvent* event)
{
    if (m_ended || !m_run.Running()) {
        event->accept();
        return;
    }
    // The window goes once the program has ended.
    hide();
    m_run.Stop();
    event->ignore();
}

QString TDebugRunWindow::StartFor(QWidget* owner, TSettingsService& service)
{
    QString error;
    // A failed start becomes an exception carrying the reason, after PrepareDebug has already run.
    if (!Open(owner, service.PrepareDebug(), &error))
        throw std::runtime_error(("Error Starting Service in Debug Mode: " + error).toStdString());
    return service.QueryState();
}
