/*
 * Moves values between a statement's current row and the data controls among the widget children
 * of the statement's container. Bind fills each control's pair list by running that control's own
 * SQL on a separate statement over the same connection. ShowRow copies column values into the
 * controls, and PutRow writes the changed ones back. install registers a single static instance as
 * THstmt's default populator unless one is already set.
 */
#include "TOEPopulator.h"

#include "THstmt.h"
#include "TOEDataControl.h"
#include "TValueMatch.h"

#include <QWidget>

namespace {
void collect(QObject* w, bool recursive, QList<TOEDataControl*>& out)
{
    // Only widget children count; with recursive, the children of each child widget follow it in
    // children order.
    for (QObject* o : w->children()) {
        auto* child = qobject_cast<QWidget*>(o);
        if (!child) continue;
        if (auto* c = dynamic_cast<TOEDataControl*>(child)) out.append(c);
        if (recursive) collect(child, recursive, out);
    }
}
}  // namespace

QList<TOEDataControl*> TOEPopulator::controls(QObject* container, bool recursive)
{
    QList<TOEDataControl*> out;
    if (container) collect(container, recursive, out);
    return out;
}

void TOEPopulator::install()
{
    // Function-local static, so the registered pointer stays valid for the rest of the program.
    static TOEPopulator populator;
    if (!THstmt::DefaultPopulator()) THstmt::SetDefaultPopulator(&populator);
}

void TOEPopulator::Bind(THstmt& stmt)
{
    for (TOEDataControl* c : controls(stmt.Container(), stmt.Recursive())) {
        const QString sql = c->pairsSql();
        if (sql.isEmpty()) continue;
        THstmt list;
        list.SetHdbc(stmt.Hdbc());
        list.SetOwnerName(stmt.OwnerName());
        QStringList texts;
        // When ExecSQL fails, setPairs receives an empty list, which replaces the earlier pairs;
        // only column 1 is read.
        if (list.ExecSQL(sql))
            while (list.FetchNext()) texts << list.ColString(1);
        list.Release();
        c->setPairs(texts);
    }
}

void TOEPopulator::ShowRow(THstmt& stmt)
{
    for (TOEDataControl* c : controls(stmt.Container(), stmt.Recursive())) {
        // A PopulateCol of 0 marks a control bound to no column.
        if (c->PopulateCol() == 0) continue;
        if (c->LongData())
            c->setLongValue(stmt.ColIsNull(c->PopulateCol()) ? std::nullopt
                                                             : std::optional(stmt.ColBytes(c->PopulateCol())));
        else
            c->setColumnValue(stmt.ColString(c->PopulateCol()));
    }
}

void TOEPopulator::PutRow(THstmt& stmt)
{
    for (TOEDataControl* c : controls(stmt.Container(), stmt.Recursive())) {
        if (c->PopulateCol() == 0) continue;
        if (c->LongData()) {
            // Whole, as the control holds it; left as stored when unchanged.
            if (!c->longChanged()) continue;
            const std::optional<QByteArray> v = c->longValue();
            // NULL is written as empty bytes with the last argument true.
            stmt.PutColBytes(c->PopulateCol(), 1, v.value_or(QByteArray()), !v);
        } else if (c->Editable()) {
            // Short values are written with trailing spaces trimmed; controls that are not
            // Editable are skipped.
            stmt.PutColText(c->PopulateCol(), 1, TValueMatch::trimRight(c->columnValue()));
        }
    }
}
