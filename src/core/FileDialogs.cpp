/*
 * Picks the file dialog implementation: the override first, then the installed default, then a
 * local one that returns empty names, which callers read as cancelled.
 */
#include "FileDialogs.h"

namespace {
FileDialogs* g_override = nullptr;
FileDialogs* g_default = nullptr;

class NoFileDialogs : public FileDialogs {
public:
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString openFileName(QWidget*, const QString&, const QString&) override { return {}; }
};
}  // namespace

FileDialogs& FileDialogs::instance()
{
    static NoFileDialogs none;
    if (g_override) return *g_override;
    return g_default ? *g_default : none;
}

void FileDialogs::setInstance(FileDialogs* d) { g_override = d; }
void FileDialogs::setDefault(FileDialogs* d) { g_default = d; }
