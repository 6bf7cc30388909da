// The protocol of two table descriptions: title, sections, pairing of
// fields and indexes, the renderings, and when the window is shown and what
// its answers give.
#include "common/MessageBox.h"
#include "tableforms/TblCompare.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using TEdit = std::function<void(TTblInfo& left, TTblInfo& right)>;

// Gives both sides the same content apart from what is derived from the alias: the table name and
// the index name. A test then changes only what it is about, so the differences in the protocol
// come from that change.
void Describe(TTblInfo& info, const QString& alias)
{
    info.Alias = alias;
    info.Caption = QStringLiteral("Банки");
    info.DbAlias = QStringLiteral("TALVEK");
    info.TableName = alias;
    for (const char* name : {"CODE", "NAME"}) {
        TTblField* f = info.Fields.Add();
        f->Alias = QString::fromLatin1(name);
        f->FieldName = f->Alias;
        f->Caption = QStringLiteral("Поле ") + f->Alias;
        f->Length = 10;
    }
    TTblIndex* x = info.Indexes.Add();
    // The alias is part of the index name, and indexes pair by exact name, so BANKS and BANKS2
    // share no index; the tests with both look at the title alone.
    x->IndexName = QStringLiteral("PK_") + alias;
    x->Caption = QStringLiteral("Первичный");
    x->KeyFields = QStringLiteral("CODE");
    x->Primary = true;
}

QStringList Compare(const TEdit& edit, const QString& leftAlias = QStringLiteral("BANKS"),
                    const QString& rightAlias = QStringLiteral("BANKS"))
{
    TTblInfo left;
    TTblInfo right;
    Describe(left, leftAlias);
    Describe(right, rightAlias);
    if (edit)
        edit(left, right);
    return CompareTblInfoLines(left, right, QStringLiteral("/a/TBLMAN.DAT"), QStringLiteral("/b/TBLMAN.DAT")).Lines;
}

// The lines after the title, without the empty ones.
QStringList Body(const QStringList& lines)
{
    QStringList body;
    bool started = false;
    for (const QString& line : lines) {
        // Once set, started stays set, so the header of the first section is kept along with what
        // follows, and the title before it is dropped.
        started = started || line.startsWith(QStringLiteral("1. "));
        if (started && !line.isEmpty())
            body << line;
    }
    return body;
}

const QString kFields = QStringLiteral("2. Поля таблицы");
// Follows a section's header when the section has no differences; a section with differences has
// the bare header.
const QString kSame = QStringLiteral(" - различий не выявлено");

TEST(TblCompare, TitleOfOneAliasInTwoFilesAndOfTwoAliasesInOneFile)
{
    const QStringList same = Compare(nullptr);
    EXPECT_EQ(same.mid(0, 3), QStringList({QStringLiteral("Сравнение описаний таблицы BANKS: \"Банки\""),
                                           QStringLiteral("в файлах\t<--  /a/TBLMAN.DAT"),
                                           QStringLiteral("       и\t-->  /b/TBLMAN.DAT")}));

    TTblInfo left;
    TTblInfo right;
    Describe(left, QStringLiteral("BANKS"));
    Describe(right, QStringLiteral("BANKS2"));
    // The paths differ only in case and count as one file; the title shows the left one's
    // spelling.
    const QStringList oneFile =
        CompareTblInfoLines(left, right, QStringLiteral("/a/TBLMAN.DAT"), QStringLiteral("/A/tblman.dat")).Lines;
    EXPECT_EQ(oneFile.mid(0, 3), QStringList({QStringLiteral("Сравнение описаний таблиц в файле /a/TBLMAN.DAT:"),
                                              QStringLiteral("<--  BANKS: \"Банки\""),
                                              QStringLiteral("-->  BANKS2: \"Банки\"")}));
    // With both the aliases and the files different, each side takes two lines, its alias and then
    // its file, so the title has five lines rather than three.
    const QStringList twoFiles = Compare(nullptr, QStringLiteral("BANKS"), QStringLiteral("BANKS2"));
    EXPECT_EQ(twoFiles.mid(0, 5), QStringList({QStringLiteral("Сравнение описаний таблиц:"),
                                               QStringLiteral("<--  BANKS: \"Банки\""),
                                               QStringLiteral("\tв файле /a/TBLMAN.DAT"),
                                               QStringLiteral("-->  BANKS2: \"Банки\""),
                                               QStringLiteral("\tв файле /b/TBLMAN.DAT")}));
}

TEST(TblCompare, NoDifferenceSuffixesEveryHeader)
{
    TTblInfo a;
    TTblInfo b;
    Describe(a, QStringLiteral("BANKS"));
    Describe(b, QStringLiteral("BANKS"));
    const TTblComparison c = CompareTblInfoLines(a, b, QStringLiteral("x"), QStringLiteral("y"));
    EXPECT_FALSE(c.Differences);
    EXPECT_EQ(Body(c.Lines), QStringList({QStringLiteral("1. Общие сведения") + kSame, kFields + kSame,
                                          QStringLiteral("3. Индексы") + kSame}));
}

struct TCase {
    const char* Name;
    TEdit Edit;
    QStringList Expected;  // the body's lines between the sections' headers
};

TEST(TblCompare, PairsOfDescriptions)
{
    const QString general = QStringLiteral("1. Общие сведения") + kSame;
    const QString indexes = QStringLiteral("3. Индексы") + kSame;
    // The header takes alias and caption from the left field, even when its partner is named
    // "code" or KOD. A field found only on the right is headed by its own.
    const QString codeHeader = QStringLiteral("Поле с псевдонимом CODE (Поле CODE):");
    auto field = [](TTblInfo& info, int i) { return info.Fields.GetItem(i); };
    // The expected lists hold the section headers too, so a case also proves that the untouched
    // sections report nothing.
    const std::vector<TCase> cases = {
        {"an alias differing in case pairs",
         [&](TTblInfo&, TTblInfo& r) { field(r, 0)->Alias = QStringLiteral("code"); },
         {general, kFields, codeHeader, QStringLiteral("Псевдоним поля: CODE <---> code"), indexes}},
        {"the same name under another alias pairs by name",
         [&](TTblInfo&, TTblInfo& r) { field(r, 0)->Alias = QStringLiteral("KOD"); },
         {general, kFields, codeHeader, QStringLiteral("Псевдоним поля: CODE <---> KOD"), indexes}},
        {"a field only on the left and one only on the right",
         [&](TTblInfo& l, TTblInfo& r) {
             // Both names must change: a field whose alias has no partner is still paired by its
             // field name, as the KOD case shows. The caption stays, so both headers say NAME.
             field(l, 1)->Alias = field(l, 1)->FieldName = QStringLiteral("OLD");
             field(r, 1)->Alias = field(r, 1)->FieldName = QStringLiteral("NEW");
         },
         {general, kFields, QStringLiteral("Поле с псевдонимом OLD (Поле NAME):"),
          QStringLiteral("Псевдоним поля: OLD <---> отсутствует"),
          QStringLiteral("Поле с псевдонимом NEW (Поле NAME):"), QStringLiteral("Псевдоним поля: отсутствует <---> NEW"),
          indexes}},
        {"two fields without value lists give no list line",
         [&](TTblInfo& l, TTblInfo& r) {
             field(l, 0)->ValueList = QStringLiteral("1\n2");
             field(r, 0)->ValueList = QStringLiteral("3");
         },
         {general, kFields + kSame, indexes}},
        {"a value list against none",
         [&](TTblInfo& l, TTblInfo&) {
             // With a list on one side only, the left text, a rule of 27 dashes and the right text
             // stand on lines of their own, and a missing list reads <нет>. The text keeps its own
             // line break inside one entry of Lines.
             field(l, 0)->HasValueList = true;
             field(l, 0)->ValueList = QStringLiteral("1\n2");
         },
         {general, kFields, codeHeader, QStringLiteral("Список допустимых значений: "), QStringLiteral("1\n2"),
          QString(27, QLatin1Char('-')), QStringLiteral("<нет>"), indexes}},
        {"a date default against none",
         [&](TTblInfo& l, TTblInfo&) {
             // A default in tabs and angle brackets is a marker and is shown by a name of its own:
             // <дата> as дата, and further down <пользователь> as автор.
             field(l, 0)->HasDefault = true;
             field(l, 0)->DefaultValue = QStringLiteral("\t<дата>\t");
         },
         {general, kFields, codeHeader, QStringLiteral("Значение по умолчанию: дата <---> <нет>"), indexes}},
        {"a date default against none for subtype 136",
         [&](TTblInfo& l, TTblInfo& r) {
             field(l, 0)->HasDefault = true;
             field(l, 0)->DefaultValue = QStringLiteral("\t<дата>\t");
             // The subtype turns the same date marker into RGUID. It is set on both sides so that
             // it adds no difference of its own.
             field(l, 0)->SubType = field(r, 0)->SubType = 136;
         },
         {general, kFields, codeHeader, QStringLiteral("Значение по умолчанию: RGUID <---> <нет>"), indexes}},
        {"both with defaults: the author, the empty text and the fill on change",
         [&](TTblInfo& l, TTblInfo& r) {
             // The right default is switched on but empty and shows as <пусто>, which keeps it
             // apart from <нет>, a default that is off.
             field(l, 0)->HasDefault = field(r, 0)->HasDefault = true;
             field(l, 0)->DefaultValue = QStringLiteral("\t<пользователь>\t");
             field(r, 0)->DefaultOnChange = true;
         },
         {general, kFields, codeHeader, QStringLiteral("Значение по умолчанию: автор <---> <пусто>"),
          QStringLiteral("Значение по умолчанию заполнять при любом изменении: нет <---> да"), indexes}},
        {"uniqueness modes differ: one line",
         [&](TTblInfo& l, TTblInfo& r) {
             // Once the modes differ, only they are reported: the message on the left and the
             // trimming on the right add no lines.
             field(l, 0)->UniqueCheck = 1;
             field(r, 0)->UniqueCheck = 2;
             field(l, 0)->UniqueMessage = QStringLiteral("Код занят");
             field(r, 0)->UniqueTrim = true;
         },
         {general, kFields, codeHeader,
          QStringLiteral("Контроль уникальности: строгий контроль <---> на уровне предупреждения"), indexes}},
        {"equal uniqueness modes compare message and blanks",
         [&](TTblInfo& l, TTblInfo& r) {
             // Both modes keep their common initial value, so here the message and the trimming
             // are compared, each with its own label.
             field(l, 0)->UniqueMessage = QStringLiteral("Код занят");
             field(r, 0)->UniqueTrim = true;
         },
         {general, kFields, codeHeader,
          QStringLiteral("Контроль уникальности - Текст сообщения в случае ошибки: "), QStringLiteral("Код занят"),
          QString(27, QLatin1Char('-')), QStringLiteral("<нет>"),
          QStringLiteral("Контроль уникальности - сравнивать без учета пробелов: нет <---> да"), indexes}},
        {"lookup sources 0 against 2",
         [&](TTblInfo& l, TTblInfo& r) {
             // The link mode is equal, so the source is what differs. Q1 against the left's empty
             // form gives no line while the sources differ. The reported line starts with a bare
             // colon, as a label made from an empty caption does.
             field(l, 0)->LookupLink = field(r, 0)->LookupLink = 3;
             field(r, 0)->LookupSource = 2;
             field(r, 0)->LookupForm = QStringLiteral("Q1");
         },
         {general, kFields, codeHeader, QStringLiteral(": табличная форма <---> запросная форма"), indexes}},
        {"lookup settings of a query form take its captions",
         [&](TTblInfo& l, TTblInfo& r) {
             // The pointers let the loop change both descriptions in place. With source 2 on both
             // sides the settings are compared under the query form's captions. An empty left
             // value leaves nothing between the label's blank and the arrow, hence the two blanks.
             for (TTblInfo* t : {&l, &r}) {
                 field(*t, 0)->LookupLink = 1;
                 field(*t, 0)->LookupSource = 2;
             }
             field(r, 0)->LookupForm = QStringLiteral("Q1");
             field(r, 0)->LookupFilter = QStringLiteral("M");
             field(r, 0)->LookupPrefix = true;  // not compared for a query form
         },
         {general, kFields, codeHeader, QStringLiteral("Псевдоним запросной формы:  <---> Q1"),
          QStringLiteral("Макропараметры:  <---> M"), indexes}},
        {"link modes in the long wording",
         [&](TTblInfo&, TTblInfo& r) { field(r, 0)->LookupLink = 2; },
         {general, kFields, codeHeader,
          QStringLiteral("Тип связи со справочником: нет связи <---> контроль с возможностью игнорировать"), indexes}},
        {"imported lookups with and without partner",
         [&](TTblInfo& l, TTblInfo& r) {
             // The first entries of both sides pair, for their group, form and field agree once
             // the blanks around TF_A are ignored. They differ in source, own link and action on
             // absence, which gives three lines.
             TImportedLookup* a = field(l, 0)->ImportedLookups.Add();
             a->GroupNo = 1;
             a->Form = QStringLiteral("TF_A");
             a->Field = QStringLiteral("CODE");
             TImportedLookup* b = field(l, 0)->ImportedLookups.Add();
             b->GroupNo = 2;
             b->Form = QStringLiteral("TF_B");
             b->Field = QStringLiteral("NAME");
             TImportedLookup* a2 = field(r, 0)->ImportedLookups.Add();
             a2->GroupNo = 1;
             a2->Form = QStringLiteral(" TF_A ");
             a2->Field = QStringLiteral("CODE");
             a2->Source = 2;
             a2->UseOwnLink = true;
             a2->OnAbsent = 3;
             // An entry found on the right alone adds no line: the expected text names TF_B but
             // not TF_Z.
             TImportedLookup* only = field(r, 0)->ImportedLookups.Add();
             only->GroupNo = 9;
             only->Form = QStringLiteral("TF_Z");
         },
         {general, kFields, codeHeader, QStringLiteral("1 TF_A.CODE: табличная форма <---> запросная форма"),
          QStringLiteral("1 TF_A.CODE Учитывать собственную связь со справочником: нет <---> да"),
          QStringLiteral("1 TF_A.CODE При отсутствии значения в справочнике: Не изменять поле, зависимые без "
                         "изменений <---> Очистить поле, очистить зависимые"),
          QStringLiteral("Забор значения: 2 TF_B.NAME  <---> отсутствует"), indexes}},
        {"general settings, trimmed for the test and shown as stored",
         [&](TTblInfo& l, TTblInfo& r) {
             r.Caption = QStringLiteral(" Банки ");
             r.TableType = QStringLiteral("SPR");
             r.AutoCreate = false;
             r.HistoryMode = 1;
             l.HistoryMode = 5;
         },
         {QStringLiteral("1. Общие сведения"), QStringLiteral("Тип таблицы:  <---> SPR"),
          QStringLiteral("Создавать таблицу в автоматическом режиме: да <---> нет"),
          QStringLiteral("Режим работы с историей: ??? <---> с точностью до даты"), kFields + kSame, indexes}},
        {"indexes: modes, pairs by exact name, one only on each side",
         [&](TTblInfo& l, TTblInfo& r) {
             l.IndexCreation = 1;
             r.IndexCreation = 2;
             r.Indexes.GetItem(0)->NoOpenWithout = true;
             // Index names are paired with regard to case, unlike field aliases, so IX_NAME and
             // ix_name each count as absent on the other side although their captions agree.
             TTblIndex* x = l.Indexes.Add();
             x->IndexName = QStringLiteral("IX_NAME");
             x->Caption = QStringLiteral("По имени");
             TTblIndex* y = r.Indexes.Add();
             y->IndexName = QStringLiteral("ix_name");
             y->Caption = QStringLiteral("По имени");
         },
         {general, kFields + kSame, QStringLiteral("3. Индексы"),
          QStringLiteral("Создавать индексы при открытии таблицы: да <---> нет"),
          QStringLiteral("Индекс PK_BANKS (Первичный):"), QStringLiteral(": нет <---> да"),
          QStringLiteral("Индекс IX_NAME (По имени):"),
          QStringLiteral("Имя индекса в базе данных: IX_NAME <---> отсутствует"),
          QStringLiteral("Индекс ix_name (По имени):"),
          QStringLiteral("Имя индекса в базе данных: отсутствует <---> ix_name")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QStringList body = Body(Compare(c.Edit));
        EXPECT_EQ(body.join(QLatin1Char('|')).toStdString(), c.Expected.join(QLatin1Char('|')).toStdString());
    }
}

TEST(TblCompare, FormatProtocolLabel)
{
    // The caption is trimmed, its first letter is raised, and closing colons or dots give way to
    // ": ", while a question mark stays and takes just a blank. Of a line break only \n becomes a
    // blank, so \r is kept in "Номер группы \r полей: ". A dot inside, as in "Дес. точность",
    // stays, and a caption of a single letter is not raised.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("Полное название таблицы:"), QStringLiteral("Полное название таблицы: ")},
        {QStringLiteral(" Режим работы с историей "), QStringLiteral("Режим работы с историей: ")},
        {QStringLiteral("проверка по префиксу"), QStringLiteral("Проверка по префиксу: ")},
        {QStringLiteral("СУБД"), QStringLiteral("СУБД: ")},
        {QString(), QStringLiteral(": ")},
        {QStringLiteral("Номер группы \r\nполей"), QStringLiteral("Номер группы \r полей: ")},
        {QStringLiteral("Дес. точность:"), QStringLiteral("Дес. точность: ")},
        {QStringLiteral("Готово..."), QStringLiteral("Готово: ")},
        {QStringLiteral("Удалить?"), QStringLiteral("Удалить? ")},
        {QStringLiteral("x"), QStringLiteral("x: ")},
    };
    for (const auto& [caption, label] : cases)
        EXPECT_EQ(FormatProtocolLabel(caption), label) << caption.toStdString();
}

TEST(TblCompare, LinkModeNames)
{
    // The second argument chooses the short wording when true and the long one when false. Mode 0
    // reads the same in both.
    EXPECT_EQ(GetLinkModeName(0, true), QStringLiteral("нет связи"));
    EXPECT_EQ(GetLinkModeName(1, true), QStringLiteral("только подбор"));
    EXPECT_EQ(GetLinkModeName(1, false), QStringLiteral("допустим выбор из справочника"));
    EXPECT_EQ(GetLinkModeName(2, true), QStringLiteral("предупреждение"));
    EXPECT_EQ(GetLinkModeName(3, false), QStringLiteral("строгий контроль"));
    EXPECT_EQ(GetLinkModeName(4, true), QStringLiteral("забор значения"));
    EXPECT_EQ(GetLinkModeName(4, false), QStringLiteral("забор значения из справочника"));
    // Only 0 to 4 have names; a value just outside on either side, or far above, gives an empty
    // string rather than a fallback text.
    for (int mode : {-1, 5, 255}) {
        EXPECT_EQ(GetLinkModeName(mode, true), QString()) << mode;
        EXPECT_EQ(GetLinkModeName(mode, false), QString()) << mode;
    }
}

TEST(TblCompare, PrimaryIndexOrder)
{
    TTblInfo withPrimary;
    Describe(withPrimary, QStringLiteral("BANKS"));
    TTblIndex* other = withPrimary.Indexes.Add();
    other->IndexName = QStringLiteral("IX_NAME");
    other->KeyFields = QStringLiteral("NAME");
    withPrimary.Indexes.Move(1, 0);  // the primary one is not the first
    withPrimary.DbAlias.clear();  // no database to connect
    TXTable table;
    table.SetTblInfo(&withPrimary);
    SetPrimaryIndexOrder(table);
    ASSERT_NE(table.Orders.Current, nullptr);
    // With the primary index second, taking the first index of the list would give IX_NAME and
    // fail here.
    EXPECT_EQ(table.Orders.Current->Name, QStringLiteral("PK_BANKS"));

    TTblInfo none;
    Describe(none, QStringLiteral("BANKS"));
    // There is an index, but no primary one, so no order is chosen; an ordinary index is not taken
    // in its place.
    none.Indexes.GetItem(0)->Primary = false;
    none.DbAlias.clear();
    TXTable plain;
    plain.SetTblInfo(&none);
    SetPrimaryIndexOrder(plain);
    EXPECT_EQ(plain.Orders.Current, nullptr);
}

// The window is shown for a single comparison, or for a pair with
// differences; its answer becomes the code.
TEST(TblCompare, WhenTheWindowIsShownAndWhatItsAnswersGive)
{
    TTblInfo a;
    TTblInfo b;
    TTblInfo c;
    Describe(a, QStringLiteral("BANKS"));
    Describe(b, QStringLiteral("BANKS"));
    Describe(c, QStringLiteral("BANKS"));
    c.Caption = QStringLiteral("Другие");
    std::vector<TComparisonProtocol> shown;
    // The hook reads answer by reference, so setting it later changes what the window returns.
    int answer = IDOK;
    TFunctionHook<IComparisonProtocolWindow> window([&](const TComparisonProtocol& p) {
        shown.push_back(p);
        return answer;
    });
    // The scope comes last, so it ends before the hook, and before shown, which the hook fills.
    TServiceScope<IComparisonProtocolWindow> scope(&window);

    // code goes both ways: on entry it says whether this pair is one of a list (CMP_MORE) or
    // single (CMP_STOP), and on return it holds the outcome. With nothing shown it keeps its
    // value.
    int code = CMP_MORE;  // a list pair without differences: nothing shown
    CompareTblInfo(a, b, "x", "y", code);
    EXPECT_EQ(code, CMP_MORE);
    EXPECT_TRUE(shown.empty());

    code = CMP_STOP;  // a single comparison: shown, only "Выход"
    CompareTblInfo(a, b, "x", "y", code);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Options, 0);
    EXPECT_EQ(shown[0].Title, QStringLiteral("Результат сравнения описаний"));
    EXPECT_EQ(shown[0].FileName, QStringLiteral("tblcomp.txt"));
    EXPECT_EQ(code, CMP_NEXT);

    const std::vector<std::pair<int, int>> answers = {{IDCANCEL, CMP_STOP}, {IDYES, CMP_IMPORT}, {IDOK, CMP_NEXT}};
    for (const auto& [given, expected] : answers) {
        answer = given;
        // Set again for each answer, since the call before has overwritten it.
        code = CMP_MORE;
        CompareTblInfo(a, c, "x", "y", code);
        // Each call shows one more window, so the last element is the current one. The caption of
        // c differs from that of a, which adds the differences flag to the one for a list.
        EXPECT_EQ(shown.back().Options, CMP_OPT_MORE | CMP_OPT_DIFFERENCES);
        EXPECT_EQ(code, expected) << given;
    }
}

} // namespace
