/*
 * SetUp creates a RADIUS database on the driver under test, points the AuthService ODBC entries at
 * it and clears the encryption password. Each test then adds rows through the SQL helpers and
 * calls openForm, which builds the data module and the window over it; TearDown destroys both. The
 * helpers run SQL against dsn, read cells back as pictures, make a table refuse deletes, and
 * answer value-entry dialogs from a queue shared with timer callbacks.
 */
#include "UsersFixture.h"

#include "ConfigValues.h"
#include "SchemaInstaller.h"
#include "SqlText.h"
#include "TForm6.h"
#include "TNewReg.h"
#include "TRadOEDM.h"
#include "TValFrm.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {
// Counter shared by the whole test process so that each data source gets a distinct name, e.g.
// USERS1, then USERS2.
int g_serial = 0;

void setOdbc(const char* ident, const QString& value)
{
    TNewReg reg(ConfigFamily::AuthService);
    reg.WriteString(QStringLiteral("ODBC"), QLatin1String(ident), value);
}
}  // namespace

QString UsersFixture::makeRadiusDsn(const QString& name)
{
    const QString d = TestEnv::makeDsn(GetParam(), QStringLiteral("%1%2").arg(name).arg(++g_serial));
    SchemaInstaller installer;
    // EXPECT rather than ASSERT: a failed install is recorded, but the name is still returned to
    // the caller.
    EXPECT_TRUE(installer.installOnDataSource(d, QString(), QString())) << installer.errorText().toStdString();
    return d;
}

void UsersFixture::SetUp()
{
    dsn = makeRadiusDsn(QStringLiteral("USERS"));
    // The name lookup and the RADIUS data both point at the same database.
    setOdbc("NameDS", dsn);
    setOdbc("RADIUSDS", dsn);
    // The name table and column are the ones addUser inserts into.
    setOdbc("NameTable", QStringLiteral("LOGONAME"));
    setOdbc("NameCol", QStringLiteral("LOGONNAME"));
    setEncryptionPassword(QString());
}

void UsersFixture::TearDown() { closeForm(); }

void UsersFixture::openForm()
{
    // Any earlier window is destroyed first, so a test can reopen the window after changing rows
    // or settings.
    closeForm();
    dm = std::make_unique<TRadOEDM>();
    form = std::make_unique<TForm6>(*dm);
    form->show();
}

void UsersFixture::closeForm()
{
    // The window is reset before the data module because it was built over a reference to *dm.
    form.reset();
    dm.reset();
}

void UsersFixture::setEncryptionPassword(const QString& password)
{
    TNewReg reg(ConfigFamily::AuthService);
    reg.WriteString(ConfigValues::EncryptionPassword.sectionName(), ConfigValues::EncryptionPassword.identName(),
                    password);
}

// Paints one cell through the view's delegate into a 200 by 20 white image, with the selected
// state cleared so a highlight cannot change the picture.
QImage UsersFixture::renderCell(QAbstractItemView* view, const QModelIndex& index)
{
    QStyleOptionViewItem opt;
    opt.initFrom(view);
    opt.rect = QRect(0, 0, 200, 20);
    opt.widget = view;
    opt.state &= ~QStyle::State_Selected;
    QImage image(opt.rect.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    view->itemDelegate()->paint(&painter, opt, index);
    return image;
}

// Smallest gray value over every pixel; an image with nothing drawn on white gives 255.
int UsersFixture::darkest(const QImage& image)
{
    int least = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) least = qMin(least, qGray(image.pixel(x, y)));
    return least;
}

void UsersFixture::refuseDeletes(const QString& table)
{
    // On SQLite a BEFORE DELETE trigger aborts with the message. Otherwise the database is sent a
    // plpgsql function raising the same message and a per-row trigger that calls it.
    if (GetParam() == TestDriver::SQLite) {
        exec(QStringLiteral("CREATE TRIGGER keep_rows BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, 'kept by the test'); "
                            "END")
                 .arg(table));
    } else {
        exec("CREATE FUNCTION keep_rows() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'kept by the test'; END $$ "
             "LANGUAGE plpgsql");
        exec(QStringLiteral("CREATE TRIGGER keep_rows BEFORE DELETE ON %1 FOR EACH ROW EXECUTE FUNCTION keep_rows()")
                 .arg(table));
    }
}

void UsersFixture::addUser(const QString& name)
{
    // The name is used as both logon name and description, and is quoted by SqlText::quote so
    // names containing quotes insert correctly.
    exec(QStringLiteral("INSERT INTO LOGONAME (LOGONNAME, NameDescription) VALUES (%1, %1)").arg(SqlText::quote(name)));
}

void UsersFixture::addUserRow(const QString& logon, int attId, const QString& value, int order)
{
    // Rows are always added with ATTRequired 0.
    exec(QStringLiteral("INSERT INTO ATTUSEDB (LOGONNAME, ATTID, ATTValue, AttOrder, ATTRequired) VALUES (%1, %2, %3, %4, 0)")
             .arg(SqlText::quote(logon))
             .arg(attId)
             .arg(SqlText::quote(value))
             .arg(order));
}

QString UsersFixture::userValue(const QString& logon, int attId, int order)
{
    return scalar(QStringLiteral("SELECT ATTValue FROM ATTUSEDB WHERE LOGONNAME = %1 AND ATTID = %2 AND AttOrder = %3")
                      .arg(SqlText::quote(logon))
                      .arg(attId)
                      .arg(order));
}

QStringList UsersFixture::userOrders(const QString& logon, int attId)
{
    QStringList out;
    // Only orders 0 to 9 are probed, and a row whose value is empty counts as absent.
    for (int n = 0; n < 10; ++n)
        if (!userValue(logon, attId, n).isEmpty()) out << QString::number(n);
    return out;
}

QString UsersFixture::count(const QString& table, const QString& where)
{
    // WHERE is added only when a condition is given, e.g. count("NAS") counts every row.
    return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table + (where.isEmpty() ? QString() : " WHERE " + where));
}

void UsersFixture::answerValues(const QStringList& texts)
{
    *m_values += texts;
    // Waits for each dialog to be shown modally, answers it and waits for the next.
    std::shared_ptr<std::function<void(int)>> step = std::make_shared<std::function<void(int)>>();
    // The queue is held by a shared pointer, so the timer chain sees texts added by later calls,
    // and valueDialogsLeft reports what is still unanswered.
    auto values = m_values;
    *step = [values, step](int tries) {
        // The chain stops when the queue is empty, or after more than 500 polls in a row without
        // finding a dialog.
        if (values->isEmpty() || tries > 500) return;
        auto* dlg = qobject_cast<TValFrm*>(QApplication::activeModalWidget());
        // Only a visible TValFrm counts; any other modal window is skipped and polled again.
        if (dlg && dlg->isVisible()) {
            dlg->ValueEdit->setText(values->takeFirst());
            dlg->BitBtnOK->click();
            // The poll count restarts after each answer, so the limit is per dialog, not for the
            // whole queue.
            tries = 0;
        }
        // The chain polls again every 5 ms only while texts remain.
        if (!values->isEmpty()) QTimer::singleShot(5, [step, tries] { (*step)(tries + 1); });
    };
    QTimer::singleShot(0, [step] { (*step)(0); });
}
