/*
 * Builds ready-made columns for each cell kind and keeps a grid's column list. Reads past the end
 * of the list see one default text column. Writes grow the list with default columns.
 */
#include "TColumn.h"

TColumn TColumn::text(const QString& title, int width, bool editable)
{
    TColumn c;
    c.Title = title;
    c.Width = width;
    c.Editable = editable;
    return c;
}

TColumn TColumn::marker()
{
    TColumn c;
    c.Width = 16;
    c.Kind = ckPicture;
    // Each picture name is also its value, so a stored TICK or CROSS selects that picture; any
    // other value leaves the cell without one.
    c.Pictures = {{QStringLiteral("TICK"), QStringLiteral("TICK")},
                  {QStringLiteral("CROSS"), QStringLiteral("CROSS")}};
    return c;
}

TColumn TColumn::checkBox(const QString& title, int width, const QString& checked,
                          const QString& unchecked, bool editable)
{
    // The kind builders start from text(), so title, width and the editable flag are set in one
    // place.
    TColumn c = text(title, width, editable);
    c.Kind = ckCheckBox;
    c.CheckedValue = checked;
    c.UncheckedValue = unchecked;
    c.Alignment = caCenter;
    return c;
}

TColumn TColumn::combo(const QString& title, int width, const QList<TValuePair>& items,
                       bool freeText, bool editable)
{
    TColumn c = text(title, width, editable);
    c.Kind = ckComboBox;
    c.Static = true;
    c.Items = items;
    c.FreeText = freeText;
    return c;
}

TColumn TColumn::sqlCombo(const QString& title, int width, const QString& sql, bool freeText,
                          bool editable)
{
    TColumn c = combo(title, width, {}, freeText, editable);
    // Built through combo() with no items; the pairs come from Sql instead.
    c.Static = false;
    c.Sql = sql;
    return c;
}

const TColumn& TColumns::at(int c) const
{
    // Returns a reference to the one default column for any c out of range, negative included, so
    // callers can read any index.
    return c >= 0 && c < Columns.size() ? Columns.at(c) : m_default;
}

TColumn& TColumns::operator[](int c)
{
    while (Columns.size() <= c) Columns.append(TColumn());
    return Columns[c];
}
