// Pieces of the shell apart from the main window: the help pages and their
// viewer, the companion library's message buffer, the built-in artwork, the
// placement of a stored window position.
#include "ConsoleArtwork.h"
#include "Helpdk32Buffer.h"
#include "HelpCatalog.h"
#include "PrintDialogs.h"
#include "THelpViewer.h"
#include "TFormPosition.h"
#include "TPrinterSetupDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTextBrowser>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// ---- help ------------------------------------------------------------------------

const QString HelpFolder = QStringLiteral(":/help");

// Reads every page listed by the catalog and checks its title, its keywords and each relative link
// to an .html file against the catalog's own file names. The pattern rejects quotes, colons and
// '#' before ".html", so links with a scheme are skipped, while "page.html#part" is still checked
// by its file part because the closing quote is not required.
TEST(HelpPages, EveryPageHasATitleAndKeywordsAndLinksResolve)
{
    const HelpCatalog catalog(HelpFolder);
    ASSERT_GE(catalog.pages().size(), 5);
    QStringList files;
    // The names are gathered before the loop so that a link to a page listed later still counts as
    // resolved.
    for (const auto& p : catalog.pages()) files << p.fileName;
    for (const auto& p : catalog.pages()) {
        EXPECT_FALSE(p.title.isEmpty()) << p.fileName.toStdString();
        EXPECT_FALSE(p.keywords.isEmpty()) << p.fileName.toStdString();
        QFile f(HelpFolder + QLatin1Char('/') + p.fileName);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        const QRegularExpression link(QStringLiteral("href=\"([^\":#]+\\.html)"));
        for (auto m = link.globalMatch(html); m.hasNext();) {
            const QString target = m.next().captured(1);
            EXPECT_TRUE(files.contains(target)) << p.fileName.toStdString() << " links to " << target.toStdString();
        }
    }
}

// Pairs a help context number with the page the viewer is expected to open for it.
struct ContextCase {
    int context;
    const char* page;
};

class HelpContext : public ::testing::TestWithParam<ContextCase> {};

// Besides the page name, the browser must hold some text, so a name that loads nothing still
// fails.
TEST_P(HelpContext, OpensItsPage)
{
    THelpViewer viewer(HelpFolder);
    viewer.showContext(GetParam().context);
    EXPECT_EQ(viewer.currentPage(), QString::fromLatin1(GetParam().page));
    EXPECT_FALSE(viewer.browser()->toPlainText().isEmpty());
}

// The name generator turns each case into "Context1", "Context9999" and so on, which keeps the
// test names unique as long as no context number repeats.
INSTANTIATE_TEST_SUITE_P(Contexts, HelpContext,
                         ::testing::Values(ContextCase{1, "index.html"}, ContextCase{10, "users.html"},
                                           ContextCase{24, "password.html"}, ContextCase{25, "import.html"},
                                           ContextCase{30, "logs.html"},
                                           // An unknown context falls back to the contents.
                                           ContextCase{9999, "index.html"}),
                         [](const auto& info) { return "Context" + std::to_string(info.param.context); });

TEST(HelpPages, TheContentsListEveryPageAndTheIndexFindsEachWindow)
{
    const HelpCatalog catalog(HelpFolder);
    QFile contents(HelpFolder + QStringLiteral("/index.html"));
    ASSERT_TRUE(contents.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(contents.readAll());
    for (const auto& p : catalog.pages()) {
        if (p.fileName == QStringLiteral("index.html")) continue;
        // The link text must be exactly the page title, so a renamed title without a matching
        // contents entry fails here.
        EXPECT_TRUE(html.contains(QStringLiteral("href=\"%1\">%2</a>").arg(p.fileName, p.title)))
            << p.fileName.toStdString();
    }
    // Each key is paired with the page its first index hit must open; "nas" and "attribute picker"
    // both resolve to the users page.
    const std::pair<const char*, const char*> keys[] = {
        {"nas", "users.html"}, {"groups", "users.html"}, {"attribute picker", "users.html"},
        {"usage plots", "logs.html"}, {"import", "import.html"},
    };
    for (const auto& [key, page] : keys) {
        SCOPED_TRACE(key);
        const auto found = catalog.index(QString::fromLatin1(key));
        ASSERT_FALSE(found.isEmpty());
        // Only the first hit is checked; the second member of each pair returned by index() is the
        // page file name.
        EXPECT_EQ(found.front().second, QString::fromLatin1(page));
    }
}

TEST(HelpIndex, PartialKeyFiltersWithoutRegardToCase)
{
    THelpViewer viewer(HelpFolder);
    // An empty key lists every entry, which gives the full count the filtered lists are compared
    // with.
    viewer.showIndex(QString());
    EXPECT_TRUE(viewer.indexShown());
    const int all = viewer.indexList()->count();
    EXPECT_GT(all, 10);
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("index.html")) << "the contents are shown beside the index";

    // The list is read straight after setText, so filtering must happen on the text change itself,
    // with no extra step. The upper-case key must still match entries that begin with lower-case
    // "debug".
    viewer.indexKey()->setText(QStringLiteral("DEBUG"));
    ASSERT_GE(viewer.indexList()->count(), 1);
    EXPECT_LT(viewer.indexList()->count(), all);
    for (int i = 0; i < viewer.indexList()->count(); ++i)
        EXPECT_TRUE(viewer.indexList()->item(i)->text().startsWith(QStringLiteral("debug"), Qt::CaseInsensitive));
    // Emitting the signal directly stands in for a double click or Enter on the first filtered
    // entry.
    emit viewer.indexList()->itemActivated(viewer.indexList()->item(0));
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("debug-window.html"));

    // A key matching nothing must empty the list rather than keep the previous hits.
    viewer.indexKey()->setText(QStringLiteral("zzz-no-such-topic"));
    EXPECT_EQ(viewer.indexList()->count(), 0);
}

// ---- the message buffer of the companion library ----------------------------------

struct FitCase {
    // Case label used as the generated test name.
    const char* name;
    QString text;
    QString fitted;
};

class MessageBuffer : public ::testing::TestWithParam<FitCase> {};

TEST_P(MessageBuffer, CutsAtTheLastWholeCharacterThatFits)
{
    // The buffer is filled with 'X' first, so any byte fill() leaves untouched shows up as a
    // non-zero byte in the check below.
    char buffer[HELPDK32_MESSAGE_SIZE];
    std::memset(buffer, 'X', sizeof buffer);
    Helpdk32Buffer::fill(GetParam().text, buffer);
    EXPECT_EQ(Helpdk32Buffer::read(buffer), GetParam().fitted);
    // The UTF-8 length of the expected text is where zero-filling must start; for
    // "TwoByteAcrossTheEnd" that is 253, so bytes 253 to the end must all be zero.
    const int used = int(GetParam().fitted.toUtf8().size());
    for (int i = used; i < HELPDK32_MESSAGE_SIZE; ++i) ASSERT_EQ(buffer[i], 0) << "byte " << i << " not zero-filled";
}

// 253 ASCII bytes leave room for one more byte of text, so any multi-byte character after them
// cannot fit.
const QString A253 = QString(253, QLatin1Char('a'));

// The cases expect at most 254 bytes of text. 255 'c' lose one; 253 'a' plus "é" (2 bytes) would
// need 255, so "é" is dropped whole; 252 'a' plus "é" is exactly 254, so only "z" goes; 252 'a'
// plus a 4-byte emoji would need 256, so the emoji goes.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageBuffer,
    ::testing::Values(FitCase{"Empty", QString(), QString()},
                      FitCase{"Short", QStringLiteral("Welcome From Quillmarsh"), QStringLiteral("Welcome From Quillmarsh")},
                      FitCase{"Exactly254", QString(254, QLatin1Char('b')), QString(254, QLatin1Char('b'))},
                      FitCase{"Ascii255", QString(255, QLatin1Char('c')), QString(254, QLatin1Char('c'))},
                      FitCase{"TwoByteAcrossTheEnd", A253 + QStringLiteral("é"), A253},
                      FitCase{"TwoByteEndingAtTheEnd", QString(252, QLatin1Char('a')) + QStringLiteral("éz"),
                                                           QString(252, QLatin1Char('a')) + QStringLiteral("é")},
                      FitCase{"FourByteAcrossTheEnd", QString(252, QLatin1Char('a')) + QStringLiteral("\U0001F600"),
                                                          QString(252, QLatin1Char('a'))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageBufferRead, StopsAtTheZeroOrTheBufferEnd)
{
    char buffer[HELPDK32_MESSAGE_SIZE];
    std::memset(buffer, 'q', sizeof buffer);  // an editor that forgot the zero
    // With no zero anywhere, read() stops after 254 bytes and never runs past the array.
    EXPECT_EQ(Helpdk32Buffer::read(buffer), QString(254, QLatin1Char('q')));
    buffer[3] = 0;
    EXPECT_EQ(Helpdk32Buffer::read(buffer), QStringLiteral("qqq"));
}

// ---- artwork ---------------------------------------------------------------------

TEST(Artwork, BuiltInStripIsNineFramesOf200By139)
{
    // 1800 wide is nine frames of 200 pixels side by side.
    const QImage strip(ConsoleArtwork::builtInStrip());
    ASSERT_FALSE(strip.isNull());
    // Row 10 is checked every 7 pixels across the whole strip, which samples every frame without
    // testing each pixel.
    EXPECT_EQ(strip.size(), QSize(1800, 139));
    // The toolbar covers the top rows: they are the transparent colour.
    for (int x = 0; x < strip.width(); x += 7) ASSERT_EQ(strip.pixelColor(x, 10), QColor(Qt::white)) << x;
    // Frame 0 (idle) differs from the moving frames.
    EXPECT_NE(strip.copy(0, 0, 200, 139), strip.copy(200, 0, 200, 139));
}

TEST(Artwork, InstalledWhenMissingAndLeftAloneOtherwise)
{
    // The "instance" subfolder does not exist yet, so the first install has to produce both the
    // folder and nas.bmp.
    QTemporaryDir dir;
    const QString data = dir.path() + QStringLiteral("/instance/");
    ASSERT_TRUE(ConsoleArtwork::install(data));
    EXPECT_EQ(QImage(data + QStringLiteral("nas.bmp")).size(), QSize(1800, 139));

    // A plain blue picture of the same size stands in for one the administrator put there; after a
    // second install its first pixel must still be blue.
    QImage own(1800, 139, QImage::Format_RGB32);
    own.fill(Qt::blue);
    ASSERT_TRUE(own.save(data + QStringLiteral("nas.bmp"), "BMP"));
    ASSERT_TRUE(ConsoleArtwork::install(data));
    EXPECT_EQ(QImage(data + QStringLiteral("nas.bmp")).pixelColor(0, 0), QColor(Qt::blue))
        << "an administrator's own picture is kept";
}

}  // namespace

namespace {
// Runs the real printer setup; inside its modal loop, act on the dialog and
// then press OK or Cancel.
bool runPrinterSetup(QPrinter& printer, const std::function<void(TPrinterSetupDialog&)>& act,
                     QDialogButtonBox::StandardButton press, QStringList* buttonTexts = nullptr)
{
    // The zero timer is queued before printerSetup() opens the dialog and fires inside its modal
    // loop. Capturing by reference works because printerSetup() blocks until the dialog closes.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<TPrinterSetupDialog*>(QApplication::activeModalWidget());
        if (!dlg) {
            ADD_FAILURE() << "no printer setup dialog";
            // Closing whatever modal widget is open ends its loop, so the test reports the failure
            // instead of hanging.
            if (QApplication::activeModalWidget()) QApplication::activeModalWidget()->close();
            return;
        }
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Printer Setup"));
        if (buttonTexts)
            for (QPushButton* b : dlg->findChildren<QPushButton*>()) *buttonTexts << b->text();
        act(*dlg);
        // Clicking OK or Cancel closes the dialog, which lets printerSetup() return with the
        // result.
        QTest::mouseClick(dlg->Buttons->button(press), Qt::LeftButton);
    });
    WidgetPrintDialogs dialogs;
    return dialogs.printerSetup(nullptr, printer);
}
}  // namespace

TEST(PrinterSetup, ChoosesPaperAndOrientationAndPrintsNothing)
{
    QTemporaryDir dir;
    QPrinter printer;
    // A PDF output file lets the test prove afterwards that choosing settings printed nothing.
    printer.setOutputFileName(dir.filePath(QStringLiteral("out.pdf")));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);

    QStringList buttons;
    const bool ok = runPrinterSetup(
        printer,
        [](TPrinterSetupDialog& d) {
            EXPECT_TRUE(d.PortraitButton->isChecked());
            EXPECT_EQ(d.PaperCombo->currentText(), QPageSize(QPageSize::A4).name());
            // Landscape is chosen with a real click, while the paper is set by index, found
            // through the page size's display name.
            QTest::mouseClick(d.LandscapeButton, Qt::LeftButton);
            d.PaperCombo->setCurrentIndex(d.PaperCombo->findText(QPageSize(QPageSize::A5).name()));
        },
        QDialogButtonBox::Ok, &buttons);
    EXPECT_TRUE(ok);
    // Choosing only: no Print button, and nothing reaches the output.
    for (const QString& b : buttons) EXPECT_FALSE(b.contains(QStringLiteral("Print"), Qt::CaseInsensitive)) << b.toStdString();
    // Exactly two buttons, OK and Cancel.
    EXPECT_EQ(buttons.size(), 2);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out.pdf"))));
    // After OK the printer carries both new choices.
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A5);

    // Cancel keeps the choices made before.
    EXPECT_FALSE(runPrinterSetup(
        printer,
        [](TPrinterSetupDialog& d) {
            EXPECT_TRUE(d.LandscapeButton->isChecked());
            EXPECT_EQ(d.PaperCombo->currentText(), QPageSize(QPageSize::A5).name());
            // Portrait is clicked but then cancelled, so the orientation must stay landscape.
            QTest::mouseClick(d.PortraitButton, Qt::LeftButton);
        },
        QDialogButtonBox::Cancel));
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
}

// ---- window positions ----------------------------------------------------------------

TEST(StoredPosition, IsBroughtBackOntoAScreen)
{
    // With the left screen 1280 by 984, a 651 by 400 window at 1000,900 is pulled back to 1280-651
    // = 629 and 984-400 = 584.
    const QRect left(0, 0, 1280, 984);  // a taskbar below
    const QRect right(1280, 0, 1920, 1080);
    // "mostly on the second screen" overlaps the right screen more (571 wide against 80), so it is
    // clamped there: x 1280 and y 1080-400 = 680. "beyond the second screen" gets x 1280+1920-651
    // = 2549. A window larger than the screen goes to its top-left corner, and with no screens the
    // position is kept.
    const struct {
        const char* name;
        QRect window;
        QList<QRect> screens;
        QPoint expected;
    } cases[] = {
        {"inside stays", {100, 80, 651, 400}, {left}, {100, 80}},
        {"off right and bottom", {1000, 900, 651, 400}, {left}, {629, 584}},
        {"off left and top", {-300, -50, 651, 400}, {left}, {0, 0}},
        {"far away", {5000, 5000, 651, 400}, {left}, {629, 584}},
        {"larger than the screen", {40, 40, 1400, 1000}, {left}, {0, 0}},
        {"on the second screen", {1500, 100, 651, 400}, {left, right}, {1500, 100}},
        {"mostly on the second screen", {1200, 900, 651, 400}, {left, right}, {1280, 680}},
        {"beyond the second screen", {4000, 200, 651, 400}, {left, right}, {2549, 200}},
        {"no screen known", {5000, 5000, 651, 400}, {}, {5000, 5000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TFormPosition::OnScreen(c.window, c.screens), c.expected);
    }
}

TEST(StoredPosition, ADependentWindowGoesBesideItsOwner)
{
    // The owner's top edge gives the starting y. At 100,100 with width 720 the right side starts
    // at 820, and 820+640 ≤ 1920, so x is 820. At x 1000 the right would end at 2360, so the left
    // is used: 1000-640 = 360.
    const QRect screen(0, 0, 1920, 1040);
    const QSize picker(640, 420);
    const struct {
        const char* name;
        QRect owner;
        QPoint expected;
    } cases[] = {
        {"room on the right", {100, 100, 720, 520}, {820, 100}},
        {"room only on the left", {1000, 100, 720, 520}, {360, 100}},
        {"no room: the wider side, on screen", {500, 700, 1000, 300}, {0, 620}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TFormPosition::Beside(c.owner, picker, {screen}), c.expected);
    }
}
