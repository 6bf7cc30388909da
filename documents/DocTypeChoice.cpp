// The document type chosen by the user, found by its register, and the
// register tables and warehouse hint of a type.
#include "common/MessageBox.h"
#include "common/Service.h"
#include "common/SysUtils.h"
#include "database/ConfigDB.h"
#include "database/KQuery.h"
#include "documents/DocType.h"
#include "documents/RegisterPositions.h"
#include "documents/SqlNames.h"
#include "queries/NamedQueries.h"
#include "tables/RestrictInfo.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

// Each piece is parsed as an integer and written back from the number, so only integers and commas
// reach the SQL text the caller builds. " 3, 07" becomes "3,7". An empty piece is not a number, so
// "1,,2" or a trailing comma raises.
QString DocTypeCodeList(const QString& text)
{
    QStringList codes;
    for (const QString& part : text.split(u',')) {
        bool ok = false;
        const int code = part.trimmed().toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("Неверный список типов документов: ") + text);
        codes << QString::number(code);
    }
    return codes.join(u',');
}

// Returns the lookup's own result. docType and info are written only when it is 1, so a caller
// must test the result before using either.
int ChooseDocType(int& docType, TReeInfo& info, const TMValue* preselect, const QString& allowedTypes)
{
    TPositionParams position;
    position.KeyField = QStringLiteral("TIP");
    if (preselect)
        position.SetValueFrom(*preselect, true);
    TXTable dataSet;
    dataSet.LoadTableAlias(QStringLiteral("SPR_DOK"));
    TRestrictParam restriction;
    // The description gives the real column name behind the alias TIP, which both the filter and
    // LoadDocType need. Without it the call stops before the lookup is shown.
    const TTblInfo* description = dynamic_cast<const TTblInfo*>(dataSet.GetTblInfo());
    if (!description)
        throw Exception(QStringLiteral("Нет описания таблицы 'SPR_DOK'"));
    // A blank list leaves the table unfiltered and the caption unset. With "1, 2" the filter reads
    // MAIN.<column of TIP> IN (1,2).
    if (!allowedTypes.trimmed().isEmpty()) {
        TServFilter* filter = dataSet.ServFilters.Add(QStringLiteral("MAIN.") + TSqlNames(*description).Column("TIP") +
                                                      QStringLiteral(" IN (") + DocTypeCodeList(allowedTypes) + u')');
        filter->Name = QStringLiteral("PartialLookup");
        restriction.Caption = QStringLiteral("Выбор разрешенных типов документов");
    }
    const int result = TService<IDocTypeLookup>::Get().LookupDocType(dataSet, position, &restriction);
    if (result == 1) {
        // Both reads take the row the data set stands on after the lookup, so the type and info
        // must be read before the cursor moves.
        docType = dataSet.FieldByAlias(QStringLiteral("TIP"))->AsInteger();
        LoadDocType(&dataSet, info, *description);
    }
    return result;
}

// Bit 0 of mode silences the message about an unused register. Mode 2 exactly lets the user choose
// among several types and remembers the type loaded. Mode 3 therefore does neither: it is silent
// and takes the first row. False means no row, no valid choice, or an exception already shown
// here.
bool ReadDocTypeByForm(const QString& registerAlias, TReeInfo& info, int mode)
{
    try {
        const std::shared_ptr<TTblInfo> description = GlobalTblMan().GetTblInfo(QStringLiteral("SPR_DOK"));
        const TSqlNames names(*description);
        TKQuery query;
        query.DatabaseName = description->DbAlias;
        // Table and column names come from the description and go into the text; the register
        // alias is data and goes in as a parameter.
        query.SetSQL(QStringLiteral("SELECT * FROM %1 WHERE %2=:name_r")
                         .arg(description->TableName, names.Column("NAME_R")));
        query.ParamByName(QStringLiteral("name_r"))->SetTyped(ftString, registerAlias);
        query.Open();
        if (query.IsEmpty()) {
            if (!(mode & 1))
                ShowMessageBox(QStringLiteral("Табличная форма с псевдонимом ") + registerAlias +
                                   QStringLiteral("\nне используется в справочнике типов документов"),
                               QStringLiteral(" "), MB_ICONEXCLAMATION);
            return false;
        }
        // The alias is part of the setting's name, so every register remembers a type of its own.
        TDescript last(QStringLiteral("typ_") + registerAlias, QStringLiteral("Последний тип документа"), cfgInteger,
                       false, QStringLiteral("0"));
        const QString tipColumn = names.Column("TIP"), nameColumn = names.Column("NAME_D");
        // The list keeps the order of the query, so an index in rows is also the number of steps
        // from the first record.
        QStringList rows;
        for (query.First(); !query.Eof(); query.Next())
            rows << query.FieldByName(tipColumn)->AsString() + u'\t' + query.FieldByName(nameColumn)->AsString().trimmed();
        query.First();
        if (mode == 2 && rows.size() > 1) {
            int remembered = 0;
            ConfigDB().GetDescriptInteger(last, remembered);
            int current = 0;
            // A remembered 0 counts as nothing remembered. If the type is no longer in the list,
            // current stays 0 and the first row is offered.
            for (int i = 0; remembered != 0 && i < rows.size(); ++i)
                if (rows.at(i).section(u'\t', 0, 0).toInt() == remembered)
                    current = i;
            // An index outside the list counts as no choice: nothing is loaded and the remembered
            // type stays as it was.
            const int chosen = TService<IDocTypeSelect>::Get().SelectDocType(rows, current);
            if (chosen < 0 || chosen >= rows.size())
                return false;
            // The cursor was put back on the first record above, so index 2 takes two steps and
            // lands on the third.
            for (int i = 0; i < chosen; ++i)
                query.Next();
        }
        LoadDocType(&query, info, *description);
        // Stored only after LoadDocType has filled info, and also when a single row matched and
        // nothing was asked.
        if (mode == 2)
            ConfigDB().SetDescriptInteger(last, info.TIP, 1, EncodeDate(2095, 12, 7), EncodeDate(1900, 1, 1));
        return true;
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}

// Builds "alias=ID_FIELD,TIP_FIELD" entries joined by ";". reeTables is replaced only when at
// least one entry was read; for type 0, no rows or an exception it keeps what the caller put in.
void LoadRegisterTables(QString& reeTables, int docType)
{
    if (docType == 0)
        return;
    try {
        std::unique_ptr<TQuery> query = OpenDatQuery(QStringLiteral("QUERCOMM.DAT"), QStringLiteral("SPR_DOK_TAB_LOAD"),
                                                     nullptr, QString(), QStringLiteral("SPR_DOK_TAB"));
        query->ParamByName(QStringLiteral("TIP"))->SetTyped(ftInteger, docType);
        query->Open();
        QStringList entries;
        for (query->First(); !query->Eof(); query->Next()) {
            const QString alias = query->FieldByName(QStringLiteral("TBLALIAS"))->AsString().trimmed();
            if (alias.isEmpty())
                continue;
            QString entry = alias + u'=' + query->FieldByName(QStringLiteral("ID_FIELD"))->AsString() + u',' +
                            query->FieldByName(QStringLiteral("TIP_FIELD"))->AsString();
            // The options are a third part added only when set: OPTS 4 gives "A=ID,TIP,4", while
            // null or 0 gives "A=ID,TIP".
            const TField* opts = query->FieldByName(QStringLiteral("OPTS"));
            if (!opts->IsNull() && opts->AsInteger() != 0)
                entry += u',' + QString::number(opts->AsInteger());
            entries << entry;
        }
        if (!entries.isEmpty())
            reeTables = entries.join(u';');
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    }
}

// The hint starts with a full stop and a line break because it is meant to follow another message.
// It is dropped only when the type has no SKL_OTN or the document date is known to be on or after
// the period start. With a start of 1 April, a document of 31 March gets the hint and one of 1
// April does not.
QString WarehouseArchiveHint(const TReeInfo& info, const TNullDate& docDate)
{
    if (info.SKL_OTN == 0)
        return QString();
    QString hint = QStringLiteral(".\nВозможно, этот складской документ уже в архиве");
    if (docDate.IsNull())
        return hint;
    static TDescript periodStart(QStringLiteral("Начало периода"), QStringLiteral("Начало отчетного периода по складу"),
                                 cfgText, false, QString());
    QString text;
    ConfigDB().GetDescriptString(periodStart, text);
    if (text.trimmed().isEmpty())
        return hint;
    // A start date that cannot be read is reported with a prefix saying which setting failed, and
    // the hint stays.
    try {
        const TNullDate start = ParseNullDate(text.trimmed(), true);
        if (!start.IsNull() && docDate >= start)
            hint.clear();
    } catch (const Exception& e) {
        const Exception prefixed(QStringLiteral("Не удалось определить начало отчетного периода по складу\n") +
                                 e.Message());
        ShowExceptionMessage(&prefixed);
    }
    return hint;
}
