/*
 * Checks how ConnectionText turns the host's connection text into name and value pairs. A table of
 * texts goes through parse and value, one looked-up key per row, and a second test feeds raw bytes
 * through fromAnsi. The tests share no state and need no order.
 */
#include "module/connection_text.h"

#include "test_printers.h"

#include <gtest/gtest.h>

using r20::module::ConnectionText;

TEST(ConnectionText, ReadsNameValueLinesAsTheHostWritesThem)
{
    const struct {
        const char *name;
        QString text;
        const char *key;
        // A null QString equals an empty one in Qt, so the rows expecting QString() cannot tell an
        // absent name from an empty value.
        QString expected;
    } cases[] = {
        {"CR LF", QStringLiteral("SERVER NAME=a\r\nUSER NAME=u\r\n"), "USER NAME", QStringLiteral("u")},
        {"lone CR", QStringLiteral("SERVER NAME=a\rUSER NAME=u"), "USER NAME", QStringLiteral("u")},
        {"lone LF", QStringLiteral("SERVER NAME=a\nUSER NAME=u"), "USER NAME", QStringLiteral("u")},
        {"lower-case names", QStringLiteral("server name=a\r\nuser name=u"), "SERVER NAME", QStringLiteral("a")},
        {"first occurrence wins", QStringLiteral("PASSWORD=one\r\npassword=two"), "PASSWORD", QStringLiteral("one")},
        {"first = splits", QStringLiteral("PASSWORD=a=b=c"), "PASSWORD", QStringLiteral("a=b=c")},
        {"blank before = is part of the name", QStringLiteral("SERVER NAME =a"), "SERVER NAME", QString()},
        {"blanks in the value kept", QStringLiteral("USER NAME= u "), "USER NAME", QStringLiteral(" u ")},
        {"absent", QStringLiteral("USER NAME=u"), "DEFAULT COMPANY", QString()},
        {"line without =", QStringLiteral("DEFAULT COMPANY\r\nDEFAULT COMPANY=3"), "DEFAULT COMPANY", QStringLiteral("3")},
        {"empty value", QStringLiteral("DEFAULT COMPANY="), "DEFAULT COMPANY", QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ConnectionText::parse(c.text).value(QString::fromLatin1(c.key)), c.expected) << c.name;

    // The blank stays in the stored name while case is still ignored, which is why the row above
    // finds nothing under SERVER NAME.
    EXPECT_TRUE(ConnectionText::parse(QStringLiteral("SERVER NAME =a")).contains(QStringLiteral("server name ")));
}

TEST(ConnectionText, DecodesWindows1252)
{
    // Byte 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so it tells
    // the two decodings apart.
    const ConnectionText t = ConnectionText::fromAnsi(QByteArray("USER NAME=Jo\xE3o\r\nPASSWORD=\x80uro"));
    EXPECT_EQ(t.value(QStringLiteral("USER NAME")), QString::fromUtf8("João"));
    EXPECT_EQ(t.value(QStringLiteral("PASSWORD")), QString::fromUtf8("€uro"));
}
