#pragma once
// Draws a grid column of shared secrets masked, and reveals a secret only in
// the cell editor while it is open. A secret still equal to the starting
// secret of new NAS clients is marked as such, so it gets replaced.
#include "TGridDelegate.h"

class TExtendedGrid;

class TSecretDelegate : public TGridDelegate {
    Q_OBJECT
public:
    TSecretDelegate(TExtendedGrid* grid, int column, const QString& defaultSecret);

    // What the cell shows for a secret.
    static QString Shown(const QString& secret, const QString& defaultSecret);

    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TExtendedGrid* m_grid;
    int m_column;
    QString m_default;
};
