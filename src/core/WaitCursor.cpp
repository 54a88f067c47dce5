/*
 * Begins the indicator installed at construction and ends that same one on destruction.
 */
#include "WaitCursor.h"

namespace {
WaitCursor::Indicator* g_indicator = nullptr;
}

void WaitCursor::setIndicator(Indicator* indicator) { g_indicator = indicator; }

WaitCursor::WaitCursor() : m_shown(g_indicator)
{
    if (m_shown) m_shown->begin();
}

WaitCursor::~WaitCursor()
{
    if (m_shown) m_shown->end();
}
