/*
 * Serves the installed help viewer, or a local one whose calls do nothing when none is set.
 */
#include "Help.h"

namespace {
class NoHelp : public Help {
public:
    void showContext(QWidget*, int) override {}
    void showIndex(QWidget*, const QString&) override {}
};
Help* g_current = nullptr;
}  // namespace

Help& Help::instance()
{
    static NoHelp none;
    return g_current ? *g_current : none;
}

void Help::setInstance(Help* h) { g_current = h; }
