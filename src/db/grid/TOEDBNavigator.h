#pragma once
// A panel of nine buttons that moves a scrollable statement through its
// result set and asks it to insert, delete, post, cancel and refresh.
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>

class QToolButton;
#include "TOEExtHstmt.h"

enum TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbPost, nbCancel, nbRefresh };
using TButtonSet = QSet<TNavigateBtn>;

class TOEDBNavigator : public QWidget {
    Q_OBJECT
public:
    explicit TOEDBNavigator(QWidget* parent = nullptr);

    TButtonSet VisibleButtons() const { return m_visible; }
    void setVisibleButtons(const TButtonSet& set);
    QStringList Hints() const { return m_hints; }
    void setHints(const QStringList& hints);  // line i, when not empty, replaces button i's hint
    bool ConfirmDelete = true;
    bool Inserting = false;
    std::function<void(TOEDBNavigator* Sender)> OnReturnToBrowse;
    std::function<void(TOEDBNavigator* Sender, TNavigateBtn Button)> OnClick;

    // Links the navigator to a statement (or none) and enables its buttons.
    void SetStatement(TOEExtHstmt* stmt);
    TOEExtHstmt* Statement() const { return m_stmt; }
    void BtnClick(TNavigateBtn button);

    QToolButton* button(TNavigateBtn b) const { return m_buttons[b]; }
    static QString defaultHint(TNavigateBtn b);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void updateButtons();
    void layoutButtons();
    void moveFocus(int step);

    QToolButton* m_buttons[9];
    TButtonSet m_visible;
    QStringList m_hints;
    QPointer<TOEExtHstmt> m_stmt;
};
