/*
 * Builds the help window: a tab widget holding a contents list and an index page (a filter edit
 * above a list) beside a text browser, all fed from a HelpCatalog read from the given folder.
 * Every list item stores its page's file name under PageRole, and clicking or activating an item
 * passes that name to open(), which points the browser at the file. TConsoleHelp creates the
 * single viewer on the first request, shows, raises and activates it for each request, and deletes
 * it when it is destroyed.
 */
#include "THelpViewer.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The item data role that holds a page's file name; fillContents and IndexEditChange write it, and
// every open path reads it back.
constexpr int PageRole = Qt::UserRole;
}

THelpViewer::THelpViewer(const QString& folder, QWidget* parent)
    : QWidget(parent, Qt::Window), m_catalog(folder)
{
    setObjectName(QStringLiteral("THelpViewer"));
    // Closing the main window ends the console even while help is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(tr("Quillmarsh RADIUS Server Help"));
    auto* splitter = new QSplitter(this);
    Tabs = new QTabWidget(splitter);
    ContentsList = new QListWidget(Tabs);
    auto* indexPage = new QWidget(Tabs);
    auto* indexLayout = new QVBoxLayout(indexPage);
    IndexEdit = new QLineEdit(indexPage);
    IndexEdit->setPlaceholderText(tr("Type the first letters of a topic"));
    IndexList = new QListWidget(indexPage);
    indexLayout->addWidget(IndexEdit);
    indexLayout->addWidget(IndexList);
    Tabs->addTab(ContentsList, tr("Contents"));
    Tabs->addTab(indexPage, tr("Index"));
    Browser = new QTextBrowser(splitter);
    Browser->setSearchPaths({folder});
    Browser->setOpenExternalLinks(true);
    splitter->addWidget(Tabs);
    splitter->addWidget(Browser);
    // The browser, at index 1, gets a stretch factor of 3, so it takes up width as the window
    // grows.
    splitter->setStretchFactor(1, 3);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    resize(820, 540);

    // Both lists are filled before the signals below are connected, so building them opens no
    // page.
    fillContents();
    auto openItem = [this](QListWidgetItem* item) {
        if (item) open(item->data(PageRole).toString());
    };
    connect(ContentsList, &QListWidget::itemActivated, this, openItem);
    connect(ContentsList, &QListWidget::itemClicked, this, openItem);
    connect(IndexList, &QListWidget::itemActivated, this, openItem);
    connect(IndexList, &QListWidget::itemClicked, this, openItem);
    connect(IndexEdit, &QLineEdit::textChanged, this, &THelpViewer::IndexEditChange);
    connect(IndexEdit, &QLineEdit::returnPressed, this, [this] {
        // Enter opens the first listed match; when the filter matches nothing, nothing happens.
        if (IndexList->count() > 0) open(IndexList->item(0)->data(PageRole).toString());
    });
    // Runs the filter once with the edit's empty text, so the index list starts from what the
    // catalog gives for an empty key rather than staying blank.
    IndexEditChange();
}

void THelpViewer::fillContents()
{
    for (const HelpCatalog::Page& p : m_catalog.pages()) {
        auto* item = new QListWidgetItem(p.title);
        // insertItem(0) below means that if several pages carry context 1, the last one met ends
        // up on top.
        item->setData(PageRole, p.fileName);
        // The contents page leads the list.
        if (p.contexts.contains(1)) ContentsList->insertItem(0, item);
        else ContentsList->addItem(item);
    }
}

void THelpViewer::IndexEditChange()
{
    // The list is rebuilt from scratch on every keystroke; each entry's first is the text shown
    // and its second the page file.
    IndexList->clear();
    for (const auto& entry : m_catalog.index(IndexEdit->text())) {
        auto* item = new QListWidgetItem(entry.first, IndexList);
        item->setData(PageRole, entry.second);
    }
}

void THelpViewer::open(const QString& fileName)
{
    // An empty name leaves the browser on the page it already shows.
    if (fileName.isEmpty()) return;
    const QString path = m_catalog.folder() + QLatin1Char('/') + fileName;
    // A folder beginning with ':' is a Qt resource path, so ":/help" and "intro.htm" become
    // "qrc:/help/intro.htm"; any other folder gives a local file URL.
    Browser->setSource(path.startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + path)
                                                         : QUrl::fromLocalFile(path));
}

// Only the last part of the source URL is returned, without the folder.
QString THelpViewer::currentPage() const { return Browser->source().fileName(); }

// The index is the second tab added in the constructor, so its index is 1.
bool THelpViewer::indexShown() const { return Tabs->currentIndex() == 1; }

void THelpViewer::showContext(int context)
{
    Tabs->setCurrentIndex(0);
    open(m_catalog.pageForContext(context));
}

void THelpViewer::showIndex(const QString& key)
{
    Tabs->setCurrentIndex(1);
    IndexEdit->setText(key);
    IndexEditChange();
    IndexEdit->setFocus();
    // The contents page is opened only when nothing has been shown yet, so searching the index
    // keeps a page that is already open.
    if (Browser->source().isEmpty()) open(m_catalog.pageForContext(1));
}

TConsoleHelp::~TConsoleHelp() { delete m_viewer; }

THelpViewer* TConsoleHelp::ensure()
{
    // The viewer has no parent, so it is a top-level window owned by this object and deleted in
    // its destructor.
    if (!m_viewer) m_viewer = new THelpViewer(m_folder);
    return m_viewer;
}

// The parent widget is ignored; every request goes to the one shared viewer.
void TConsoleHelp::showContext(QWidget*, int context)
{
    THelpViewer* v = ensure();
    v->showContext(context);
    v->show();
    v->raise();
    v->activateWindow();
}

void TConsoleHelp::showIndex(QWidget*, const QString& key)
{
    THelpViewer* v = ensure();
    v->showIndex(key);
    v->show();
    v->raise();
    v->activateWindow();
}
