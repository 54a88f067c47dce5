#pragma once
// Keeps a window's position in the console's registry key: section FormName,
// values "Top" and "Left". A window creates one after building its layout
// (its design position), calls RestorePosition() before its own creation
// handler runs, and SavePosition() when it closes. Errors are ignored: a
// position that cannot be read leaves the window where it is, one that
// cannot be written is simply not kept.
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

class QWidget;

class TFormPosition : public QObject {
    Q_OBJECT
public:
    // form owns this component.
    TFormPosition(QWidget* form, const QString& formName);

    QString RegistryKey;  // under HKEY_CURRENT_USER; the console key by default
    QString FormName;

    // Moves the form to the stored top and left, each defaulting to the
    // form's current one, brought back onto the screen it overlaps most (a
    // position stored under another screen size may lie partly off it).
    // Returns whether a stored position was found.
    bool RestorePosition();
    void SavePosition();

    // Where a window of the given geometry goes so that it lies within one of
    // the screens' available areas: the one it overlaps most, else the nearest.
    // A window larger than that area keeps its top left corner on it.
    static QPoint OnScreen(const QRect& window, const QList<QRect>& screens);
    // Where a window of the given size goes beside its owner, top edges
    // level: right of it, else left of it, else on the side with more room,
    // brought onto the owner's screen.
    static QPoint Beside(const QRect& owner, const QSize& size, const QList<QRect>& screens);
    // The available areas of the screens.
    static QList<QRect> Screens();

private:
    QWidget* m_form;
};
