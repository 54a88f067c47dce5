#pragma once
// A one-line date field: typed (digits and "/"; "+" and "-" move the date a
// day; Enter validates) or picked in the pop-up calendar opened by a double
// click. Dates are read month/day/year and written back in DateFormat.
#include "TPopupPlacement.h"

#include <QDate>
#include <QLineEdit>
#include <functional>

class TDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget* parent = nullptr);

    QString DateFormat = QStringLiteral("mm/dd/yy");
    bool ValidateInput = true;
    bool RequiredField = false;
    TCalPlacement Placement = cpOnTop;
    int OffsetX = 0;
    int OffsetY = 0;
    std::function<void(TDateEdit*)> OnChange;

    // The text's date; invalid when it holds none.
    QDate Date() const;
    void setDate(const QDate& d);

    // Empty passes unless RequiredField; a text that is not a date shows
    // "Please enter a valid date." and keeps the focus here.
    bool Validate();
    // Opens the pop-up calendar (what a double click does).
    void OpenPopup();
    // Where the pop-up opens for this field, on the field's screen.
    QPoint PopupPosition(const QSize& popup) const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};
