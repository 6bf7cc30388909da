// The chooser "Бизнес-процедуры": its rows in two columns, the group box,
// sorting by a header click, the count, OK, cancel and an empty catalogue;
// the procedure-chooser service the editors call.
#include "Screenshots.h"
#include "../procedures/CatalogueTestUtil.h"

#include "commonwin/ModalRun.h"
#include "procedures/BPMan.h"
#include "procedureswin/SelBPForm.h"
#include "tableforms/TTypeEdit.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

using namespace Qt::StringLiterals;

class SelBPForm_ : public CatalogueFixture {
protected:
    SelBPForm_() { RegisterProcedureWindows(); }
    ~SelBPForm_() override { ReleaseProcedureWindows(); }
    void Make(std::initializer_list<std::array<const char*, 3>> procs)
    {
        const QString path = MakeDat(u"BP.DAT"_s, "BP", 50, [&](TConfigBase& base) {
            for (const auto& p : procs) {
                TBPInfo info;
                info.Group = QString::fromUtf8(p[0]);
                info.Alias = QString::fromUtf8(p[1]);
                info.Caption = QString::fromUtf8(p[2]);
                info.SaveToBase(base);
            }
        });
        man.AddDatFile(path, 50);
    }
    // The chosen procedure's full alias, or nothing. Over the test's
    // catalogue, or, as the editors ask, over the program's.
    bool Choose(QString& alias, const std::function<int(TSelBPForm&)>& script, bool asEditors = false)
    {
        TModalPresenterScope presenter([&](QDialog& d) {
            auto& form = dynamic_cast<TSelBPForm&>(d);
            form.show();
            QApplication::processEvents();
            return script(form);
        });
        if (asEditors)
            return TService<IBPChooser>::Get().Call(nullptr, alias);
        std::shared_ptr<TBPInfo> chosen = SelectBusinessProc(man);
        if (chosen)
            alias = chosen->GetFullAlias();
        return chosen != nullptr;
    }
    TBPMan man;
    static QStringList Rows(const TSelBPForm& form)
    {
        QStringList out;
        for (int i = 0; i < form.ListBox->count(); ++i)
            out << form.ListBox->item(i)->text();
        return out;
    }
};

TEST_F(SelBPForm_, ChoosingSortingAndFiltering)
{
    Make({{"Склад", "Приход", "Поступление товаров на склад"},
          {"Склад", "Расход", "Отпуск товаров со склада"},
          {"Основная", "Печать", "Печать документов"},
          {"Касса", "Ордер", "Приходный кассовый ордер"}});
    QString alias;
    ASSERT_TRUE(Choose(alias, [](TSelBPForm& form) {
        EXPECT_EQ(form.windowTitle(), u"Бизнес-процедуры"_s);
        EXPECT_EQ(form.Label1->text(), u"Группа процедур:"_s);
        EXPECT_EQ(form.HeaderControl->model()->headerData(0, Qt::Horizontal).toString(), u"Псевдоним"_s);
        EXPECT_EQ(form.HeaderControl->model()->headerData(1, Qt::Horizontal).toString(), u"Описание"_s);
        EXPECT_EQ(form.cbGroup->count(), 4);
        EXPECT_EQ(form.cbGroup->itemText(0), QString());
        EXPECT_EQ(form.StatusLabel->text(), u"4 шаблон(а,ов)"_s);
        EXPECT_EQ(form.ListBox->currentRow(), 0);
        SaveScreenshot(&form, u"selbpform_all"_s);
        // Sorted by caption, then narrowed to a group: captions.
        form.HeaderControlSectionClick(1);
        EXPECT_EQ(Rows(form).first(), u"Отпуск товаров со склада"_s);
        form.cbGroup->setCurrentIndex(form.cbGroup->findText(u"Склад"_s));
        EXPECT_EQ(Rows(form), QStringList({u"Отпуск товаров со склада"_s, u"Поступление товаров на склад"_s}));
        form.ListBox->setCurrentRow(1);
        SaveScreenshot(&form, u"selbpform_group_by_caption"_s);
        form.OkBtn->click();
        return form.result();
    }));
    EXPECT_EQ(alias, u"Склад.Приход"_s);

    alias = u"прежний"_s;
    EXPECT_FALSE(Choose(alias, [](TSelBPForm& form) {
        form.CancelBtn->click();
        return form.result();
    }));
    EXPECT_EQ(alias, u"прежний"_s);

    // OK with no row selected closes as cancelled.
    EXPECT_FALSE(Choose(alias, [](TSelBPForm& form) {
        form.ListBox->setCurrentRow(-1);
        form.OkBtnClick();
        return form.result();
    }));

    // A procedure of the default group: its alias alone.
    ASSERT_TRUE(Choose(alias, [](TSelBPForm& form) {
        form.cbGroup->setCurrentIndex(form.cbGroup->findText(u"Основная"_s));
        EXPECT_EQ(Rows(form), QStringList({u"Печать"_s}));
        form.OkBtnClick();
        return form.result();
    }));
    EXPECT_EQ(alias, u"Печать"_s);
}

// A procedure file with no procedures: the window still opens, empty.
TEST_F(SelBPForm_, AnEmptyCatalogue)
{
    Make({});
    QString alias;
    bool shown = false;
    EXPECT_FALSE(Choose(alias, [&](TSelBPForm& form) {
        shown = true;
        EXPECT_EQ(form.ListBox->count(), 0);
        EXPECT_FALSE(form.OkBtn->isEnabled());
        EXPECT_EQ(form.StatusLabel->text(), u"0 шаблон(а,ов)"_s);
        SaveScreenshot(&form, u"selbpform_empty"_s);
        form.OkBtnClick();
        return form.result();
    }));
    EXPECT_TRUE(shown) << boxes.join(u'\n').toStdString();
    EXPECT_TRUE(alias.isEmpty());
}

// The editors' service over the program's catalogue whose procedure file is
// missing: the error is shown, nothing chosen, no window.
TEST_F(SelBPForm_, TheEditorsServiceShowsAMissingFile)
{
    QString alias = u"прежний"_s;
    EXPECT_FALSE(Choose(alias, [](TSelBPForm& form) {
        ADD_FAILURE() << "no window over a missing file";
        return form.result();
    }, true));
    EXPECT_EQ(alias, u"прежний"_s);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(u"Не могу открыть файл с описаниями бизнес-процедур:\n"_s))
        << boxes[0].toStdString();
}

}  // namespace
