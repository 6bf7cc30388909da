/*
 * Runs tables of SQL texts through helpers that fill in %NAME macros, strip comments, find what a
 * CREATE statement makes and split name and value. The helpers match plain text rather than parse
 * SQL, so many rows fix what happens at odd edges: stray comment marks, quotes, or a macro name
 * that begins another. The last test covers ids that must differ between two calls in a row.
 */
#include "common/SqlMacro.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

TEST(SqlMacro, SubstitutesAndDropsOptionalSections)
{
    // A comment holding the macro is an optional section. With the value "0" the macro is replaced
    // and the comment marks stay; with an empty value the whole comment goes, and the blanks
    // around it remain. Comments with other macros are left alone. Outside a comment an empty
    // value removes just the macro, so "A %X B" keeps both blanks.
    const QString field = QStringLiteral("\n %FIELD_NAME %FIELD_TYPE /*DEFAULT %DEF_VALUE*/ /*%NULL_TOKEN*/,");
    struct Case {
        QString text, value, name, result;
    } cases[] = {
        {field, QString(), QStringLiteral("DEF_VALUE"), QStringLiteral("\n %FIELD_NAME %FIELD_TYPE  /*%NULL_TOKEN*/,")},
        {field, QStringLiteral("0"), QStringLiteral("DEF_VALUE"),
         QStringLiteral("\n %FIELD_NAME %FIELD_TYPE /*DEFAULT 0*/ /*%NULL_TOKEN*/,")},
        {field, QString(), QStringLiteral("NULL_TOKEN"),
         QStringLiteral("\n %FIELD_NAME %FIELD_TYPE /*DEFAULT %DEF_VALUE*/ ,")},
        {QStringLiteral("A %X B"), QString(), QStringLiteral("X"), QStringLiteral("A  B")},
        {QStringLiteral("/*a*/ %X */"), QString(), QStringLiteral("X"), QStringLiteral("/*a*/  */")},
        {QStringLiteral("%TABLE_NAME, %TABLE_NAME_GEN"), QStringLiteral("T"), QStringLiteral("TABLE_NAME"),
         QStringLiteral("T, T_GEN")},
        {QStringLiteral("%A %A %A"), QStringLiteral("%B"), QStringLiteral("A"), QStringLiteral("%B %B %B")},
        {QStringLiteral("no macro"), QStringLiteral("x"), QStringLiteral("A"), QStringLiteral("no macro")},
        {QStringLiteral("%A"), QStringLiteral("x"), QString(), QStringLiteral("%A")},
        {QStringLiteral("CREATE GENERATOR %G;/*$# SET GENERATOR %G TO %V ;*/"), QString(), QStringLiteral("V"),
         QStringLiteral("CREATE GENERATOR %G;")},
        // "%AB" holds the macro "%A": the search is for the text, as ever.
        {QStringLiteral("%AB %A"), QStringLiteral("x"), QStringLiteral("A"), QStringLiteral("xB x")},
        {QStringLiteral("%%AA"), QStringLiteral("x"), QStringLiteral("A"), QStringLiteral("%xA")},
        {QStringLiteral("/*1 %X*/ /*2 %X*/ %X"), QString(), QStringLiteral("X"), QStringLiteral("  ")},
        {QStringLiteral("%X%X"), QString(), QStringLiteral("X"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " / " + c.name.toStdString());
        // The substitution edits its argument in place, so each row is copied first.
        QString text = c.text;
        SubstituteSqlMacro(text, c.value, c.name);
        EXPECT_EQ(text, c.result);
    }
    QString text = QStringLiteral("SELECT %A");
    try {
        // Putting "x%Ay" in place of %A would bring the macro back into the text. It is refused
        // before anything changes, as the check after the catch shows; a different macro in the
        // value, such as %B, is allowed.
        SubstituteSqlMacro(text, QStringLiteral("x%Ay"), QStringLiteral("A"));
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Замещающая строка не должна содержать шаблон"));
    }
    EXPECT_EQ(text, QStringLiteral("SELECT %A"));
}

TEST(SqlMacro, StripsCommentsOutsideQuotes)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a/*x*/b", "ab"},
        {"'a/*b*/c'", "'a/*b*/c'"},
        {"\"a/*b*/c\" d", "\"a/*b*/c\" d"},
        {"x/*1*//*2*/y", "xy"},
        {"a /* open", "a /* open"},
        {"a/* /* */b", "ab"},
        {"", ""},
        {"*/ a", "*/ a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StripSqlComments(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(SqlMacro, KindAndNameOfCreatedObject)
{
    // The kind is the word after CREATE or CREATE OR REPLACE, in capitals; the name is the next
    // word, in its own case, and ends at a bracket. The rule knows no UNIQUE, so that word is
    // taken as the kind and INDEX as the name.
    struct Case {
        const char* sql;
        const char* kind;
        const char* name;
    } cases[] = {
        {"CREATE TABLE T_ORD (ID INTEGER)", "TABLE", "T_ORD"},
        {"create or replace procedure P_calc as begin end", "PROCEDURE", "P_calc"},
        {"CREATE UNIQUE INDEX I ON T", "UNIQUE", "INDEX"},
        {"CREATE OR ALTER VIEW V", "", ""},
        {"/* c */ CREATE\r\nVIEW V_1(A) AS SELECT 1", "VIEW", "V_1"},
        {"DROP TABLE X", "", ""},
        {"CREATE", "", ""},
        {"CREATE TABLE", "TABLE", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(GetCreatedObjectType(QString::fromUtf8(c.sql)), QString::fromUtf8(c.kind));
        EXPECT_EQ(GetCreatedObjectName(QString::fromUtf8(c.sql)), QString::fromUtf8(c.name));
    }
}

TEST(SqlMacro, NameValueAndTickIds)
{
    QString name, value;
    // Only the first equals sign splits, so the value keeps the later one. Without any, name and
    // value both get the whole trimmed text.
    SplitNameValue(QStringLiteral("  A = B = C  "), name, value);
    EXPECT_EQ(name, QStringLiteral("A"));
    EXPECT_EQ(value, QStringLiteral("B = C"));
    SplitNameValue(QStringLiteral(" \tALONE\r\n"), name, value);
    EXPECT_EQ(name, QStringLiteral("ALONE"));
    EXPECT_EQ(value, QStringLiteral("ALONE"));
    // Both calls may fall within the same clock tick, and the ids must differ even then.
    const QString a = MakeTickCountId();
    const QString b = MakeTickCountId();
    EXPECT_NE(a, b);
    bool ok = false;
    b.toUInt(&ok);
    EXPECT_TRUE(ok);
}
