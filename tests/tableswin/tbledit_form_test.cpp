// "Описание таблицы" over a TBLMAN.DAT made here and a real embedded
// Firebird: typing and server-type changes save nothing, the checks of a
// save focus their controls, commands report success only after success,
// the title bar's close asks, and every page is pictured.
#include "../Screenshots.h"
#include "../tables/XTableWriteFixture.h"

#include "admin/UserReg.h"
#include "common/DatabaseConnectSave.h"
#include "configbase/ConfigBase.h"
#include "configbase/TfInfoBase.h"
#include "tables/TblMan.h"
#include "tables/XTableChecks.h"
#include "tables/TblEditCaptions.h"
#include "tableswin/TblEditForm.h"
#include "tableswin/TblFieldChooser.h"
#include "tableswin/TblRestructForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QKeyEvent>
#include <QTextEdit>
#include <QTimer>
#include <QGroupBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>

#include <deque>

namespace {

// Types the text into the widget key by key, as a user does.
void TypeKeys(QWidget* widget, const QString& text)
{
    // The key code is 0 and the character travels as the event's text, which is what the edits
    // insert. This way Cyrillic and signs need no key codes, and each stroke raises the signals of
    // real typing.
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

// Writes a catalogue with the entries W and OTHER into a temporary file and opens the editor on
// it. Message boxes are answered from a queue and recorded, and changes reported to the metadata
// log land in audit. A test can thus compare the file, the catalogue, the server and the boxes
// after each command.
class TblEditForm_ : public xwrite::TWriteFixture {
protected:
    TblEditForm_()
    {
        // The pointer is to a member of this fixture, so the destructor has to unregister it
        // before the member goes.
        TService<IMetaDataChanges>::Register(&m_changes);
        dat = dir.filePath("TBLMAN.DAT");
        TConfigBase base;
        EXPECT_TRUE(base.Create(dat, 512));
        base.SetVersion(86, QStringLiteral("TB"));
        Info.IndexCreation = 1;
        // These captions are compared in the field chooser's test, which expects "Поле CODE" for
        // the field CODE.
        for (int i = 0; i < Info.Fields.Count(); ++i)
            Info.Fields.GetItem(i)->Caption = QStringLiteral("Поле ") + Info.Fields.GetItem(i)->FieldName;
        Info.Indexes.GetItem(0)->Caption = QStringLiteral("Первичный ключ");
        Info.WriteParts(base, -1, false);
        // A second entry is needed for the check against an alias already in use, and it is also
        // what the fake table chooser returns.
        TTblInfo other;
        xwrite::DescribeTable(other, "OTHER", {{"ID", 0}}, "ID");
        other.WriteParts(base, -1, false);
        base.Close();
        man.SetUsePriorities(false);
        man.SetDatFiles({{dat, 0}});
    }
    ~TblEditForm_() override
    {
        TService<IMetaDataChanges>::Register(nullptr);
        // The forms leave the session databases of the names they were shown
        // ("NOWHERE", "talvek"): a later test's database of that name is not
        // to meet them.
        DATABASE_CONNECT_SAVE::FreeSessionDatabases();
    }

    QByteArray DatBytes() const
    {
        QFile f(dat);
        // The whole file is compared byte by byte, so a save that touches another part of it shows
        // as well.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    std::unique_ptr<TTblEditForm> Open(const QString& alias)
    {
        TTblInfo info;
        man.GetItemTblInfo(man.FindItem(alias), info);
        // The list holds the databases the form knows, and any other name raises a warning at
        // opening. The last argument opens the form read-only when true.
        auto form = std::make_unique<TTblEditForm>(man, info, QStringList{"XWDB", "TALVEK"}, false);
        form->show();
        // With the keyboard, as the user meets it: a window manager activates
        // a window a moment after it is shown.
        form->activateWindow();
        // Focus checks hold only in the active window, so the tests wait for it, up to 30 seconds
        // on a slow machine.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get(), 30000));
        return form;
    }

    // Takes the address of audit, which is declared further down and not yet built at this point.
    // That is enough, as nothing is written before the constructor's body registers the recorder.
    struct TRecordedChanges : IMetaDataChanges {
        QStringList* Lines;
        explicit TRecordedChanges(QStringList* lines) : Lines(lines) {}
        void Write(const QString& m, const QString&) override { *Lines << m; }
    } m_changes{&audit};

    QStringList audit;
    QStringList shown;     // text of every box, in order
    QStringList captions;  // and its caption
    // Replies for the coming boxes, used up from the front. Boxes beyond the end of the queue get
    // the default reply below.
    std::deque<int> answers;
    // Declared after the lists and the queue it uses, so it stops answering before they are
    // destroyed.
    TMessageBoxPresenterScope answering{[this](const TMessageBoxRequest& r) {
        shown << r.text;
        captions << r.caption;
        if (answers.empty())
            return (r.flags & 0x0F) == MB_YESNO || (r.flags & 0x0F) == MB_YESNOCANCEL ? IDYES : IDOK;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }};
    QTemporaryDir dir;
    QString dat;
    TTblMan man;
};

TEST_F(TblEditForm_, TypingAndServerTypeChangesSaveOnlyOnRequest)
{
    auto form = Open("W");
    const QByteArray before = DatBytes();
    EXPECT_FALSE(form->SaveBtn->isEnabled());

    form->TblNameEdit->setFocus();
    form->TblNameEdit->selectAll();
    TypeKeys(form->TblNameEdit, "W_NEW");
    // Looks the line up by the server type kept as its data, because the line number is not the
    // type.
    form->DBMSCmb->setCurrentIndex(form->DBMSCmb->findData(3));
    form->DBMSCmb->setCurrentIndex(form->DBMSCmb->findData(4));

    EXPECT_EQ(DatBytes(), before);
    EXPECT_TRUE(audit.isEmpty());
    EXPECT_TRUE(form->SaveBtn->isEnabled());

    form->SaveBtn->click();
    EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
    EXPECT_FALSE(form->SaveBtn->isEnabled());
    // The typed name and both switches of the server type end up as one logged save.
    EXPECT_EQ(audit.size(), 1);
    // The entry is still found under the alias W: the edit changed the name of the physical table,
    // not the alias.
    EXPECT_EQ(man.GetTblInfo("W")->TableName, "W_NEW");
    EXPECT_TRUE(form->Saved());
}

TEST_F(TblEditForm_, SaveChecksFocusTheirControls)
{
    // Each case opens the editor anew on the stored entry. The one case that saves stands last,
    // since it empties the database of W in the catalogue and the others count on an unchanged
    // entry.
    struct {
        const char* Title;
        QString Alias;
        QString Db;
        std::deque<int> Answers;
        bool Saved;
        QString Box;
        const char* Focus;
    } const cases[] = {
        {"empty alias", " ", "XWDB", {}, false, "Не задан псевдоним таблицы.", "alias"},
        {"alias of another entry", "other", "XWDB", {}, false,
         "Псевдоним 'other' уже используется.\nВведите другое имя!", "alias"},
        {"empty database, cancel", "W", "", {IDCANCEL}, false, "Не задана база данных", "db"},
        {"empty database, OK", "W", "", {IDOK}, true, "Не задана база данных", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        auto form = Open("W");
        // Cleared after opening, so that boxes raised by the opening itself do not count and
        // cannot use up the queued answers.
        shown.clear();
        answers = c.Answers;
        // Starts on another page, so that finding the table page in front afterwards shows that
        // the check brought it up.
        form->TblPage->setCurrentWidget(form->IndexesSheet);
        form->TblAliasEdit->setText(c.Alias);
        form->DbAliasCmb->setCurrentText(c.Db);
        const QByteArray before = DatBytes();
        EXPECT_EQ(form->SaveDescription(), c.Saved);
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.first(), c.Box);
        if (!c.Saved) {
            EXPECT_EQ(DatBytes(), before);
            EXPECT_EQ(form->TblPage->currentWidget(), form->TblSheet);
            QWidget* focus = QString(c.Focus) == "alias" ? static_cast<QWidget*>(form->TblAliasEdit)
                                                         : static_cast<QWidget*>(form->DbAliasCmb);
            // An editable combo box may hand its focus to the edit inside it, so a focused
            // descendant counts too.
            EXPECT_TRUE(focus->hasFocus() || QApplication::focusWidget() == focus ||
                        focus->isAncestorOf(QApplication::focusWidget()));
        } else {
            EXPECT_EQ(man.GetTblInfo("W")->DbAlias, "");
        }
    }
}

// A database the list does not know is warned of when the window opens,
// under the warning's own caption, and kept as typed.
TEST_F(TblEditForm_, UnknownDatabaseAtOpeningWarns)
{
    // "talvek" finds the known "TALVEK" whatever the case and is shown in the spelling of the
    // list. An empty name is no unknown database and raises nothing.
    struct {
        const char* Db;
        QStringList Boxes;
        QString Shown;
    } const cases[] = {
        {"NOWHERE", {"Неизвестная база данных 'NOWHERE'"}, "NOWHERE"},
        {"talvek", {}, "TALVEK"},
        {"", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Db);
        TTblInfo info;
        man.GetItemTblInfo(man.FindItem("W"), info);
        // Changed in this copy alone, so the catalogue file keeps its entry and the passes do not
        // affect each other.
        info.DbAlias = c.Db;
        shown.clear();
        captions.clear();
        // The form is not shown: the warning has to come from its constructor.
        TTblEditForm form(man, info, QStringList{"XWDB", "TALVEK"}, false);
        EXPECT_EQ(shown, c.Boxes);
        EXPECT_EQ(captions, c.Boxes.isEmpty() ? QStringList() : QStringList{"Предупреждение"});
        EXPECT_EQ(form.DbAliasCmb->currentText(), c.Shown);
    }
}

// A refused check brings up the page and the sheet of its control, which
// takes the focus, from whichever sheet was showing.
TEST_F(TblEditForm_, FieldAndIndexChecksStopTheSave)
{
    auto focused = [](QWidget* w) {
        return w->hasFocus() || QApplication::focusWidget() == w || w->isAncestorOf(QApplication::focusWidget());
    };
    auto form = Open("W");
    form->FieldList->setCurrentRow(1);
    form->FldPage->setCurrentWidget(form->FldSpecialSheet);
    // A Cyrillic name is refused for the field itself, while the alias set further down may be
    // Cyrillic.
    form->FieldNameEdit->setText("код");
    EXPECT_FALSE(form->SaveDescription());
    EXPECT_EQ(shown.value(0), "Неверное имя поля");
    EXPECT_EQ(form->TblPage->currentWidget(), form->FieldsSheet);
    EXPECT_EQ(form->FldPage->currentWidget(), form->FldMainSheet);
    EXPECT_TRUE(focused(form->FieldNameEdit));
    // With the first error corrected, the same save gets as far as the indexes and stops at the
    // next one.
    form->FieldNameEdit->setText("code2");
    form->FldAliasEdit->setText("Код");
    form->IndexSheets->setCurrentWidget(form->IndexSpecialSheet);
    // Blanks alone count as no name.
    form->IndexNameEdit->setText("  ");
    shown.clear();
    EXPECT_FALSE(form->SaveDescription());
    EXPECT_EQ(shown.value(0), "Не задано имя индекса");
    EXPECT_EQ(form->TblPage->currentWidget(), form->IndexesSheet);
    EXPECT_EQ(form->IndexSheets->currentWidget(), form->IndexDescSheet);
    EXPECT_TRUE(focused(form->IndexNameEdit));
    form->IndexNameEdit->setText("pk_w");
    shown.clear();
    EXPECT_TRUE(form->SaveDescription()) << shown.join('|').toStdString();
    const auto read = man.GetTblInfo("W");
    // Names typed in lower case are stored in upper case: code2 becomes CODE2 and pk_w becomes
    // PK_W. The alias keeps its spelling.
    EXPECT_EQ(read->Fields.GetItem(1)->FieldName, "CODE2");
    EXPECT_EQ(read->Fields.GetItem(1)->Alias, "Код");
    EXPECT_EQ(read->Indexes.GetItem(0)->IndexName, "PK_W");
}

TEST_F(TblEditForm_, IndexPageFollowsPrimaryAndServerType)
{
    auto form = Open("W");
    EXPECT_TRUE(form->IndexPrimary->isChecked());
    EXPECT_TRUE(form->IndexUniq->isChecked());
    // A primary index is unique by nature, so the box is ticked and locked as long as the index is
    // primary.
    EXPECT_FALSE(form->IndexUniq->isEnabled());
    EXPECT_FALSE(form->IndexCaseInsensitive->isEnabled());  // InterBase
    form->NewIndexBtn->click();
    // PK_W is the primary index already, so the new one gets the refusal and its tick is taken
    // back.
    form->IndexPrimary->setChecked(true);
    EXPECT_EQ(shown.value(0), "Уже есть первичный индекс!");
    EXPECT_FALSE(form->IndexPrimary->isChecked());

    form->DbAliasCmb->setCurrentText("NOWHERE");  // unknown: the combined list
    form->DBMSCmb->setCurrentIndex(form->DBMSCmb->findData(0));
    EXPECT_FALSE(form->IndexFileNameEdit->isEnabled());
    EXPECT_FALSE(form->IndexKeyTypeRgr->isEnabled());
    EXPECT_TRUE(form->IndexCaseInsensitive->isEnabled());
    // The index file name can be edited for type 1 and not for type 0, so the switch has to enable
    // the edit again.
    form->DBMSCmb->setCurrentIndex(form->DBMSCmb->findData(1));
    EXPECT_TRUE(form->IndexFileNameEdit->isEnabled());
}

TEST_F(TblEditForm_, ScriptShowsCreateTableOrRedError)
{
    auto form = Open("W");
    EXPECT_TRUE(form->RichEditScript->toPlainText().contains("CREATE TABLE")) <<
        form->RichEditScript->toPlainText().toStdString();
    EXPECT_EQ(form->RichEditScript->textColor(), QColor(Qt::black));
    form->TblPage->setCurrentWidget(form->TblSpecialSheet);
    SaveScreenshot(form.get(), "tbledit_special");

    // A database nobody knows: no statement can be built for it.
    form->Editor().Info().DbAlias = "NOWHERE";
    form->ChangeScript();
    EXPECT_EQ(form->RichEditScript->textColor(), QColor(Qt::red));
    EXPECT_FALSE(form->RichEditScript->toPlainText().contains("CREATE TABLE"));
    EXPECT_FALSE(form->RichEditScript->toPlainText().isEmpty());
    SaveScreenshot(form.get(), "tbledit_special_error");
}

TEST_F(TblEditForm_, CommandsReportSuccessOnlyAfterSuccess)
{
    // The fixture's database already has W, and the create command needs it absent.
    Db.Exec("DROP TABLE W");
    auto form = Open("W");
    form->CreatTableBtn->click();
    EXPECT_EQ(shown, QStringList{"Таблица успешно создана"});
    // Asks the server's own list of tables, so a success box without a table would be noticed.
    EXPECT_EQ(ServerText("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'W'"), "1");

    // The primary key the new table has already is dropped and made again.
    ASSERT_EQ(form->IndexList->currentRow(), 0);
    shown.clear();
    form->CreatIndexBtn->click();
    EXPECT_EQ(shown, QStringList{"Индекс успешно создан."});
    // Still exactly one key: the old constraint went before the new one was made.
    EXPECT_EQ(ServerText("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = 'W' AND "
                         "RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"),
              "1");

    // An index over a column the table lacks fails: no success box.
    form->NewIndexBtn->click();
    form->IndexNameEdit->setText("BY_NOTHING");
    form->IndexKeyEdit->setText("NO_SUCH_COLUMN");
    shown.clear();
    form->CreatIndexBtn->click();
    EXPECT_FALSE(shown.contains("Индекс успешно создан.")) << shown.join('|').toStdString();
    // The server refused the index, yet its description is in the catalogue: PK_W and BY_NOTHING
    // make two.
    EXPECT_EQ(man.GetTblInfo("W")->Indexes.Count(), 2);  // saved before the command

    shown.clear();
    answers = {IDNO};
    form->DeleteTable->click();
    EXPECT_EQ(shown, QStringList{"Удалить таблицу?"});
    EXPECT_EQ(ServerText("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'W'"), "1");
    shown.clear();
    // No reply is queued, so the question gets the default Yes.
    form->DeleteTable->click();
    EXPECT_EQ(shown, (QStringList{"Удалить таблицу?", "Таблица успешно удалена"}));
    EXPECT_EQ(ServerText("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'W'"), "0");

    // The table is gone and its generator left: asked about the generator,
    // which goes, and no table is said to be dropped.
    form->Editor().Info().Fields.FindByName("ID")->SubType = 15;
    Db.Exec("CREATE SEQUENCE W_GEN");
    shown.clear();
    answers = {IDYES, IDYES};
    form->DeleteTable->click();
    // The exact comparison also shows that no third box follows the second question.
    EXPECT_EQ(shown, (QStringList{"Удалить таблицу?", "Таблицы не существует. Удалить генератор?"}));
    EXPECT_EQ(ServerText("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'W_GEN'"), "0");
}

TEST_F(TblEditForm_, TitleBarCloseAsksLikeCancel)
{
    auto form = Open("W");
    form->TblDescEdit->setFocus();
    TypeKeys(form->TblDescEdit, "x");
    // Cancel in the question keeps the window open with its edit. The No that follows closes it
    // without saving, so nothing is logged.
    answers = {IDCANCEL};
    form->close();
    EXPECT_EQ(shown, QStringList{"Сохранить изменения?"});
    EXPECT_TRUE(form->isVisible());
    answers = {IDNO};
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(audit.isEmpty());
}

// Restructuring works on a configuration's DAT paths: its button waits for
// the logon component. The physical-table chooser is not there yet.
TEST_F(TblEditForm_, RestructureWaitsForTheLogonComponent)
{
    for (const bool applied : {false, true}) {
        SCOPED_TRACE(applied);
        // Set before the editor opens, as the state of the button is read right after. The flag
        // outlives the form, so it is put back to false after the loop.
        SetUserRegApplied(applied);
        auto form = Open("W");
        EXPECT_EQ(form->RestructBtn->isEnabled(), applied);
        // The physical-table chooser is there whatever the logon.
        EXPECT_TRUE(form->SelTblNameBtn->isEnabled());
    }
    SetUserRegApplied(false);
}

// The editor shows the captions of the one table the comparison labels
// its protocol with.
TEST_F(TblEditForm_, CaptionsComeFromTheCaptionTable)
{
    auto form = Open("W");
    const TTblEditCaptions& c = TblEditCaptions();
    auto labelOf = [](QWidget* field) {
        // A control may sit in a holder together with its button, in which case the layout knows
        // the holder and not the control. The loop climbs from the control until a form layout has
        // a label for one of the widgets. Without any label the answer is empty.
        for (QWidget* w = field; w; w = w->parentWidget())
            if (auto* layout = qobject_cast<QFormLayout*>(w->parentWidget() ? w->parentWidget()->layout() : nullptr))
                if (auto* label = qobject_cast<QLabel*>(layout->labelForField(w)))
                    return label->text();
        return QString();
    };
    // Left is what the form shows, right is what the table holds. The empty text stands for a box
    // that has no caption of its own.
    const std::vector<std::pair<QString, QString>> shownAndTable = {
        {form->TblPage->tabText(0), c.TblSheet},
        {form->TblPage->tabText(1), c.FieldsSheet},
        {form->TblPage->tabText(2), c.IndexesSheet},
        {labelOf(form->TblDescEdit), c.TblDescLabel},
        {labelOf(form->DbAliasCmb), c.Label1},
        {labelOf(form->FldAliasEdit), c.FldAliasLabel},
        {labelOf(form->FldDecEdit), c.FldDecLabel},
        {labelOf(form->IndexNameEdit), c.IndexNameLabel},
        {form->cbCreateTable->text(), c.cbCreateTable},
        {form->cbMemoField->text(), c.cbMemoField},
        {form->FldUniqWarnRbtn->text(), c.FldUniqWarnRbtn},
        {form->cbUseTrim->text(), c.cbUseTrim},
        {form->NoHistory->text(), c.NoHistory},
        {form->IndexUniq->text(), c.IndexUniq},
        {form->cbCreateIndexes1->text(), c.cbCreateIndexes1},
        {form->IndexNoOpen->text(), QString()},
        {form->HistoryRegimRadioGroup->itemText(1), c.HistoryRegimItems.at(1)},
    };
    for (const auto& [shownText, tableText] : shownAndTable)
        EXPECT_EQ(shownText, tableText);
    // Per lookup source.
    TTblEditCaptions query = c;
    // SetLookupCaptions changes the set it is given, so it works on a copy and the shared table
    // stays as it was. The order of the calls matters, because a source may leave captions of the
    // one before.
    SetLookupCaptions(query, 2);
    EXPECT_EQ(query.FldLookupTfLabel, QStringLiteral("Псевдоним запросной формы:"));
    EXPECT_EQ(query.FldLookupFieldLabel, QStringLiteral("Поле связи в запросе:"));
    SetLookupCaptions(query, 1);
    EXPECT_EQ(query.FldLookupFieldLabel, QStringLiteral("Элемент массива общих мест:"));
    EXPECT_EQ(query.TabSheet3, QStringLiteral("Выражение для типа документа"));
    // The register has no object: its label stands empty.
    EXPECT_TRUE(query.FldLookupTfLabel.isEmpty());
    // The query form leaves the option pages' captions as they were.
    SetLookupCaptions(query, 2);
    EXPECT_EQ(query.TabSheet3, QStringLiteral("Выражение для типа документа"));
    // Source 0 does set the option pages' captions, so those left from source 1 are replaced.
    SetLookupCaptions(query, 0);
    EXPECT_EQ(query.TabSheet4, QStringLiteral("Фильтр"));
}

TEST_F(TblEditForm_, PagesPictured)
{
    auto form = Open("W");
    form->FieldList->setCurrentRow(1);
    for (QWidget* page : {form->TblSheet, form->FieldsSheet, form->IndexesSheet, form->TblSpecialSheet}) {
        form->TblPage->setCurrentWidget(page);
        SaveScreenshot(form.get(), "tbledit_" + form->TblPage->tabText(form->TblPage->indexOf(page)));
    }
    form->TblPage->setCurrentWidget(form->IndexesSheet);
    form->IndexSheets->setCurrentWidget(form->IndexSpecialSheet);
    SaveScreenshot(form.get(), "tbledit_index_special");
    EXPECT_EQ(form->windowTitle(), "Описание таблицы:  W");
    EXPECT_EQ(form->FldIsDefDateRbtn->text(), "время");
    EXPECT_TRUE(form->FldIsDefUserRbtn->isEnabled());
    form->FieldList->setCurrentRow(0);
    EXPECT_EQ(form->FldIsDefDateRbtn->text(), "дата");
    EXPECT_FALSE(form->FldIsDefDateRbtn->isEnabled());
    EXPECT_TRUE(form->FldIsDefUniqRbtn->isEnabled());
}

} // namespace

namespace {

TEST_F(TblEditForm_, PrimaryKeyFieldCannotAllowEmptyValues)
{
    auto form = Open("W");
    struct {
        int Row;
        bool Refused;
    } const cases[] = {{0, true}, {1, false}};  // ID is the key, CODE is not
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Row);
        form->FieldList->setCurrentRow(c.Row);
        // The opposite button is set first, so that the click below is a real change.
        form->FldNoNullRbtn->setChecked(true);
        shown.clear();
        form->FldAllowNullRbtn->click();
        EXPECT_EQ(shown.size(), c.Refused ? 1 : 0);
        if (c.Refused)
            EXPECT_EQ(shown.value(0), "Поле ID не может быть пустым, т.к. входит в первичный индекс.");
        // After a refusal the choice falls back to not empty, and for CODE the click stands.
        EXPECT_EQ(form->FldNoNullRbtn->isChecked(), c.Refused);
    }
}

TEST_F(TblEditForm_, ReadOnlyOffersOnlyCancelAndHelp)
{
    TTblInfo info;
    man.GetItemTblInfo(man.FindItem("W"), info);
    TTblEditForm form(man, info, {"XWDB"}, true);
    form.show();
    QApplication::processEvents();
    for (QWidget* w : std::initializer_list<QWidget*>{form.OkBtn, form.SaveBtn, form.CreatTableBtn, form.DeleteTable,
                                                      form.TblNameEdit, form.FieldNameEdit, form.IndexNameEdit})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(form.CancelBtn->isEnabled());
    EXPECT_TRUE(form.HelpBtn->isEnabled());
    form.CancelBtn->click();
    // A read-only editor has nothing to save, so Cancel closes it without a question.
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(form.isVisible());
}

} // namespace

namespace {

// The table-type catalogue and the table chooser as the table-form windows lend them.
class TFakeChoosers : public ITableChoosers {
public:
    bool SelectTableType(QObject*, QString& typeName) override
    {
        // Hands over whatever type the test has set, as if the user had chosen it.
        typeName = NextType;
        return true;
    }
    TTblItemPtr SelectTable(TTblMan& man, QObject*, const QString& excluded, const QString&) override
    {
        // The table to leave out is recorded for the test. The answer is the entry OTHER in any
        // case.
        Excluded = excluded;
        return man.FindItem(QStringLiteral("OTHER"));
    }
    QString TableTypeCaption(const QString& typeName, bool& known) override
    {
        known = typeName == QLatin1String("REE") || typeName == QLatin1String("DOC");
        return typeName == QLatin1String("REE") ? QStringLiteral("Реестр") : QStringLiteral("Документ");
    }
    QString NextType;
    QString Excluded;
};

TEST_F(TblEditForm_, FieldsAndIndexesMoveAndAreFound)
{
    auto form = Open("W");
    form->FieldList->setCurrentRow(1);
    form->FldMovUpBtn->click();
    EXPECT_EQ(form->Editor().Info().Fields.GetItem(0)->FieldName, "CODE");
    EXPECT_EQ(form->FieldList->currentRow(), 0);
    EXPECT_EQ(form->FieldNameEdit->text(), "CODE");
    form->FldMovUpBtn->click();  // nothing above the first
    EXPECT_EQ(form->Editor().Info().Fields.GetItem(0)->FieldName, "CODE");
    EXPECT_TRUE(form->SaveBtn->isEnabled());

    // Search: blanks disable the button; a caption finds its field; on after the last match there is none.
    form->Editor().Info().Fields.GetItem(4)->Caption = "Примечание к товару";
    form->edFindField->setText("   ");
    EXPECT_FALSE(form->btnFindField->isEnabled());
    // The blanks around the word are dropped, and a part of the caption is enough: "товар" is
    // found in "Примечание к товару".
    form->edFindField->setText(" товар ");
    EXPECT_TRUE(form->btnFindField->isEnabled());
    form->btnFindField->click();
    EXPECT_EQ(form->FieldList->currentRow(), 4);
    EXPECT_TRUE(form->btnFindNextField->isEnabled());
    form->btnFindNextField->click();
    EXPECT_EQ(shown.value(shown.size() - 1), "Нет больше полей, соответствующих условию поиска");
    EXPECT_FALSE(form->btnFindNextField->isEnabled());
    form->edFindField->setText("code");
    form->btnFindField->click();
    EXPECT_EQ(form->FieldList->currentRow(), 0);

    // Added straight to the description, so its line is added to the list by hand too. The list
    // and the indexes must have the same order and count, because a line number serves as the
    // index number.
    TTblIndex* byName = form->Editor().Info().Indexes.Add();
    byName->IndexName = "IX_NAME";
    byName->KeyFields = "NAME";
    form->IndexList->addItem("по имени");
    form->IndexList->setCurrentRow(1);
    form->IndexMovUpBtn->click();
    EXPECT_EQ(form->Editor().Info().Indexes.GetItem(0)->IndexName, "IX_NAME");
    EXPECT_EQ(form->IndexNameEdit->text(), "IX_NAME");
}

// The verify formula's builder: what it accepts replaces the expression,
// what it declines leaves it; it sees the working description.
TEST_F(TblEditForm_, VerifyFormulaBuilderFillsTheExpression)
{
    // Stands in for the formula builder. It overwrites the formula even when it answers false, so
    // the form must go by the answer and not by the changed text.
    struct TFormulas : IDataSetFormulas {
        bool Answer = true;
        QString Seen;
        int Fields = 0;
        TFormulaValue EvaluateForDataSet(const QString&, TXTable&) override { return {}; }
        QString CheckTblExpression(const QString&, const TTblInfoBase&) override { return {}; }
        bool EditTblExpression(QString& formula, const TTblInfoBase& info, QObject*, int*) override
        {
            Seen = formula;
            Fields = info.Fields.Count();
            formula = "NAME <> \"\"";
            return Answer;
        }
    } formulas;
    TServiceScope<IDataSetFormulas> scope(&formulas);
    auto form = Open("W");
    form->FieldList->setCurrentRow(2);
    form->FldPage->setCurrentWidget(form->FldValidateSheet);
    form->FldVerifyExprChkBx->click();
    form->FldVerifyExprEdit->setText("NAME > 1");
    form->FldVerifyExprWizardBtn->click();
    EXPECT_EQ(formulas.Seen, "NAME > 1");
    // The builder was given the working description, with as many fields as the editor holds at
    // that moment.
    EXPECT_EQ(formulas.Fields, form->Editor().Info().Fields.Count());
    EXPECT_EQ(form->FldVerifyExprEdit->text(), "NAME <> \"\"");
    formulas.Answer = false;
    form->FldVerifyExprEdit->setText("NAME > 2");
    form->FldVerifyExprWizardBtn->click();
    EXPECT_EQ(form->FldVerifyExprEdit->text(), "NAME > 2");
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(TblEditForm_, ValiditySettingsAreSavedWithTheField)
{
    auto form = Open("W");
    form->FieldList->setCurrentRow(2);  // NAME
    form->FldPage->setCurrentWidget(form->FldValidateSheet);
    form->FldUniqYesRbtn->click();
    form->UniqErrorMsgEdit->setText("Имя уже есть");
    form->FldRangeChkBx->click();
    form->FldRangeBeginEdit->setText("А");
    form->FldRangeEndEdit->setText("Я");
    form->FldVerifyExprChkBx->click();
    form->FldVerifyExprEdit->setText("LEN(NAME) > 1");
    form->FldPage->setCurrentWidget(form->FldSpecialSheet);
    // Locks the type of the field, which the two checks below see on the boxes for type and
    // subtype.
    form->NoChngFieldType->click();
    EXPECT_FALSE(form->FldTypeCmb->isEnabled());
    EXPECT_FALSE(form->FldSubTypeCmb->isEnabled());
    form->FldPage->setCurrentWidget(form->FldMainSheet);
    form->FldIsValListRbtn->click();
    // A line is one value, with a comment after the tab. The two lines count as two values.
    form->FldValListMemo->setPlainText("А\tпервая буква\nБ");
    EXPECT_EQ(form->FldValListCount->text(), "Кол-во: 2");
    form->TblPage->setCurrentWidget(form->FieldsSheet);
    SaveScreenshot(form.get(), "tbledit_field_main");
    form->FldPage->setCurrentWidget(form->FldValidateSheet);
    SaveScreenshot(form.get(), "tbledit_field_validity");
    form->FldPage->setCurrentWidget(form->FldSpecialSheet);
    SaveScreenshot(form.get(), "tbledit_field_special");
    form->SaveBtn->click();

    const TTblField* name = man.GetTblInfo("W")->Fields.FindByName("NAME");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->UniqueCheck, 1);
    EXPECT_EQ(name->UniqueMessage, "Имя уже есть");
    EXPECT_TRUE(name->RangeCheck);
    // Both ends are joined and compared at once, "А" and "Я" giving "АЯ".
    EXPECT_EQ(name->RangeFrom + name->RangeTo, "АЯ");
    EXPECT_TRUE(name->VerifyCheck);
    EXPECT_EQ(name->VerifyExpr, "LEN(NAME) > 1");
    EXPECT_TRUE(name->NoRetype);
    EXPECT_TRUE(name->HasValueList);
    EXPECT_EQ(name->ValueList, "А\tпервая буква\nБ");
    // Shown again, the list offers its values, without their comments, as defaults.
    form->FieldList->setCurrentRow(0);
    // Leaving the field and coming back makes the page load again, and the list of defaults is
    // filled on the way.
    form->FieldList->setCurrentRow(2);
    ASSERT_EQ(form->FldDefaultValCmb->count(), 2);
    EXPECT_EQ(form->FldDefaultValCmb->itemText(0), "А");

    // Switched off, the checks keep their texts for the next time.
    form->FldRangeChkBx->click();
    EXPECT_FALSE(form->FldRangeBeginEdit->isEnabled());
    form->FldRangeChkBx->click();
    EXPECT_EQ(form->FldRangeBeginEdit->text(), "А");
    form->FldRangeChkBx->click();
    form->SaveBtn->click();
    // Looked up anew, since the save may have replaced the description read before.
    name = man.GetTblInfo("W")->Fields.FindByName("NAME");
    EXPECT_FALSE(name->RangeCheck);
    EXPECT_EQ(name->RangeFrom, "А");
}

TEST_F(TblEditForm_, HistoryGroupAndPrimaryKeyInOtherIndexes)
{
    auto form = Open("W");
    for (int type = 3; type <= 7; ++type) {
        form->DBMSCmb->setCurrentIndex(form->DBMSCmb->findData(type));
        // The group is shown for types 3 and 7 and hidden for 4, 5 and 6. isHidden() is asked
        // because isVisible() is also false when the group's page is not in front.
        EXPECT_EQ(!form->gbHistory->isHidden(), type == 3 || type == 7) << type;
    }
    TFakeChoosers choosers;
    TServiceScope<ITableChoosers> scope(&choosers);
    form->AliasTblHistoryBtn->click();
    EXPECT_EQ(form->AliasTblHistoryEdit->text(), "OTHER");
    EXPECT_EQ(choosers.Excluded, "W") << "the table being edited is not offered";
    EXPECT_TRUE(form->FieldRealUniqEdit->isEnabled());
    form->FieldRealUniqEdit->setText("CODE");
    // Without a history table the two settings that depend on it are disabled, but the field name
    // typed there stays.
    form->AliasTblHistoryEdit->clear();
    EXPECT_FALSE(form->FieldRealUniqEdit->isEnabled());
    EXPECT_FALSE(form->HistoryRegimRadioGroup->isEnabled());
    EXPECT_EQ(form->FieldRealUniqEdit->text(), "CODE");
    form->TblPage->setCurrentWidget(form->TblSpecialSheet);
    SaveScreenshot(form.get(), "tbledit_special_history");

    // Without a primary key in another index nothing changes.
    form->SaveBtn->click();
    form->bPK_IndexDelete->click();
    EXPECT_FALSE(form->SaveBtn->isEnabled());
    TTblIndex* other = form->Editor().Info().Indexes.Add();
    other->IndexName = "IX_NAME";
    // ID is the primary key of W, so "NAME;ID" is cut down to "NAME".
    other->KeyFields = "NAME;ID";
    form->IndexList->addItem("по имени");
    form->IndexList->setCurrentRow(1);
    form->bPK_IndexDelete->click();
    EXPECT_EQ(form->IndexKeyEdit->text(), "NAME");
    EXPECT_TRUE(form->SaveBtn->isEnabled());
}

TEST_F(TblEditForm_, TableTypeShownWithItsCaption)
{
    TFakeChoosers choosers;
    TServiceScope<ITableChoosers> scope(&choosers);
    // REE ticks and locks the refresh before editing, and the others leave it free. A type the
    // catalogue does not know is shown with question marks, and an empty one shows nothing at all.
    const struct {
        const char* Type;
        const char* Shown;
        bool RefreshLocked;
    } cases[] = {{"REE", "REE - [Реестр]", true}, {"XYZ", "XYZ - [???]", false}, {"", "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        auto form = Open("W");
        // Unticked beforehand, so a tick seen later comes from choosing the type.
        form->cbRefreshBeforeEdit->setChecked(false);
        choosers.NextType = c.Type;
        form->TblTypeBtn->click();
        EXPECT_EQ(form->TblTypeEdit->text(), c.Shown);
        EXPECT_EQ(form->cbRefreshBeforeEdit->isChecked(), c.RefreshLocked);
        EXPECT_EQ(form->cbRefreshBeforeEdit->isEnabled(), !c.RefreshLocked);
        form->SaveBtn->click();
        // The stored value is the bare type and not the text with the caption shown in the edit.
        EXPECT_EQ(man.GetTblInfo("W")->TableType, c.Type);
    }
}

TEST_F(TblEditForm_, FoxProNeedsTheEngineVersion)
{
    auto form = Open("W");
    // The form asks this function for the version of the engine, so the test can replace it: 300
    // is too old for the 4.0 named in the box, and 400 is enough.
    form->EngineVersion = [] { return 300; };
    form->DbAliasCmb->setCurrentText("NOSUCHDB");
    ASSERT_GE(form->DBMSCmb->findData(2), 0);
    shown.clear();
    form->DBMSCmb->setCurrentIndex(form->DBMSCmb->findData(2));
    EXPECT_EQ(shown, QStringList{"Для работы с индексами FoxPro нужен BDE 4.0 (или выше)"});
    form->EngineVersion = [] { return 400; };
    shown.clear();
    // Goes to another type first, because setting the line that is already current emits no change
    // and the check would not run again.
    form->DBMSCmb->setCurrentIndex(form->DBMSCmb->findData(1));
    form->DBMSCmb->setCurrentIndex(form->DBMSCmb->findData(2));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(TblEditForm_, CatalogueOpensTheEditorThroughTheService)
{
    // Without the window library the catalogue says so in its own box.
    EXPECT_FALSE(man.EditTblInfo(nullptr, man.FindItem("W"), nullptr, false));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("Таблица:  ***")) << shown[0].toStdString();

    RegisterTableEditorWindows();
    QString title;
    // Queued before the call below, which blocks in the modal editor until Cancel is clicked.
    QTimer::singleShot(0, [&title] {
        if (auto* form = qobject_cast<TTblEditForm*>(QApplication::activeModalWidget())) {
            title = form->windowTitle();
            form->CancelBtn->click();
        }
    });
    EXPECT_FALSE(man.EditTblInfo(nullptr, man.FindItem("W"), nullptr, true));
    EXPECT_EQ(title, "Описание таблицы:  W");
    ReleaseTableEditorWindows();
}

} // namespace

namespace {

// Answers the next modal field chooser: picks the line, ticks the boxes
// asked for, confirms.
void AnswerFieldChooser(int line, bool descending, bool nullsFirst)
{
    // The values are captured by copy because this function returns before the chooser opens. It
    // must be called ahead of whatever opens the chooser.
    QTimer::singleShot(0, [=] {
        auto* chooser = qobject_cast<TSelFieldForm*>(QApplication::activeModalWidget());
        if (!chooser)
            return;
        chooser->SetCurrentLine(line);
        chooser->cbSortDesc->setChecked(descending);
        chooser->cbNullsFirst->setChecked(nullsFirst);
        chooser->OkBtn->click();
    });
}

TEST_F(TblEditForm_, FieldChoosersBuildKeysAndSortFields)
{
    auto form = Open("W");
    form->TblPage->setCurrentWidget(form->IndexesSheet);
    AnswerFieldChooser(1, false, false);  // ID CODE NAME QTY MEMO
    form->IndexKeyBtn->click();
    EXPECT_EQ(form->IndexKeyEdit->text(), "ID;CODE");
    EXPECT_TRUE(form->SaveBtn->isEnabled());

    // Both boxes are ticked in the first two cases, but the place of the nulls is written for
    // server 7 and left out for server 4. Ascending order adds no word of its own: "QTY NULLS
    // FIRST".
    const struct {
        int Server;
        int Line;
        bool Desc, NullsFirst;
        const char* Result;
    } cases[] = {{4, 2, true, true, "NAME DESC"},
                 {7, 2, true, true, "NAME DESC NULLS FIRST"},
                 {7, 3, false, true, "QTY NULLS FIRST"},
                 {4, 3, false, false, "QTY"}};
    for (const auto& c : cases) {
        Info.ServerType = uint8_t(c.Server);
        AnswerFieldChooser(c.Line, c.Desc, c.NullsFirst);
        EXPECT_EQ(SelectSortField(Info, nullptr, "code", {}), c.Result) << c.Server << c.Line;
    }
    QTimer::singleShot(0, [] {
        if (auto* chooser = qobject_cast<TSelFieldForm*>(QApplication::activeModalWidget()))
            chooser->CancelBtn->click();
    });
    // Cancelling gives an empty text, not the field that was passed in.
    EXPECT_EQ(SelectSortField(Info, nullptr, "code", {}), "");

    // Over a table form's description: the table's fields, then the form's
    // calculated columns, its lookup columns only when asked.
    TTfInfoBase tf;
    tf.TblAlias = "W";
    // One column of each kind. A column of kind 0 refers to a field of the table by FieldName,
    // while the other two have a name of their own in CalcName.
    for (auto [kind, name, title] : {std::tuple{1, "X_SUM", "Сумма"}, std::tuple{2, "X_UNIT", "Единица"},
                                     std::tuple{0, "CODE", "Код"}}) {
        TTfColumn* column = tf.Columns.Add();
        column->ColumnKind = uint8_t(kind);
        (kind == 0 ? column->FieldName : column->CalcName) = name;
        column->Title = title;
    }
    const struct {
        bool WithLookup;
        int Line;
        const char* Name;
        const char* Caption;
    } columns[] = {{false, 5, "X_SUM", "Сумма"}, {true, 6, "X_UNIT", "Единица"}, {false, 6, "", ""},
                   {true, 1, "CODE", "Поле CODE"}};
    for (const auto& c : columns) {
        // Starts at an impossible count, so a chooser that did not come up fails the comparison
        // below.
        int lines = -1;
        QTimer::singleShot(0, [&lines, line = c.Line] {
            auto* chooser = qobject_cast<TSelFieldForm*>(QApplication::activeModalWidget());
            if (!chooser)
                return;
            lines = chooser->LineCount();
            if (line >= lines) {
                chooser->CancelBtn->click();
                return;
            }
            chooser->SetCurrentLine(line);
            chooser->OkBtn->click();
        });
        QString caption;
        EXPECT_EQ(SelectTfInfoField(tf, "CODE", c.WithLookup, nullptr, &caption, &man), c.Name) << c.Line;
        EXPECT_EQ(caption, c.Caption) << c.Line;
        EXPECT_EQ(lines, c.WithLookup ? 7 : 6) << c.Line;
    }
}

} // namespace
