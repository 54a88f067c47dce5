#include "CompanionLibrary.h"

#include "Helpdk32.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QWidget>

namespace {
// Loads the library, calls the entry through call, unloads. False when the
// library or the entry is missing.
template <typename Fn, typename Call>
bool withEntry(const QString& base, const char* name, Call call)
{
    QLibrary lib(base);
    if (!lib.load()) return false;
    const auto fn = reinterpret_cast<Fn>(lib.resolve(name));
    if (fn) {
        call(fn);
        // Objects the library's dialogs left for deferred deletion must go
        // while their code is still loaded.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    lib.unload();
    return fn != nullptr;
}
}  // namespace

CompanionLibrary::CompanionLibrary(const QString& dir)
{
    m_base = dir;
    if (!m_base.isEmpty() && !m_base.endsWith(QLatin1Char('/'))) m_base += QLatin1Char('/');
    m_base += QStringLiteral("Helpdk32");
}

bool CompanionLibrary::GetNewMsg(QWidget* owner, char* buffer, const QString& title) const
{
    const QByteArray t = title.toUtf8();
    return withEntry<GetNewMsgFn>(m_base, HELPDK32_GETNEWMSG,
                                  [&](GetNewMsgFn fn) { fn(owner, buffer, t.constData()); });
}

bool CompanionLibrary::ShowSupport(QWidget* owner) const
{
    return withEntry<ShowSupportFn>(m_base, HELPDK32_SHOWSUPPORT, [&](ShowSupportFn fn) { fn(owner); });
}

bool CompanionLibrary::ShowAbout(QWidget* owner) const
{
    return withEntry<ShowAboutFn>(m_base, HELPDK32_SHOWABOUT, [&](ShowAboutFn fn) { fn(owner); });
}
