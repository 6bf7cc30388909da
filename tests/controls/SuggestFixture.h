/*
 * Builds a small Firebird table of five cities and enters its table description, a form over it
 * and the suggestion query in the global managers, so that lookup lists can run real requests. The
 * lookup field leads to the form by alias, the form to the table description, and that to the
 * table and its database. Requests run on threads and deliver through the event loop, so a test
 * has to turn the loop before it looks at a list. On the way out the threads are finished first,
 * then the form is taken from its manager.
 */
#pragma once
// A city reference book on Firebird with its table form and the
// "AUTO_COMPLETE" query, for the tests of suggestion lists.
#include "../database/CheckedLogonUsers.h"
#include "procedures/CatalogueTestUtil.h"

#include "platform/FbTestDatabase.h"

#include "common/DatabaseConnectSave.h"
#include "common/PCBComm.h"
#include "controls/DBGrid.h"
#include "database/AliasMan.h"
#include "filters/CondText.h"
#include "configbase/TblInfoBase.h"
#include "controls/LookupListBox.h"
#include "controls/LookupSuggest.h"
#include "database/XTableRecord.h"
#include "queries/AutoComplete.h"
#include "queries/QueryMan.h"
#include "tableforms/TfMan.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"
#include "tables/XTableChecks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>

#include <map>

namespace suggestfx {

// Every field is of kind 0, whatever its description says.
class TTextKinds : public ITblFieldKinds {
public:
    int FieldKind(const TTblField&) override { return 0; }
};

class TAnsweredFormulas : public IDataSetFormulas {
public:
    // A formula that is not in Values gets an empty value with the same leading 1 as an answered
    // one. The count comes first because indexing the map would add an entry for every formula
    // asked about.
    TFormulaValue EvaluateForDataSet(const QString& formula, TXTable&) override
    {
        return {1, Values.count(formula) ? Values[formula] : QVariant()};
    }
    QString CheckTblExpression(const QString&, const TTblInfoBase&) override { return {}; }
    std::map<QString, QVariant> Values;
};


// The event loop turned for a while, once at least.
inline void Wait(int ms)
{
    QElapsedTimer t;
    t.start();
    // The body runs before the time is checked, so Wait(0) still handles the events that are
    // waiting.
    do
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    while (t.elapsed() < ms);
}

// The event loop turned until the condition holds; the bound is only for a
// fault, far past any machine's time.
template <class F>
bool WaitUntil(F done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asked once more after the loop, so a condition that comes true in the last turn still
    // counts. It must therefore bear being called repeatedly.
    return done();
}

// Every request thread done and its delivery handled: a finished thread's
// deliveries are already posted.
inline void Settle()
{
    // The order matters: waiting first puts all deliveries in the queue, and the loop then handles
    // them. The other way round, a late one would stay unhandled.
    TLookupThread::WaitAll();
    QApplication::processEvents();
}

class Suggest_ : public CatalogueFixture {
protected:
    Suggest_()
    {
        fb.Exec("CREATE TABLE SPR_CITY (KOD INTEGER, NAME VARCHAR(40), STATUS_KOD INTEGER)");
        const char* names[] = {"Moscow", "Mostar", "Omsk", "O'Neil town", "Omega"};
        int kod = 1;
        for (const char* n : names) {
            TQuery q;
            q.DatabaseName = fb.Alias;
            // Bound parameters let "O'Neil town" go in without doubling its apostrophe.
            q.SetSQL(QStringLiteral("INSERT INTO SPR_CITY VALUES (:K, :N, 0)"));
            q.ParamByName(QStringLiteral("K"))->SetValue(kod++);
            q.ParamByName(QStringLiteral("N"))->SetValue(QString::fromUtf8(n));
            q.ExecSQL();
        }
        city.Alias = QStringLiteral("SPR_CITY_T");
        city.TableName = QStringLiteral("SPR_CITY");
        city.DbAlias = fb.Alias;
        for (const char* n : {"KOD", "NAME", "STATUS_KOD"}) {
            TTblField* f = city.Fields.Add();
            f->Alias = f->FieldName = QString::fromLatin1(n);
            f->FieldType = QByteArray(n) == "NAME" ? 1 : 0;
            f->Length = QByteArray(n) == "NAME" ? 40 : 10;
        }
        // The description goes through a file: it is written to tblman.dat, the manager's file
        // list is emptied of what earlier tests left, and the catalogue is loaded from this file
        // alone.
        const QString dat =
            MakeDat("tblman.dat", "TB", -1, [&](TConfigBase& base) { city.WriteParts(base, -1, false); });
        GlobalTblMan().SetDatFiles({});
        GlobalTblMan().AddDatFile(dat, 0);
        GlobalTblMan().LoadCatalog();
        GlobalTfMan().SetLoaded(true);
        form = GlobalTfMan().GetItems().AddItem(QString());
        form->Alias = QStringLiteral("SPR_CITY_F");
        form->TblAlias = QStringLiteral("SPR_CITY_T");
        MakeDat("quercomm.dat", "QR", 50, [&](TConfigBase& base) {
            TQueryInfo info;
            info.Alias = QStringLiteral("AUTO_COMPLETE");
            // Macro 0 is the column, 1 the table, 2 the row limit and 3 a suffix to the
            // parameter's name. NAME, SPR_CITY and 10 give "SELECT FIRST 10 MAIN.NAME FROM
            // SPR_CITY MAIN" and so on. The loop below adds one macro parameter for each of the
            // four.
            info.SQL = QStringLiteral("SELECT FIRST %2:s MAIN.%0:s FROM %1:s MAIN WHERE MAIN.%0:s CONTAINING :txt%3:s "
                                      "ORDER BY MAIN.%0:s");
            for (int i = 0; i < 4; ++i)
                info.MacroParams.Add();
            info.SaveToBase(base);
        });
        queryFolder.QueryDatFolder = dir.path();
        field.FieldType = 1;
        field.Length = 20;
        field.LookupLink = 1;
        field.LookupForm = QStringLiteral("SPR_CITY_F");
        field.LookupField = QStringLiteral("NAME");
        anchor.resize(200, 20);
        anchor.move(100, 100);
        anchor.show();
    }
    ~Suggest_() override
    {
        // Running requests may still use what the fixture holds, so they end before the form and
        // the members go.
        Settle();
        GlobalTfMan().GetItems().RemoveItem(form);
    }
    // The list's shown rows, each showing in turn.
    void Watch(TLookupListBox& list)
    {
        // The earlier handler is kept and called after the rows are noted, so the list still shows
        // them. The new handler holds this fixture's address, so the list must not show anything
        // after the fixture is gone.
        auto show = list.Requests().OnShow;
        list.Requests().OnShow = [this, show](const QStringList& rows) {
            Shown << rows.join(u'|');
            show(rows);
        };
    }

    TFbTestDatabase fb;
    TQueryDatFolder queryFolder;
    // Each scope is declared after the object it registers and is therefore destroyed before it,
    // so no service points at a dead object.
    TServiceScope<TQueryDatFolder> queryFolderScope{&queryFolder};
    TTextKinds kinds;
    TServiceScope<ITblFieldKinds> kindScope{&kinds};
    TAnsweredFormulas formulas;
    TServiceScope<IDataSetFormulas> formulasScope{&formulas};
    TTblInfo city;
    TTfItemPtr form;
    TTblField field;
    TXTable table;
    QLineEdit anchor;
    QStringList Shown;
};

}  // namespace suggestfx
