/*
 * A sorted check list in which each entry owns a TItemState object through a private
 * QListWidgetItem subclass; the object dies with its entry on clear or when the list goes away.
 * Any item change is passed on as CheckChanged, and signals are blocked while entries are added or
 * cleared.
 */
#include "TCheckListBox.h"

namespace {
class Item : public QListWidgetItem {
public:
    Item(const QString& text, std::unique_ptr<TItemState> object) : QListWidgetItem(text), m_object(std::move(object))
    {
        // No tristate flag, so a click only switches between checked and unchecked.
        setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    }
    TItemState* object() const { return m_object.get(); }

private:
    std::unique_ptr<TItemState> m_object;
};
}  // namespace

TCheckListBox::TCheckListBox(QWidget* parent) : QListWidget(parent)
{
    setSortingEnabled(true);
    // itemChanged also fires for text or other data changes; each becomes a CheckChanged.
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem*) { emit CheckChanged(); });
}

void TCheckListBox::AddItem(const QString& text, std::unique_ptr<TItemState> object, bool checked)
{
    auto* item = new Item(text, std::move(object));
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    const QSignalBlocker quiet(this);  // adding is no click
    addItem(item);
}

void TCheckListBox::Clear()
{
    const QSignalBlocker quiet(this);
    clear();
}

QString TCheckListBox::Text(int i) const { return item(i) ? item(i)->text() : QString(); }

bool TCheckListBox::Checked(int i) const { return item(i) && item(i)->checkState() == Qt::Checked; }

void TCheckListBox::SetChecked(int i, bool on)
{
    if (item(i)) item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

TItemState* TCheckListBox::Object(int i) const
{
    // The cast relies on entries coming in through AddItem as Item.
    auto* it = static_cast<Item*>(item(i));
    return it ? it->object() : nullptr;
}

bool TCheckListBox::Contains(const QString& text) const
{
    return !findItems(text, Qt::MatchExactly).isEmpty();
}
