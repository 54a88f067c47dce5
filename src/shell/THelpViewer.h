#pragma once
// The console's help window: contents and index on the left, the page on the
// right. One window serves every help request; it is not modal, so help can
// stay open beside the window it explains.
#include "Help.h"
#include "HelpCatalog.h"

#include <QWidget>

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;

class THelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit THelpViewer(const QString& folder, QWidget* parent = nullptr);

    void showContext(int context);
    void showIndex(const QString& key);

    QString currentPage() const;
    QTextBrowser* browser() const { return Browser; }
    QLineEdit* indexKey() const { return IndexEdit; }
    QListWidget* indexList() const { return IndexList; }
    bool indexShown() const;

private:
    void open(const QString& fileName);
    void IndexEditChange();
    void fillContents();

    HelpCatalog m_catalog;
    QTabWidget* Tabs;
    QListWidget* ContentsList;
    QLineEdit* IndexEdit;
    QListWidget* IndexList;
    QTextBrowser* Browser;
};

// Routes Help::instance() requests to one THelpViewer, created when first needed.
class TConsoleHelp : public Help {
public:
    explicit TConsoleHelp(const QString& folder) : m_folder(folder) {}
    ~TConsoleHelp() override;
    void showContext(QWidget* parent, int context) override;
    void showIndex(QWidget* parent, const QString& key) override;
    THelpViewer* viewer() const { return m_viewer; }

private:
    THelpViewer* ensure();
    QString m_folder;
    THelpViewer* m_viewer = nullptr;
};
