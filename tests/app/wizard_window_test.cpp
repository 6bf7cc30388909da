// "Массив общих мест" of the table editor opens the wizard library's window
// over the table's places; the library gives a field its place, and the
// editor shows it. The project's test library pictures its window.
#include "../Screenshots.h"

#include "common/MessageBox.h"
#include "components/WizHost.h"
#include "tables/TblMan.h"
#include "tables/WizardPlaces.h"
#include "tableswin/TblEditForm.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Drives the editor as a user would: three fields, the second one selected, the button pressed,
// then the result read from the editor's data and from its label.
TEST(WizardWindow, TablePlacesOpenFromTheTableEditor)
{
    QStringList boxes;
    // A message box is answered with IDOK in code, so it cannot stall the test; its text is kept
    // and makes the check on boxes below fail.
    TMessageBoxPresenterScope presenter{[&](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
    TalvekComponent::RegisterWizardHost();
    TTblMan man;
    man.SetUsePriorities(false);
    TTblInfo info;
    info.Alias = QStringLiteral("SKLAD");
    info.Caption = QStringLiteral("Склады");
    // Only KOD starts with a place. NAME starts empty, so a place found on it later must have come
    // from the button.
    for (const auto& [name, caption, place] :
         {std::tuple{"KOD", "Код склада", "СКЛАД@КОД"}, std::tuple{"NAME", "Наименование", ""},
          std::tuple{"ADDR", "Адрес", ""}}) {
        TTblField* field = info.Fields.Add();
        field->Alias = QString::fromUtf8(name);
        field->FieldName = QString::fromUtf8(name);
        field->Caption = QString::fromUtf8(caption);
        field->Place = QString::fromUtf8(place);
    }
    TTblEditForm form(man, info, QStringList{}, false);
    form.show();
    QApplication::processEvents();
    // Row 1 is NAME, counted from 0 in the order the fields were added.
    form.FieldList->setCurrentRow(1);
    QApplication::processEvents();
    form.MestaBtn->click();
    QApplication::processEvents();

    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(form.Editor().Info().Fields.GetItem(1)->Place, QStringLiteral("ТЕСТ@МЕСТО"));
    EXPECT_EQ(form.lbMesto->text(), QStringLiteral("ТЕСТ@МЕСТО"));
    // KOD was not selected and must keep the place it started with.
    EXPECT_EQ(form.Editor().Info().Fields.GetItem(0)->Place, QStringLiteral("СКЛАД@КОД"));
    if (!ScreenshotFolder().isEmpty())
        EXPECT_TRUE(QFileInfo::exists(QDir(ScreenshotFolder()).filePath(QStringLiteral("wizard_table_places.png"))));
    form.TblPage->setCurrentIndex(1);
    SaveScreenshot(&form, QStringLiteral("wizard_table_editor_after"));
    // A failed EXPECT does not leave the test, so the host registered above is released then too.
    TalvekComponent::ReleaseWizardHost();
}
