#pragma once
// Small readers shared by the secureable object's tests.
#include "ESecObjError.h"
#include "OwnedSecurityDescriptor.h"

#include <QStringList>

#include <functional>

// The stored discretionary list as "A:S-1-1-0 D:S-1-22-1-65534 ...", with
// "/<hex mask>" after each identifier when masks are asked for. Also hands out
// the list's size field and the owner.
inline QString entriesOf(const QByteArray& stored, bool withMasks = false, quint32* listSize = nullptr,
                         Sid* owner = nullptr)
{
    OwnedSecurityDescriptor d;
    if (!d.load(stored))
        return "damaged";
    QStringList out;
    for (quint32 i = 0; i < d.dacl.count(); ++i) {
        Ace a;
        d.dacl.getAce(i, &a);
        QString e = QString(a.type == Ace::AccessAllowed ? "A:" : a.type == Ace::AccessDenied ? "D:" : "?:")
                    + a.sid.toString();
        if (withMasks)
            e += "/" + QString::number(a.mask, 16);
        out << e;
    }
    if (listSize)
        *listSize = d.dacl.size();
    if (owner)
        *owner = d.owner;
    return out.join(' ');
}

// The message of the ESecObjError f raises, or "no error".
inline QString messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ESecObjError& e) {
        return e.message();
    }
    return "no error";
}
