// The import rules against both drivers: users files, comma-delimited files,
// batches that break and run again, cancelling, and the progress pace.
#include "Clock.h"
#include "ERadiusError.h"
#include "ImportFixture.h"
#include "StoredForm.h"
#include "TUserImport.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

namespace {
using UserImport = ImportFixture;

// Builds a users file: a name line holds the name, a TAB and items, lines starting with a TAB hold
// reply items, and a trailing comma leads on to the next line. Bob's entry has an unknown value
// name, an old attribute name, an unknown attribute, a repeated attribute and a bare number.
QStringList usersFile()
{
    // The expiry is written in the default locale's short date form, so the text follows whatever
    // locale the test runs under.
    const QString expiry = QLocale().toString(QDate(2031, 1, 31), QLocale::ShortFormat);
    return {
        "# users file of the test",
        "",
        "alice\tPassword = \"wonder land\", Expiration = \"" + expiry + "\"",
        "\tService-Type = Framed-User,",
        "\tFramed-Protocol = PPP",
        "bob\tPassword = \"bob-pw\"",
        "\tService-Type = Nonsense-User,",
        "\tUser-Service = Login-User,",
        "\tBogus-Attribute = 7",
        "\tFramed-Route = \"10.1.0.0/16 10.0.0.1 1\",",
        "\tFramed-Route = \"10.2.0.0/16 10.0.0.1 1\"",
        "\tFramed-Protocol = 3",
    };
}

// Rows read as attribute number, order, a flag that is 1 for items on the user's own line and 0
// for those on the lines after it, then the value; alice's Framed-Protocol = PPP, for one, becomes
// "7 0 0 1".
TEST_P(UserImport, UsersFileEntriesGiveEncryptedPasswordsAndReplyRowsWithMappedValues)
{
    // Opened with Key(), the database stores passwords encrypted; the keyless databases of the
    // later tests hold them as typed.
    TUserImport import(database(Key()));
    import.ImportUsersFile(usersFile());

    // The expected cipher text comes from the same helper and key, so this check holds only
    // because equal inputs encrypt to equal text.
    const QString alicePassword = EncryptAttributeValue("wonder land", Key());
    EXPECT_EQ(rowsOf("alice"), QStringList({"2 0 1 " + alicePassword, "6 0 0 2", "7 0 0 1"}));
    // Decrypting the stored value gives back the quoted text with its inner blank.
    EXPECT_EQ(PlainAttributeValue(valueOf("alice", 2), Key()), "wonder land");
    // An unknown value name is 1, an old attribute name is mapped, a number
    // stays, a second item of an attribute takes the next order.
    EXPECT_EQ(rowsOf("bob"), QStringList({"2 0 1 " + EncryptAttributeValue("bob-pw", Key()), "6 0 0 1", "6 1 0 1",
                                          "7 0 0 3", "22 0 0 10.1.0.0/16 10.0.0.1 1",
                                          "22 1 0 10.2.0.0/16 10.0.0.1 1"}));
    // The unknown attribute yields two lines, the import's own and the lookup error's message, yet
    // bob's other rows still go in.
    EXPECT_EQ(import.Errors(), QStringList({"Error occured during conversion, Bogus-Attribute was not valid.",
                                            "UNIX file contained bad Attribute Name."}));
    // No StopRequested hook is set, so the run goes on to its last line.
    EXPECT_FALSE(import.Stopped());
}

TEST_P(UserImport, OperatorsOfTodaysUsersFilesAreReadLikeEqualsAndDefaultEntriesAreLoggedNotStored)
{
    // Without a key, password rows hold the text as written.
    TUserImport import(database());
    import.ImportUsersFile({
        "DEFAULT\tAuth-Type := System",
        "\tFall-Through = Yes",
        "carol User-Password == \"pa ss\", NAS-IP-Address := 10.0.0.1",
        "    Framed-IP-Address += 10.1.1.1,",
        "\tReply-Message = \"it's '); DROP TABLE ATTUSEDB; --\"",
        "o'brien@example.com\tPassword = \"x\\y\"",
        "  \tClass = unquoted value, ",
    });
    // The DEFAULT entry is kept out of both tables, and its Fall-Through line goes with it.
    EXPECT_FALSE(userExists("DEFAULT"));
    EXPECT_EQ(count("ATTUSEDB WHERE LOGONNAME = 'DEFAULT'"), 0);
    // Carol's name is followed by a blank, not a TAB; the Reply-Message holding quotes and SQL
    // text is stored exactly as written.
    EXPECT_EQ(rowsOf("carol"), QStringList({"2 0 1 pa ss", "4 0 1 10.0.0.1", "8 0 0 10.1.1.1",
                                            "18 0 0 it's '); DROP TABLE ATTUSEDB; --"}));
    // The apostrophe in the name and the backslash in the password stay; the unquoted Class value
    // loses its blanks and trailing comma, giving "unquotedvalue".
    EXPECT_EQ(rowsOf("o'brien@example.com"), QStringList({"2 0 1 x\\y", "25 0 0 unquotedvalue"}));
    // Only the DEFAULT entry is reported, its line number counted from 1.
    EXPECT_EQ(import.Errors(),
              QStringList({"Line 1: the DEFAULT entry was not imported; the database has no such user."}));
}

TEST_P(UserImport, LinesThatCannotBeImportedAreLoggedAndTheRestGoesIn)
{
    // dave already exists, so adding his logon name fails, yet his items are still stored.
    exec("INSERT INTO LOGONAME (LOGONNAME) VALUES ('dave')");
    // 45 characters over the 255 that the length message names.
    const QString longName = QString(300, QLatin1Char('n'));
    TUserImport import(database());
    import.ImportUsersFile({
        "\tService-Type = Framed-User",
        "dave\tPassword = \"dave-pw\"",
        "\tService-Type = Framed-User",
        "lonely",
        "\tService-Type = Framed-User",
        longName + "\tPassword = \"x\"",
        "erin\tPassword = \"\", Framed-IP-Address = not-an-address, Session-Timeout = 600",
        "\tReply-Message = \"" + QString(256, QLatin1Char('m')) + "\"",
    });
    // The existing user still gets its items.
    EXPECT_EQ(rowsOf("dave"), QStringList({"2 0 1 dave-pw", "6 0 0 2"}));
    EXPECT_FALSE(userExists(longName));
    // Of erin's items only Session-Timeout is stored: the empty password, the bad address and the
    // 256-character Reply-Message are each refused.
    EXPECT_EQ(rowsOf("erin"), QStringList({"27 0 1 600"}));
    const QStringList errors = import.Errors();
    // On failure the whole list is printed to show which message is off.
    ASSERT_EQ(errors.size(), 12) << errors.join('\n').toStdString();
    EXPECT_EQ(errors.at(0), "Line 1 is a reply item without a user entry before it; it was not imported.");
    // The existing user costs two lines: this one and the driver's diagnostic, whose text differs
    // between drivers, so only its presence is checked.
    EXPECT_EQ(errors.at(1), "Error occured during conversion of user: dave, dave could not be added to the database.");
    EXPECT_FALSE(errors.at(2).isEmpty());  // the driver's diagnostic
    EXPECT_EQ(errors.at(3), "Line 4 names no user (no TAB or blank follows the name); it and its reply items were not "
                            "imported.");
    // The over-long name gives a conversion line, then the length rule; its password item fails
    // the same way next, with the value masked.
    EXPECT_EQ(errors.at(4), "Error occured during conversion of user: " + longName + ", " + longName +
                                " could not be added to the database.");
    EXPECT_EQ(errors.at(5), "The logon name is too long: at most 255 characters can be stored.");
    EXPECT_EQ(errors.at(6), "Error occured during conversion, Password or (password not shown) was not valid.");
    EXPECT_EQ(errors.at(7), "The logon name is too long: at most 255 characters can be stored.");
    // erin's empty password is masked in the message as well.
    EXPECT_EQ(errors.at(8), "Error occured during conversion, (password not shown) was not a valid Password value.");
    // Values other than passwords are echoed as written.
    EXPECT_EQ(errors.at(9), "Error occured during conversion, not-an-address was not a valid Framed-IP-Address value.");
    // 256 characters, one over the limit, so the Reply-Message is refused with the length rule
    // after it.
    EXPECT_EQ(errors.at(10), "Error occured during conversion, Reply-Message was not valid.");
    EXPECT_EQ(errors.at(11), "The value is too long: at most 255 characters can be stored.");
}

TEST_P(UserImport, AFailingStatementCostsOnlyItsOwnRowInsideABatch)
{
    // Every row of the second run exists already: each insert fails, on
    // PostgreSQL inside a transaction that a failure would otherwise end.
    TUserImport first(database());
    // The first run stores frank's two rows without errors, so every row of the second run's frank
    // entry already exists.
    first.ImportUsersFile({"frank\tPassword = \"one\"", "\tService-Type = Framed-User"});
    ASSERT_TRUE(first.Errors().isEmpty()) << first.Errors().join('\n').toStdString();

    TUserImport again(database());
    // gina before frank and hank after him show that the failing inserts neither undo nor block
    // the rows around them.
    again.ImportUsersFile({"gina\tPassword = \"g\"", "frank\tPassword = \"two\"", "\tService-Type = Framed-User",
                           "hank\tPassword = \"h\"", "\tService-Type = Login-User"});
    // frank keeps the first run's "one"; "two" is not written over it.
    EXPECT_EQ(rowsOf("frank"), QStringList({"2 0 1 one", "6 0 0 2"}));
    EXPECT_EQ(rowsOf("gina"), QStringList({"2 0 1 g"}));
    EXPECT_EQ(rowsOf("hank"), QStringList({"2 0 1 h", "6 0 0 1"}));
    // Only frank's inserts fail; the six lines are their messages.
    EXPECT_EQ(again.Errors().size(), 6) << again.Errors().join('\n').toStdString();
}

TEST_P(UserImport, CommaLinesOfBothFormsWithAndWithoutAnEncryptionPassword)
{
    const QStringList lines = {
        "# user,password",
        "ivy,  secret word \t",
        "jack,,0,RANDOM",
        "kate,,3,0123456789ABCDEF",
        "liam,,5,random",
        "no comma here",
        ",orphan",
        "mia,",
        "ned,old,new",
    };
    TUserImport encrypted(database(Key()));
    encrypted.ImportCommaFile(lines);
    // The blanks and TAB around the password are trimmed; the inner blank stays.
    EXPECT_EQ(PlainAttributeValue(valueOf("ivy", 2), Key()), "secret word");
    // The number after the empty field is stored under attribute 49 as written.
    EXPECT_EQ(valueOf("jack", 49), "0");
    const QString jackKey = PlainAttributeValue(valueOf("jack", 76), Key());
    const QString liamKey = PlainAttributeValue(valueOf("liam", 76), Key());
    // RANDOM in either case makes a key of 16 upper-case hex digits, and two users get two
    // different keys.
    const QRegularExpression hex16("^[0-9A-F]{16}$");
    EXPECT_TRUE(hex16.match(jackKey).hasMatch()) << jackKey.toStdString();
    EXPECT_TRUE(hex16.match(liamKey).hasMatch()) << liamKey.toStdString();
    EXPECT_NE(jackKey, liamKey);
    // A key given as text is stored as given.
    EXPECT_EQ(PlainAttributeValue(valueOf("kate", 76), Key()), "0123456789ABCDEF");
    EXPECT_EQ(valueOf("kate", 49), "3");
    // mia's empty password still creates the user, only with no attribute rows.
    EXPECT_TRUE(userExists("mia"));
    EXPECT_EQ(count("ATTUSEDB WHERE LOGONNAME = 'mia'"), 0);
    EXPECT_EQ(PlainAttributeValue(valueOf("ned", 2), Key()), "new");
    EXPECT_EQ(encrypted.Errors(), QStringList({"Line 6 has no comma; it was not imported.",
                                               "Line 7 has no user name before its first comma; it was not imported.",
                                               "mia, the password is empty; no password was stored."}));

    // Both tables are cleared so the same lines can go in again, this time without a key.
    exec("DELETE FROM ATTUSEDB");
    exec("DELETE FROM LOGONAME");
    TUserImport plain(database());
    plain.ImportCommaFile(lines);
    // Without a key, the password and the given key are stored as plain text.
    EXPECT_EQ(valueOf("ivy", 2), "secret word");
    EXPECT_EQ(valueOf("kate", 76), "0123456789ABCDEF");
    EXPECT_TRUE(hex16.match(valueOf("jack", 76)).hasMatch());
    // The random key is made anew on each run.
    EXPECT_NE(valueOf("jack", 76), jackKey);  // a new key each run
}

TEST_P(UserImport, ErrorsCarryTheirCodeAndTheDriversDiagnostic)
{
    TImportDatabase& db = database();
    try {
        // An unknown name throws ERadiusError 1025 with the same message the users file import
        // reports.
        db.LookupAttribute("No-Such-Attribute");
        ADD_FAILURE() << "an unknown attribute was found";
    } catch (const ERadiusError& e) {
        EXPECT_EQ(e.code(), 1025);
        EXPECT_EQ(e.message(), "UNIX file contained bad Attribute Name.");
    }
    EXPECT_EQ(db.LookupAttribute("Framed-Protocol").id, 7);  // through the old-name map
    // A value name resolves to its number, given as text.
    EXPECT_EQ(db.ValueByName("PPP"), "1");
    db.InsertLogonName("twice");
    try {
        // A duplicate logon name throws 1006; the message comes from the driver, so it is only
        // checked to be non-empty.
        db.InsertLogonName("twice");
        ADD_FAILURE() << "a second insert of one name went in";
    } catch (const ERadiusError& e) {
        EXPECT_EQ(e.code(), 1006);
        EXPECT_FALSE(e.message().isEmpty());
    }
}

TEST_P(UserImport, CancelStopsBetweenLinesKeepsWhatIsDoneAndSaysWhere)
{
    QStringList lines;
    // Lines u0,pw0 to u1199,pw1199: one user per line.
    for (int i = 0; i < 1200; ++i) lines << QStringLiteral("u%1,pw%1").arg(i);
    TUserImport import(database());
    // StopRequested is asked once before each line, so the 701st call, made before u700, is the
    // first to answer true.
    int asked = 0;
    import.StopRequested = [&] { return ++asked > 700; };
    import.ImportCommaFile(lines);
    EXPECT_TRUE(import.Stopped());
    // The 700 lines done before the stop stay stored.
    EXPECT_EQ(count("LOGONAME"), 700);
    EXPECT_TRUE(userExists("u699"));
    EXPECT_FALSE(userExists("u700"));
    // One message says where the run stopped, counting lines from 1.
    EXPECT_EQ(import.Errors(), QStringList({"The import was cancelled before line 701; that line and the ones after it "
                                            "were not imported."}));
}

TEST_P(UserImport, ProgressIsShownAtMostEveryFiftyMilliseconds)
{
    // The manual clock moves only when advance is called; it is removed before the checks so later
    // tests get the normal clock.
    ManualClock clock;
    Clock::setInstance(&clock);
    QStringList lines;
    for (int i = 0; i < 40; ++i) lines << QStringLiteral("p%1,pw").arg(i);
    TUserImport import(database());
    QList<int> shown;
    import.Progress = [&](int index, int count) {
        EXPECT_EQ(count, 40);
        shown << index;
    };
    import.StopRequested = [&] {
        // Advancing here makes each line cost 10 ms of clock time.
        clock.advance(10);  // each line takes 10 ms
        return false;
    };
    import.ImportCommaFile(lines);
    Clock::setInstance(nullptr);
    // 40 lines at 10 ms span 400 ms: the first line is shown at once, then one report every 50 ms,
    // which is every fifth line, and the end as index 40, equal to count.
    EXPECT_EQ(shown, QList<int>({0, 5, 10, 15, 20, 25, 30, 35, 40}));
    // Progress reports do not cut the run short.
    EXPECT_EQ(count("LOGONAME"), 40);
}
}  // namespace

// Runs every UserImport test once per driver.
QRS_BOTH_DRIVERS(UserImport);
