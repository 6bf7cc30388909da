// The window "Заполнение таблицы данными" over a real embedded Firebird
// source and a folder of Paradox tables, opened the way the table editor
// opens it: the remembered database, the pairs and their marks, the
// button that runs the load, the query options, and Cancel in the question.
#include "../Screenshots.h"
#include "../tables/XTableWriteFixture.h"

#include "common/DatabaseConnectSave.h"
#include "database/ParadoxTable.h"
#include "tables/TblLoad.h"
#include "tableswin/TblLoadForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

class TblLoadForm_ : public xwrite::TWriteFixture {
protected:
    TblLoadForm_()
    {
        Db.Exec("CREATE TABLE CLIENTS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), CITY VARCHAR(20))");
        xwrite::DescribeTable(Clients, "CLIENTS", {{"ID", 0}, {"NAME", 1}, {"CITY", 1}}, "ID");
        CreateParadoxTable(Files.path() + QStringLiteral("/CLIENTS.DB"), {"ID", "NAME", "PHONE"}, {5, 10, 10},
                           {{"1", "Иванов", "111"}, {"2", "Петров", "222"}});
        CreateParadoxTable(Files.path() + QStringLiteral("/OTHER.DB"), {"CODE", "TITLE"}, {5, 10}, {{"1", "x"}});
        TSession::Default().AddAlias({"PXFILES", "STANDARD", {"PATH=" + Files.path()}});
        LastLoadSourceAlias.clear();
        RegisterTblLoadWindow();
    }
    ~TblLoadForm_() override
    {
        ReleaseTblLoadWindow();
        LastLoadSourceAlias.clear();
        DATABASE_CONNECT_SAVE::FreeSessionDatabases();
        TSession::Default().DeleteAlias("PXFILES");
    }
    // Runs the action on the window once it is up, then closes it by Cancel
    // unless the action closed it.
    bool RunInWindow(TXTable& target, const QString& alias, std::function<void(TTblLoadForm&)> action)
    {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<TTblLoadForm*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            seen = true;
            action(*form);
            if (form->isVisible())
                form->CancelBtn->click();
        });
        const bool loaded = LoadTableFromSource(&target, false, alias, nullptr);
        EXPECT_TRUE(seen);
        return loaded;
    }
    QString Rows() const
    {
        return ServerText("SELECT COALESCE(LIST(ID || ':' || COALESCE(NAME, '-'), ','), '') FROM "
                          "(SELECT * FROM CLIENTS ORDER BY ID)");
    }

    QTemporaryDir Files;
    TTblInfo Clients;
    // The question about the old data is answered so; other boxes by OK.
    int question = IDNO;
    QStringList shown;
    TMessageBoxPresenterScope answering{[this](const TMessageBoxRequest& r) {
        shown << r.text;
        return (r.flags & 0x0F) == MB_YESNOCANCEL ? question : IDOK;
    }};
};

TEST_F(TblLoadForm_, AParadoxSourceFoundPairedAndLoaded)
{
    TXTable target;
    target.SetTblInfo(&Clients);
    const bool loaded = RunInWindow(target, QStringLiteral("PXFILES"), [&](TTblLoadForm& form) {
        EXPECT_EQ(form.windowTitle(), "Заполнение таблицы данными: CLIENTS");
        EXPECT_EQ(form.SrcAliasCmb->currentText(), "PXFILES");
        EXPECT_EQ(form.SrcTableCmb->currentText(), "CLIENTS.DB");
        EXPECT_EQ(form.SrcFieldsList->count(), 3);
        EXPECT_EQ(form.DstStatusBar->text(), "Полей: 3   Отмечено: 2");
        EXPECT_EQ(form.SrcStatusBar->text(), "Полей: 3   Отмечено: 2");
        EXPECT_TRUE(form.OkBtn->isEnabled());
        EXPECT_FALSE(form.edWhere->isEnabled());
        EXPECT_FALSE(form.cbOneServer->isEnabled());
        form.DstFieldsList->setFocus();
        form.DstFieldsList->setCurrentRow(1);
        SaveScreenshot(&form, QStringLiteral("tblload_fields"));
        form.Pages->setCurrentWidget(form.DataSourcePage);
        form.cbUseQuery->click();
        EXPECT_TRUE(form.edWhere->isEnabled());
        SaveScreenshot(&form, QStringLiteral("tblload_source"));
        form.cbUseQuery->click();
        form.OkBtn->click();
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_TRUE(loaded);
    EXPECT_EQ(Rows(), "1:Иванов,2:Петров");
    EXPECT_EQ(LastLoadSourceAlias, "PXFILES");
    // The summary box came after the question about the old data.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Удалить из таблицы старые данные?")));
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Данные успешно перенесены."))) << shown[1].toStdString();
}

TEST_F(TblLoadForm_, PairsMadeByHandAndCancelInTheQuestion)
{
    TXTable target;
    target.SetTblInfo(&Clients);
    const bool loaded = RunInWindow(target, QStringLiteral("PXFILES"), [&](TTblLoadForm& form) {
        // A table without equal names: nothing to run until a pair is made.
        const int other = form.SrcTableCmb->findText(QStringLiteral("OTHER.DB"));
        ASSERT_GE(other, 0);
        form.SrcTableCmb->setCurrentIndex(other);
        emit form.SrcTableCmb->activated(other);
        EXPECT_EQ(form.SrcStatusBar->text(), "Полей: 2   Отмечено: 0");
        EXPECT_FALSE(form.OkBtn->isEnabled());
        form.DstFieldsList->setCurrentRow(0);
        form.SrcFieldsList->setCurrentRow(0);
        emit form.SrcFieldsList->itemDoubleClicked(form.SrcFieldsList->item(0));
        EXPECT_TRUE(form.OkBtn->isEnabled());
        EXPECT_EQ(form.DstStatusBar->text(), "Полей: 3   Отмечено: 1");
        SaveScreenshot(&form, QStringLiteral("tblload_hand_pair"));
        // Delete in the destination list removes the pair; Space in the
        // source list makes it again.
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(form.DstFieldsList, &del);
        EXPECT_FALSE(form.OkBtn->isEnabled());
        form.SrcFieldsList->setCurrentRow(0);
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(form.SrcFieldsList, &space);
        EXPECT_TRUE(form.OkBtn->isEnabled());
        // The second double click on the same pair removes it.
        emit form.SrcFieldsList->itemDoubleClicked(form.SrcFieldsList->item(0));
        EXPECT_FALSE(form.OkBtn->isEnabled());
        form.SrcFieldsList->setCurrentRow(0);
        emit form.SrcFieldsList->itemDoubleClicked(form.SrcFieldsList->item(0));
        ASSERT_TRUE(form.OkBtn->isEnabled());
        // Cancel in the question: nothing loaded, the window stays.
        question = IDCANCEL;
        form.OkBtn->click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(shown, QStringList{QStringLiteral("Удалить из таблицы старые данные?")});
    });
    EXPECT_FALSE(loaded);
    EXPECT_EQ(Rows(), "");
    EXPECT_TRUE(LastLoadSourceAlias == "PXFILES");
}

}  // namespace
