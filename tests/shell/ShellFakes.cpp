/*
 * Turns the last queried state code into its display name; any code of 8 or more reads as State
 * Unknown.
 */
#include "ShellFakes.h"

QString FakeService::StateName() const
{
    static const char* names[] = {"State Unknown", "Stopped", "Start Pending", "Stop Pending",
                                  "Running", "Continue Pending", "Pause Pending", "Paused"};
    return QString::fromLatin1(m_last < 8 ? names[m_last] : names[0]);
}
