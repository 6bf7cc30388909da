// The table of an internal print form over its four row sources on a real
// embedded Firebird: bands, column sums, totals of detail formulas, the row
// number, the cell order and the row distance; a hook that never ends its
// rows; a form with a 120-row table printed to PDF and previewed.
#include "PrintDbFixture.h"
#include "Screenshots.h"

#include "common/SysUtils.h"
#include "configbase/ConfigBase.h"
#include "evaluator/EvId.h"
#include "evaluator/EvIds.h"
#include "evaluator/Evaluate.h"
#include "printforms/MFPreview.h"
#include "printforms/PageSetupTestUtil.h"
#include "printforms/PrintFormTestData.h"
#include "printforms/PrintGrid.h"
#include "printforms/PrintPages.h"
#include "printforms/PrtMasob.h"
#include "commonwin/RtfText.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "screenforms/FormTestUtil.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tables/TblMan.h"

#include <QTextDocument>

namespace {

// Separates the parts of a data source string, as in "TableReg¦GOODS¦;QTY >= 20".
const QString Bar(QChar(0x00A6));

// The values are indexes into the Pages list of the table element, so their order must match the
// order in which Grid() fills that list. bOther stands for a band the table does not know; its
// cell must not be printed.
enum TBand { bHeader = 0, bDetails = 1, bTotals = 2, bOther = 3 };

// Rows a test hook hands out for the row list "LINES".
struct THookRows {
    std::vector<std::pair<QString, double>> Rows;
    // Index of the current row: code 5 sets it to 0 and code 6 advances it.
    size_t At = 0;
    // When set, code 7 never reports the end, which leaves stopping to the row limit of the
    // caller.
    bool Endless = false;
    // Both pointers are set when code 2 builds the row list and written through at code 8, so code
    // 2 has to come first.
    TMesto* Name = nullptr;
    TMesto* Qty = nullptr;
    // Every code received, in order, for comparing the whole conversation with the hook.
    std::vector<int32_t> Codes;
};

// A print hook is a plain function and cannot carry a test's state, so the state lives in a
// static. It outlasts a single test and therefore has to be reset by assigning a fresh THookRows.
THookRows& HookRows()
{
    static THookRows rows;
    return rows;
}

// Plays the row source of a print run. Code 2 delivers the list description, 5 goes to the first
// row, 7 asks whether the rows are at an end, 8 fills the places with the current row and 6 moves
// on. Other codes are answered with 1, which lets the run continue.
int32_t RowsHook(TAppContextRec*, int32_t code, TMasOb*, void* argument)
{
    THookRows& r = HookRows();
    r.Codes.push_back(code);
    switch (code) {
    case 2: {
        auto* list = new TPrtMasob();
        list->Name = QStringLiteral("LINES");
        // The same name serves as field name and as the other name arguments, with GOODS as the
        // table, so formulas such as GOODS.QTY find the place.
        const auto place = [list](const char* name) {
            return list->AddMesto(MakeRef<TMesto>(
                TMName(QString::fromUtf8(name), QStringLiteral("GOODS"), QString(), QString::fromUtf8(name), QString(),
                       QString(), QString::fromUtf8(name)),
                0));
        };
        r.Name = place("NAME");
        // The starting values already have the types that code 8 assigns later: text for the name,
        // a floating-point number for the quantity.
        r.Name->Value = TMValue(QString());
        r.Qty = place("QTY");
        r.Qty->Value = TMValue(0.0);
        static_cast<TTovsList*>(argument)->Add(list);
        return 1;
    }
    case 5:
        r.At = 0;
        return 1;
    case 6:
        ++r.At;
        return 1;
    case 7:
        // Returns 1 at the end. With two rows, At = 0 and 1 give 0, and At = 2 gives 1.
        return !r.Endless && r.At >= r.Rows.size() ? 1 : 0;
    case 8: {
        // The remainder keeps the index in range when an endless hook runs past its last row, so a
        // single row is repeated. Rows must not be empty here; without Endless, code 7 has already
        // ended an empty list.
        const auto& row = r.Rows[r.At % r.Rows.size()];
        r.Name->Value = TMValue(row.first);
        r.Qty->Value = TMValue(row.second);
        return 1;
    }
    default:
        return 1;
    }
}

// Prepares three goods, the table, table form and query catalogues, and an interpreter for each
// test. A test describes a table with Grid(), lets Expanded() load it and build page one, and
// compares the resulting texts with Printed().
class PrintGridTest : public TPrintDbFixture {
protected:
    PrintGridTest()
    {
        AddGoods(3);
        LoadTableCatalogue(Dir.filePath(QStringLiteral("tbl.dat")), {&New});
        TTfInfo tf;
        // This table form takes NAME as its one key field. The source "TableReg¦¦NAME¦SECOND"
        // supplies the key's value as a formula.
        tf.Alias = QStringLiteral("GOODS_FORM");
        tf.TblAlias = QStringLiteral("GOODS");
        tf.Restrict.KeyFields[0] = QStringLiteral("NAME");
        tf.Restrict.NumKeyFields = 1;
        LoadTableFormCatalogue(Dir.filePath(QStringLiteral("tf.dat")), {&tf});
        // The condition leaves out the third good (quantity 30), so a result of two rows shows
        // that the stored query was used and not the whole table.
        WriteQueriesDat(Dir.path(), QStringLiteral("GOODS_Q"), Db.Alias,
                        QStringLiteral("SELECT NAME, QTY FROM GOODS WHERE QTY < 30 ORDER BY ID"));
        queryFolder.QueryDatFolder = Dir.path();

        // Makes SECOND known to the evaluator, with the name of the second good as its value.
        auto* values = new TEvIdsBF(QStringLiteral("VALUES"), QString());
        values->Add(new TEvIdConst("SECOND", "", QStringLiteral("товар 2"), QString()));
        Ev.AddIds(values, true, true);
        // The printer setup and its papers have to exist before the interpreter, which is built on
        // them.
        Setup = std::make_unique<TWizPrinter>(QString());
        Setup->LoadPapers(true);
        In = std::make_unique<TPrintInterpr>(nullptr, &Ev, *Setup);
        // Clears rows and codes that an earlier test left in the static state.
        HookRows() = THookRows();
    }
    ~PrintGridTest() override
    {
        // The interpreter is released before the setup it was constructed with.
        In.reset();
        Setup.reset();
    }

    // Rows "товар n" with QTY 10 n, numbered on from what is there.
    void AddGoods(int count)
    {
        // Continuing from the row count keeps names and quantities unique over several calls:
        // after three goods, AddGoods(117) numbers from 4 to 120.
        const int first = Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM GOODS")).toInt();
        // A batch of more than nine gets three-digit numbers ("товар 004"), a smaller one plain
        // numbers ("товар 1"). The padding keeps one name from being the beginning of another,
        // which matters when a PDF's text is searched for them.
        for (int i = first + 1; i <= first + count; ++i)
            Db.Exec(QStringLiteral("INSERT INTO GOODS (NAME, QTY) VALUES ('товар %1', %2)")
                        .arg(count > 9 ? QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')) : QString::number(i))
                        .arg(i * 10));
        Release();
    }

    // Builds a text cell 30 mm wide and 6 mm high. left and top are measured from the corner of
    // the table and of its band, not from the page.
    static TTestElement Cell(const QString& name, TBand band, double left, double top, const QString& rtfMarker,
                             const QString& before = QString())
    {
        TTestElement cell(QStringLiteral("TWizCtlEditPrt"), name, {0, 0, 1, 1},
                          {Prop(ppPosition, Position(left, top, left + 30, top + 6)),
                           Prop(ppRichText, RtfWithMarker(before, rtfMarker))});
        // Within a table, Page holds the band and not a page of the form.
        cell.Page = band;
        return cell;
    }

    // A table at 20 mm, 20 mm high: a header, three detail cells stored
    // right to left, a cell of an unknown band, a column sum and a total of
    // a detail formula. Names are qualified by the prefix.
    static TTestElement Grid(const QString& source, const QString& tableForm, const QString& prefix,
                             double height = 20)
    {
        TTestElement grid(QStringLiteral("TWizCtlGridPrt"), QStringLiteral("Таблица"), {0, 0, 1, 1},
                          {Prop(ppPosition, Position(10, 20, 190, 20 + height)), Prop(ppDataSource, source),
                           Prop(ppTableForm, tableForm)});
        // The position in this list gives the band its number, so it has to follow TBand.
        grid.Pages = {TParentProp(QStringLiteral("Header"), QStringLiteral("Header")),
                      TParentProp(QStringLiteral("Details"), QStringLiteral("Details")),
                      TParentProp(QStringLiteral("Itogi"), QStringLiteral("Itogi")),
                      TParentProp(QStringLiteral("Other"), QStringLiteral("Other"))};
        // Totals stand before details and the header near the end, so the printed order can come
        // only from the band and the left edge, not from the order of storage. СТРОКА in the
        // second detail cell is the running row number.
        grid.Children = {
            Cell(QStringLiteral("Сумма"), bTotals, 100, 0, QStringLiteral("«:") + prefix + QStringLiteral("QTY:»"),
                 QStringLiteral("Итого ")),
            Cell(QStringLiteral("Двойное"), bDetails, 100, 1, QStringLiteral("«:") + prefix + QStringLiteral("QTY*2:»")),
            Cell(QStringLiteral("Номер"), bDetails, 60, 1, QStringLiteral("«:СТРОКА:»"), QStringLiteral("№")),
            Cell(QStringLiteral("Имя"), bDetails, 0, 1, QStringLiteral("«:") + prefix + QStringLiteral("NAME:»")),
            Cell(QStringLiteral("Чужая"), bOther, 0, 0, QString(), QStringLiteral("чужая")),
            Cell(QStringLiteral("Шапка"), bHeader, 0, 0, QString(), QStringLiteral("Наименование")),
            Cell(QStringLiteral("Вдвое"), bTotals, 140, 0, QStringLiteral("«:") + prefix + QStringLiteral("QTY*2:»"),
                 QStringLiteral("Вдвое ")),
        };
        return grid;
    }

    static TTestForm Form(std::vector<TTestElement> controls)
    {
        TTestForm form;
        form.Form = TTestElement(QStringLiteral("TWizFormPrt"), QStringLiteral("Форма"), {0, 0, 100, 100});
        form.HasTree = true;
        form.Pages = {TParentProp(QStringLiteral("Main"), QStringLiteral("Main"))};
        // Puts the top-level elements on the one page, Main. The children of a table are not
        // touched and keep their bands.
        for (TTestElement& c : controls)
            c.Page = 0;
        form.Controls = std::move(controls);
        return form;
    }

    static QString TextOf(const TPFICtl* element)
    {
        const auto* text = dynamic_cast<const TFICtlEditPrt*>(element);
        // An element of another class shows up as its class name in angle brackets, so an
        // unexpected element appears in the comparison and does not crash it.
        if (!text)
            return QStringLiteral("<") + element->ClassName + QStringLiteral(">");
        QTextDocument document;
        ReadRtf(text->RichText, document);
        return document.toPlainText();
    }

    // Loads the form and builds its first page: the table has handed over.
    QStringList Expanded(const TTestElement& grid)
    {
        // Cleared first so that a failed load cannot leave a pointer to the table of an earlier
        // form.
        Grid_ = nullptr;
        if (!In->LoadForm(WriteForm(Form({grid}))))
            return {QStringLiteral("<not loaded>")};
        // The form has a single element, so the table is item 0 until the first page is built.
        Grid_ = dynamic_cast<TPFICtlGrid*>(In->Elements.Item(0));
        if (!Grid_)
            return {QStringLiteral("<no table>")};
        // A page number below 1 starts a new run; -1 lays it out for the printer. The number is
        // passed by reference, hence the variable.
        int page = -1;
        In->ProducePage(page, nullptr);
        page = 1;
        In->ProducePage(page, nullptr);
        QStringList texts;
        // By now the table has put its cells in its own place in the list, so the elements are the
        // header, the rows and the totals in printing order.
        for (int i = 0; i < In->Elements.GetCount(); ++i)
            texts << TextOf(In->Elements.Item(i));
        return texts;
    }

    // Header, then per row name, number, doubled quantity; then the totals.
    static QStringList Printed(const std::vector<std::pair<QString, int>>& rows, const QString& sum,
                               const QString& doubled)
    {
        // One text for the header, three per row and two totals: two rows give nine texts. A row
        // with quantity 20 in first place yields its name, "№1" and "40".
        QStringList texts{QStringLiteral("Наименование")};
        int n = 0;
        for (const auto& [name, qty] : rows)
            texts << name << QStringLiteral("№%1").arg(++n) << QString::number(qty * 2);
        texts << QStringLiteral("Итого ") + sum << QStringLiteral("Вдвое ") + doubled;
        return texts;
    }

    // Fixes the decimal point for the lifetime of the test, so the expected numbers do not depend
    // on the machine's settings. The old settings are put back on destruction.
    struct TPointLocale {
        TFormatSettings Saved = FormatSettings();
        TPointLocale() { FormatSettings().DecimalSeparator = u'.'; }
        ~TPointLocale() { FormatSettings() = Saved; }
    } Locale;
    // Takes the field kind straight from the column description in place of a lookup.
    struct TKinds : ITblFieldKinds {
        int FieldKind(const TTblField& field) override { return field.ColumnKind; }
    } Kinds;
    // Holds the address of Kinds and so is declared after it, which makes it end first. The query
    // folder and its scope below follow the same order.
    TServiceScope<ITblFieldKinds> KindsScope{&Kinds};
    TQueryDatFolder queryFolder;
    TServiceScope<TQueryDatFolder> queryFolderScope{&queryFolder};
    TEvaluate Ev{QString(), 0, false};
    std::unique_ptr<TWizPrinter> Setup;
    std::unique_ptr<TPrintInterpr> In;
    // Not owned. It is still read after the table has left the element list.
    TPFICtlGrid* Grid_ = nullptr;
};

TEST_F(PrintGridTest, EachSourceFillsTheBands)
{
    struct TCase {
        const char* Name;
        QString Source;
        QString TableForm;
        QString Prefix;
        bool Hook;
        QStringList Texts;
    };
    const std::vector<std::pair<QString, int>> all{{"товар 1", 10}, {"товар 2", 20}, {"товар 3", 30}};
    // The sums follow from the rows selected: QTY >= 20 leaves 20 and 30, so 50 and doubled 100. A
    // source without rows still prints the header and both totals, as "0". The stored query's
    // columns are used without a table name, hence its empty prefix.
    const std::vector<TCase> cases = {
        {"own query with a condition, (нет) as table form", "TableReg" + Bar + "GOODS" + Bar + ";QTY >= 20",
         "(нет)", "GOODS.", false, Printed({all[1], all[2]}, "50", "100")},
        {"own query without a condition", "TableReg" + Bar + "GOODS", "", "GOODS.", false, Printed(all, "60", "120")},
        {"own query without rows", "TableReg" + Bar + "GOODS" + Bar + ";QTY > 1000", "", "GOODS.", false,
         Printed({}, "0", "0")},
        {"table form restricted by a key formula", "TableReg" + Bar + Bar + "NAME" + Bar + "SECOND", "GOODS_FORM",
         "GOODS.", false, Printed({all[1]}, "20", "40")},
        {"stored query", "TableSQL" + Bar + "GOODS_Q", "", "", false, Printed({all[0], all[1]}, "30", "60")},
        {"row list of the print hook", "LINES", "", "GOODS.", true,
         Printed({{"первый", 5}, {"второй", 7}}, "12", "24")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.clear();
        // A fresh interpreter for each case keeps the elements and the hook of the previous case
        // out of the next one.
        In = std::make_unique<TPrintInterpr>(nullptr, &Ev, *Setup);
        HookRows() = THookRows();
        HookRows().Rows = {{QStringLiteral("первый"), 5}, {QStringLiteral("второй"), 7}};
        if (c.Hook)
            In->StartHook(&RowsHook);
        EXPECT_EQ(Expanded(Grid(c.Source, c.TableForm, c.Prefix)), c.Texts);
        EXPECT_TRUE(Boxes.empty()) << (Boxes.empty() ? std::string() : Boxes[0].text.toStdString());
        // Has to stop the test here, because the lines below read through the pointer.
        ASSERT_NE(Grid_, nullptr);
        const int64_t b = Grid_->BandHeight();
        // 20 pixels at 96 per inch are 20 * 600 / 96 = 125 printer pixels.
        EXPECT_EQ(b, 125) << "20 screen pixels at 600 dpi";
        // Takes off the header and the two totals, then divides by three cells per row: (9 - 3) /
        // 3 = 2.
        const int rows = (int(c.Texts.size()) - 3) / 3;
        const TPageRect table = Grid_->GetPageRect();
        // Header and totals take one band each, and a row gets what the designed height leaves
        // between them. From 20 to 40 mm is 472 to 945, so 473 - 250 = 223 per row, and two rows
        // render to 250 + 446 = 696.
        EXPECT_EQ(Grid_->Pass.RenderedHeight, 2 * b + rows * (table.Bottom - table.Top - 2 * b));
        EXPECT_EQ(In->Elements.IndexOf(Grid_), -1) << "the table handed its place over";
    }
    // The codes are reset in every case, so this sees only the last one, which is why the hook
    // case must stay at the end of the table. After 0, 2, 4 and 5, each of the two rows takes 7,
    // 8, 6, and a final 7 finds the end.
    EXPECT_EQ(HookRows().Codes, (std::vector<int32_t>{0, 2, 4, 5, 7, 8, 6, 7, 8, 6, 7}));
}

TEST_F(PrintGridTest, CellsByLeftEdgeAndRowsAtTheDesignedDistance)
{
    // A height of 25 mm in place of 20 makes the rows taller, so the distance must follow the
    // design and not the height of the text.
    const QStringList texts = Expanded(Grid("TableReg" + Bar + "GOODS", "", "GOODS.", 25));
    ASSERT_EQ(texts, Printed({{"товар 1", 10}, {"товар 2", 20}, {"товар 3", 30}}, "60", "120"));
    ASSERT_NE(Grid_, nullptr);
    const TPageRect table = Grid_->GetPageRect();
    const int64_t b = Grid_->BandHeight();
    const int64_t rowHeight = table.Bottom - table.Top - 2 * b;
    // The detail cells are designed 1 mm below the top of their band, and that offset is repeated
    // in each row.
    const int64_t cellTop = Setup->MmToPrinterY(1);
    const int64_t left = table.Left;
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        // Item 0 is the header, so row r starts at 1 + 3r with the name, followed by the number
        // and the doubled quantity.
        const TPFICtl* name = In->Elements.Item(1 + 3 * row);
        EXPECT_EQ(name->GetPageRect().Top, table.Top + b + row * rowHeight + cellTop);
        EXPECT_EQ(name->GetPageRect().Left, left);
        EXPECT_LT(name->GetPageRect().Left, In->Elements.Item(2 + 3 * row)->GetPageRect().Left);
        EXPECT_LT(In->Elements.Item(2 + 3 * row)->GetPageRect().Left, In->Elements.Item(3 + 3 * row)->GetPageRect().Left);
    }
    // Item 10 = 1 + 3 * 3 is the first total. It sits directly below the third row, as its cell
    // has no offset in the band.
    const TPFICtl* total = In->Elements.Item(10);
    EXPECT_EQ(total->GetPageRect().Top, table.Top + b + 3 * rowHeight);
}

TEST_F(PrintGridTest, UnknownRowListAndAHookThatNeverEnds)
{
    // The texts do not matter here, only the message about the unknown source.
    Expanded(Grid(QStringLiteral("NOPE"), "", "GOODS."));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].text, "Не обнаружена таблица типа NOPE.");

    Boxes.clear();
    // Limits a hook to five rows. It is set before the interpreter and its run are created.
    services.Params[QStringLiteral("kfg_PrnHookRows")] = 5;
    In = std::make_unique<TPrintInterpr>(nullptr, &Ev, *Setup);
    HookRows().Rows = {{QStringLiteral("снова"), 1}};
    HookRows().Endless = true;
    In->StartHook(&RowsHook);
    const QStringList texts = Expanded(Grid(QStringLiteral("LINES"), "", "GOODS."));
    // One header, five rows of three cells and two totals: the limit ends the rows, but the totals
    // are still printed.
    EXPECT_EQ(texts.size(), 1 + 5 * 3 + 2);
    // Five rows of quantity 1, doubled: the capped rows are counted in full.
    EXPECT_EQ(texts.last(), "Вдвое 10");
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Boxes[0].text.contains("не сообщил о конце строк")) << Boxes[0].text.toStdString();
    services.Params.remove(QStringLiteral("kfg_PrnHookRows"));
}

TEST_F(PrintGridTest, FormWithA120RowTableToPdfAndPreview)
{
    AddGoods(117);
    // The fixture named the first three goods without padding. Renaming them to "товар 001" and so
    // on gives all 120 names the same form for the search below.
    Db.Exec(QStringLiteral("UPDATE GOODS SET NAME = 'товар 00' || ID WHERE ID <= 3"));
    Release();
    // The last two parts of the source sort by ID, which the search for the names in rising order
    // relies on.
    TTestElement grid(QStringLiteral("TWizCtlGridPrt"), QStringLiteral("Таблица"), {0, 0, 1, 1},
                      {Prop(ppPosition, Position(10, 25, 190, 25 + 18)),
                       Prop(ppDataSource, "TableReg" + Bar + "GOODS" + Bar + Bar + Bar + "ORDER BY" + Bar + "ID")});
    grid.Pages = {TParentProp(QStringLiteral("Header"), QStringLiteral("Header")),
                  TParentProp(QStringLiteral("Details"), QStringLiteral("Details")),
                  TParentProp(QStringLiteral("Itogi"), QStringLiteral("Itogi"))};
    grid.Children = {Cell(QStringLiteral("Шапка"), bHeader, 0, 0, QString(), QStringLiteral("Наименование")),
                     Cell(QStringLiteral("Имя"), bDetails, 0, 0, QStringLiteral("«:GOODS.NAME:»")),
                     Cell(QStringLiteral("Кол"), bDetails, 60, 0, QStringLiteral("«:GOODS.QTY:»")),
                     Cell(QStringLiteral("Итог"), bTotals, 60, 0, QStringLiteral("«:GOODS.QTY:»"),
                          QStringLiteral("Всего "))};
    // The footer is designed at 45 mm, 2 mm below the table's designed bottom of 43 mm, so it has
    // to move when the table grows.
    const TTestForm form = Form({
        TTestElement(QStringLiteral("TWizCtlEditPrt"), QStringLiteral("Заголовок"), {0, 0, 1, 1},
                     {Prop(ppPosition, Position(10, 5, 150, 15)),
                      Prop(ppRichText, RtfWithMarker(QStringLiteral("Остатки товаров"), QString())),
                      Prop(ppFrame, true)}),
        TTestElement(QStringLiteral("TWizCtlShapePrt"), QStringLiteral("Рамка"), {0, 0, 1, 1},
                     {Prop(ppPosition, Position(5, 2, 155, 18))}),
        TTestElement(QStringLiteral("TWizCtlLinePrt"), QStringLiteral("Черта"), {0, 0, 1, 1},
                     {Prop(ppPosition, Position(10, 20, 150, 21))}),
        grid,
        TTestElement(QStringLiteral("TWizCtlEditPrt"), QStringLiteral("Подвал"), {0, 0, 1, 1},
                     {Prop(ppPosition, Position(10, 45, 150, 50)),
                      Prop(ppRichText, RtfWithMarker(QStringLiteral("Конец ведомости"), QString()))}),
    });
    ASSERT_TRUE(In->LoadForm(WriteForm(form)));
    ASSERT_TRUE(PrintPages(&TPrintInterpr::PageSource, In.get(), *Setup));
    EXPECT_TRUE(Boxes.empty()) << (Boxes.empty() ? std::string() : Boxes[0].text.toStdString());
    // 120 rows of 18 mm less two bands of 125 px (5.3 mm) from 25 + 5.3 mm on
    const double rowMm = 18 - 2 * Setup->PrinterToMmY(125);
    const double pageMm = Setup->PrinterToMmY(Setup->GetPrintableHeight());
    // A row takes 18 - 2 * 5.29 = 7.42 mm, so 120 rows need about 890 mm. Added are the 25 mm
    // above the table, its two bands, and 10 mm for the footer, which has a gap of 2 mm and a
    // height of 5 mm.
    const int expectedPages = int(std::ceil((25 + 2 * Setup->PrinterToMmY(125) + 120 * rowMm + 10) / pageMm));
    QString pages;
    for (const QString& line : RunPdfTool(QStringLiteral("pdfinfo"), {printers.File}).split('\n'))
        if (line.startsWith(QStringLiteral("Pages:")))
            pages = line.mid(6).trimmed();
    EXPECT_EQ(pages, QString::number(expectedPages));
    const QString text = RunPdfTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), printers.File, "-"});
    qsizetype at = text.indexOf(QStringLiteral("Наименование"));
    ASSERT_GE(at, 0) << text.left(400).toStdString();
    // Each search starts at the previous hit, so this checks the order as well as the presence of
    // the rows. A missing name gives -1 and fails the comparison too.
    for (int i = 1; i <= 120; ++i) {
        const qsizetype next = text.indexOf(QStringLiteral("товар %1").arg(i, 3, 10, QLatin1Char('0')), at);
        ASSERT_GT(next, at) << i;
        at = next;
    }
    // 10 + 20 + ... + 1200 = 10 * 120 * 121 / 2 = 72600. Finding it after the last row shows that
    // the sum covers the rows of every page.
    const qsizetype total = text.indexOf(QStringLiteral("Всего 72600"), at);
    EXPECT_GT(total, at) << "the sum of 10 .. 1200 after the last row";
    EXPECT_GT(text.indexOf(QStringLiteral("Конец ведомости"), total), total) << "the footer moved below the table";

    // Uses the same interpreter without loading the form again, so the preview runs over the
    // elements that printing left behind.
    TMFPreview preview(&TPrintInterpr::PageSource, In.get(), *Setup);
    preview.resize(900, 1000);
    preview.show();
    SaveScreenshot(&preview, QStringLiteral("print-table-page1"));
    preview.GoToPage(2);
    EXPECT_EQ(preview.GetPage(), 2);
    SaveScreenshot(&preview, QStringLiteral("print-table-page2"));
}

}  // namespace
