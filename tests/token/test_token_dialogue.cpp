// The token dialogue against the token and reader simulator on a pty: whole
// runs, the bytes of each entry as the reader received them, and the failure
// paths. The encodings and the prompt table are also checked on their own.
#include "EConvertError.h"
#include "ECommError.h"
#include "EInitError.h"
#include "PauseSkippingClock.h"
#include "TDescrypt.h"
#include "TTokenDialogue.h"
#include "TTokenPrompts.h"
#include "T_QCCom32.h"
#include "TokenSim.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

// These settings pass CheckParameters, as its defaults case shows, and each test changes only what
// it checks.
TTokenRunSettings defaults()
{
    TTokenRunSettings s;
    s.PinTries = QStringLiteral("0");
    s.PinLength = QStringLiteral("3");
    s.InitialPin = QStringLiteral("59160374");
    s.DisplayFormat = QStringLiteral("0");
    s.Language = QStringLiteral("0");
    s.NumberOfKeys = QStringLiteral("1");
    s.PowerPeriod = QStringLiteral("0");
    s.Keys[0] = QStringLiteral("0123456789ABCDEF");
    return s;
}

// Upper-case bytes with spaces, the form the simulator's transcript uses.
QString hex(const QByteArray& b) { return QString::fromLatin1(b.toHex(' ').toUpper()); }

struct SimRun {
    // The constructor body runs after all members are built, so the simulator has already started
    // when DeviceOf is set.
    explicit SimRun(const QStringList& simArgs = {}) : sim(simArgs)
    {
        com.ShowErrors = false;
        com.setPort(2);
        com.setBaud(2400);
        // The port number is ignored, and every port leads to the simulator's device.
        com.DeviceOf = [this](int) { return sim.device(); };
        dialogue.Status = [this](const QString& t) { statuses << t; };
        dialogue.Store = [this](const QString& key, int code) { stored << QStringLiteral("%1 %2").arg(key).arg(code); };
        dialogue.KeyGenerated = [this](int n, const QString& key) { generated << QStringLiteral("%1 %2").arg(n).arg(key); };
    }
    // When the simulator did not start, the port is not opened at all.
    bool open() { return sim.started() && com.Open(); }
    // The run's failure text; empty when it succeeded.
    QString run(TTokenRunSettings& s)
    {
        try {
            dialogue.Run(s);
        } catch (const EInitError& e) {
            return e.message();
        } catch (const ECommError& e) {
            return e.message();
        }
        return {};
    }

    // Members are built in order: the clock is installed first, and the dialogue comes after the
    // port and the DES object it is given. They are destroyed in reverse, the clock last.
    PauseSkippingClock clock;
    TokenSim sim;
    T_QCCom32 com;
    TDescrypt des;
    TTokenDialogue dialogue{com, des};
    QStringList statuses, stored, generated;
};

TEST(TokenDialogue, OneKeyRunSendsEveryEntryAndStoresKeyAndCode)
{
    SimRun r;
    ASSERT_TRUE(r.open());
    TTokenRunSettings s = defaults();
    s.FullChallenge = false;
    s.Telephone = true;
    // An empty text means Run returned without an EInitError or an ECommError.
    EXPECT_EQ(r.run(s), QString());
    EXPECT_EQ(r.stored, QStringList{QStringLiteral("0123456789ABCDEF 5")});
    EXPECT_EQ(r.statuses, (QStringList{
                              QStringLiteral(" Please Insert Card..."), QStringLiteral(" Initializing Token..."),
                              QStringLiteral(" Sending Options..."), QStringLiteral(" Sending Keys..."),
                              QStringLiteral(" Sending ID..."), QStringLiteral(" Sending PIN..."),
                              QStringLiteral(" Done, please remove card.  If Random Keys were used please note new Key."),
                              QStringLiteral(" Done, Key and Token options stored in Users database")}));
    // The simulator writes its transcript on its own, so the end line is awaited before the
    // transcript is compared.
    ASSERT_TRUE(r.sim.waitForLine(QStringLiteral("end")));
    // The key entry is built with the dialogue's own encoders, so this checks the order of the
    // entries rather than the encoding. The PIN entry appears twice.
    EXPECT_EQ(r.sim.transcript(),
              (QStringList{QStringLiteral("wake 60"), QStringLiteral("wake 61"), QStringLiteral("wake 60"),
                           QStringLiteral("access"), QStringLiteral("wake 64"),
                           QStringLiteral("options 01 00 01 0B 02 00 03 0B 00 00 01 0B 0C"),
                           QStringLiteral("key1 ") + hex(TTokenDialogue::OctalGroupEntry(TTokenDialogue::KeyBytes(s.Keys[0]))) +
                               QStringLiteral(" = 0123456789ABCDEF"),
                           QStringLiteral("pin 05 09 01 06 00 03 07 04 0C"), QStringLiteral("pin 05 09 01 06 00 03 07 04 0C"),
                           QStringLiteral("initialized"), QStringLiteral("end")}));
}

TEST(TokenDialogue, ThreeRandomKeysAreDrawnShownAndLoadedAndTheFirstIsStored)
{
    SimRun r;
    ASSERT_TRUE(r.open());
    TTokenRunSettings s = defaults();
    s.NumberOfKeys = QStringLiteral("3");
    s.RandomKeys = true;
    // With random keys the key text is left empty, and Run fills s.Keys with the drawn keys.
    s.Keys[0].clear();
    s.DisplayFormat = QStringLiteral("1");
    EXPECT_EQ(r.run(s), QString());
    ASSERT_EQ(r.generated.size(), 3);
    ASSERT_TRUE(r.sim.waitForLine(QStringLiteral("end")));
    const QStringList t = r.sim.transcript();
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        // Each generated report is the key number, a space and the key, so mid(2) takes the key
        // for the single-digit numbers used here.
        EXPECT_TRUE(r.generated[n - 1].startsWith(QString::number(n) + QLatin1Char(' ')));
        EXPECT_EQ(s.Keys[n - 1], r.generated[n - 1].mid(2));
        // The last 16 characters of each key line are the key as the simulator decoded it.
        EXPECT_EQ(t.filter(QStringLiteral("key%1 ").arg(n)).value(0).right(16), s.Keys[n - 1]);
    }
    // Only the first of the three keys is stored.
    EXPECT_EQ(r.stored, QStringList{s.Keys[0] + QStringLiteral(" 2")});
}

class TokenDialogueLanguage : public ::testing::TestWithParam<int> {};

TEST_P(TokenDialogueLanguage, RunsThroughEveryPromptOfTheLanguage)
{
    SimRun r;
    ASSERT_TRUE(r.open());
    TTokenRunSettings s = defaults();
    s.Language = QString::number(GetParam());
    s.NumberOfKeys = QStringLiteral("2");
    s.Keys[1] = QStringLiteral("FEDCBA9876543210");
    s.IdRequired = true;
    s.UserId = QStringLiteral("jdoe");
    // Two keys are loaded, but only one key and code is stored.
    EXPECT_EQ(r.run(s), QString());
    EXPECT_EQ(r.stored.size(), 1);
}

// Range's end is exclusive, so languages 0 to 7 are run.
INSTANTIATE_TEST_SUITE_P(All, TokenDialogueLanguage, ::testing::Range(0, 8));

TEST(TokenDialogue, UserIdOfThreeCharactersIsSentPaddedAs33Bytes)
{
    SimRun r;
    ASSERT_TRUE(r.open());
    TTokenRunSettings s = defaults();
    s.IdRequired = true;
    s.UserId = QStringLiteral("abc");
    EXPECT_EQ(r.run(s), QString());
    ASSERT_TRUE(r.sim.waitForLine(QStringLiteral("end")));
    const QString line = r.sim.transcript().filter(QStringLiteral("userid ")).value(0);
    // abc is padded with spaces to eight characters, and each character is sent as four bytes plus
    // one closing byte: 8 times 4 plus 1 is 33. The a becomes 01 04 01 0B (octal 141), and a
    // padding space becomes 00 04 00 0B (octal 040).
    EXPECT_EQ(line, QStringLiteral("userid 01 04 01 0B 01 04 02 0B 01 04 03 0B 00 04 00 0B 00 04 00 0B 00 04 00 0B "
                                   "00 04 00 0B 00 04 00 0B 0C = \"abc     \""));
}

TEST(TokenDialogue, KeyBytesFFAnd00AreSentAsTheirOctalGroups)
{
    SimRun r;
    ASSERT_TRUE(r.open());
    TTokenRunSettings s = defaults();
    s.Keys[0] = QStringLiteral("FF00A50102030405");
    EXPECT_EQ(r.run(s), QString());
    ASSERT_TRUE(r.sim.waitForLine(QStringLiteral("end")));
    // Each key byte is sent as its three octal digits and 0B: FF (octal 377) becomes 03 07 07 0B,
    // and 00 becomes 00 00 00 0B.
    EXPECT_EQ(r.sim.transcript().filter(QStringLiteral("key1 ")).value(0),
              QStringLiteral("key1 03 07 07 0B 00 00 00 0B 02 04 05 0B 00 00 01 0B 00 00 02 0B 00 00 03 0B "
                             "00 00 04 0B 00 00 05 0B 0C = FF00A50102030405"));
}

TEST(TokenDialogue, BadKeyCheckValueStopsAndStoresNothing)
{
    SimRun r({QStringLiteral("--bad-check")});
    ASSERT_TRUE(r.open());
    TTokenRunSettings s = defaults();
    // The simulator returns a wrong check value. The run fails with this text and never reaches
    // the ID or PIN steps.
    EXPECT_EQ(r.run(s), QStringLiteral("Card Returned Bad Response to Challenge"));
    EXPECT_TRUE(r.stored.isEmpty());
    EXPECT_TRUE(r.sim.waitForLine(QStringLiteral("end")));
    // The last status shows that the failure came while the keys were being sent.
    EXPECT_EQ(r.statuses.last(), QStringLiteral(" Sending Keys..."));
}

TEST(TokenDialogue, APromptThatNeverComesEndsWithTheTimeOutOfThePort)
{
    SimRun r({QStringLiteral("--stall"), QStringLiteral("locked")});
    ASSERT_TRUE(r.open());
    TTokenRunSettings s = defaults();
    // A missing prompt surfaces as the port's own time-out text, thrown as ECommError.
    EXPECT_EQ(r.run(s), QStringLiteral("Timed out waiting for data from comm port"));
    EXPECT_TRUE(r.stored.isEmpty());
    EXPECT_TRUE(r.sim.waitForLine(QStringLiteral("end")));
}

TEST(TokenDialogue, NoCardAndCancelDuringDetectionEndInTheDetectionTimeOut)
{
    SimRun r({QStringLiteral("--no-card")});
    ASSERT_TRUE(r.open());
    TTokenRunSettings s = defaults();
    // The timer can fire only while the run processes events, which PauseSkippingClock does during
    // each long pause it skips.
    QTimer::singleShot(300, [&] { r.dialogue.Cancel(); });
    EXPECT_EQ(r.run(s), QStringLiteral("Timed Out looking for Token, or wrong Comm Port"));
    EXPECT_TRUE(r.sim.waitForLine(QStringLiteral("end")));
    // Nothing was sent apart from the cancellation, and no status comes after the first one.
    EXPECT_EQ(r.sim.transcript(), (QStringList{QStringLiteral("cancel"), QStringLiteral("end")}));
    EXPECT_EQ(r.statuses, QStringList{QStringLiteral(" Please Insert Card...")});
}

TEST(TokenDialogueParameters, AreCheckedBeforeAnythingIsSent)
{
    struct Case {
        const char* name;
        std::function<void(TTokenRunSettings&)> change;
        // keyField is the number of the key whose text caused the problem, and 0 for any other
        // problem.
        const char* problem;  // nullptr: the run may start
        int keyField;
    };
    const Case cases[] = {
        {"defaults", [](TTokenRunSettings&) {}, nullptr, 0},
        {"7-digit PIN, minimum eight",
         [](TTokenRunSettings& s) { s.InitialPin = QStringLiteral("5916037"), s.PinLength = QStringLiteral("0"); },
         "Initial PIN is Invalid", 0},
        {"7-digit PIN, minimum seven",
         [](TTokenRunSettings& s) { s.InitialPin = QStringLiteral("5916037"), s.PinLength = QStringLiteral("7"); },
         nullptr, 0},
        {"second key short",
         [](TTokenRunSettings& s) { s.NumberOfKeys = QStringLiteral("2"), s.Keys[1] = QStringLiteral("0123"); },
         "DES Key -2- too short, Must be 16 Hexadecimal characters", 2},
        {"random keys need no text",
         [](TTokenRunSettings& s) { s.RandomKeys = true, s.NumberOfKeys = QStringLiteral("3"), s.Keys[0].clear(); },
         nullptr, 0},
        {"weak key",
         [](TTokenRunSettings& s) { s.Keys[0] = QStringLiteral("0101010101010101"); },
         "DES Key -1- is a weak DES key, Must be changed or Stop On Weak Keys turned off", 1},
        {"semi-weak key, other parity",
         [](TTokenRunSettings& s) { s.NumberOfKeys = QStringLiteral("2"), s.Keys[1] = QStringLiteral("00FF00FF00FF00FF"); },
         "DES Key -2- is a weak DES key, Must be changed or Stop On Weak Keys turned off", 2},
        {"weak key allowed",
         [](TTokenRunSettings& s) { s.Keys[0] = QStringLiteral("0101010101010101"), s.WeakKeys = false; }, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTokenRunSettings s = defaults();
        c.change(s);
        const auto problem = TTokenDialogue::CheckParameters(s);
        // ASSERT stops at the first case whose outcome differs, and SCOPED_TRACE names that case
        // in the failure.
        ASSERT_EQ(problem.has_value(), c.problem != nullptr);
        if (!problem) continue;
        EXPECT_EQ(problem->text, QString::fromLatin1(c.problem));
        EXPECT_EQ(problem->keyField, c.keyField);
    }
    TTokenRunSettings none = defaults();
    none.PinLength.clear();  // a list without a selection
    // A missing selection is a conversion failure thrown as EConvertError, not a problem returned.
    EXPECT_THROW(TTokenDialogue::CheckParameters(none), EConvertError);
}

TEST(TokenDialogueEntries, EncodeKeysPinsAndOptions)
{
    EXPECT_EQ(hex(TTokenDialogue::OctalGroupEntry(QByteArray::fromHex("0001020304050607"))),
              QStringLiteral("00 00 00 0B 00 00 01 0B 00 00 02 0B 00 00 03 0B 00 00 04 0B 00 00 05 0B 00 00 06 0B 00 00 07 0B 0C"));
    // 0xA5 is octal 245, so each byte becomes 02 04 05 0B. Only the first group is compared.
    EXPECT_EQ(TTokenDialogue::OctalGroupEntry(QByteArray(8, char(0xA5))).left(4), QByteArray::fromHex("0204050B"));
    // Each digit is sent as a byte of its value, and the entry ends with 0C.
    EXPECT_EQ(hex(TTokenDialogue::DigitEntry(QStringLiteral("59160374"))), QStringLiteral("05 09 01 06 00 03 07 04 0C"));
    // G is not a hex digit, so the key text cannot be turned into bytes.
    EXPECT_THROW(TTokenDialogue::KeyBytes(QStringLiteral("0123456789ABCDEG")), EConvertError);

    struct Case {
        bool feedback, changeable, full, id;
        const char* block;
        int code;
    };
    // Only the four flags change between cases. The other fields are set the same way in the loop
    // below.
    const Case cases[] = {
        {true, true, true, false, "01 00 00 0B 00 02 00 0B 01 06 03 0B 0C", 0},
        {true, false, true, true, "03 00 00 0B 01 02 00 0B 01 06 03 0B 0C", 0},
        {false, true, false, false, "00 00 00 0B 02 02 00 0B 01 06 03 0B 0C", 4},
        {false, false, false, true, "00 00 00 0B 03 02 00 0B 01 06 03 0B 0C", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        TTokenRunSettings s = defaults();
        s.PinFeedback = c.feedback, s.ChangeablePin = c.changeable, s.FullChallenge = c.full, s.IdRequired = c.id;
        s.PinTries = QStringLiteral("2"), s.PinLength = QStringLiteral("0"), s.PowerPeriod = QStringLiteral("1");
        s.Language = QStringLiteral("6"), s.NumberOfKeys = QStringLiteral("3");
        EXPECT_EQ(hex(s.OptionBlock()), QString::fromLatin1(c.block));
        EXPECT_EQ(s.OptionsCode(), c.code);
    }
}

TEST(TokenDialogueEntries, ShortKeyCheckReplyNeverMatches)
{
    // The port is never opened: the check compares the reply with the DES result of the key alone.
    T_QCCom32 com;
    TDescrypt des;
    TTokenDialogue d(com, des);
    TTokenRunSettings s = defaults();
    des.DESKey = s.Keys[0];
    des.ZeroBlock = true;
    des.Calculate();
    // The expected reply is the key's result on the zero block, worked out here with the same DES
    // object.
    const QByteArray full = des.Result().toLatin1();
    EXPECT_NO_THROW(d.VerifyKeyCheck(s, s.Keys[0], full));
    // A reply cut to seven characters fails like a wrong value, with EInitError.
    EXPECT_THROW(d.VerifyKeyCheck(s, s.Keys[0], full.left(7)), EInitError);
}

TEST(TokenPrompts, AreEightBytesInTheTokensCharacterSet)
{
    // The literal is split after the hex escape because the next letters are hex digits that the
    // escape would otherwise take in.
    EXPECT_EQ(TTokenPrompts::PromptText(TPrompt::Verify, 6), QByteArray("Bekr\xAB" "fta"));
    EXPECT_EQ(TTokenPrompts::PromptText(TPrompt::FirstKey, 5), QByteArray("Codig\x01" "1?"));
    EXPECT_EQ(TTokenPrompts::PromptText(TPrompt::NewPin, 5), QByteArray("N\xBDvo PIN"));
    EXPECT_EQ(TTokenPrompts::PromptText(TPrompt::UserId, 2), QByteArray("Usag\xB8?  "));
    EXPECT_EQ(TTokenPrompts::PromptText(TPrompt::Pin, 1), QByteArray("PSC?    "));
    EXPECT_EQ(TTokenPrompts::PromptText(TPrompt::Verify, 3), QByteArray("Beweise "));
    // Every integer from 0 up to UserId is cast to TPrompt, and each prompt in each language must
    // be eight bytes.
    for (int lang = 0; lang < TTokenPrompts::kLanguages; ++lang)
        for (int p = 0; p <= int(TPrompt::UserId); ++p) EXPECT_EQ(TTokenPrompts::PromptText(TPrompt(p), lang).size(), 8);
}

}  // namespace
