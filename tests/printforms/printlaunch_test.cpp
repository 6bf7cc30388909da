// Printing from a table form on a real embedded Firebird: the template
// chooser over "TMPLS.DAT" with the last choices in "CONFIG.DAT", the check
// of the current row on the server, the document print of one row to PDF,
// the print by list through a generator double, the refusals, and the road
// from the table-form window's print command through the lent service.
#include "../database/ConfigDBFixture.h"
#include "PrintDbFixture.h"
#include "Screenshots.h"

#include "admin/EventLog.h"
#include "common/SysUtils.h"
#include "configbase/ConfigBase.h"
#include "dataset/XTableError.h"
#include "evaluator/Evaluate.h"
#include "commonwin/FAskChoice.h"
#include "controls/GetButton.h"
#include "controls/GetEdit.h"
#include "controls/InpAll.h"
#include "printforms/FChoosePrintTemplate.h"
#include "printforms/MFPreview.h"
#include "printforms/PageSetupTestUtil.h"
#include "printforms/PrintFormTestData.h"
#include "printforms/PrintInterpr.h"
#include "printforms/PrintLaunch.h"
#include "procedures/BPFormServices.h"
#include "queries/DataLibrary.h"
#include "screenforms/FormTestUtil.h"
#include "screenforms/MasOb.h"
#include "screenforms/WMan.h"
#include "tableforms/DocumentPrint.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tableformswin/TfPrint.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace {

// One row of the table that MakeTemplates writes into the template store. A field left out of a
// row keeps its default, so only a row that names a WordVersion gets one.
struct TStoredTemplate {
    QString Alias;
    QString Caption;
    QString Group;
    QString TableForm;
    QString Document;  // empty: an internal form
    // -1 means no version is stored: MakeTemplates then skips the "Other" collection for that
    // template.
    int WordVersion = -1;
};

// Acts on each modal window as it comes up, until the scope ends.
class TModalDriver {
public:
    // A modal dialog blocks the tested call in its own event loop, so the test answers from a
    // timer, which still fires inside that loop. The action runs again on later ticks for as long
    // as the window stays up, so it should close the window or bear being repeated.
    explicit TModalDriver(std::function<void(QWidget*)> act) : m_act(std::move(act))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Null while no modal window is up; such a tick does nothing and the next one looks
            // again.
            if (QWidget* w = QApplication::activeModalWidget())
                m_act(w);
        });
        m_timer.start();
    }

private:
    // Declared before the timer, so it is destroyed after it and outlives every tick that could
    // call it.
    std::function<void(QWidget*)> m_act;
    QTimer m_timer;
};

// The descriptions of the configuration tables.
struct TConfigTables : ConfigDBTest {
    using ConfigDBTest::DescrTable;
    using ConfigDBTest::ValueTable;
};

// Keeps each logged event as "caption|message", so a test can compare the whole log with a list of
// strings and see an empty list when nothing was printed.
class TLaunchLog : public TEventLog {
public:
    void WriteEvent(const TEvent* event) override { Events << event->Caption + QStringLiteral("|") + event->Message; }
    QStringList Events;
};

class PrintLaunchTest : public TPrintDbFixture {
protected:
    PrintLaunchTest()
    {
        FillGoods(3);
        DescribeEnterprises();
        LoadTableCatalogue(Dir.filePath(QStringLiteral("tbl.dat")), {&New, &Enterprises});
        // The form is filled before its address goes to the catalogue below. Two aliases make a
        // print through this form ask with the chooser; tests that want no question build a form
        // of their own with one alias.
        MakeForm(Form, QStringLiteral("ACT;ACT2"));
        LoadTableFormCatalogue(Dir.filePath(QStringLiteral("tf.dat")), {&Form});
        MakeTemplates();
        // Last choices go to a file in the test's own directory, so nothing remembered in one test
        // reaches another.
        RegisterDatFilePath(QStringLiteral("CONFIG.DAT"), Dir.filePath(QStringLiteral("CONFIG.DAT")));
        // The usual case is Word usable at version 12 without OpenOffice. The stored Word template
        // asks for version 11, so it counts as printable.
        SetFacts(true, 12, false);
        auto log = std::make_unique<TLaunchLog>();
        // The raw pointer is taken before the move, because the global log becomes the owner. It
        // stays usable until the destructor replaces that log.
        Log = log.get();
        SetGlobalEventLog(std::move(log));
        RegisterPrintLaunch();
    }
    // Takes back the global registrations made by the constructor, so the next test starts from
    // its own.
    ~PrintLaunchTest() override
    {
        ReleasePrintLaunch();
        SetGlobalEventLog(nullptr);
        // The installed Generate function holds a pointer to this fixture, so it must be gone
        // before the fixture is.
        SetDocumentFacts(TDocumentFacts());
        RegisterDatFilePath(QStringLiteral("CONFIG.DAT"), QString());
        RegisterDatFilePath(QStringLiteral("TMPLS.DAT"), QString());
        // Drops the stores that were filled from this test's TMPLS.DAT, so a later test cannot
        // find its templates in them.
        FreeFormStores();
    }

    // PL_TR, the enterprises: codes 7 and 8.
    void DescribeEnterprises()
    {
        // Alias and table name are the same here; a test further down gives a table form this
        // alias to reach the enterprises' own rows.
        Enterprises.Alias = Enterprises.TableName = QStringLiteral("PL_TR");
        Enterprises.DbAlias = Db.Alias;
        Enterprises.ServerType = 4;
        TTblField* code = Enterprises.Fields.Add();
        code->Alias = code->FieldName = QStringLiteral("COD1");
        code->FieldType = 0;
        code->SubType = 11;
        code->NotNull = true;
        TTblField* name = Enterprises.Fields.Add();
        name->Alias = name->FieldName = QStringLiteral("PYR3");
        name->FieldType = 1;
        name->SubType = 33;
        name->Length = 30;
        TTblIndex* key = Enterprises.Indexes.Add();
        key->IndexName = QStringLiteral("PK_PL_TR");
        key->KeyFields = QStringLiteral("COD1");
        key->Primary = key->Unique = true;
        TInterbaseStoredObject object(&Enterprises, false);
        object.SetInitModes(0x422);
        // The table is created from the description just built, so the fields and the key must be
        // complete by now, and the inserts below can only follow.
        EXPECT_TRUE(object.CreateTable(true, true, true, 1));
        Db.Exec(QStringLiteral("INSERT INTO PL_TR (COD1, PYR3) VALUES (7, 'Своё предприятие')"));
        Db.Exec(QStringLiteral("INSERT INTO PL_TR (COD1, PYR3) VALUES (8, 'Партнёр')"));
        Release();
    }

    // GOODS with rows "товар n" of quantity 10 n.
    void FillGoods(int rows)
    {
        // Old rows go first, so the table holds exactly the rows asked for: FillGoods(3) gives
        // "товар 1" to "товар 3" with 10, 20 and 30, and FillGoods(0) leaves it empty.
        Db.Exec(QStringLiteral("DELETE FROM GOODS"));
        for (int i = 1; i <= rows; ++i)
            Db.Exec(QStringLiteral("INSERT INTO GOODS (NAME, QTY) VALUES ('товар %1', %2)").arg(i).arg(i * 10));
        Release();
    }

    // Only the list of print forms varies between callers. One alias prints without a question,
    // several separated by ";" open the chooser, and an empty list is refused.
    static void MakeForm(TTfInfo& tf, const QString& printForms)
    {
        tf.Alias = QStringLiteral("GOODS_FORM");
        tf.TblAlias = QStringLiteral("GOODS");
        tf.PrintForms = printForms;
    }

    // An internal form of one text: the caption, then the row's name and
    // quantity through the places of the table's fields.
    static QByteArray TextForm(const QString& before)
    {
        TTestForm form;
        form.Form = TTestElement(QStringLiteral("TWizFormPrt"), QStringLiteral("Форма"), {0, 0, 100, 100});
        form.HasTree = true;
        form.Pages = {TParentProp(QStringLiteral("Main"), QStringLiteral("Main"))};
        // The marker stands for the name in the current row, so the caption "Накладная: " over the
        // second row prints as "Накладная: товар 2", the text the PDF checks look for.
        TTestElement text(QStringLiteral("TWizCtlEditPrt"), QStringLiteral("Текст"), {0, 0, 1, 1},
                          {Prop(ppPosition, Position(10, 10, 190, 20)),
                           Prop(ppRichText, RtfWithMarker(before, QStringLiteral("«:_FIELDS.NAME:»")))});
        // Index into form.Pages, which holds the single page "Main".
        text.Page = 0;
        form.Controls = {text};
        return WriteForm(form);
    }

    // Writes a new template store file and makes it the only source of the global store. The
    // ASSERT inside returns from this method alone, so the constructor would go on after a failed
    // Create.
    void MakeTemplates()
    {
        const QString file = Dir.filePath(QStringLiteral("TMPLS.DAT"));
        TConfigBase base;
        ASSERT_TRUE(base.Create(file, 512));
        base.SetVersion(86, QStringLiteral("PR"));
        base.SetPriority(50);
        // The rows differ where the chooser does: "GOODS" and "goods" test that groups ignore
        // case, ACT2 alone belongs to a table form, WORD has no group but a version, ODT has
        // another document type, and BILL lies in a group of its own.
        const std::vector<TStoredTemplate> templates = {
            {"ACT", "Накладная", "GOODS", "(нет)", ""},
            {"ACT2", "Акт приёмки", "goods", "OTHER_TF", ""},
            {"WORD", "Письмо", "", "(нет)", "C:/T/t.doc", 11},
            {"ODT", "Бланк", "GOODS", "(нет)", "C:/T/t.odt"},
            {"BILL", "Счёт", "SALES", "(нет)", ""},
        };
        for (const TStoredTemplate& t : templates) {
            // One part per template, keyed by its alias. Each collection inside it is closed
            // before the next is opened, and the part is closed last.
            const int part = base.OpenPart(-1, t.Alias, true);
            const int form = base.OpenCollection(part, QStringLiteral("Form"), true);
            base.WriteString(form, 3, t.Caption);
            base.WriteString(form, 2, t.Group);
            base.WriteString(form, 1, t.Document);
            base.CloseCollection(form);
            const int tf = base.OpenCollection(part, QStringLiteral("TableForm"), true);
            base.WriteString(tf, 0, t.TableForm);
            base.CloseCollection(tf);
            // Only a template without a document file carries its own form stream. WORD and ODT
            // name a file instead and go to the generator double.
            if (t.Document.isEmpty()) {
                const QByteArray stream = TextForm(t.Caption + QStringLiteral(": "));
                const int controls = base.OpenCollection(part, QStringLiteral("Controls"), true);
                base.WriteBinary(controls, 0, stream.constData(), int(stream.size()));
                base.CloseCollection(controls);
            }
            if (t.WordVersion >= 0) {
                const int other = base.OpenCollection(part, QStringLiteral("Other"), true);
                base.WriteLong(other, 0, t.WordVersion);
                base.CloseCollection(other);
            }
            base.ClosePart(part);
        }
        // The file is finished before its path is registered and the store reads it.
        base.Close();
        RegisterDatFilePath(QStringLiteral("TMPLS.DAT"), file);
        // Stores left from before are dropped first, so the next call to GlobalTemplateStore()
        // does not return one holding other templates.
        FreeFormStores();
        GlobalTemplateStore()->UsePriorities = false;
        GlobalTemplateStore()->AddDatFile(QStringLiteral("TMPLS.DAT"), 0);
    }

    // The facts a generator would give, and a generator window double that
    // walks the rows of a print by list as a generator does.
    void SetFacts(bool wordUsable, int wordVersion, bool openOffice, bool editing = false)
    {
        // Each fact is a function returning a value captured now, so changing one means calling
        // SetFacts again, as the test with a Word template open for editing does.
        TDocumentFacts facts;
        facts.WordUsable = [wordUsable] { return wordUsable; };
        facts.WordVersion = [wordVersion] { return wordVersion; };
        facts.OpenOfficeInstalled = [openOffice] { return openOffice; };
        facts.WordTemplateEditing = [editing] { return editing; };
        // Captures the fixture to reach Generated and Watched. Watched is read at the moment of
        // the call, so a test may change it after the facts are installed.
        facts.Generate = [this](int kind, TPrintInterpr& in, const TGenerateRequest& request) {
            // Records what the launch asked for, for example "1 copies 2 now 0 list 1": the kind,
            // the copies, and the two flags as 0 or 1.
            QString line = QStringLiteral("%1 copies %2 now %3 list %4").arg(kind).arg(in.Copies).arg(
                request.PrintNow).arg(request.ByList);
            // By list, the generator moves the data set itself and calls RowFiller on each row to
            // bring the places up to date. The walk ends behind the last row, so returning to the
            // starting row is left to the launch code, and a test checks that it does so.
            if (request.ByList && in.RowFiller) {
                TXTable* table = in.Places->GetDataSet();
                for (table->First(); !table->Eof(); table->Next()) {
                    in.RowFiller(in.Places);
                    line += QStringLiteral(" | ") + in.Places->GetValue(Watched, TMValue()).AsString();
                }
            } else if (in.Places) {
                // For one document the places must already hold the current row when the generator
                // is called; nothing is refilled here.
                line += QStringLiteral(" | ") + in.Places->GetValue(Watched, TMValue()).AsString();
            }
            // One entry per call, so comparing the whole list also shows that the generator ran
            // exactly once, or not at all.
            Generated << line;
            return grDone;
        };
        SetDocumentFacts(facts);
    }

    // GOODS opened at the named row.
    void OpenAt(TXTable& table, const QString& name)
    {
        table.LoadTableAlias(QStringLiteral("GOODS"));
        table.Open();
        ASSERT_TRUE(table.Locate(QStringLiteral("NAME"), {name}));
    }

    // The texts of the message boxes in the order they were shown. An empty list is how the tests
    // state that no message appeared.
    QStringList BoxTexts() const
    {
        QStringList texts;
        for (const TMessageBoxRequest& box : Boxes)
            texts << box.text;
        return texts;
    }

    TTfInfo Form;
    TTblInfo Enterprises;
    // Not owned; the global event log owns it, see the constructor.
    TLaunchLog* Log = nullptr;
    // One line per call of the generator double. Tests that print several times clear it between
    // prints.
    QStringList Generated;
    QString Watched = QStringLiteral("_FIELDS@NAME");  // the place the generator double reports
};

TEST_F(PrintLaunchTest, ChooserListsCaptionsAndPreselects)
{
    // Gives "TF1" a last choice. ACT2 is the second alias in the first case's list, hence the
    // preselected index 1 there and -1 under "TF2".
    RememberPrintTemplate(QStringLiteral("TF1"), QStringLiteral("ACT2"));
    struct TCase {
        const char* Name;
        QString List;
        QString Key;
        QString Caption;
        QString WindowCaption;
        bool Mail;
        QStringList Rows;  // alias/caption/image
        int Preselected;
    };
    const QString print = QStringLiteral("Печать документа");
    // The list may be aliases, "*" with a group, or "*" alone for all templates. A key starting
    // with "+" means mail, and "*" with an alias preselects that alias without any memory. In the
    // mail case ACT2 is remembered under TF1 but is not in the list, so nothing is preselected;
    // the same list shows that spaces around aliases are dropped.
    const std::vector<TCase> cases = {
        {"the last choice under the key", "ACT;ACT2", "TF1", "", print, false,
         {"ACT/Накладная/-1", "ACT2/Акт приёмки/-1"}, 1},
        {"no last choice", "ACT;ACT2", "TF2", "", print, false, {"ACT/Накладная/-1", "ACT2/Акт приёмки/-1"}, -1},
        {"a group ignoring case", "*GOODS", "", "", print, false,
         {"ACT/Накладная/-1", "ACT2/Акт приёмки/-1", "ODT/Бланк/3"}, -1},
        {"all templates", "*", "", "", print, false,
         {"ACT/Накладная/-1", "ACT2/Акт приёмки/-1", "WORD/Письмо/0", "ODT/Бланк/3", "BILL/Счёт/-1"}, -1},
        {"mail under the rest of the key", "WORD; ACT ", "+TF1", "", "Отправка по электронной почте", true,
         {"WORD/Письмо/0", "ACT/Накладная/-1"}, -1},
        {"a preselection without memory", "ACT;ACT2", "*ACT2", "", print, false,
         {"ACT/Накладная/-1", "ACT2/Акт приёмки/-1"}, 1},
        {"a template the store lacks", "NOPE;ACT", "", "Свой заголовок", "Свой заголовок", false,
         {"NOPE/<шаблон отсутствует>/1", "ACT/Накладная/-1"}, -1},
        {"balance sheet forms", "ACT;BILL", "LOOK_BAL", "", "Печать дополнительных форм к балансу", false,
         {"ACT/Накладная/-1", "BILL/Счёт/-1"}, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPrintTemplateChoice choice(c.List, c.Key, c.Caption);
        // Lists such as "*GOODS" also count as several, although they contain no separator.
        EXPECT_FALSE(choice.IsSingle());
        choice.Fill();
        QStringList rows;
        for (const auto& r : choice.Rows())
            rows << QStringLiteral("%1/%2/%3").arg(r.Alias, r.Caption).arg(r.Image);
        EXPECT_EQ(rows, c.Rows);
        EXPECT_EQ(choice.Preselected(), c.Preselected);
        EXPECT_EQ(choice.WindowCaption(), c.WindowCaption);
        EXPECT_EQ(choice.MailMode(), c.Mail);
        EXPECT_EQ(choice.Prompt(), c.Mail ? QStringLiteral("&Выберите шаблон документа для отправки по почте:")
                                          : QStringLiteral("&Выберите шаблон для печати:"));
    }
    // With one alias nothing is looked up at this stage: the name is trimmed and returned even
    // though the store lacks it. The refusal comes later, when the form is opened.
    TPrintTemplateChoice single(QStringLiteral(" NOPE "), QStringLiteral("TF1"), QString());
    EXPECT_TRUE(single.IsSingle());
    EXPECT_EQ(single.SingleAlias(), QStringLiteral("NOPE"));
    EXPECT_EQ(ChoosePrintTemplate(QStringLiteral("NOPE"), QString(), QString()), QStringLiteral("NOPE"))
        << "one alias is printed without a question";
}

TEST_F(PrintLaunchTest, ChooserIcons)
{
    struct TCase {
        const char* Name;
        QString Document;
        int TemplateVersion;
        TOfficeFacts Facts;
        int Image;
    };
    // The facts are the Word version, whether Word can print, and whether OpenOffice is there.
    // Version 9 under a template of version 11 gives the stop icon, while -1, an unknown version,
    // does not block. OpenOffice can take over a Word document, so the same 9 gives the plain Word
    // icon once it is present.
    const std::vector<TCase> cases = {
        {"an internal form", "", -1, {12, true, false}, ciNone},
        {"Word usable", "a.doc", 11, {12, true, false}, ciWord},
        {"Word older than the template", "a.doc", 11, {9, true, false}, ciWordStop},
        {"Word version unknown", "a.doc", 11, {-1, true, false}, ciWord},
        {"no Word printing", "a.doc", -1, {12, false, false}, ciWordStop},
        {"no Word but OpenOffice", "a.doc", 11, {9, false, true}, ciWord},
        {"any other file", "a.txt", -1, {12, true, false}, ciWord},
        {"OpenOffice document", "a.ODT", -1, {12, true, false}, ciOpenOffice},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ChooserImage(c.Document, c.TemplateVersion, c.Facts), c.Image) << c.Name;
}

TEST_F(PrintLaunchTest, ChoiceIsRememberedUnderTheKeyAndTheTemplatesTableForm)
{
    struct TCase {
        const char* Name;
        QString Key;
        QString Alias;
        bool Editing;
        QString Answer;
        QString UnderKey;
        QString UnderOwnForm;
        QStringList Messages;
    };
    const QString wordOpen = QStringLiteral("Перед печатью надо закрыть шаблон WinWord,\nоткрытый в задаче для редактирования");
    // An accepted choice is stored twice: under the key and under the table form named in the
    // template. ACT2 names OTHER_TF, while "(нет)" in ACT counts as no form. A key with "*" stores
    // nothing at all, and a refused Word template gives an empty answer and leaves no memory.
    const std::vector<TCase> cases = {
        {"own table form too", "TF1", "ACT2", false, "ACT2", "ACT2", "ACT2", {}},
        {"no table form of its own", "TF3", "ACT", false, "ACT", "ACT", "", {}},
        {"the key is its own table form", "OTHER_TF", "ACT2", false, "ACT2", "ACT2", "ACT2", {}},
        {"mail remembers under the rest", "+TF4", "ACT", false, "ACT", "ACT", "", {}},
        {"a preselection remembers nothing", "*ACT2", "ACT2", false, "ACT2", "", "", {}},
        {"no key", "", "ACT2", false, "ACT2", "", "ACT2", {}},
        {"a Word template open for editing", "TF5", "WORD", true, "", "", "", {wordOpen}},
        {"an internal form while Word edits", "TF6", "ACT", true, "ACT", "ACT", "", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case starts without memory. Otherwise the ACT2 stored under OTHER_TF by the first
        // case would still be found by the cases that expect nothing there.
        QFile::remove(Dir.filePath(QStringLiteral("CONFIG.DAT")));
        Boxes.clear();
        SetFacts(true, 12, false, c.Editing);
        TPrintTemplateChoice choice(QStringLiteral("ACT;ACT2;WORD"), c.Key, QString());
        choice.Fill();
        int row = 0;
        // There is no end check, so each case must name an alias from the list given to the choice
        // above.
        while (choice.Rows()[size_t(row)].Alias != c.Alias)
            ++row;
        EXPECT_EQ(choice.Accept(row), c.Answer);
        // Mail keys are remembered without their "+", so "+TF4" is looked up as "TF4". A key with
        // "*" is no memory key and is not looked up.
        const QString key = c.Key.startsWith('+') ? c.Key.mid(1) : c.Key;
        EXPECT_EQ(key.startsWith('*') ? QString() : LastPrintTemplate(key), c.UnderKey);
        EXPECT_EQ(LastPrintTemplate(QStringLiteral("OTHER_TF")), c.UnderOwnForm);
        EXPECT_EQ(BoxTexts(), c.Messages);
    }
}

TEST_F(PrintLaunchTest, ChooserWindow)
{
    RememberPrintTemplate(QStringLiteral("TF1"), QStringLiteral("WORD"));
    {
        // NOPE is in the list but not in the store, so row 1 serves as the row that cannot be
        // chosen, and the remembered WORD is row 2.
        TPrintTemplateChoice choice(QStringLiteral("ACT;NOPE;WORD;ODT"), QStringLiteral("TF1"), QString());
        choice.Fill();
        TFChoosePrintTemplate window(choice);
        window.show();
        EXPECT_EQ(window.size(), QSize(600, 400));
        EXPECT_EQ(window.ListView->geometry(), QRect(5, 19, 591, 338));
        EXPECT_EQ(window.OkButton->geometry(), QRect(8, 368, 75, 25));
        EXPECT_EQ(window.SelectedRow(), 2) << "the last choice";
        EXPECT_TRUE(window.OkButton->isEnabled());
        SaveScreenshot(&window, QStringLiteral("print-template-chooser"));
        window.ListView->setCurrentItem(window.ListView->topLevelItem(1));
        EXPECT_FALSE(window.OkButton->isEnabled()) << "a template the store lacks";
        window.ListDblClick();
        EXPECT_TRUE(window.isVisible()) << "a double click on it does nothing";
        // Sorts by caption. The caption of the missing template starts with "<", which puts it
        // ahead of the Cyrillic ones.
        window.ColumnClick(1);
        EXPECT_EQ(window.ListView->topLevelItem(0)->text(0), QStringLiteral("NOPE")) << "\"<\" sorts first";
        EXPECT_EQ(window.SelectedRow(), 0) << "the selection moves with its row";
        window.ListView->setCurrentItem(window.ListView->topLevelItem(2));
        EXPECT_TRUE(window.OkButton->isEnabled());
        window.ListDblClick();
        EXPECT_EQ(window.result(), QDialog::Accepted);
        // After sorting, the row number from the window must mean the same template to the choice.
        // If only the window were reordered, Accept would return the alias from the old order.
        EXPECT_EQ(choice.Accept(window.SelectedRow()), window.ListView->topLevelItem(2)->text(0));
    }
    {
        // Without a last choice the first row is selected and OK waits.
        TPrintTemplateChoice choice(QStringLiteral("ACT;ACT2"), QStringLiteral("TF9"), QString());
        choice.Fill();
        TFChoosePrintTemplate window(choice);
        // Selecting the first row is only a starting point for the keyboard; OK stays disabled
        // until the user picks a row, so a template is not printed by a careless Enter.
        EXPECT_EQ(window.SelectedRow(), 0);
        EXPECT_FALSE(window.OkButton->isEnabled());
        window.ListView->setCurrentItem(window.ListView->topLevelItem(1));
        EXPECT_TRUE(window.OkButton->isEnabled());
    }
    // The whole question, answered in the window; cancel gives nothing.
    for (const bool ok : {true, false}) {
        TModalDriver driver([ok](QWidget* w) {
            if (auto* chooser = qobject_cast<TFChoosePrintTemplate*>(w)) {
                chooser->ListView->setCurrentItem(chooser->ListView->topLevelItem(1));
                (ok ? chooser->OkButton : chooser->CancelButton)->click();
            } else {
                // An unexpected window is closed, so the test fails on its checks and does not
                // hang.
                w->close();
            }
        });
        EXPECT_EQ(ChoosePrintTemplate(QStringLiteral("ACT;ACT2"), QStringLiteral("TF7"), QString()),
                  ok ? QStringLiteral("ACT2") : QString());
        EXPECT_EQ(LastPrintTemplate(QStringLiteral("TF7")), QStringLiteral("ACT2"));
    }
    // The procedure language's chooser is lent.
    ASSERT_NE(TService<IPrintTemplateChooser>::Find(), nullptr);
    // One alias comes back at once, so no modal window needs an answer here.
    EXPECT_EQ(TService<IPrintTemplateChooser>::Get().Call(QStringLiteral("BILL"), QString(), QString()),
              QStringLiteral("BILL"));
}

TEST_F(PrintLaunchTest, CurrentRowCheckedOnTheServer)
{
    struct TCase {
        const char* Name;
        const char* Change;  // SQL run behind the data set's back
        int Refresh;         // "kfg_PFRefresh"; -1 none
        bool Forced;
        QString Error;
        QString NameAfter;
    };
    const QString gone = QStringLiteral("Ошибка обновления данных: запись была удалена на сервере\n"
                                        "или были изменены значения ключевых полей");
    // With no parameter set the check runs; 0 switches it off unless it is forced. Switched off,
    // the data set keeps showing "товар 2" although the server no longer has the row, which tells
    // the skipped check from a passed one.
    const std::vector<TCase> cases = {
        {"unchanged", "", -1, false, "", "товар 2"},
        {"changed on the server: read again", "UPDATE GOODS SET NAME = 'новое' WHERE NAME = 'товар 2'", -1, false,
         "", "новое"},
        {"deleted on the server", "DELETE FROM GOODS WHERE NAME = 'товар 2'", 1, false, gone, ""},
        {"switched off", "DELETE FROM GOODS WHERE NAME = 'товар 2'", 0, false, "", "товар 2"},
        {"forced though switched off", "DELETE FROM GOODS WHERE NAME = 'товар 2'", 0, true, gone, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The row is made anew for each case, since the case before may have renamed or deleted
        // it.
        Db.Exec(QStringLiteral("DELETE FROM GOODS"));
        Db.Exec(QStringLiteral("INSERT INTO GOODS (NAME, QTY) VALUES ('товар 2', 20)"));
        Release();
        // A parameter left by the case before would hide the default, so it is removed before it
        // is set.
        services.Params.remove(QStringLiteral("kfg_PFRefresh"));
        if (c.Refresh >= 0)
            services.Params[QStringLiteral("kfg_PFRefresh")] = c.Refresh;
        TXTable table;
        // The row is read before the SQL below runs, so the data set holds the old state and only
        // the refresh can notice the change.
        OpenAt(table, QStringLiteral("товар 2"));
        if (*c.Change) {
            Db.Exec(QString::fromUtf8(c.Change));
            Release();
        }
        QString error;
        try {
            RefreshRowBeforePrint(table, c.Forced);
        } catch (const EXTableError& e) {
            error = e.Message();
        }
        // The first line of the message is cut off and only the rest compared. Without an
        // exception the text is empty and so is its section, which makes this check fit the
        // successful cases too.
        EXPECT_EQ(error.section('\n', 1), c.Error) << error.toStdString();
        if (error.isEmpty())
            EXPECT_EQ(table.FieldByName(QStringLiteral("NAME"))->AsString(), c.NameAfter);
    }
}

TEST_F(PrintLaunchTest, OneDocumentFromTheCurrentRowToPdf)
{
    // The form's alias is the key under which the chooser looks for the last choice, so ACT2 comes
    // up selected and the driver only has to press OK.
    RememberPrintTemplate(QStringLiteral("GOODS_FORM"), QStringLiteral("ACT2"));
    TXTable table;
    OpenAt(table, QStringLiteral("товар 2"));
    QStringList seen;
    // Two windows follow each other inside the one PrintDocument call: the chooser, then the
    // preview. The preview is printed from and then closed, which lets the call return.
    TModalDriver driver([&seen](QWidget* w) {
        if (auto* chooser = qobject_cast<TFChoosePrintTemplate*>(w)) {
            seen << chooser->windowTitle() + QStringLiteral(": ") + chooser->ListView->currentItem()->text(0);
            chooser->OkButton->click();
        } else if (auto* preview = qobject_cast<TMFPreview*>(w)) {
            seen << preview->windowTitle();
            preview->PrintButtonClick();
            preview->close();
        }
    });
    EXPECT_TRUE(PrintDocument(Form, &table, 1, true, dpCurrentRow));
    EXPECT_EQ(BoxTexts(), QStringList());
    // Stops here on another count, because seen[0] is read below; it also shows that each window
    // was handled once.
    ASSERT_EQ(seen.size(), 2) << seen.join('|').toStdString();
    EXPECT_EQ(seen[0], QStringLiteral("Печать документа: ACT2"));
    // The "-" sends the extracted text to standard output, where it can be searched.
    const QString text = RunPdfTool(QStringLiteral("pdftotext"), {printers.File, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Акт приёмки: товар 2"))) << text.toStdString();
    QString pages;
    // Takes the number after "Pages:", which is six characters long, from the tool's report. One
    // page shows that only the current row was printed, not all three.
    for (const QString& line : RunPdfTool(QStringLiteral("pdfinfo"), {printers.File}).split('\n'))
        if (line.startsWith(QStringLiteral("Pages:")))
            pages = line.mid(6).trimmed();
    EXPECT_EQ(pages, QStringLiteral("1"));
    EXPECT_EQ(Log->Events, QStringList{QStringLiteral("Печать по шаблону|Псевдоним ACT2")});
    EXPECT_EQ(table.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("товар 2"));
}

TEST_F(PrintLaunchTest, DocumentsByListWalkTheRowsAndComeBack)
{
    TXTable table;
    OpenAt(table, QStringLiteral("товар 2"));
    // One alias: no chooser; a document template goes to its generator.
    TTfInfo copy;
    MakeForm(copy, QStringLiteral("WORD"));
    EXPECT_TRUE(PrintDocument(copy, &table, 2, false, dpEachRow));
    // The walk starts at the first row although the data set stood on the second, and both copies
    // are asked for in one call, not by two calls.
    EXPECT_EQ(Generated, QStringList{QStringLiteral("1 copies 2 now 0 list 1 | товар 1 | товар 2 | товар 3")});
    EXPECT_EQ(table.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("товар 2"))
        << "the data set is back on its row";
    Generated.clear();
    // The print kind sets the "now" flag here; dpCurrentRow with the same arguments leaves it 0 in
    // the test below.
    EXPECT_TRUE(PrintDocument(copy, &table, 1, true, dpPrintNow));
    EXPECT_EQ(Generated, QStringList{QStringLiteral("1 copies 1 now 1 list 0 | товар 2")});
    EXPECT_EQ(BoxTexts(), QStringList());
}

TEST_F(PrintLaunchTest, AFilteredFormAsksBetweenOneDocumentAndAll)
{
    TXTable table;
    OpenAt(table, QStringLiteral("товар 1"));
    // A condition in the filter group is what makes dpAsk put the question. It has no field or
    // value, so all three rows remain and the answer "all" lists every one.
    table.FilterGroup.Add()->Operator = coBeginsWith;
    TTfInfo form;
    MakeForm(form, QStringLiteral("WORD"));
    struct TCase {
        int Answer;  // -1 cancel
        bool Printed;
        QString Generated;
    };
    const std::vector<TCase> cases = {
        {0, true, "1 copies 1 now 0 list 0 | товар 1"},
        {1, true, "1 copies 1 now 0 list 1 | товар 1 | товар 2 | товар 3"},
        {-1, false, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Answer);
        Generated.clear();
        QStringList asked;
        TModalDriver driver([&c, &asked](QWidget* w) {
            auto* choice = qobject_cast<TFAskChoice*>(w);
            if (!choice) {
                w->close();
                return;
            }
            // The item index is read before the answer changes it, so it shows the proposed one:
            // 1, all filtered documents.
            asked << choice->windowTitle() << choice->Alternatives() << QString::number(choice->ItemIndex());
            if (c.Answer >= 0)
                choice->SetItemIndex(c.Answer);
            (c.Answer >= 0 ? choice->OkButton : choice->CancelButton)->click();
        });
        // Cancelling counts as not printed: the result is false and the generator is not called.
        EXPECT_EQ(PrintDocument(form, &table, 1, true, dpAsk), c.Printed);
        EXPECT_EQ(asked, (QStringList{"Печать документа", "Напечатать один документ из текущей строки",
                                      "Напечатать все отфильтрованные документы", "1"}));
        EXPECT_EQ(Generated.join('|'), c.Generated);
    }
    // Printing the current row asks nothing.
    Generated.clear();
    EXPECT_TRUE(PrintDocument(form, &table, 1, true, dpCurrentRow));
    EXPECT_EQ(Generated, QStringList{"1 copies 1 now 0 list 0 | товар 1"});
}

TEST_F(PrintLaunchTest, WithoutADataSetTheOwnEnterpriseIsTheReceiver)
{
    TTfInfo form;
    MakeForm(form, QStringLiteral("WORD"));
    Watched = QStringLiteral("POL@COD1");
    // Here -1 means the parameter is absent, and the receiver's code is then expected to be 1;
    // with 7 it is 7.
    for (const int self : {-1, 7}) {
        SCOPED_TRACE(self);
        services.Params.remove(QStringLiteral("kfg_self"));
        if (self >= 0)
            services.Params[QStringLiteral("kfg_self")] = self;
        Generated.clear();
        EXPECT_TRUE(PrintDocument(form, nullptr, 1, false, dpCurrentRow));
        EXPECT_EQ(Generated, QStringList{QStringLiteral("1 copies 1 now 0 list 0 | %1").arg(self < 0 ? 1 : self)});
    }
    // The enterprises' own form reads the row of the own enterprise.
    form.Alias = QStringLiteral("PL_TR");
    Watched = QStringLiteral("_FIELDS@PYR3");
    for (const int self : {7, 9}) {
        SCOPED_TRACE(self);
        services.Params[QStringLiteral("kfg_self")] = self;
        Generated.clear();
        EXPECT_TRUE(PrintDocument(form, nullptr, 1, false, dpCurrentRow));
        EXPECT_EQ(Generated, QStringList{QStringLiteral("1 copies 1 now 0 list 0 | ") +
                                         (self == 7 ? QStringLiteral("Своё предприятие") : QString())});
    }
    EXPECT_EQ(BoxTexts(), QStringList());
}

TEST_F(PrintLaunchTest, CopiesOfADocumentAskedAndRememberedPerTemplate)
{
    CreateConfigTables(Db);
    TTestConfigServices config;
    const QString db = Db.Alias;
    // The tables are described on demand by functions that hold their own copy of the database
    // alias.
    config.Tables[QStringLiteral("CFGDB_VAL")] = [db] { return TConfigTables::ValueTable(db); };
    config.Tables[QStringLiteral("CFGDB_DSC")] = [db] { return TConfigTables::DescrTable(db); };
    config.Tables[QStringLiteral("CFG_BRANCH")] = [db] {
        return DescribeTable(QStringLiteral("CFG_BRANCH"), QStringLiteral("CFG_BRANCH"), db,
                             {{"COD1", 1, 10}, {"XAR_OBOZ", 1, 15}, {"PR_OPER", 1, 20}, {"XVALUE", 1, 250}});
    };
    // Drops whatever configuration was loaded earlier, so that Open reads the tables just created.
    ConfigDB().Clear();
    // Runs on every way out, including a failed ASSERT, and before the table descriptions above
    // are destroyed, as it is declared after them.
    const auto closeConfig = qScopeGuard([] { ConfigDB().Clear(); });
    ASSERT_TRUE(ConfigDB().Open(false)) << ConfigCheckText().toStdString();
    TXTable table;
    OpenAt(table, QStringLiteral("товар 1"));
    TTfInfo form;
    MakeForm(form, QStringLiteral("WORD"));
    struct TCase {
        int Copies;
        int Kind;
        int Typed;  // 0: cancel
        QString Proposed;
        QString Prompt;
        QString Generated;
    };
    // The cases build on each other, so their order must stay. Copies of -2 ask and propose 2
    // while nothing is stored; typing 4 makes 4 the next proposal, then 3 follows. The cancelled
    // question changes nothing, and a positive count is used without asking.
    const std::vector<TCase> cases = {
        {-2, dpCurrentRow, 4, "2", "Сколько копий документа печатать?", "1 copies 4 now 0 list 0 | товар 1"},
        {-2, dpEachRow, 3, "4", "По сколько копий документа печатать?",
         "1 copies 3 now 0 list 1 | товар 1 | товар 2 | товар 3"},
        {-2, dpCurrentRow, 0, "3", "Сколько копий документа печатать?", ""},
        {2, dpCurrentRow, 0, "", "", "1 copies 2 now 0 list 0 | товар 1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Copies * 10 + c.Kind);
        Generated.clear();
        QStringList asked;
        TModalDriver driver([&c, &asked](QWidget* w) {
            auto* input = qobject_cast<TInpAll*>(w);
            if (!input) {
                w->close();
                return;
            }
            // The proposal is noted before the driver types over it.
            asked << input->windowTitle() << input->DescLabel->text() << input->geValue->Value().AsString()
                  << input->OkButton->text();
            if (c.Typed > 0)
                input->geValue->SetValue(TMValue(c.Typed));
            (c.Typed > 0 ? input->OkButton : input->CancelButton)->ClickEx(true);
        });
        EXPECT_EQ(PrintDocument(form, &table, c.Copies, false, c.Kind), !c.Generated.isEmpty());
        const QStringList expected{"Печать документа", c.Prompt, c.Proposed, "Печать"};
        EXPECT_EQ(asked, c.Prompt.isEmpty() ? QStringList() : expected);
        EXPECT_EQ(Generated.join('|'), c.Generated);
    }
    // The count is kept per template, under "kol_" and its alias. The last confirmed answer was 3;
    // neither the cancelled question nor the fixed count of 2 replaced it.
    EXPECT_EQ(Db.Scalar(QStringLiteral("SELECT XVALUE FROM X_VALUE WHERE XAR_OBOZ = 'kol_WORD'")).toString(),
              QStringLiteral("3"));
}

TEST_F(PrintLaunchTest, RefusalsEndWithFalse)
{
    struct TCase {
        const char* Name;
        QString PrintForms;
        int Kind;
        bool Empty;         // the data set shows no row
        bool DeleteRow;     // the row goes on the server before printing
        bool CancelChooser;
        QString LastMessage;
    };
    // Each row stops the print at another stage, from the form's description through the data set
    // and the store to the server's check. Having no row and cancelling the chooser are silent,
    // the others end with a message.
    const std::vector<TCase> cases = {
        {"no template listed", "", dpCurrentRow, false, false, false,
         "В описании табличной формы GOODS_FORM\nне указано ни одной печатной формы"},
        {"no row", "ACT", dpCurrentRow, true, false, false, ""},
        {"an alias the store lacks", "NOPE", dpCurrentRow, false, false, false, "Не могу открыть печатную форму NOPE"},
        {"an internal form by list", "ACT", dpEachRow, false, false, false,
         "Массовая печать предусмотрена\nтолько для шаблонов Microsoft Word и OpenOffice."},
        {"the chooser cancelled", "ACT;ACT2", dpCurrentRow, false, false, true, ""},
        {"the row gone on the server", "ACT", dpCurrentRow, false, true, false,
         "Ошибка обновления данных: запись была удалена на сервере\nили были изменены значения ключевых полей."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.clear();
        Log->Events.clear();
        // Refilled for every case, because a case may have emptied the table or deleted a row.
        FillGoods(c.Empty ? 0 : 3);
        TXTable table;
        table.LoadTableAlias(QStringLiteral("GOODS"));
        table.Open();
        if (c.DeleteRow) {
            // Deletes the row the data set is standing on after Open, so the data set still shows
            // it. The check on the server, on by default, has to find out.
            Db.Exec(QStringLiteral("DELETE FROM GOODS WHERE ID = %1").arg(table.FieldByName("ID")->AsString()));
            Release();
        }
        TModalDriver driver([](QWidget* w) {
            if (auto* chooser = qobject_cast<TFChoosePrintTemplate*>(w))
                chooser->CancelButton->click();
            else
                w->close();
        });
        TTfInfo form;
        MakeForm(form, c.PrintForms);
        EXPECT_FALSE(PrintDocument(form, &table, 1, true, c.Kind));
        const QString last = Boxes.empty() ? QString() : Boxes.back().text;
        // An expected text is compared with the end of the last message only, since other text may
        // come before it. Where no text is expected, no box may have been shown.
        EXPECT_TRUE(c.LastMessage.isEmpty() ? last.isEmpty() : last.endsWith(c.LastMessage)) << last.toStdString();
        EXPECT_TRUE(Log->Events.isEmpty()) << "nothing ran";
    }
}

TEST_F(PrintLaunchTest, TableFormPrintCommandReachesThePrintThroughTheService)
{
    TXTable table;
    OpenAt(table, QStringLiteral("товар 3"));
    TTfInfo form;
    MakeForm(form, QStringLiteral("WORD"));
    // The last argument picks the print: 1 makes one document from the current row, 2 walks the
    // whole list.
    EXPECT_TRUE(PrintTableFormDocument(form, table, 1));
    EXPECT_EQ(Generated, QStringList{QStringLiteral("1 copies 1 now 0 list 0 | товар 3")});
    Generated.clear();
    EXPECT_TRUE(PrintTableFormDocument(form, table, 2));
    EXPECT_EQ(Generated, QStringList{QStringLiteral("1 copies 1 now 0 list 1 | товар 1 | товар 2 | товар 3")});

    FillGoods(0);
    TXTable empty;
    empty.LoadTableAlias(QStringLiteral("GOODS"));
    empty.Open();
    try {
        // An empty form is reported by an exception here, whereas PrintDocument ends a print
        // without a row by returning false.
        PrintTableFormDocument(form, empty, 1);
        ADD_FAILURE() << "a form without rows prints nothing";
    } catch (const EXTableError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("В табличной форме нет ни одной видимой строки.\n"
                                              "Печатную форму для строки сформировать нельзя"));
    }
    // The catalogue's own description of the form.
    Generated.clear();
    TModalDriver driver([](QWidget* w) {
        if (auto* chooser = qobject_cast<TFChoosePrintTemplate*>(w))
            chooser->CancelButton->click();
    });
    // Found by alias, the form has the two templates given in the constructor, so the chooser
    // opens and the driver cancels it. The unknown alias fails before that and shows the one
    // message counted below.
    EXPECT_FALSE(PrintDocumentForTableForm(QStringLiteral("GOODS_FORM"), &table, 1, dpCurrentRow));
    EXPECT_FALSE(PrintDocumentForTableForm(QStringLiteral("NO_FORM"), &table, 1, dpCurrentRow));
    EXPECT_EQ(Boxes.size(), 1u) << "the unknown form is shown";
}


// "MakeForm" and "PrintForm" of procedures through the print run printforms
// lends: an internal form made into a PDF file over the current row, the
// form printed without a preview, and one that cannot be loaded.
TEST_F(PrintLaunchTest, ProcedurePrintFormsAndDocumentFiles)
{
    TXTable table;
    OpenAt(table, QStringLiteral("товар 2"));
    // Procedures reach the print only through this lent interface, so the test takes the same way.
    IProcedurePrintRun& run = TService<IProcedurePrintRun>::Get();
    QString message;
    EXPECT_TRUE(run.CheckDocumentType(QStringLiteral("pdf"), message));
    EXPECT_FALSE(run.CheckDocumentType(QStringLiteral("txt"), message));
    EXPECT_EQ(message, QStringLiteral("Тип документа .txt не соответствует документу Microsoft Word, OpenOffice или PDF."));

    // Makes a file instead of printing: the PDF lands under OutputFile, and the protocol list,
    // owned by the test, has to outlive the run.
    TProcedurePrint make;
    make.DataSet = &table;
    make.Alias = QStringLiteral("ACT");
    make.MakeFile = true;
    make.OutputFile = Dir.filePath(QStringLiteral("акт.pdf"));
    make.RefreshMode = QStringLiteral("0");
    QStringList protocol;
    make.Protocol = &protocol;
    run.Run(make);
    EXPECT_EQ(BoxTexts(), QStringList());
    // The run gets the structure itself, so this makes sure the given name came back unchanged.
    EXPECT_EQ(make.OutputFile, Dir.filePath(QStringLiteral("акт.pdf")));
    const QString text = RunPdfTool(QStringLiteral("pdftotext"), {make.OutputFile, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Накладная: товар 2"))) << text.toStdString();
    EXPECT_EQ(protocol, QStringList()) << "no remarks, no protocol lines";

    TProcedurePrint print;
    print.DataSet = &table;
    print.Alias = QStringLiteral("ACT");
    // The same -2 that makes PrintDocument ask for copies. No driver is active in this test, so
    // the run has to finish without waiting for an answer.
    print.Copies = -2;
    print.RefreshMode = QStringLiteral("1");
    run.Run(print);
    const QString printed = RunPdfTool(QStringLiteral("pdftotext"), {printers.File, QStringLiteral("-")});
    EXPECT_TRUE(printed.contains(QStringLiteral("Накладная: товар 2"))) << printed.toStdString();

    // Only the alias changes for the failing run. The error reaches the caller as an exception,
    // while PrintDocument shows the same text in a box and returns false.
    print.Alias = QStringLiteral("НЕТ");
    try {
        run.Run(print);
        ADD_FAILURE() << "an unknown print form ran";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не могу открыть печатную форму НЕТ"));
    }
}

}  // namespace
