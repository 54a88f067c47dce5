#pragma once
// One grid column as a window describes it: title, width, fonts and layout,
// whether it is edited, and how its cells map values (text, picture, check
// box or combo box).
#include "TFontRecord.h"
#include "TValuePair.h"

#include <QList>
#include <QString>

enum TCellKind { ckText = 0, ckPicture = 1, ckCheckBox = 2, ckComboBox = 3 };
enum TTextMode { tmPlain = 0, tmEllipsis = 1, tmWordWrap = 2 };
enum TColAlignment { caLeft = 0, caCenter = 1, caRight = 2 };
enum TColLayout { clTop = 0, clCenter = 1, clBottom = 2 };

class TColumn {
public:
    QString Title;
    int Width = 64;
    bool Editable = false;
    int TitleTextMode = tmPlain;
    TFontRecord TitleFont;
    int TitleAlignment = caLeft;
    int TitleLayout = clCenter;
    int TitleBevelInner = 0;
    int TitleBevelOuter = 0;
    int TitleBorderWidth = 0;
    int TitleBevelWidth = 1;
    int TextMode = tmPlain;
    TFontRecord Font;
    int Alignment = caLeft;
    int Layout = clCenter;
    int Kind = ckText;

    // Kind data.
    QList<TValuePair> Pictures;  // picture cells: (picture name, value)
    QString CheckedValue;        // check box cells
    QString UncheckedValue;
    bool Static = true;          // combo cells: pairs given here, or read with Sql
    QList<TValuePair> Items;     // combo cells: (display text, stored value)
    QString Sql;
    bool FreeText = false;

    // Builders for the common kinds.
    static TColumn text(const QString& title, int width, bool editable = false);
    static TColumn marker();  // the row mark column: pictures TICK and CROSS
    static TColumn checkBox(const QString& title, int width, const QString& checked,
                            const QString& unchecked, bool editable = true);
    static TColumn combo(const QString& title, int width, const QList<TValuePair>& items,
                         bool freeText = false, bool editable = true);
    static TColumn sqlCombo(const QString& title, int width, const QString& sql,
                            bool freeText = false, bool editable = true);
};

// The column list of a grid, in grid column order.
class TColumns {
public:
    QList<TColumn> Columns;

    int count() const { return int(Columns.size()); }
    // Column c, or a default text column when the list is shorter.
    const TColumn& at(int c) const;
    TColumn& operator[](int c);  // grows the list as needed

private:
    TColumn m_default;
};
