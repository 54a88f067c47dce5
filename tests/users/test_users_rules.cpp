// Rules of the users window that need no database: value checks by type,
// the picker's filter clause and kept items, and the limits of stored values.
#include "TAttributeFilter.h"
#include "TAttributeGroups.h"
#include "TAttributeRows.h"
#include "ERadiusError.h"
#include "TValueCheck.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

// One Validate case: the text, the attribute type name, and whether the text must pass.
struct ValueCase {
    const char* value;
    const char* type;
    bool valid;
};

class ValueChecks : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueChecks, FollowTheAttributeType)
{
    EXPECT_EQ(TValueCheck::Validate(GetParam().value, GetParam().type), GetParam().valid)
        << GetParam().value << " as " << GetParam().type;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValueChecks,
    ::testing::Values(ValueCase{"ABC123abc", "string", true}, ValueCase{"", "string", false},
                      ValueCase{"123", "integer", true}, ValueCase{"-2147483648", "integer", true},
                      ValueCase{"2147483648", "integer", false}, ValueCase{"12a", "integer", false},
                      ValueCase{"", "integer", false}, ValueCase{"160.0.1.89", "ipaddr", true},
                      ValueCase{"255.255.255.255", "ipaddr", true}, ValueCase{"0.0.0.0", "ipaddr", true},
                      ValueCase{"1.2.3.256", "ipaddr", false}, ValueCase{"host", "ipaddr", false},
                      ValueCase{"", "ipaddr", false}, ValueCase{"31/31/31", "date", false},
                      ValueCase{"x", "octets", false}));

TEST(ValueChecks, ADateInTheLocalesShortFormIsValid)
{
    // Built from the current time in the running locale's short format, so the check holds
    // whatever locale the tests run under.
    const QString now = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    EXPECT_TRUE(TValueCheck::Validate(now, "date")) << now.toStdString();
    EXPECT_TRUE(TValueCheck::Hint("date").startsWith("as a date in form: MM/DD/YY HH:MM:SS AM or PM, current date is: "));
    EXPECT_EQ(TValueCheck::Hint("ipaddr"), "as IP Address, ie 160.0.1.89");
}

TEST(AttributeFilter, ChecksBuildTheClauseAndTheKeptItems)
{
    TAttributeFilter f;
    // Position 0 is the Ascend entry and the rest are vendor IDs. Toggling position 3 adds
    // "V.VendorID <> 9" and position 1 adds "V.VendorID <> 0", and the conditions are joined with
    // AND in position order.
    f.setItems({TAttributeFilter::AscendItem, 0, 1609, 9});
    EXPECT_EQ(f.clause(), "");
    f.toggle(0);
    f.toggle(3);
    EXPECT_EQ(f.clause(), "WHERE A.ATTName NOT LIKE 'Ascend%' AND V.VendorID <> 9");
    EXPECT_EQ(f.itemsText(), "0 3 ");
    f.toggle(0);
    f.toggle(1);
    EXPECT_EQ(f.clause(), "WHERE V.VendorID <> 0 AND V.VendorID <> 9");

    // restore sets the checks from kept text, so itemsText gives back the same text; with the
    // matching described below, "11 " contains "1 " but not "0 ", so position 1 is checked and
    // position 0 is not.
    f.restore("0 3 ");
    EXPECT_EQ(f.itemsText(), "0 3 ");
    f.restore("11 ");  // the kept text matches anywhere, as it always has
    EXPECT_TRUE(f.isChecked(1));
    EXPECT_FALSE(f.isChecked(0));
    f.restore("");
    EXPECT_EQ(f.clause(), "");
}

TEST(StoredValues, PasswordsMustFitTheColumnOnceEncrypted)
{
    TAttributeRows keyed(nullptr, "Secret99");
    EXPECT_EQ(keyed.MaxPasswordBytes(), 120);
    // With an encryption password, 120 characters fit and are stored as 240, twice the input, and
    // 121 characters throw ERadiusError; without a password the limit is 255 and the value is
    // stored as typed.
    EXPECT_NO_THROW(keyed.StoredValue(2, QString(120, 'p')));
    EXPECT_EQ(keyed.StoredValue(2, QString(120, 'p')).size(), 240);
    EXPECT_THROW(keyed.StoredValue(76, QString(121, 'p')), ERadiusError);
    EXPECT_EQ(keyed.StoredValue(1, QString(300, 'p')), QString(300, 'p')) << "only passwords are checked here";
    TAttributeRows plain(nullptr, QString());
    EXPECT_EQ(plain.MaxPasswordBytes(), 255);
    EXPECT_EQ(plain.StoredValue(3, "as typed"), "as typed");
    EXPECT_THROW(plain.StoredValue(3, QString(256, 'p')), ERadiusError);
    EXPECT_NO_THROW(TAttributeRows::CheckLogonName(QString(255, 'n')));
    // 255 ASCII characters pass, but 254 with one accented character added fail, so the logon name
    // limit is not a count of characters.
    EXPECT_THROW(TAttributeRows::CheckLogonName(QString(254, 'n') + QChar(0xE9)), ERadiusError);
}

TEST(StoredValues, RequiredFlagsAndGroupIdentifiers)
{
    EXPECT_EQ(TAttributeRows::RequiredFlag(2, 0), 1);
    EXPECT_EQ(TAttributeRows::RequiredFlag(76, 0), 1);
    EXPECT_EQ(TAttributeRows::RequiredFlag(6, 1609), 1);
    EXPECT_EQ(TAttributeRows::RequiredFlag(6, 0), 0);
    // 32767 is the largest signed 16-bit value; one more no longer fits.
    EXPECT_TRUE(TAttributeGroups::FitsGroupParameter(32767));
    EXPECT_FALSE(TAttributeGroups::FitsGroupParameter(32768));
}
