// The protocol of two table-form descriptions, byte for byte: the three
// headers, the pairing of columns, orders, criteria and buttons, the totals'
// own pairing, the tree and the events, and when the window is shown.
#include "../QtPrinters.h"
#include "common/MessageBox.h"
#include "common/Service.h"
#include "tableforms/TblCompare.h"
#include "tableforms/TfCompare.h"
#include "tableforms/TfInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tfcompare_test {

using TEdit = std::function<void(TTfInfo& left, TTfInfo& right)>;

// Fills a description with one known set of parts. Calling it on both sides gives equal
// descriptions, so a reported difference can come only from the edit a case makes. Totals and
// events are left at their defaults, and cases that need them add their own.
void Describe(TTfInfo& info)
{
    info.Alias = QStringLiteral("BANKS");
    info.Caption = QStringLiteral("Банки");
    info.TblAlias = QStringLiteral("BANKS");
    // The order here fixes the positions the cases rely on: CODE at 0, NAME at 1, SUM at 2.
    const char* fields[][2] = {{"CODE", "Код"}, {"NAME", "Название"}, {"SUM", "Сумма"}};
    for (const auto& f : fields) {
        TTfColumn* c = info.Columns.Add();
        // Field names are plain ASCII, so Latin-1 is enough. The captions are Cyrillic literals
        // and have to be decoded as UTF-8, otherwise each byte would become a separate wrong
        // character.
        c->FieldName = QString::fromLatin1(f[0]);
        c->Caption = QString::fromUtf8(f[1]);
        // Title starts out equal to Caption. The protocol heads a column's block with the Caption,
        // as the calculated-column case shows by giving both sides the same Title.
        c->Title = c->Caption;
        c->Width = 80;
    }
    TOrder* o = info.Orders.Add();
    o->Caption = QStringLiteral("По коду");
    o->Name = QStringLiteral("BYCODE");
    o->SetOrderText(QStringLiteral("CODE"));
    TCondItem* cond = info.Conds.Add();
    cond->Caption = QStringLiteral("Код");
    cond->FieldNames = QStringLiteral("CODE");
    TTfToolItem* b = info.ToolBar.Add();
    b->ButtonId = QStringLiteral("B1");
    b->Hint = QStringLiteral("Печать");
    b->Action = QStringLiteral("PRINT");
    TTreeInfoItem* t = info.Trees.Add();
    t->TreeName = QStringLiteral("Группы");
    // Mode 1 is the one the protocol words as "содержит группы в себе". Cases on tree modes change
    // one side or both from this value.
    t->Mode = 1;
    t->CodeField = QStringLiteral("CODE");
}

// Appends one total and returns it, so a case can set a format on it in the same expression. What
// the protocol calls the row depends on the arguments: a name of "-" makes a separator, an empty
// or blank expression makes a header ("заголовок"), and another expression makes a total ("итог").
TXTotal* AddTotal(TTfInfo& info, const QString& name, const QString& expression)
{
    TXTotal* t = info.Totals.Add();
    t->Name = name;
    t->Expression = expression;
    return t;
}

// Builds two equal descriptions, lets the case change either or both, and returns the comparison.
// The alias stays BANKS on both sides while the paths differ, which selects the heading with one
// form and two files.
TTfComparison Compare(const TEdit& edit)
{
    TTfInfo left;
    TTfInfo right;
    Describe(left);
    Describe(right);
    // An empty std::function throws when called, so this check is what lets the equal case pass
    // nullptr.
    if (edit)
        edit(left, right);
    return CompareTfInfoLines(left, right, QStringLiteral("/a/TFMAN.DAT"), QStringLiteral("/b/TFMAN.DAT"));
}

// The lines of section n, from its header to the empty line before the next.
QStringList SectionLines(const QStringList& lines, int n)
{
    // Sections are found by their number, a dot and a space at the start of a line. For n = 2 the
    // search starts at "2. " and ends at "3. ".
    const QString head = QString::number(n) + QStringLiteral(". ");
    const QString next = QString::number(n + 1) + QStringLiteral(". ");
    QStringList result;
    bool inside = false;
    // Lines before the header are skipped, since inside is still false. Section 8 has no following
    // header, so it ends at the last line of the protocol, which is the closing empty line and is
    // left out.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(head))
            inside = true;
        else if (inside && (lines.at(i).startsWith(next) || i == lines.size() - 1))
            break;
        if (inside)
            result << lines.at(i);
    }
    // Drops the empty line that separates the section from the next. Empty lines within the
    // section stay, which is why many expected lists begin with QString(). Surplus empty lines at
    // a section's end therefore go unnoticed here; the test of equal descriptions checks the full
    // list.
    while (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

// Appended to a section's header line when that section has nothing to report. It begins with a
// space, so header and suffix are joined without adding one.
const QString kSame = QStringLiteral(" - различий не выявлено");
// Headers in protocol order. Section numbers start at 1 and list indexes at 0, so section 5 is
// kSections.at(4).
const QStringList kSections = {QStringLiteral("1. Общие сведения"), QStringLiteral("2. Колонки"),
                               QStringLiteral("3. Сортировки"),     QStringLiteral("4. Фильтр/поиск"),
                               QStringLiteral("5. Итоги"),          QStringLiteral("6. Инструменты"),
                               QStringLiteral("7. Дерево групп"),   QStringLiteral("8. Реакция на события")};

TEST(TfCompare, EqualDescriptionsGiveEightSectionsWithoutDifferences)
{
    // No edit is made, so this run compares the whole protocol, including the file heading and the
    // empty lines that the section cases do not look at.
    const TTfComparison c = Compare(nullptr);
    EXPECT_FALSE(c.Differences);
    QStringList expected = {QStringLiteral("Сравнение описаний табличной формы BANKS: \"Банки\""),
                            QStringLiteral("в файлах\t<--  /a/TFMAN.DAT"),
                            QStringLiteral("       и\t-->  /b/TFMAN.DAT")};
    // The plus binds tighter than the stream operator, so each pass adds two items: an empty line,
    // then the header joined with kSame. With three heading lines, eight sections and the closing
    // line, that makes 3 + 16 + 1 = 20 lines.
    for (const QString& s : kSections)
        expected << QString() << s + kSame;
    // The protocol ends with an empty line. SectionLines counts on it: when it reads section 8 it
    // discards the last line without looking at its content.
    expected << QString();
    EXPECT_EQ(c.Lines, expected);
}

TEST(TfCompare, HeadersOfOneAliasOfTwoAliasesInOneFileAndInTwoFiles)
{
    TTfInfo left;
    TTfInfo right;
    Describe(left);
    Describe(right);
    // Different aliases switch the heading from one shared form line to a line for each form,
    // marked with the arrow of its side.
    right.Alias = QStringLiteral("BANKS2");
    right.Caption = QStringLiteral("Банки 2");
    // The two paths differ only in letter case and still count as one file. The heading then names
    // the file once, in the left side's spelling.
    const QStringList oneFile =
        CompareTfInfoLines(left, right, QStringLiteral("/a/TFMAN.DAT"), QStringLiteral("/A/tfman.dat")).Lines;
    // Takes just the heading and the empty line after it, four lines here, so the differences that
    // the new caption causes further down do not matter to this test.
    EXPECT_EQ(oneFile.mid(0, 4), QStringList({QStringLiteral("Сравнение описаний табличных форм в файле /a/TFMAN.DAT:"),
                                              QStringLiteral("<--  BANKS: \"Банки\""),
                                              QStringLiteral("-->  BANKS2: \"Банки 2\""), QString()}));
    // With two files, each form line is followed by a tabbed line naming its file, so the heading
    // grows to five lines plus the empty one.
    const QStringList twoFiles =
        CompareTfInfoLines(left, right, QStringLiteral("/a/TFMAN.DAT"), QStringLiteral("/b/TFMAN.DAT")).Lines;
    EXPECT_EQ(twoFiles.mid(0, 6), QStringList({QStringLiteral("Сравнение описаний табличных форм:"),
                                               QStringLiteral("<--  BANKS: \"Банки\""),
                                               QStringLiteral("\tв файле /a/TFMAN.DAT"),
                                               QStringLiteral("-->  BANKS2: \"Банки 2\""),
                                               QStringLiteral("\tв файле /b/TFMAN.DAT"), QString()}));
}

// One edit and the section it should show up in. Section counts from 1. An empty Expected means
// more than an empty section: the comparison as a whole must then report no differences.
struct TCase {
    const char* Name;
    int Section;
    TEdit Edit;
    QStringList Expected; // the section's lines after its header
};

// Runs each case on a fresh pair of descriptions, so edits cannot leak from one case to the next.
// The checks are EXPECT, so a failing case does not stop the ones after it.
void RunCases(const std::vector<TCase>& cases)
{
    for (const TCase& c : cases) {
        // Adds the case's name to failure messages; without it they would all point at the same
        // two lines below.
        SCOPED_TRACE(c.Name);
        const TTfComparison result = Compare(c.Edit);
        // A section without differences has the suffix on its header line, while one with
        // differences has the bare header followed by its lines. For section 3 with nothing
        // expected this gives "3. Сортировки - различий не выявлено".
        QStringList expected = {kSections.at(c.Section - 1) + (c.Expected.isEmpty() ? kSame : QString())};
        expected << c.Expected;
        EXPECT_EQ(SectionLines(result.Lines, c.Section), expected);
        // The flag covers all sections, while the line above looks at one. A stray difference
        // elsewhere is thus caught when nothing is expected, but passes unseen when the case
        // expects lines.
        EXPECT_EQ(result.Differences, !c.Expected.isEmpty());
    }
}

TTfColumn* Col(TTfInfo& info, int i) { return info.Columns.GetItem(i); }

TEST(TfCompare, GeneralSettings)
{
    RunCases({
        {"the second key field differs", 1,
         [](TTfInfo&, TTfInfo& r) {
             // Raises the number of key fields together with the second field. The protocol
             // reports the field by its index from 0, hence "Ключевое поле 1", and adds no line
             // for the count itself.
             r.Restrict.NumKeyFields = 2;
             r.Restrict.KeyFields[1] = QStringLiteral("CODE");
         },
         {QStringLiteral("Ключевое поле 1: <нет> <---> CODE")}},
        {"blank texts against empty ones are equal, a trimmed caption too", 1,
         [](TTfInfo& l, TTfInfo& r) {
             // Three spaces stand against a text that was never set, and the caption differs only
             // by its outer spaces. Neither may give a line, so the whole comparison has to come
             // out equal.
             l.MemoCaption = QStringLiteral("   ");
             r.Caption = QStringLiteral(" Банки ");
         },
         {}},
        {"the flags and the buttons' labels; blanks against nothing compare equal", 1,
         [](TTfInfo& l, TTfInfo& r) {
             // FilterFlags 2 is the request for filter conditions at opening. Against the default
             // it reads "да" on the left and "нет" on the right.
             l.FilterFlags = 2;
             // The protocol states this setting the other way round: its label asks whether only
             // the form's own fields are filled. False on the right is therefore printed as "да".
             r.LoadAllFields = false;
             r.ScreenForms = QStringLiteral("BANK_CARD");
             // The blank field name has to stay out of the protocol, so the expected list has
             // three lines for four edits.
             r.MemoField = QStringLiteral("  ");
         },
         {QStringLiteral("При открытии запрашивать условия фильтрации для серверного фильтра: да <---> нет"),
          QStringLiteral("При открытии заполнять значениями только поля, присутствующие в табличной форме: нет "
                         "<---> да"),
          QStringLiteral("Экранная форма: <нет> <---> BANK_CARD")}},
    });
}

TEST(TfCompare, ColumnsArePairedByKind)
{
    const QString code = QStringLiteral("Колонка \"Код\":");
    const QString name = QStringLiteral("Колонка \"Название\":");
    const QString sum = QStringLiteral("Колонка \"Сумма\":");
    RunCases({
        {"a column appended on the right, the left reordered: no position lines", 2,
         [](TTfInfo& l, TTfInfo& r) {
             TTfColumn* c = r.Columns.Add();
             c->FieldName = QStringLiteral("TOTAL");
             c->Caption = QStringLiteral("Итог");
             c->Title = c->Caption;
             c->Width = 80;
             // Moves CODE behind SUM, so the left order becomes NAME, SUM, CODE while the right
             // one has a fourth column. The positions differ, yet the expected list holds just the
             // added column. Compare the later case where three columns stand against three and a
             // move gives a position line for each shifted column.
             l.Columns.Move(0, 2);
         },
         {QString(), QStringLiteral("Колонка \"Итог\":"),
          QStringLiteral(" Тип поля : отсутствует <---> поле таблицы (TOTAL)")}},
        {"a column deleted on the right at 0: the others shifted give no position lines", 2,
         [](TTfInfo&, TTfInfo& r) { r.Columns.Delete(0); },
         {QString(), code, QStringLiteral("Тип поля: поле таблицы (CODE) <---> отсутствует")}},
        {"the first column moved to the end", 2, [](TTfInfo&, TTfInfo& r) { r.Columns.Move(0, 2); },
         {QString(), code, QStringLiteral("Порядковый номер: 0 <---> 2"), QString(), name,
          QStringLiteral("Порядковый номер: 1 <---> 0"), QString(), sum,
          QStringLiteral("Порядковый номер: 2 <---> 1")}},
        {"a calculated column renamed on the right is missing on both sides", 2,
         [](TTfInfo& l, TTfInfo& r) {
             // Adds a calculated column at position 3 on both sides. It has no field name and
             // differs only in Caption, so it is the caption that decides the pairing: equal kind,
             // title, width and position do not make a pair. The expected order puts the column
             // found only on the right before the one found only on the left.
             for (TTfInfo* info : {&l, &r}) {
                 TTfColumn* c = info->Columns.Add();
                 c->ColumnKind = 1;
                 c->Caption = info == &l ? QStringLiteral("Расчёт") : QStringLiteral("Расчёт 2");
                 c->Title = QStringLiteral("Р");
                 c->Width = 80;
             }
         },
         {QString(), QStringLiteral("Колонка \"Расчёт 2\":"),
          QStringLiteral(" Тип поля : отсутствует <---> вычисляемое поле"), QString(),
          QStringLiteral("Колонка \"Расчёт\":"), QStringLiteral("Тип поля: вычисляемое поле <---> отсутствует")}},
        {"link sources differing hide the other link settings", 2,
         [](TTfInfo& l, TTfInfo& r) {
             // The chained assignment turns the link on for both sides, leaving the source as the
             // first difference. The form and filter set below differ too, but must not be listed,
             // since they belong to different kinds of source.
             Col(l, 0)->LookupLink = Col(r, 0)->LookupLink = 1;
             Col(r, 0)->LookupSource = 2;
             Col(r, 0)->LookupForm = QStringLiteral("Q_BANKS");
             Col(r, 0)->LookupFilter = QStringLiteral("X=1");
         },
         {QString(), code, QStringLiteral(": табличная форма <---> запросная форма")}},
        {"equal sources: the filter labelled from its tab, the caption expression <нет>", 2,
         [](TTfInfo& l, TTfInfo& r) {
             // Both sides share link value 3 and the default source, so the detailed link settings
             // are compared. The equal server filters give no line and the differing filters give
             // one.
             Col(l, 0)->LookupLink = Col(r, 0)->LookupLink = 3;
             Col(l, 0)->LookupServerFilter = QStringLiteral("A");
             Col(r, 0)->LookupServerFilter = QStringLiteral("A");
             Col(l, 0)->LookupFilter = QStringLiteral("A=1");
             Col(r, 0)->LookupFilter = QStringLiteral("A=2");
             // Blanks against an unset caption expression count as equal, so column 0 gets no line
             // for it. Column 1 holds the real difference, and its empty side is written as <нет>.
             Col(l, 0)->LookupCaption = QStringLiteral("   ");
             Col(r, 1)->LookupLink = Col(l, 1)->LookupLink = 1;
             Col(r, 1)->LookupCaption = QStringLiteral("A");
         },
         {QString(), code, QStringLiteral("Фильтр: A=1 <---> A=2"), QString(), name,
          QStringLiteral("Выражение для вычисления заголовка при выборе из справочника: <нет> <---> A")}},
        {"a uniqueness mode that differs hides the message", 2,
         [](TTfInfo& l, TTfInfo& r) {
             // The left message differs from the empty right one, but the modes already differ, so
             // just the mode line is expected. The next case leaves the modes equal, and there the
             // same message is printed as a block with a dashed line between the sides.
             r.Columns.GetItem(0)->UniqueCheck = 1;
             l.Columns.GetItem(0)->UniqueMessage = QStringLiteral("Повтор");
         },
         {QString(), code, QStringLiteral("Контроль уникальности: не задан <---> строгий контроль")}},
        {"equal uniqueness modes: the message as a block", 2,
         [](TTfInfo& l, TTfInfo&) { l.Columns.GetItem(0)->UniqueMessage = QStringLiteral("Повтор"); },
         {QString(), code, QStringLiteral("Контроль уникальности - Текст сообщения в случае ошибки: "),
          QStringLiteral("Повтор"), QStringLiteral("---------------------------"), QStringLiteral("<нет>")}},
        {"a range flag that differs hides the bounds; equal flags show them", 2,
         [](TTfInfo& l, TTfInfo& r) {
             // Column 0 has the check on one side only, so its lower bound of 1 is left out.
             // Column 1 has the check off on both sides, and its upper bound is still compared and
             // shown: equal flags are what matters, not whether they are on.
             Col(r, 0)->RangeCheck = true;
             Col(r, 0)->RangeFrom = QStringLiteral("1");
             Col(l, 1)->RangeTo = QStringLiteral("9");
         },
         {QString(), code, QStringLiteral("Контроль на попадание в диапазон: нет <---> да"), QString(), name,
          QStringLiteral("Контроль на попадание в диапазон - до: 9 <---> <нет>")}},
        {"a decoding column's choice of values", 2,
         [](TTfInfo& l, TTfInfo& r) {
             for (TTfInfo* info : {&l, &r}) {
                 TTfColumn* c = info->Columns.Add();
                 c->ColumnKind = 3;
                 c->Caption = QStringLiteral("Вид");
                 c->FieldName = QStringLiteral("KIND");
                 // The comparison is evaluated first, so the right column becomes read-only and
                 // the left does not. The protocol prints the opposite of the flag: read-only on
                 // the right reads as "нет" for choosing a value.
                 c->ReadOnly = info == &r;
             }
         },
         {QString(), QStringLiteral("Колонка \"Вид\":"), QStringLiteral("Подбор допустимого значения: да <---> нет")}},
        {"value imports: a differing source and one without a counterpart", 2,
         [](TTfInfo& l, TTfInfo& r) {
             // Gives both sides an import with the same group, form and field, so the entries pair
             // up as "3 TF.F" and differ in Source alone, 0 against 1.
             for (TTfInfo* info : {&l, &r}) {
                 TImportedLookup* e = Col(*info, 0)->ImportedLookups.Add();
                 e->GroupNo = 3;
                 e->Form = QStringLiteral("TF");
                 e->Field = QStringLiteral("F");
                 e->Source = info == &l ? 0 : 1;
             }
             // A second import on the left with another group number and field. It finds no
             // partner on the right and is reported as absent there instead of as a change to
             // entry 3.
             TImportedLookup* e = Col(l, 0)->ImportedLookups.Add();
             e->GroupNo = 4;
             e->Form = QStringLiteral("TF");
             e->Field = QStringLiteral("G");
         },
         {QString(), code, QStringLiteral("3 TF.F: табличная форма <---> реестр документов"),
          QStringLiteral("Забор значения: 4 TF.G  <---> отсутствует")}},
        {"a fixed-column count, then an empty line", 2,
         [](TTfInfo&, TTfInfo& r) {
             // The count of fixed columns belongs to the table and is printed before the column
             // blocks. Two empty lines follow in the expected list: one closes this setting and
             // the other opens the first column's block.
             r.FixedColumns = 1;
             Col(r, 0)->Width = 90;
         },
         {QStringLiteral("Фикс. колонки: 0 <---> 1"), QString(), QString(), code,
          QStringLiteral("Ширина колонки: 80 <---> 90")}},
    });
}

TEST(TfCompare, OrdersCriteriaAndButtonsOnlyOnOneSide)
{
    RunCases({
        {"a sort order only on the right", 3,
         [](TTfInfo&, TTfInfo& r) {
             // The order is given no order text, so the protocol identifies it by its index name,
             // ORD.
             TOrder* o = r.Orders.Add();
             o->Caption = QStringLiteral("Новая");
             o->Name = QStringLiteral("ORD");
         },
         {QString(), QStringLiteral("Сортировка \"Новая\":"),
          QStringLiteral("Индекс, задающий сортировку:: отсутствует <---> ORD")}},
        {"a sort order only on the left and a flag of a pair", 3,
         [](TTfInfo& l, TTfInfo&) {
             // Changes a paired order and adds an unpaired one in the same section. The pair's
             // flag is reported first, then the order missing on the right, each block under its
             // own caption and after an empty line.
             l.Orders.GetItem(0)->IncSearch = true;
             TOrder* o = l.Orders.Add();
             o->Caption = QStringLiteral("Старая");
             o->Name = QStringLiteral("OLD");
         },
         {QString(), QStringLiteral("Сортировка \"По коду\":"), QStringLiteral("Подстрочный поиск: да <---> нет"),
          QString(), QStringLiteral("Сортировка \"Старая\":"),
          QStringLiteral("Индекс, задающий сортировку: OLD <---> отсутствует")}},
        {"a criterion only on the right", 4,
         [](TTfInfo&, TTfInfo& r) {
             TCondItem* c = r.Conds.Add();
             c->Caption = QStringLiteral("Имя");
             c->FieldNames = QStringLiteral("NAME");
         },
         {QString(), QStringLiteral("Критерий поиска \"Имя\":"), QStringLiteral("Список полей:  отсутствует <---> NAME")}},
        {"criteria with links of different sources", 4,
         [](TTfInfo& l, TTfInfo& r) {
             // Both criteria have the link on, so the sources can be compared: the default prints
             // as a table form and 2 as a query form.
             l.Conds.GetItem(0)->LookupLink = r.Conds.GetItem(0)->LookupLink = true;
             r.Conds.GetItem(0)->LookupSource = 2;
         },
         {QString(), QStringLiteral("Критерий поиска \"Код\":"),
          QStringLiteral("Источник выбора: табличная форма <---> запросная форма")}},
        {"a button only on the right", 6,
         [](TTfInfo&, TTfInfo& r) {
             // The block is headed by the button's hint, while the line beneath it gives the
             // identifier.
             TTfToolItem* b = r.ToolBar.Add();
             b->ButtonId = QStringLiteral("B2");
             b->Hint = QStringLiteral("Отчёт");
         },
         {QString(), QStringLiteral("Кнопка \"Отчёт\":"), QStringLiteral("Идентификатор: отсутствует <---> B2")}},
        {"a button's action of several lines and its hot key", 6,
         [](TTfInfo& l, TTfInfo& r) {
             // A single name such as PRINT is shown as a procedure, whereas a text of several
             // lines is printed as it stands. Because one side has several lines, the two are set
             // out as a block with a dashed line between them.
             r.ToolBar.GetItem(0)->Action = QStringLiteral("begin\nend");
             l.ToolBar.GetItem(0)->LocalMenu = r.ToolBar.GetItem(0)->LocalMenu = true;
             // 0x4000 is the Ctrl bit and the letter's code fills the low byte, so 0x4000 | 0x50 =
             // 0x4050 prints as Ctrl+P. The left button has no key and shows <нет>.
             r.ToolBar.GetItem(0)->HotKey = 0x4000 | 'P';
             // Set after the hot key but expected before it: the order of the lines is the
             // protocol's own, not that of the edits.
             r.ToolBar.GetItem(0)->DetailReadOnly = true;
         },
         {QString(), QStringLiteral("Кнопка \"Печать\":"), QStringLiteral("Действие: "),
          QStringLiteral("процедура PRINT"), QStringLiteral("---------------------------"),
          QStringLiteral("begin\nend"), QStringLiteral("Всегда в режиме \"только для чтения\": нет <---> да"),
          QStringLiteral("Горячая клавиша: <нет> <---> Ctrl+P")}},
    });
}

TEST(TfCompare, TotalsPairByPositionAndTolerateDeletions)
{
    // Builds T1, T2 and T3 at positions 0, 1 and 2. The cases capture it by reference, which holds
    // because RunCases runs them before this test returns.
    auto three = [](TTfInfo& info) {
        AddTotal(info, QStringLiteral("T1"), QStringLiteral("SUM(A)"));
        AddTotal(info, QStringLiteral("T2"), QStringLiteral("SUM(B)"));
        AddTotal(info, QStringLiteral("T3"), QStringLiteral("SUM(C)"));
    };
    RunCases({
        {"T2 deleted on the right: T3 matched at 1 without a position line", 5,
         [&](TTfInfo& l, TTfInfo& r) {
             three(l);
             three(r);
             // T3 now stands at 2 on the left and at 1 on the right. It must still pair by name,
             // and the shift alone gives no line, so T2 is all that is reported.
             r.Totals.Delete(1);
         },
         {QString(), QStringLiteral("Описание итога \"T2\":"),
          QStringLiteral("Вычисляемое выражение : SUM(B) <---> отсутствует")}},
        {"headers of one name: the one at the same position is preferred", 5,
         [&](TTfInfo& l, TTfInfo& r) {
             AddTotal(l, QStringLiteral("Итого"), QString());
             // The two headers share a name but differ in format. Matching the second left header
             // to the first right one would report 0.00 against nothing; matching 0 to 0 and 1 to
             // 1 leaves no difference.
             AddTotal(l, QStringLiteral("Итого"), QString())->MainFormat = QStringLiteral("0.00");
             AddTotal(r, QStringLiteral("Итого"), QString());
             AddTotal(r, QStringLiteral("Итого"), QString())->MainFormat = QStringLiteral("0.00");
         },
         {}},
        {"a header a later left header takes by position is not taken earlier", 5,
         [&](TTfInfo& l, TTfInfo& r) {
             // Left header 0 has no namesake at its position, and the one at right position 2
             // belongs to left header 2. Taking it early would leave left 2 without a partner. So
             // left "Итого" at 0 and right "Всего" at 0 are both reported as unpaired.
             AddTotal(l, QStringLiteral("Итого"), QString());
             AddTotal(l, QStringLiteral("-"), QString());
             AddTotal(l, QStringLiteral("Итого"), QString());
             AddTotal(r, QStringLiteral("Всего"), QString());
             AddTotal(r, QStringLiteral("-"), QString());
             AddTotal(r, QStringLiteral("Итого"), QString());
         },
         {QString(), QStringLiteral("Описание заголовка \"Итого\":"),
          QStringLiteral("Вычисляемое выражение : <нет> <---> отсутствует"), QString(),
          QStringLiteral("Описание заголовка \"Всего\":"),
          QStringLiteral("Вычисляемое выражение :  отсутствует <---> <нет>")}},
        {"a separator is matched only by position", 5,
         [&](TTfInfo& l, TTfInfo& r) {
             // The left separator is at 0, where the right side has T1, and the right separator is
             // at 1. They are not brought together, so both are reported, each identified by its
             // position because separators share the same name. Unpaired left rows come first,
             // then the right ones in their order.
             AddTotal(l, QStringLiteral("-"), QString());
             AddTotal(r, QStringLiteral("T1"), QStringLiteral("SUM(A)"));
             AddTotal(r, QStringLiteral("-"), QString());
         },
         {QString(), QStringLiteral("Разделитель с порядковым номером 0"),
          QStringLiteral("Вычисляемое выражение : <нет> <---> отсутствует"), QString(),
          QStringLiteral("Описание итога \"T1\":"), QStringLiteral("Вычисляемое выражение :  отсутствует <---> SUM(A)"),
          QString(), QStringLiteral("Разделитель с порядковым номером 1"),
          QStringLiteral("Вычисляемое выражение :  отсутствует <---> <нет>")}},
        {"a right total of blanks only is headed as a header", 5,
         [&](TTfInfo&, TTfInfo& r) { AddTotal(r, QStringLiteral("Сумма"), QStringLiteral("  ")); },
         {QString(), QStringLiteral("Описание заголовка \"Сумма\":"),
          QStringLiteral("Вычисляемое выражение :  отсутствует <---> <пробел>")}},
        {"a pair's templates", 5,
         [&](TTfInfo& l, TTfInfo& r) {
             AddTotal(l, QStringLiteral("T1"), QStringLiteral("SUM(A)"));
             // The pair agrees in name and expression, so the template for zero values is the
             // single difference. The returned pointer lets it be set in the same statement.
             AddTotal(r, QStringLiteral("T1"), QStringLiteral("SUM(A)"))->ZeroFormat = QStringLiteral("-");
         },
         {QString(), QStringLiteral("Описание итога \"T1\":"),
          QStringLiteral("Шаблоны для вывода итога/Для нулевого значения: <нет> <---> -")}},
        {"the server-filter switch comes first and counts for the totals", 5,
         [&](TTfInfo&, TTfInfo& r) { r.FilterFlags = 1; },
         {QStringLiteral("Использовать серверный фильтр: нет <---> да")}},
        {"asking at opening hides the switch", 5,
         [&](TTfInfo& l, TTfInfo& r) {
             // Values 2 and 3 both contain the bit for asking at opening and differ only in bit 1,
             // the server-filter switch. With asking on, the switch is not compared, so the two
             // descriptions count as equal as a whole.
             l.FilterFlags = 2;
             r.FilterFlags = 3;
         },
         {}},
    });
}

TEST(TfCompare, TreeAndEvents)
{
    RunCases({
        {"different tree modes give one line", 7,
         [](TTfInfo&, TTfInfo& r) {
             // Once the modes differ, the remaining tree settings are not compared, so the caption
             // set on the next line must not appear.
             r.Trees.GetItem(0)->Mode = 2;
             r.Trees.GetItem(0)->AllGroupsCaption = QStringLiteral("Все");
         },
         {QStringLiteral("Режим дерева: содержит группы в себе <---> группы в отдельной таблице")}},
        {"no active tree against mode 1", 7, [](TTfInfo& l, TTfInfo&) { l.Trees.GetItem(0)->Off = true; },
         {QStringLiteral("Режим дерева: ??? <---> содержит группы в себе")}},
        {"start group 5 by name against 5 by code", 7,
         [](TTfInfo& l, TTfInfo& r) {
             // A negative value means sorting by code, with the group stored as -(group) - 1:
             // group 5 becomes -6. Both sides therefore start at the same group, and only the sort
             // type is reported.
             l.Trees.GetItem(0)->StartGroup = 5;
             r.Trees.GetItem(0)->StartGroup = -6;
         },
         {QStringLiteral("Тип сортировки: По имени <---> По коду")}},
        {"mode 2: the bans show the opposites of the allowed flags", 7,
         [](TTfInfo& l, TTfInfo& r) {
             // Both sides are moved to mode 2, so the settings of that mode are compared instead
             // of stopping at the mode line.
             l.Trees.GetItem(0)->Mode = r.Trees.GetItem(0)->Mode = 2;
             r.Trees.GetItem(0)->AllowAddEdit = true;
             // One number gives two lines: 3 against the default changes both the kind of
             // filtering and whether the choice can be configured.
             r.Trees.GetItem(0)->FilterMode = 3;
         },
         {QStringLiteral("Запрет редактирования групп: да <---> нет"),
          QStringLiteral("Режим фильтрации: строгий отбор <---> сквозной отбор"),
          QStringLiteral("Режим фильтрации/Отбор настраивается: нет <---> да")}},
        {"an event of one line against three", 8,
         [](TTfInfo& l, TTfInfo& r) {
             // A text of one line is taken as an alias and labelled so, while a text of three
             // lines is printed unchanged. One long side is enough for the block form with the
             // dashed line.
             l.Events[1].Text = QStringLiteral("ADD_PROC");
             r.Events[1].Text = QStringLiteral("a\nb\nc");
         },
         {QString(), QStringLiteral("Добавление записи: "), QStringLiteral("псевдоним ADD_PROC"),
          QStringLiteral("---------------------------"), QStringLiteral("a\nb\nc")}},
        {"equal texts, on error 1 against 7; 7 against 9 says nothing", 8,
         [](TTfInfo& l, TTfInfo& r) {
             // The texts have to be equal for this case to isolate the reaction to errors: 1 is
             // printed as blocking and 7 as not set.
             l.Events[0].Text = r.Events[0].Text = QStringLiteral("SHOW");
             l.Events[0].Mode = 1;
             r.Events[0].Mode = 7;
             // Values 7 and 9 differ as numbers but must give no line, so the third event stays
             // out of the expected list altogether.
             l.Events[2].Mode = 7;
             r.Events[2].Mode = 9;
         },
         {QString(), QStringLiteral("Показ табличной формы: "), QStringLiteral("При ошибке: блокировать <---> не задано")}},
        {"one-line texts differing", 8,
         [](TTfInfo& l, TTfInfo& r) {
             // Both sides fit on one line, so a single "Псевдоним" line replaces the block. The
             // lone space on the right is shown as <нет>.
             l.Events[0].Text = QStringLiteral("A");
             r.Events[0].Text = QStringLiteral(" ");
         },
         {QString(), QStringLiteral("Показ табличной формы: "), QStringLiteral("Псевдоним: A <---> <нет>")}},
    });
}

TEST(TfCompare, WindowAndResultCodes)
{
    int calls = 0;
    int given = IDOK;
    TComparisonProtocol last;
    TFunctionHook<IComparisonProtocolWindow> window([&](const TComparisonProtocol& p) {
        ++calls;
        last = p;
        return given;
    });
    // Makes the hook the window that CompareTfInfo reaches, so no real dialog opens. It is
    // declared after the hook and so is destroyed first, which means the registration never
    // outlives the object it points to.
    TServiceScope<IComparisonProtocolWindow> scope(&window);
    TTfInfo a;
    TTfInfo b;
    Describe(a);
    Describe(b);
    // CodeIn is the code handed to the comparison, 0 for a single pair and 1 for a pair within a
    // list. CodeOut is what must come back. Options is checked only in runs where the window is
    // expected.
    struct TRun {
        const char* Name;
        bool Differ;
        int CodeIn;
        int Answer;
        int Calls;
        int CodeOut;
        int Options;
    };
    // The table covers the three answers: IDOK gives CMP_NEXT, IDYES gives CMP_IMPORT and IDCANCEL
    // gives CMP_STOP. When no window is shown the result is CMP_MORE. CMP_OPT_MORE is expected for
    // list pairs and CMP_OPT_DIFFERENCES for pairs that differ.
    const TRun runs[] = {
        {"a single equal pair shows the window", false, 0, IDOK, 1, CMP_NEXT, 0},
        {"an equal pair of a list shows nothing", false, 1, IDOK, 0, CMP_MORE, 0},
        {"a differing pair of a list, Дальше", true, 1, IDOK, 1, CMP_NEXT, CMP_OPT_MORE | CMP_OPT_DIFFERENCES},
        {"Импорт", true, 0, IDYES, 1, CMP_IMPORT, CMP_OPT_DIFFERENCES},
        {"the title-bar close", true, 1, IDCANCEL, 1, CMP_STOP, CMP_OPT_MORE | CMP_OPT_DIFFERENCES},
    };
    for (const TRun& run : runs) {
        SCOPED_TRACE(run.Name);
        // The counter is shared by all runs, so without this reset the second run would still see
        // the call of the first.
        calls = 0;
        given = run.Answer;
        // The same two descriptions serve all runs, so the field is written in both directions. An
        // equal run placed after a differing one would otherwise inherit H1.
        b.HelpId = run.Differ ? QStringLiteral("H1") : QString();
        // The code is passed in and changed by the call, and the table row is const, so the call
        // works on a copy.
        int code = run.CodeIn;
        CompareTfInfo(a, b, QStringLiteral("x"), QStringLiteral("y"), code);
        EXPECT_EQ(calls, run.Calls);
        EXPECT_EQ(code, run.CodeOut);
        // When the window was not called, last still holds the protocol of an earlier run, so
        // checking it would prove nothing about this one.
        if (run.Calls) {
            EXPECT_EQ(last.Options, run.Options);
            EXPECT_EQ(last.FileName, QStringLiteral("tfcomp.txt"));
            EXPECT_EQ(last.Title, QStringLiteral("Результат сравнения описаний"));
        }
    }
}

} // namespace tfcompare_test
