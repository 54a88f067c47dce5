#pragma once
// The hourglass as the application's override cursor.
#include "WaitCursor.h"

class WidgetWaitCursor : public WaitCursor::Indicator {
public:
    void begin() override;
    void end() override;
};
