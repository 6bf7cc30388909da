// The change report built from the change list, and the close question.
#include "CompareTestKind.h"

#include "common/FileDialogs.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {
// Drops the seven heading lines: title, blank, two version paths, rule, list heading, blank.
QStringList ReportPart(const QStringList& protocol) { return protocol.mid(7); }

// A record written as "T/S/X: удален." (an object alone as "T: добавлен.").
TChangeRecord Record(const QString& text)
{
    // Splits at the last ": ", so an earlier one would stay in the path. "T/S/X: удален." gives
    // the steps T, S, X and the action "удален.".
    const qsizetype colon = text.lastIndexOf(QStringLiteral(": "));
    QStringList path = text.left(colon).split(QLatin1Char('/'));
    const QString action = text.mid(colon + 2);
    TChangeRecord r;
    // The action is found by comparing with ChangeActionText, so the test lines must use exactly
    // its wording, full stop included. Text that matches no action leaves What at its default.
    for (TChangeAction a : {TChangeAction::Added, TChangeAction::ObjectReplaced, TChangeAction::PropertyReplaced,
                            TChangeAction::Deleted})
        if (ChangeActionText(a) == action)
            r.What = a;
    // The last step becomes the record's text and the rest its path: T/S/X gives text X and path
    // T, S, while an object alone gives an empty path.
    r.Text = path.takeLast();
    r.Path = path;
    return r;
}

TEST(ChangeProtocolTest, ReportOfTheOrdersAndClientsExample)
{
    TWorkbenchFixture f(Tbl);
    f.Wb->Caption = QStringLiteral("Обновление - Мастер таблиц");
    f.Wb->SetVersionPaths(QStringLiteral("/new/tblman.dat"), QStringLiteral("/cur/tblman.dat"));
    // Leading spaces give a line's depth and "=" its value. The new version has a longer NAME, an
    // extra CODE and an extra table ORDERS.
    f.Load({"CLIENTS", " Поля", "  NAME", "   Длина=20", "  CODE", "   Длина=5", "ORDERS", " Поля", "  ID", "   Длина=4"},
           {"CLIENTS", " Поля", "  NAME", "   Длина=10"});
    f.Compare();
    // The first comparison of this kind stops at the first difference inside an object, here the
    // length of NAME. CLIENTS is therefore listed as fully compared and walked again on its own,
    // so that the walk also gets to CODE.
    f.Wb->FullyCompared << QStringLiteral("CLIENTS");
    f.Wb->CompareNodes(f.Wb->TreeOf(false), f.New("CLIENTS"), false, false, false, f.Cur("CLIENTS"), f.Wb->TreeOf(true));
    // ORDERS is changed first but expected last in the report, which shows that groups need not
    // follow the order of the changes.
    ASSERT_NE(f.Wb->AddNode(f.New("ORDERS"), true, true), nullptr);
    ASSERT_TRUE(f.Wb->ReplaceNode(f.New("CLIENTS/Поля/NAME/Длина"), true, true));
    ASSERT_NE(f.Wb->AddNode(f.New("CLIENTS/Поля/CODE"), true, true), nullptr);
    f.Wb->BuildChangeReport();
    // A replaced property is listed without a suffix, an added one with "- добавлен.". An object
    // added whole is repeated under its own heading.
    const QStringList expected = {
        QStringLiteral("--- Обновление - Мастер таблиц ---"),
        QString(),
        QStringLiteral("Новая версия - /new/tblman.dat"),
        QStringLiteral("Обновляемая версия - /cur/tblman.dat"),
        QString(75, QLatin1Char('-')),
        QStringLiteral("Перечень измененных объектов и свойств"),
        QString(),
        QStringLiteral("- CLIENTS"),
        QStringLiteral("     Поля/NAME/Длина"),
        QStringLiteral("     Поля/CODE - добавлен."),
        QStringLiteral("- ORDERS"),
        QStringLiteral("     ORDERS - добавлен."),
    };
    EXPECT_EQ(f.Wb->ProtocolLines(), expected);
    // A second build over the padded list gives the same report.
    f.Wb->BuildChangeReport();
    EXPECT_EQ(f.Wb->ProtocolLines(), expected);
}

TEST(ChangeProtocolTest, GroupsAndSuffixesByLine)
{
    // Each row gives change lines and the report expected below the heading. In the fourth row the
    // input order is deleted, added, replaced, yet Z, Y, X come out, so the action decides the
    // order. In the last row the path of "T/ /W" ends at the blank step, so W is not shown and
    // only the indent and suffix remain.
    struct {
        const char* name;
        QStringList lines;
        QStringList report;
    } cases[] = {
        {"whole object replaced", {"T: заменен объект."}, {"- T", "     T"}},
        {"element deleted", {"T/OLD: удален."}, {"- T", "     OLD - удален."}},
        {"names differing in case form two groups",
         {"abc: добавлен.", "ABC: добавлен."},
         {"- abc", "     abc - добавлен.", "- ABC", "     ABC - добавлен."}},
        {"replaced, added and deleted deep lines in that order",
         {"T/S/X: удален.", "T/S/Y: добавлен.", "T/S/Z: заменено свойство."},
         {"- T", "     S/Z", "     S/Y - добавлен.", "     S/X - удален."}},
        {"a deep line shorter than the deepest one is padded, a blank step ends the path",
         {"T/S/X/Y: заменено свойство.", "T/S/Z: добавлен.", "T/ /W: удален."},
         {"- T", "     S/X/Y", "     S/Z - добавлен.", "      - удален."}},
    };
    for (const auto& c : cases) {
        // A fresh fixture per row starts with an empty change list.
        TWorkbenchFixture f(Tt);
        for (const QString& line : c.lines)
            f.Wb->ChangeList().Add(Record(line));
        f.Wb->BuildChangeReport();
        EXPECT_EQ(ReportPart(f.Wb->ProtocolLines()), c.report) << c.name;
    }
}

TEST(ChangeProtocolTest, CloseQuestionOffersToSave)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prot.txt"));
    // The question is due only when the protocol switch is on and there are changes. The first two
    // rows would answer yes and confirm the save, so a question asked wrongly would also leave a
    // file behind. A cancelled save keeps the window open, just as Cancel does.
    struct {
        const char* name;
        bool masterProt;
        bool changes;
        int answer;
        bool saveConfirmed;
        bool asked, closes, saved;
    } cases[] = {
        {"switch off", false, true, IDYES, true, false, true, false},
        {"nothing changed", true, false, IDYES, true, false, true, false},
        {"yes and saved", true, true, IDYES, true, true, true, true},
        {"yes, save cancelled", true, true, IDYES, false, true, false, false},
        {"no", true, true, IDNO, true, true, true, false},
        {"cancel", true, true, IDCANCEL, true, true, false, false},
    };
    for (const auto& c : cases) {
        // All rows share one path; without this the file saved by the third row would make the
        // later ones look saved.
        QFile::remove(file);
        TWorkbenchFixture f(Tt, c.masterProt);
        if (c.changes)
            f.Wb->ChangeList().Add(Record(QStringLiteral("A: добавлен.")));
        TAnswerBoxes boxes(c.answer);
        {
            THookScope<IFileDialogPresenter> dialog([&](TFileDialogRequest& r) {
                // The name is filled in even when the dialog is cancelled, so the row "yes, save
                // cancelled" checks that the return value decides, not the name.
                r.FileName = file;
                return c.saveConfirmed;
            });
            EXPECT_EQ(f.Wb->MayClose(), c.closes) << c.name;
        }
        EXPECT_EQ(boxes.Texts.contains(QStringLiteral("Сохранить протокол обновления в файле?")), c.asked) << c.name;
        EXPECT_EQ(QFile::exists(file), c.saved) << c.name;
    }
}
}  // namespace
