// Text form of bound values: what the grid and the record controls show, and
// what an edited text writes back into a buffer.
#include "THstmt.h"
#include "TValueText.h"

#include <gtest/gtest.h>

#include <sqlext.h>

#include <cstring>

namespace {

// One buffer element large enough for every type.
struct Element {
    // Each element is 256 bytes aligned to 8, so any bound C type, including double and the date
    // and time structs, can be written to and read from its start.
    alignas(8) char bytes[256];
    // Every byte gets the same fill, so a second freshly made Element shows whether a refused
    // conversion wrote anything at all.
    Element() { std::memset(bytes, 0x5A, sizeof bytes); }
};

// One case: the text given to TextToValue for a C type, whether it must be accepted, and the exact
// text ValueToText must return for the written bytes, which can differ from the input.
struct TextCase {
    const char* name;
    SQLSMALLINT ctype;
    QString text;
    bool accepted;
    QString shownBack;  // ValueToText of what was written (when accepted)
};

// Makes googletest print a failing parameter by its case name instead of dumping the struct's
// bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TextToValueRoundTrip : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextToValueRoundTrip, WritesOnlyCompleteConversionsAndShowsThemBack)
{
    const TextCase& c = GetParam();
    // Only e is written; untouched keeps the fill for the comparison after a refusal.
    Element e, untouched;
    const bool ok = THstmt::TextToValue(c.text, c.ctype, e.bytes);
    ASSERT_EQ(ok, c.accepted);
    if (ok)
        EXPECT_EQ(THstmt::ValueToText(c.ctype, e.bytes), c.shownBack);
    else
        EXPECT_EQ(std::memcmp(e.bytes, untouched.bytes, sizeof e.bytes), 0) << "a refused text wrote";
}

// The cases put the CHAR limit at 254 bytes: k254 is accepted and shown back unchanged, k255 is
// refused and writes nothing.
const QString k254 = QString(254, QLatin1Char('x'));
const QString k255 = QString(255, QLatin1Char('x'));
// 127 two-byte characters are 254 bytes; one more does not fit.
const QString kUmlauts127 = QString(127, QChar(0xFC));
// The limit counts encoded bytes, not characters: these 128 characters are only 128 long but take
// 256 bytes.
const QString kUmlauts128 = QString(128, QChar(0xFC));

// Each case becomes its own test, named by its name field. Accepted doubles and floats share one
// shown form: a blank or minus sign, one digit, fourteen decimals, "E" and a signed four-digit
// exponent, so "-2.5e3" comes back as "-2.50000000000000E+0003". Only a point counts as the
// decimal separator. Dates need a two-digit day, a two-digit month and a four-digit year, and a
// timestamp joins date and time with two blanks.
INSTANTIATE_TEST_SUITE_P(
    Conversions, TextToValueRoundTrip,
    ::testing::Values(
        TextCase{"char_plain", SQL_C_CHAR, "Müller", true, "Müller"},
        TextCase{"char_trailing_blanks_removed", SQL_C_CHAR, "abc   ", true, "abc"},
        TextCase{"char_leading_blanks_kept", SQL_C_CHAR, "  abc", true, "  abc"},
        TextCase{"char_empty", SQL_C_CHAR, "", true, ""},
        TextCase{"char_254_bytes_fit", SQL_C_CHAR, k254, true, k254},
        TextCase{"char_255_bytes_refused", SQL_C_CHAR, k255, false, ""},
        TextCase{"char_254_utf8_bytes_fit", SQL_C_CHAR, kUmlauts127, true, kUmlauts127},
        TextCase{"char_256_utf8_bytes_refused", SQL_C_CHAR, kUmlauts128, false, ""},
        TextCase{"slong", SQL_C_SLONG, "42", true, "42"},
        TextCase{"slong_negative_and_blanks", SQL_C_SLONG, " -7 ", true, "-7"},
        TextCase{"slong_plus_sign", SQL_C_SLONG, "+5", true, "5"},
        TextCase{"slong_max", SQL_C_SLONG, "2147483647", true, "2147483647"},
        TextCase{"slong_overflow", SQL_C_SLONG, "2147483648", false, ""},
        TextCase{"slong_fraction_refused", SQL_C_SLONG, "1.5", false, ""},
        TextCase{"slong_letters_refused", SQL_C_SLONG, "12a", false, ""},
        TextCase{"slong_empty_refused", SQL_C_SLONG, "", false, ""},
        TextCase{"ulong_max", SQL_C_ULONG, "4294967295", true, "4294967295"},
        TextCase{"ulong_negative_refused", SQL_C_ULONG, "-1", false, ""},
        TextCase{"sshort_min", SQL_C_SSHORT, "-32768", true, "-32768"},
        TextCase{"sshort_overflow", SQL_C_SSHORT, "32768", false, ""},
        TextCase{"ushort_max", SQL_C_USHORT, "65535", true, "65535"},
        TextCase{"ushort_negative_refused", SQL_C_USHORT, "-1", false, ""},
        TextCase{"stinyint", SQL_C_STINYINT, "-128", true, "-128"},
        TextCase{"utinyint_overflow", SQL_C_UTINYINT, "256", false, ""},
        TextCase{"bit_one", SQL_C_BIT, "1", true, "1"},
        TextCase{"bit_two_refused", SQL_C_BIT, "2", false, ""},
        TextCase{"double_one", SQL_C_DOUBLE, "1", true, " 1.00000000000000E+0000"},
        TextCase{"double_own_form_round_trips", SQL_C_DOUBLE, " 1.00000000000000E+0000", true,
                 " 1.00000000000000E+0000"},
        TextCase{"double_negative_exponent", SQL_C_DOUBLE, "-2.5e3", true, "-2.50000000000000E+0003"},
        TextCase{"double_small", SQL_C_DOUBLE, "0.000123", true, " 1.23000000000000E-0004"},
        TextCase{"double_zero", SQL_C_DOUBLE, "0", true, " 0.00000000000000E+0000"},
        TextCase{"double_leading_point", SQL_C_DOUBLE, ".5", true, " 5.00000000000000E-0001"},
        TextCase{"double_comma_refused", SQL_C_DOUBLE, "1,5", false, ""},
        TextCase{"double_trailing_junk_refused", SQL_C_DOUBLE, "1.5x", false, ""},
        TextCase{"double_nan_refused", SQL_C_DOUBLE, "nan", false, ""},
        TextCase{"double_hex_refused", SQL_C_DOUBLE, "0x10", false, ""},
        TextCase{"float", SQL_C_FLOAT, "1.5", true, " 1.50000000000000E+0000"},
        TextCase{"float_out_of_range_refused", SQL_C_FLOAT, "1e39", false, ""},
        TextCase{"date", SQL_C_DATE, "05/12/1998", true, "05/12/1998"},
        TextCase{"date_unpadded_day_refused", SQL_C_DATE, "5/12/1998", false, ""},
        TextCase{"date_two_digit_year_refused", SQL_C_DATE, "05/12/98", false, ""},
        TextCase{"date_letters_refused", SQL_C_DATE, "aa/12/1998", false, ""},
        TextCase{"time", SQL_C_TIME, "13:45:07", true, "13:45:07"},
        TextCase{"time_short_refused", SQL_C_TIME, "13:45", false, ""},
        TextCase{"timestamp_fraction_zero", SQL_C_TIMESTAMP, "05/12/1998  13:45:00.0", true,
                 "05/12/1998  13:45:00.0"},
        TextCase{"timestamp_fraction", SQL_C_TIMESTAMP, "05/12/1998  13:45:00.500000000", true,
                 "05/12/1998  13:45:00.500000000"},
        TextCase{"timestamp_without_fraction", SQL_C_TIMESTAMP, "05/12/1998  13:45:00", true,
                 "05/12/1998  13:45:00.0"},
        TextCase{"timestamp_bad_fraction_refused", SQL_C_TIMESTAMP, "05/12/1998  13:45:00.x", false, ""},
        TextCase{"timestamp_bad_hour_refused", SQL_C_TIMESTAMP, "05/12/1998  1x:45:00.0", false, ""},
        TextCase{"binary_refused", SQL_C_BINARY, "00FF", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The buffers are made by hand rather than by TextToValue, so the display forms are checked on
// their own.
TEST(ValueToText, ShowsRawBuffersInTheFixedForms)
{
    // The struct order is year, month, day, so 5 December 1998 is shown day first as "05/12/1998".
    const DATE_STRUCT d{1998, 12, 5};
    EXPECT_EQ(THstmt::ValueToText(SQL_C_DATE, &d), "05/12/1998");
    const TIME_STRUCT t{7, 5, 9};
    EXPECT_EQ(THstmt::ValueToText(SQL_C_TIME, &t), "07:05:09");
    TIMESTAMP_STRUCT ts{1998, 12, 5, 13, 45, 0, 0};
    EXPECT_EQ(THstmt::ValueToText(SQL_C_TIMESTAMP, &ts), "05/12/1998  13:45:00.0");
    // The fraction is shown as its plain number, not padded to nine digits: 250 gives ".250",
    // while the round-trip case with 500000000 shows nine digits.
    ts.fraction = 250;
    EXPECT_EQ(THstmt::ValueToText(SQL_C_TIMESTAMP, &ts), "05/12/1998  13:45:00.250");
    const double one = 1.0, neg = -123456.789;
    EXPECT_EQ(THstmt::ValueToText(SQL_C_DOUBLE, &one), " 1.00000000000000E+0000");
    EXPECT_EQ(THstmt::ValueToText(SQL_C_DOUBLE, &neg), "-1.23456789000000E+0005");
    // A float uses the same fourteen-decimal form as a double: 0.5f gives "
    // 5.00000000000000E-0001".
    const float f = 0.5f;
    EXPECT_EQ(THstmt::ValueToText(SQL_C_FLOAT, &f), " 5.00000000000000E-0001");
    const double big = 1e300;
    EXPECT_EQ(THstmt::ValueToText(SQL_C_DOUBLE, &big), " 1.00000000000000E+0300");
    const unsigned char bit = 1;
    EXPECT_EQ(THstmt::ValueToText(SQL_C_BIT, &bit), "1");
    const char padded[] = "ab        ";
    EXPECT_EQ(THstmt::ValueToText(SQL_C_CHAR, padded), "ab");
    // A binary buffer has no text form, so the result is an empty string.
    const char bin[] = "\x01\x02";
    EXPECT_EQ(THstmt::ValueToText(SQL_C_BINARY, bin), "");
}

// A CHAR buffer that ends inside a multi-byte UTF-8 sequence loses only the incomplete character;
// the whole characters before it are still shown.
TEST(ValueToText, DropsACharacterCutByTheEndOfTheBuffer)
{
    // A driver fills 254 bytes of a longer text: the last "ü" lost its second byte.
    QByteArray b = QByteArray(253, 'a') + QByteArray("\xC3");
    EXPECT_EQ(THstmt::ValueToText(SQL_C_CHAR, b.constData()), QString(253, QLatin1Char('a')));
    // Only two of this sequence's three bytes are present, so just the leading "x" remains.
    const QByteArray euro = QByteArray("x\xE2\x82");  // a three-byte sign cut after two
    EXPECT_EQ(THstmt::ValueToText(SQL_C_CHAR, euro.constData()), "x");
}

}  // namespace
