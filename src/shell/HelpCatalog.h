#pragma once
// The console's help pages: each HTML page names its title, its help context
// numbers (<meta name="context">) and its index keywords (<meta name="keywords">,
// separated by semicolons). The catalogue finds a page by context or keyword.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class HelpCatalog {
public:
    struct Page {
        QString fileName;  // relative to the folder
        QString title;
        QList<int> contexts;
        QStringList keywords;
    };

    // Reads every *.html page of folder (a directory or a resource path).
    explicit HelpCatalog(const QString& folder);

    QString folder() const { return m_folder; }
    const QList<Page>& pages() const { return m_pages; }
    // The page for a context; an unknown context gives the contents page
    // (context 1), so a help button never leads nowhere.
    QString pageForContext(int context) const;
    // Index entries (keyword -> page) whose keyword starts with key, ignoring case.
    QList<QPair<QString, QString>> index(const QString& key) const;

private:
    QString m_folder;
    QList<Page> m_pages;
};
