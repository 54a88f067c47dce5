#pragma once
// Stand-ins for the machine under the main window, for the cases a real
// service manager cannot give on demand (access denied, a security failure,
// a service that fails while polled).
#include "ConsolePlatform.h"
#include "PrintDialogs.h"

#include <QMap>
#include <QPrinter>
#include <QStringList>
#include <functional>
#include <stdexcept>

// One service: its state, and what Stop/Start do to it.
struct FakeServiceState {
    quint32 state = 1;               // stopped
    quint32 stateAfterStart = 4;     // running
    bool failStop = false;
    bool failQuery = false;
    int queries = 0;
    QStringList calls;
};

class FakeService : public ServiceControl {
public:
    explicit FakeService(FakeServiceState& s) : m_s(s) {}
    void QueryStatus() override
    {
        ++m_s.queries;
        m_s.calls << QStringLiteral("query");
        if (m_s.failQuery) throw std::runtime_error("Error Querying Service");
        m_last = m_s.state;
    }
    quint32 State() const override { return m_last; }
    QString StateName() const override;
    void Start() override
    {
        m_s.calls << QStringLiteral("start");
        m_s.state = m_s.stateAfterStart;
    }
    void Stop() override
    {
        m_s.calls << QStringLiteral("stop");
        if (m_s.failStop) throw std::runtime_error("Error stopping service");
        m_s.state = 1;
        m_last = 1;
    }

private:
    FakeServiceState& m_s;
    quint32 m_last = m_s.state;
};

class FakePlatform : public ConsolePlatform {
public:
    // Per service name: present (a FakeServiceState), or the error code of opening.
    QMap<QString, FakeServiceState*> services;
    QMap<QString, quint32> errors;
    QMap<QString, bool> securityErrors;
    // Install commands started; a null hook means a real detached process.
    QStringList started;
    std::function<bool(const QString& program)> onStart;
    bool keySecurityFails = false;
    QString programDirectory;
    QString dataDirectory;

    OpenedService openService(const QString& name) override
    {
        OpenedService r;
        if (securityErrors.value(name)) {
            r.securityError = true;
        } else if (services.contains(name)) {
            r.service = std::make_unique<FakeService>(*services[name]);
        } else {
            r.errorCode = errors.value(name, 1060);
        }
        return r;
    }
    bool startProcess(const QString& program, const QStringList& args, const QString& title) override
    {
        started << program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QStringLiteral(" [") + title +
                       QLatin1Char(']');
        return onStart ? onStart(program) : ConsolePlatform::startProcess(program, args, title);
    }
    bool openServiceKey(QString* error) override
    {
        if (!keySecurityFails) return ConsolePlatform::openServiceKey(error);
        if (error) *error = QStringLiteral("Initialization of Security object failed");
        return false;
    }
    QString programDir() const override { return programDirectory; }
    QString dataDir() const override { return dataDirectory; }
};

// Confirms the print dialog and prints into a PDF file.
class PdfPrintDialogs : public PrintDialogs {
public:
    explicit PdfPrintDialogs(const QString& pdf) : m_pdf(pdf) { PrintDialogs::setInstance(this); }
    ~PdfPrintDialogs() override { PrintDialogs::setInstance(nullptr); }
    bool confirm = true;
    int shown = 0;
    bool print(QWidget*, QPrinter& printer) override
    {
        ++shown;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_pdf);
        return confirm;
    }
    bool printerSetup(QWidget*, QPrinter&) override
    {
        ++shown;
        return confirm;
    }

private:
    QString m_pdf;
};
