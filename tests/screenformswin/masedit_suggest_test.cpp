// A bound edit whose place's field has a reference book offers the book's
// values while the user types; Enter takes the chosen one.
#include "../controls/SuggestFixture.h"
#include "Screenshots.h"

#include "screenforms/MBases.h"
#include "screenformswin/BoundControlsQt.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {

// A key pressed and released, as the user types it.
void Key(QWidget* target, int key, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void Type(QWidget* target, const QString& text)
{
    for (QChar c : text)
        Key(target, Qt::Key_unknown, QString(c));
}

// The logon users are there before the reference book is filled.
struct TUsersFirst {
    TUsersFirst() { DATABASE_CONNECT_SAVE::CreateLogonMap(); }
    ~TUsersFirst() { DATABASE_CONNECT_SAVE::FreeLogonMap(); }
    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope{&users};
};

class MasEditSuggest : private TUsersFirst, public suggestfx::Suggest_ {
protected:
    MasEditSuggest()
    {
        RegisterDatFilePath(QStringLiteral("MASOB.DAT"), placesDir.filePath(QStringLiteral("MASOB.DAT")));
        FreeMBases();
        CreateMBases();
        SuggestSettings().On = true;
        doc.Alias = doc.TableName = QStringLiteral("DOC");
        doc.DbAlias = fb.Alias;
        TTblField* cityField = doc.Fields.Add();
        cityField->Alias = cityField->FieldName = QStringLiteral("CITY");
        cityField->FieldType = 1;
        cityField->Length = 20;
        cityField->LookupLink = 1;
        cityField->LookupForm = QStringLiteral("SPR_CITY_F");
        cityField->LookupField = QStringLiteral("NAME");
        TTblField* note = doc.Fields.Add();
        note->Alias = note->FieldName = QStringLiteral("NOTE");
        note->FieldType = 1;
        note->Length = 20;
        table.SetTblInfo(&doc);
        masOb.SetDataSet(&table);
        new QVBoxLayout(&form);
    }
    ~MasEditSuggest() override { FreeMBases(); }
    TMasEdit* Edit(const char* field)
    {
        const QString name = QString::fromLatin1(field);
        TMesto* place = masOb.AddMesto(
            MakeRef<TMesto>(TMName(name, QStringLiteral("DOC"), QStringLiteral("TEXT"), name, name, {}, {}), 0));
        place->Value = TMValue(QString());
        auto* edit = new TMasEdit(place, &masOb, &form);
        edit->RefreshFromPlace();
        form.layout()->addWidget(edit);
        return edit;
    }

    QTemporaryDir placesDir;
    TTblInfo doc;
    TMasOb masOb;
    QWidget form;
};

}  // namespace

TEST_F(MasEditSuggest, TypedTextSuggestsAndEnterTakesIt)
{
    TMasEdit* city = Edit("CITY");
    TMasEdit* note = Edit("NOTE");
    form.resize(260, 200);
    form.show();
    form.activateWindow();
    city->setFocus();

    Type(city, QStringLiteral("Mosta"));
    // The typing pause, the request thread and the delivery take their time
    // on a busy machine: wait for the list, within bounds.
    TLookupListBox* list = nullptr;
    QElapsedTimer waited;
    waited.start();
    do {
        suggestfx::Settle();
        list = city->SuggestionList();
    } while (!(list && list->Dropped()) && waited.elapsed() < 30000);
    suggestfx::Settle();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->Dropped());
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Mostar"));
    SaveScreenshot(list, QStringLiteral("bound_edit_suggestions"));

    list->setCurrentRow(0);
    Key(city, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_FALSE(list->Dropped());
    EXPECT_EQ(city->text(), QStringLiteral("Mostar"));
    EXPECT_FALSE(city->InEditMode()) << "the chosen text was accepted";

    // A field without a reference book never makes a list.
    note->setFocus();
    Type(note, QStringLiteral("Mo"));
    EXPECT_EQ(note->SuggestionList(), nullptr);
    EXPECT_FALSE(note->SuggestionsEnabled);
}
