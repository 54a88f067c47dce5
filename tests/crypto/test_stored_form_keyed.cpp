// The keyed stored form runs the key schedule once for many values; every
// value must still come out as the one-value functions give it.
#include "StoredForm.h"
#include "TStoredForm.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

const QStringList kValues = {
    QStringLiteral("abc"), QStringLiteral("exactly8"), QStringLiteral("nine char"), QString(),
    QStringLiteral("Zoë Müller"), QStringLiteral("not hex text"), QString(120, QLatin1Char('x')),
};

class TStoredFormKeyed : public ::testing::TestWithParam<const char*> {};

TEST_P(TStoredFormKeyed, ManyValuesMatchTheOneValueForms)
{
    const QString password = QString::fromUtf8(GetParam());
    TStoredForm keyed(password);
    EXPECT_EQ(keyed.HasPassword(), !password.isEmpty());
    // Twice over, alternating directions, so a schedule left in a wrong state shows.
    for (int round = 0; round < 2; ++round) {
        for (const QString& value : kValues) {
            const QString stored = keyed.Encrypt(value);
            EXPECT_EQ(stored, EncryptAttributeValue(value, password)) << value.toStdString();
            EXPECT_EQ(keyed.Decrypt(stored), DecryptAttributeValue(stored, password));
            EXPECT_EQ(keyed.Plain(stored), PlainAttributeValue(stored, password));
            EXPECT_EQ(keyed.Plain(stored), value);
            if (keyed.HasPassword()) {
                EXPECT_EQ(stored.size(), TStoredForm::EncryptedLength(int(value.toUtf8().size())));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Passwords, TStoredFormKeyed,
                         ::testing::Values("", "seven77", "Db-Encryption-Pw",
                                           "a password of sixty-six characters, which is one more than 65 ...."),
                         [](const auto& info) { return "p" + std::to_string(info.index); });

TEST(TStoredFormKeyedText, TextThatIsNotHexIsItsOwnPlainForm)
{
    TStoredForm keyed(QStringLiteral("Db-Encryption-Pw"));
    EXPECT_EQ(keyed.Plain(QStringLiteral("secret")), QStringLiteral("secret"));
    EXPECT_EQ(keyed.Plain(keyed.Encrypt(QStringLiteral("after"))), QStringLiteral("after"));
}

}  // namespace
