#pragma once
// Where a failure that no one else reports is shown: the application's default
// error display and the ODBC layer's error boxes. The default shows it in an
// error box through Dialogs (the console's message box, a test's script); a
// service installs one that writes its log instead.
#include <QString>

#include <functional>

class QWidget;

class TErrorDisplay {
public:
    enum Severity { Error, Warning };

    virtual ~TErrorDisplay() = default;
    virtual void Show(const QString& text, Severity severity, QWidget* parent) = 0;

    static TErrorDisplay& instance();
    // Not owned; nullptr restores the default (through Dialogs).
    static void setInstance(TErrorDisplay* display);

    static void error(const QString& text, QWidget* parent = nullptr);
    static void warning(const QString& text, QWidget* parent = nullptr);
    // Call from a catch block: shows the exception being handled.
    static void showCurrent(QWidget* parent = nullptr);
};

// Hands each failure to a line sink: a service's log.
class TLogErrorDisplay : public TErrorDisplay {
public:
    explicit TLogErrorDisplay(std::function<void(const QString& line)> sink) : m_sink(std::move(sink)) {}
    void Show(const QString& text, Severity severity, QWidget* parent) override;

private:
    std::function<void(const QString&)> m_sink;
};
