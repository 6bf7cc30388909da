// "Описание таблицы" over a TBLMAN.DAT made here and a real embedded
// Firebird: typing and server-type changes save nothing, the checks of a
// save focus their controls, commands report success only after success,
// the title bar's close asks, and every page is pictured.
#include "../Screenshots.h"
#include "../tables/XTableWriteFixture.h"

#include "configbase/ConfigBase.h"
#include "tables/TblMan.h"
#include "tableswin/TblEditForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QTextEdit>

#include <deque>

namespace {

// Types the text into the widget key by key, as a user does.
void TypeKeys(QWidget* widget, const QString& text)
{
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

class TblEditForm_ : public xwrite::TWriteFixture {
protected:
    TblEditForm_()
    {
        TService<IMetaDataChanges>::Register(&m_changes);
        dat = dir.filePath("TBLMAN.DAT");
        TConfigBase base;
        EXPECT_TRUE(base.Create(dat, 512));
        base.SetVersion(86, QStringLiteral("TB"));
        Info.IndexCreation = 1;
        for (int i = 0; i < Info.Fields.Count(); ++i)
            Info.Fields.GetItem(i)->Caption = QStringLiteral("Поле ") + Info.Fields.GetItem(i)->FieldName;
        Info.Indexes.GetItem(0)->Caption = QStringLiteral("Первичный ключ");
        Info.WriteParts(base, -1, false);
        TTblInfo other;
        xwrite::DescribeTable(other, "OTHER", {{"ID", 0}}, "ID");
        other.WriteParts(base, -1, false);
        base.Close();
        man.SetUsePriorities(false);
        man.SetDatFiles({{dat, 0}});
    }
    ~TblEditForm_() override { TService<IMetaDataChanges>::Register(nullptr); }

    QByteArray DatBytes() const
    {
        QFile f(dat);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    std::unique_ptr<TTblEditForm> Open(const QString& alias)
    {
        TTblInfo info;
        man.GetItemTblInfo(man.FindItem(alias), info);
        auto form = std::make_unique<TTblEditForm>(man, info, QStringList{"XWDB", "TALVEK"}, false);
        form->show();
        QApplication::processEvents();
        return form;
    }

    struct TRecordedChanges : IMetaDataChanges {
        QStringList* Lines;
        explicit TRecordedChanges(QStringList* lines) : Lines(lines) {}
        void Write(const QString& m, const QString&) override { *Lines << m; }
    } m_changes{&audit};

    QStringList audit;
    QStringList shown;  // text of every box, in order
    std::deque<int> answers;
    TMessageBoxPresenterScope answering{[this](const TMessageBoxRequest& r) {
        shown << r.text;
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
    form->DBMSCmb->setCurrentIndex(form->DBMSCmb->findData(3));
    form->DBMSCmb->setCurrentIndex(form->DBMSCmb->findData(4));

    EXPECT_EQ(DatBytes(), before);
    EXPECT_TRUE(audit.isEmpty());
    EXPECT_TRUE(form->SaveBtn->isEnabled());

    form->SaveBtn->click();
    EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
    EXPECT_FALSE(form->SaveBtn->isEnabled());
    EXPECT_EQ(audit.size(), 1);
    EXPECT_EQ(man.GetTblInfo("W")->TableName, "W_NEW");
    EXPECT_TRUE(form->Saved());
}

TEST_F(TblEditForm_, SaveChecksFocusTheirControls)
{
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
        shown.clear();
        answers = c.Answers;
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
            EXPECT_TRUE(focus->hasFocus() || QApplication::focusWidget() == focus ||
                        focus->isAncestorOf(QApplication::focusWidget()));
        } else {
            EXPECT_EQ(man.GetTblInfo("W")->DbAlias, "");
        }
    }
}

TEST_F(TblEditForm_, FieldAndIndexChecksStopTheSave)
{
    auto form = Open("W");
    form->FieldList->setCurrentRow(1);
    form->FieldNameEdit->setText("код");
    EXPECT_FALSE(form->SaveDescription());
    EXPECT_EQ(shown.value(0), "Неверное имя поля");
    EXPECT_EQ(form->TblPage->currentWidget(), form->FieldsSheet);
    form->FieldNameEdit->setText("code2");
    form->FldAliasEdit->setText("Код");
    form->IndexNameEdit->setText("  ");
    shown.clear();
    EXPECT_FALSE(form->SaveDescription());
    EXPECT_EQ(shown.value(0), "Не задано имя индекса");
    EXPECT_EQ(form->TblPage->currentWidget(), form->IndexesSheet);
    form->IndexNameEdit->setText("pk_w");
    shown.clear();
    EXPECT_TRUE(form->SaveDescription()) << shown.join('|').toStdString();
    const auto read = man.GetTblInfo("W");
    EXPECT_EQ(read->Fields.GetItem(1)->FieldName, "CODE2");
    EXPECT_EQ(read->Fields.GetItem(1)->Alias, "Код");
    EXPECT_EQ(read->Indexes.GetItem(0)->IndexName, "PK_W");
}

TEST_F(TblEditForm_, IndexPageFollowsPrimaryAndServerType)
{
    auto form = Open("W");
    EXPECT_TRUE(form->IndexPrimary->isChecked());
    EXPECT_TRUE(form->IndexUniq->isChecked());
    EXPECT_FALSE(form->IndexUniq->isEnabled());
    EXPECT_FALSE(form->IndexCaseInsensitive->isEnabled());  // InterBase
    form->NewIndexBtn->click();
    form->IndexPrimary->setChecked(true);
    EXPECT_EQ(shown.value(0), "Уже есть первичный индекс!");
    EXPECT_FALSE(form->IndexPrimary->isChecked());

    form->DbAliasCmb->setCurrentText("NOWHERE");  // unknown: the combined list
    form->DBMSCmb->setCurrentIndex(form->DBMSCmb->findData(0));
    EXPECT_FALSE(form->IndexFileNameEdit->isEnabled());
    EXPECT_FALSE(form->IndexKeyTypeRgr->isEnabled());
    EXPECT_TRUE(form->IndexCaseInsensitive->isEnabled());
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
    Db.Exec("DROP TABLE W");
    auto form = Open("W");
    form->CreatTableBtn->click();
    EXPECT_EQ(shown, QStringList{"Таблица успешно создана"});
    EXPECT_EQ(ServerText("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'W'"), "1");

    // An index over a column the table lacks fails: no success box.
    form->NewIndexBtn->click();
    form->IndexNameEdit->setText("BY_NOTHING");
    form->IndexKeyEdit->setText("NO_SUCH_COLUMN");
    shown.clear();
    form->CreatIndexBtn->click();
    EXPECT_FALSE(shown.contains("Индекс успешно создан.")) << shown.join('|').toStdString();
    EXPECT_EQ(man.GetTblInfo("W")->Indexes.Count(), 2);  // saved before the command

    shown.clear();
    answers = {IDNO};
    form->DeleteTable->click();
    EXPECT_EQ(shown, QStringList{"Удалить таблицу?"});
    EXPECT_EQ(ServerText("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'W'"), "1");
    shown.clear();
    form->DeleteTable->click();
    EXPECT_EQ(shown, (QStringList{"Удалить таблицу?", "Таблица успешно удалена"}));
    EXPECT_EQ(ServerText("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'W'"), "0");
}

TEST_F(TblEditForm_, TitleBarCloseAsksLikeCancel)
{
    auto form = Open("W");
    form->TblDescEdit->setFocus();
    TypeKeys(form->TblDescEdit, "x");
    answers = {IDCANCEL};
    form->close();
    EXPECT_EQ(shown, QStringList{"Сохранить изменения?"});
    EXPECT_TRUE(form->isVisible());
    answers = {IDNO};
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(audit.isEmpty());
}

TEST_F(TblEditForm_, PagesPictured)
{
    auto form = Open("W");
    form->FieldList->setCurrentRow(1);
    for (QWidget* page : {form->TblSheet, form->FieldsSheet, form->IndexesSheet, form->TblSpecialSheet}) {
        form->TblPage->setCurrentWidget(page);
        SaveScreenshot(form.get(), "tbledit_" + form->TblPage->tabText(form->TblPage->indexOf(page)));
    }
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
        form->FldNoNullRbtn->setChecked(true);
        shown.clear();
        form->FldAllowNullRbtn->click();
        EXPECT_EQ(shown.size(), c.Refused ? 1 : 0);
        if (c.Refused)
            EXPECT_EQ(shown.value(0), "Поле ID не может быть пустым, т.к. входит в первичный индекс.");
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
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(form.isVisible());
}

} // namespace
