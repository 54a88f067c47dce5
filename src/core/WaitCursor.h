#pragma once
// Hourglass cursor for the lifetime of the object; restored in every case,
// including when an exception leaves the scope. The console installs the
// cursor that shows it; elsewhere (services, tools) it does nothing.
class WaitCursor {
public:
    class Indicator {
    public:
        virtual ~Indicator() = default;
        virtual void begin() = 0;
        virtual void end() = 0;
    };
    // Not owned; nullptr: no indicator.
    static void setIndicator(Indicator* indicator);

    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    Indicator* m_shown;  // the one begun, ended even if another is installed meanwhile
};
