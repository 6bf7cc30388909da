// The CSV export dialog and the KLADR import dialog offscreen, over a real
// embedded Firebird: what each shows at start, the gestures that reach the
// logic (settings, marks, the region list), and their pictures when
// TALVEK_SCREENSHOTS names a folder.
#include "../Screenshots.h"
#include "../UserKeys.h"
#include "../exchange/CsvFixture.h"
#include "../exchange/KladrFixture.h"

#include "controls/GetButton.h"
#include "controls/GetListView.h"
#include "exchangewin/FImportKladr.h"
#include "exchangewin/FrmExp.h"
#include "exchangewin/FrmExpCsv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// Drives the CSV export and KLADR import dialogs as a user would and checks what their widgets,
// message boxes and files then hold. The fixtures supply the table or the classifier files, and
// Open or Prepare points a dialog at them and shows it. Tests then set texts, call the click
// handlers directly or send key and mouse events. Message boxes are answered from Answers and
// recorded in Boxes, so Answers must be set before the gesture that asks.
void PressEnter(QWidget* widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(widget, &press);
}

// Sends a left press and release at the widget's centre. The buttons held are the left one during
// the press and none at the release, as Qt reports a real click; sendEvent returns only after the
// handlers have run.
void Click(QWidget* widget)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void Shot(QWidget& widget, const char* name)
{
    SaveScreenshot(&widget, QString::fromUtf8(name));
}

class CsvDialogTest : public TCsvTableFixture {
protected:
    // The settings file is named before Prepare, because the tests expect a stored default to be
    // applied by the time this returns.
    void Open(TfrmExpCSV& dialog)
    {
        dialog.Export().SettingsFile = ConfigPath;
        dialog.Prepare(&Table);
        dialog.show();
        // Lets the events queued by show run, so that the checks see a laid out window.
        QCoreApplication::processEvents();
    }
};

class KladrDialogTest : public TKladrFixture {
protected:
    // The database and the query file are set before the dialog is shown, so no handler runs
    // without them.
    void Prepare(TFImportKladr& dialog)
    {
        dialog.WorkDatabase = Db.Alias;
        dialog.QueryFile = QueryFile;
        dialog.show();
        QCoreApplication::processEvents();
    }
    // Gathers the marks in list order: 0 is an excluded region, 1 localities only, and 2 appears
    // only after a streets file is named.
    static QList<int> States(const TFImportKladr& dialog)
    {
        QList<int> states;
        for (int i = 0; i < dialog.RegionsList->count(); ++i)
            states << dialog.RegionState(i);
        return states;
    }
};

}  // namespace

TEST_F(CsvDialogTest, SettingsTicksAndTheDefault)
{
    {
        // The setting is stored through a separate export object that is gone before the dialog
        // opens, so the dialog can only learn of it from the settings file.
        TCsvExport keep;
        keep.SettingsFile = ConfigPath;
        keep.Prepare(&Table);
        keep.Rows[2].Checked = false;
        keep.Rows[1].Caption = QStringLiteral("Наименование");
        keep.SaveSetting("Короткая");
        keep.WriteDefaultSettingName("Короткая");
    }
    TfrmExpCSV dialog;
    Open(dialog);
    // Stops here on a wrong count, since item(1) and item(2) below would be null in a shorter
    // list.
    ASSERT_EQ(dialog.lvExportFields->count(), 4);
    EXPECT_EQ(dialog.cbFieldsConfig->currentText(), "Короткая") << "the default is applied at opening";
    EXPECT_TRUE(dialog.cbDefaultFields->isChecked());
    EXPECT_EQ(dialog.lvExportFields->item(1)->text(), "Наименование");
    EXPECT_EQ(dialog.lvExportFields->item(2)->checkState(), Qt::Unchecked);
    // Of the four rows only Rows[2] was unticked in the stored setting, which leaves three.
    EXPECT_EQ(dialog.sbExportNew->currentMessage(), "Полей: 4   Отмечено: 3");
    EXPECT_EQ(dialog.deTable->text(), "T_CSV.csv");
    EXPECT_EQ(dialog.lCodePage->text(), "Кодировка файла: Кириллица Windows (CP1251)");
    // The file's separators and dates are the Russian settings, whatever
    // the environment's locale.
    EXPECT_EQ(dialog.Locale.Separator, u';');
    // With a decimal comma the fields need another separator, or 1,5 would read as two fields.
    EXPECT_EQ(dialog.Locale.DecimalSeparator, u',');
    EXPECT_EQ(dialog.Locale.DateFormat, "dd.mm.yyyy");
    // The first column is the name the file's header line writes: a CSV
    // name, where the DBF dialog names it in the DBF file.
    EXPECT_EQ(dialog.ColumnHead(0)->text(), "Имя в CSV");
    EXPECT_EQ(TfrmExp().ColumnHead(0)->text(), "Имя в DBF");
    // The source names and types are read whole: their columns are as wide
    // as their longest values.
    QLabel* typeHead = nullptr;
    // The heading is found by its text, and the check after the loop keeps a missing one from
    // being dereferenced.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Тип/подтип"))
            typeHead = label;
    ASSERT_TRUE(typeHead);
    const QFontMetrics metrics(dialog.lvExportFields->font());
    for (int i = 0; i < dialog.lvExportFields->count(); ++i) {
        const QString type = dialog.lvExportFields->item(i)->data(Qt::UserRole + 2).toString();
        // The heading's width stands for the column's; 8 pixels are added to each text so that it
        // doesn't touch the edge.
        EXPECT_LE(metrics.horizontalAdvance(type) + 8, typeHead->width()) << type.toStdString();
    }
    Shot(dialog, "csv_dialog_settings");

    // Saved under another name: the box clears, the stored default stays.
    dialog.AskSettingName = [](QString& name) {
        // The spaces around the name are there to be trimmed: the box must show it without them.
        name = QStringLiteral("  Другая ");
        return true;
    };
    dialog.bSaveFieldsClick();
    EXPECT_EQ(dialog.cbFieldsConfig->currentText(), "Другая");
    EXPECT_FALSE(dialog.cbDefaultFields->isChecked());
    EXPECT_EQ(dialog.Export().DefaultSettingName(), "Короткая");

    dialog.bSelectAllClick();
    EXPECT_EQ(dialog.sbExportNew->currentMessage(), "Полей: 4   Отмечено: 4");
    // Going back to the stored default ticks the box again, which shows that the tick follows the
    // chosen setting.
    dialog.cbFieldsConfig->setCurrentIndex(dialog.cbFieldsConfig->findText("Короткая"));
    EXPECT_TRUE(dialog.cbDefaultFields->isChecked());
    Answers = {IDYES};
    dialog.bDeleteFieldsClick();
    ASSERT_FALSE(Boxes.empty());
    // The last box is read because Boxes was not cleared since the dialog opened.
    EXPECT_EQ(Boxes.back().text, "Удалить настройку 'Короткая'?");
    EXPECT_EQ(dialog.cbFieldsConfig->currentIndex(), -1);
    EXPECT_FALSE(dialog.bDeleteFields->isEnabled());
    // The deleted setting was also the default, so the stored default name must go with it.
    EXPECT_EQ(dialog.Export().DefaultSettingName(), "");
}

TEST_F(CsvDialogTest, EnterChecksTheFileName)
{
    TfrmExpCSV dialog;
    Open(dialog);
    // A trailing dot counts as an extension, an empty one, so "out." is refused while "noext"
    // passes. The extension is compared without regard to case, and a forbidden character is
    // reported as a bad name.
    struct TCase {
        const char* Name;
        const char* Box;
        bool Written;  // the file is there under the name as typed
    } cases[] = {
        {"out.txt", "Расширение файла должно быть .csv", false},
        {"a|b.csv", "Неправильное имя файла", false},
        {"a>b", "Неправильное имя файла", false},
        {"", "Неправильное имя файла", false},
        {"out.", "Расширение файла должно быть .csv", false},
        {"ok.CSV", "Экспорт завершён успешно", true},
        {"noext", "Экспорт завершён успешно", true},
    };
    for (const TCase& c : cases) {
        Boxes.clear();
        Answers = {IDOK};
        // An empty name is kept empty, since joining it to the folder would give the folder's own
        // path.
        const QString name = *c.Name ? dir.filePath(QString::fromUtf8(c.Name)) : QString();
        dialog.deTable->setText(name);
        PressEnter(dialog.deTable);
        ASSERT_EQ(Boxes.size(), 1u) << c.Name;
        EXPECT_EQ(Boxes[0].text, QString::fromUtf8(c.Box)) << c.Name;
        // One dialog serves all cases, so the button must also come back on for a good name after
        // the refused ones.
        EXPECT_EQ(dialog.OkBtn->isEnabled(), c.Written) << c.Name;
        EXPECT_EQ(QFileInfo(name).isFile(), c.Written) << c.Name;
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("noext.csv"))) << "written without .csv";
}

TEST_F(CsvDialogTest, EscDuringAnEditEndsTheEditOnly)
{
    TfrmExpCSV dialog;
    Open(dialog);
    dialog.activateWindow();
    // The editor is looked up below as the focus widget, and Qt has none until the window is
    // active.
    ASSERT_TRUE(WaitUntilSettled(&dialog));
    QListWidgetItem* item = dialog.lvExportFields->item(1);
    dialog.lvExportFields->setCurrentItem(item);
    dialog.lvExportFields->editItem(item);
    QCoreApplication::processEvents();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Другое"));
    // A QDialog closes on Escape by default, so a key that got past the editor would hide the
    // window.
    PressUserKey(Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(item->text(), "NAME") << "the edit is dropped";
}

TEST_F(CsvDialogTest, TheBrowsedFolderKeepsTheFileName)
{
    TfrmExpCSV dialog;
    Open(dialog);
    QString started;
    // Stands in for the folder dialog: it notes the folder offered at the start and returns the
    // test's own as the choice.
    dialog.AskFolder = [&](const QString& start) {
        started = start;
        return dir.path();
    };
    dialog.deTable->setText(QStringLiteral("/tmp/out.csv"));
    dialog.deTableButtonClick();
    EXPECT_EQ(started, "/tmp");
    EXPECT_EQ(dialog.deTable->text(), dir.path() + "/out.csv");
    // A bare folder typed in: the name chosen before comes back.
    dialog.deTable->setText(QStringLiteral("/tmp/"));
    dialog.deTableButtonClick();
    EXPECT_EQ(dialog.deTable->text(), dir.path() + "/out.csv");
    // An empty answer is how a cancelled choice is told.
    dialog.AskFolder = [](const QString&) { return QString(); };
    dialog.deTableButtonClick();
    EXPECT_EQ(dialog.deTable->text(), dir.path() + "/out.csv") << "a cancelled dialog changes nothing";
}

TEST_F(KladrDialogTest, StartRegionListAndTheMarks)
{
    TFImportKladr dialog(nullptr, 96);
    Prepare(dialog);
    EXPECT_TRUE(dialog.fneKladr->isEnabled());
    EXPECT_FALSE(dialog.fneStreet->isEnabled());
    EXPECT_FALSE(dialog.btnOK->isEnabled());
    EXPECT_FALSE(dialog.btnLoadRegions->isEnabled());
    EXPECT_FALSE(dialog.PanelLegenda->isVisible());
    // The mode tells what the next press does: in mode 2 it sets every region to 1, in mode 1 to
    // 2.
    EXPECT_EQ(dialog.CheckAllMode(), 2);
    Shot(dialog, "kladr_start");

    // A name without extension enables only its code page box.
    dialog.fneKladr->SetText(Kladr.chopped(4));
    EXPECT_TRUE(dialog.cbCodePageKladr->isEnabled());
    EXPECT_FALSE(dialog.btnLoadRegions->isEnabled());
    dialog.fneKladr->SetText(Kladr);
    EXPECT_TRUE(dialog.btnLoadRegions->isEnabled());
    EXPECT_TRUE(dialog.btnOK->isEnabled());
    // Index 1 maps to 0x26, as the last test checks.
    EXPECT_EQ(dialog.cbCodePageKladr->currentIndex(), 1) << "written in code page 866";

    dialog.btnLoadRegionsClick();
    ASSERT_EQ(dialog.RegionsList->count(), 3);
    EXPECT_EQ(dialog.RegionsList->item(1)->text(), "77 Москва г");
    // Codes are kept in list order, so a code and a mark at the same index belong to one region.
    EXPECT_EQ(dialog.RegionCodes(), (QStringList{"50", "77", "78"}));
    EXPECT_EQ(States(dialog), (QList<int>{1, 1, 1}));
    EXPECT_TRUE(dialog.PanelLegenda->isVisible());
    EXPECT_TRUE(dialog.btnCheckAll->isEnabled());
    Shot(dialog, "kladr_regions");

    // Without a streets file every press gives localities only.
    dialog.btnCheckAllClick();
    EXPECT_EQ(States(dialog), (QList<int>{1, 1, 1}));
    EXPECT_EQ(dialog.CheckAllMode(), 2);

    dialog.fneStreet->SetText(Street);
    EXPECT_EQ(dialog.CheckAllMode(), 1);
    // Mode 1 gives marks of 2 and turns the mode to 2; the second press gives 1 and turns it back.
    Click(dialog.btnCheckAll);
    EXPECT_EQ(States(dialog), (QList<int>{2, 2, 2}));
    EXPECT_EQ(dialog.CheckAllMode(), 2);
    Click(dialog.btnCheckAll);
    EXPECT_EQ(States(dialog), (QList<int>{1, 1, 1}));
    EXPECT_EQ(dialog.CheckAllMode(), 1);
    Shot(dialog, "kladr_check_all_twice");

    // A houses file that is not there switches the button back.
    dialog.fneDoma->SetText(dir.filePath("none"));
    EXPECT_EQ(dialog.CheckAllMode(), 2);

    // Every region excluded: the import says so and the dialog stays.
    dialog.btnUncheckAllClick();
    EXPECT_EQ(States(dialog), (QList<int>{0, 0, 0}));
    // Cleared so that the first box checked comes from the import and not from an earlier step.
    Boxes.clear();
    dialog.btnOKClick();
    ASSERT_FALSE(Boxes.empty());
    EXPECT_EQ(Boxes[0].text, "Нет данных для загрузки регоинов, районов,городов и населенных пунктов");
    EXPECT_TRUE(dialog.isVisible());

    // A classifier name that names nothing resets the rest.
    dialog.fneKladr->SetText(dir.filePath("nothing"));
    EXPECT_EQ(dialog.RegionsList->count(), 0);
    EXPECT_FALSE(dialog.fneStreet->isEnabled());
    EXPECT_TRUE(dialog.fneStreet->Text().isEmpty());
    EXPECT_FALSE(dialog.PanelLegenda->isVisible());
}

TEST_F(KladrDialogTest, At120PixelsPerInchTheFormGrows)
{
    // Against the 96 used by the other tests, 120 is a scale of 1.25.
    TFImportKladr dialog(nullptr, 120);
    Prepare(dialog);
    EXPECT_EQ(dialog.size(), QSize(708, 620));
    Shot(dialog, "kladr_120dpi_start");
    dialog.fneKladr->SetText(Kladr);
    dialog.btnLoadRegionsClick();
    Shot(dialog, "kladr_120dpi_regions");
    dialog.fneStreet->SetText(Street);
    dialog.btnCheckAllClick();
    // With a streets file the first press sets 2 and the second 1, hence the final marks.
    dialog.btnCheckAllClick();
    EXPECT_EQ(States(dialog), (QList<int>{1, 1, 1}));
    Shot(dialog, "kladr_120dpi_check_all_twice");
}

TEST_F(KladrDialogTest, BrowsingToTheClassifierAsksForTheRegionList)
{
    // Each answer gets a fresh dialog, so a list loaded for one can't pass for the other. Both
    // answers accept the name and enable the streets edit; only Yes fills the list.
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        TFImportKladr dialog(nullptr, 96);
        Prepare(dialog);
        Boxes.clear();
        Answers = {answer};
        dialog.fneKladrAfterDialog(Kladr);
        ASSERT_FALSE(Boxes.empty());
        EXPECT_EQ(Boxes[0].text, "Загрузить перечень регионов?");
        EXPECT_EQ(dialog.fneKladr->Text(), Kladr);
        EXPECT_TRUE(dialog.fneStreet->isEnabled());
        EXPECT_EQ(dialog.RegionsList->count(), answer == IDYES ? 3 : 0);
    }
    // A name that names nothing empties the other edits.
    TFImportKladr dialog(nullptr, 96);
    Prepare(dialog);
    dialog.fneKladr->SetText(Kladr);
    dialog.fneStreet->SetText(Street);
    Boxes.clear();
    // A missing file must ask nothing, so no answer is prepared for it.
    dialog.fneKladrAfterDialog(dir.filePath("none.dbf"));
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(dialog.fneStreet->Text().isEmpty());
    EXPECT_FALSE(dialog.fneStreet->isEnabled());
    EXPECT_EQ(dialog.cbCodePageKladr->currentIndex(), -1);
}

TEST(KladrDialog, DbfExtensionAndCodePages)
{
    // The extension is added only where there is none: an existing one keeps its case, and a blank
    // name stays blank.
    EXPECT_EQ(AddDbfExtension("kladr"), "kladr.dbf");
    EXPECT_EQ(AddDbfExtension("kladr.DBF"), "kladr.DBF");
    EXPECT_EQ(AddDbfExtension("  "), "  ");
    // No choice (-1) and the first entry both give 0, so a caller can't tell them apart by the
    // result.
    EXPECT_EQ(CodePageOfIndex(-1), 0);
    EXPECT_EQ(CodePageOfIndex(0), 0);
    EXPECT_EQ(CodePageOfIndex(1), 0x26);
    EXPECT_EQ(CodePageOfIndex(2), 0x57);
}
