#pragma once
// A sorted list with a check box per entry (checked or not, never grayed);
// each entry owns the TItemState object it was added with.
#include "TItemState.h"

#include <QListWidget>

#include <memory>

class TCheckListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TCheckListBox(QWidget* parent = nullptr);

    void AddItem(const QString& text, std::unique_ptr<TItemState> object, bool checked);
    // Removes every entry with its object.
    void Clear();
    int Count() const { return count(); }
    QString Text(int i) const;
    bool Checked(int i) const;
    void SetChecked(int i, bool on);
    TItemState* Object(int i) const;
    bool Contains(const QString& text) const;

signals:
    // The check box of an entry was switched (by a click, the keyboard or SetChecked).
    void CheckChanged();
};
