/*
 * Turns a document number or id into a position in its register, and takes a found document's data
 * into the array of places. MakeRegisterPosition prefers the id, searches for it by number when
 * there is something to narrow the search, and otherwise positions on the number itself. An id
 * found this way is written back into the TReePos, so a later call with the same object skips the
 * query. LoadDocumentPlaces either binds the whole row or picks out just the id and number.
 */
#include "documents/RegisterPositions.h"

#include "admin/BranchData.h"
#include "common/MessageBox.h"
#include "common/Service.h"
#include "common/TextUtils.h"
#include "database/KQuery.h"
#include "documents/DocType.h"
#include "filters/ServFilters.h"
#include "screenforms/MasOb.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

#include <QCoreApplication>

namespace {

// Gives an empty string when the table has no field for the place; the callers use that to see
// which searches are possible.
QString PlaceField(const TTblInfo& table, const char* place)
{
    const TTblField* field = table.FindFieldByPlace(QLatin1String(place));
    return field ? field->FieldName : QString();
}

bool TableHasColumn(const TTblInfo& table, const QString& name)
{
    for (const auto& f : table.Fields)
        if (f->FieldName.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The working branch when the register is split by branches, else empty.
QString RegisterBranch(const TTblInfo& table)
{
    if (!TableHasColumn(table, QLatin1String(kBranchField)) || !TBranchData::GetInstance().IsEnabled())
        return QString();
    const QString code = GetCurrentBranchCode().trimmed();
    return code == QLatin1String(kAllBranchesCode) ? QString() : code;
}

}  // namespace

// If the source holds no position value, Number stays empty and DocumentId 0, for which
// MakeRegisterPosition returns null.
TReePos::TReePos(const TMValue& source)
{
    TPositionParams params;
    if (params.SetValueFrom(source, false))
        Number = params.KeyValue.AsString();
}

std::unique_ptr<TPositionParams> MakeRegisterPosition(TReePos& position, const QString& tableAlias, int docType)
{
    const std::shared_ptr<TTblInfo> table = GlobalTblMan().GetTblInfo(tableAlias);
    // With no filters passed on, the search is limited by the working branch instead.
    return MakeRegisterPosition(position, *table, docType, nullptr);
}

std::unique_ptr<TPositionParams> MakeRegisterPosition(TReePos& position, const TTblInfo& table, int docType,
                                                      const TServFilters* filters)
{
    const QString idColumn = PlaceField(table, "DOC@ID");
    auto byId = [&]() -> std::unique_ptr<TPositionParams> {
        if (idColumn.isEmpty())
            return nullptr;
        return std::make_unique<TPositionParams>(QString(), idColumn, TMValue(position.DocumentId));
    };
    if (position.DocumentId >= 1)
        return byId();
    const QString numberColumn = PlaceField(table, "DOC@NOM_D");
    if (position.Number.isEmpty() || numberColumn.isEmpty())
        return nullptr;
    const QString typeColumn = PlaceField(table, "DOC@TYP_D");
    const QString dateColumn = PlaceField(table, "DOC@DATA_D");
    // A number alone, with no type, type list or filters, skips the query and is positioned on
    // directly. The id column is what the query selects and the date column is what it sorts by,
    // so both are needed.
    if ((docType != 0 || !position.Types.isEmpty() || filters) && !idColumn.isEmpty() && !dateColumn.isEmpty() &&
        (docType == 0 || !typeColumn.isEmpty())) {
        try {
            // For number "15" and type 3, with columns ID, NOM, TYP and DAT in table REG, the text
            // becomes SELECT MAIN.ID FROM REG MAIN WHERE MAIN.NOM=:nrd AND MAIN.TYP=3 ORDER BY
            // MAIN.DAT DESC, plus any filter or branch condition.
            QString sql = QStringLiteral("SELECT MAIN.%1 FROM %2 MAIN WHERE MAIN.%3=:nrd")
                              .arg(idColumn, table.TableName, numberColumn);
            if (docType != 0) {
                sql += QStringLiteral(" AND MAIN.%1=%2").arg(typeColumn).arg(docType);
            } else if (!position.Types.isEmpty() && position.Types != u"0") {
                // The list goes into the text only as the integers it holds.
                sql += QStringLiteral(" AND MAIN.%1 IN (%2)").arg(typeColumn, DocTypeCodeList(position.Types));
            }
            // The caller's filters replace the branch condition; the two are not combined.
            if (filters) {
                const QString where = filters->BuildWhereText();
                if (!where.isEmpty())
                    sql += QStringLiteral(" AND ") + where;
            } else {
                const QString branch = RegisterBranch(table);
                bool numeric = false;
                const int code = branch.toInt(&numeric);
                // An empty branch, meaning no split or all branches, does not convert to a number
                // and so adds no condition.
                if (numeric)
                    sql += QStringLiteral(" AND MAIN.X_BRANCH_OFFICE=%1").arg(code);
            }
            // Numbers can repeat, and only the first row is read, so the latest document wins.
            sql += QStringLiteral(" ORDER BY MAIN.%1 DESC").arg(dateColumn);
            TKQuery query;
            query.DatabaseName = table.DbAlias;
            query.SetSQL(sql);
            query.ParamByName(QStringLiteral("nrd"))->SetTyped(ftString, position.Number);
            query.Open();
            position.DocumentId = query.IsEmpty() ? 0 : query.Fields(0)->AsInteger();
        } catch (const std::exception& e) {
            // After a failed query the user sees the message, DocumentId keeps its old value below
            // 1, and the position falls back to the number.
            ShowExceptionMessage(&e);
        }
        if (position.DocumentId > 0)
            return byId();
    }
    return std::make_unique<TPositionParams>(QString(), numberColumn, TMValue(position.Number));
}

// Reads the data set's current row, so it must already stand on the document. The first path binds
// all places and leaves number untouched; the second, taken without an array or with bit 16, fills
// number from the row.
bool LoadDocumentPlaces(TDataSet* dataSet, const TTblInfo& table, TMasOb* masOb, QString& number, int options,
                        int* documentId, TDataSet* additional)
{
    if (masOb && !(options & 16)) {
        // Handlers of waiting events run here, before the places are bound.
        QCoreApplication::processEvents();
        masOb->BindTable(table, dataSet);
        if (!(options & 8)) {
            if (IStandardPlaces* standard = TService<IStandardPlaces>::Find())
                standard->CompleteStandardPlaces(*masOb, options & 64, additional);
        }
        if (documentId) {
            // The id is read back from the array after binding and completion, and is 0 if there
            // is no such place.
            const TMesto* id = masOb->FindMesto(QStringLiteral("DOC@ID"));
            *documentId = id ? id->AsInteger() : 0;
        }
        return true;
    }
    for (const auto& f : table.Fields) {
        const QString place = f->Place.trimmed().toUpper();
        TField* field = dataSet->FindField(f->FieldName);
        if (place == u"DOC@ID" && field) {
            const int id = field->AsInteger();
            if (documentId)
                *documentId = id;
            if (masOb) {
                // With bit 16 the array still receives the document's id, though no other place is
                // loaded.
                TMesto* added = masOb->AddMesto(MakeRef<TMesto>(
                    TMName(QStringLiteral("ID"), QStringLiteral("DOC"), QStringLiteral("PLINT"), QString(),
                           f->FieldName, QString(), QString()),
                    0));
                added->SetValue(TMValue(id));
            }
        } else if (place == u"DOC@NOM_D") {
            // Only trailing blanks go; leading ones stay, so "  15  " gives "  15".
            if (field)
                number = TrimTextRight(field->AsString());
            // The walk ends at the number field, so an id is picked up only if its field comes
            // earlier in the description.
            break;
        }
    }
    return true;
}
