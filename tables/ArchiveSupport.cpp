#include "tables/ArchiveSupport.h"

#include "common/ConfigAccess.h"
#include "database/SqlNames.h"
#include "filters/ServFilters.h"
#include "tables/XTable.h"

namespace {

const QString kStatusAlias = QStringLiteral("STATUS_KOD");
const QString kNotArchived = QStringLiteral(" (кроме архивных)");

// "MAIN.<status> IS NULL OR MAIN.<status> = 0" with the column quoted as
// every statement names it.
QString CurrentRecordsCondition(const QString& name)
{
    const QString column = QStringLiteral("MAIN.") + SqlColumnName(name);
    return column + QStringLiteral(" IS NULL OR ") + column + QStringLiteral(" = 0");
}

} // namespace

const TTblField* ArchiveStatusField(const TTblInfoBase& info)
{
    for (const auto& field : info.Fields)
        if (field->Alias.compare(kStatusAlias, Qt::CaseInsensitive) == 0)
            return field->FieldType == 0 ? field.get() : nullptr;
    return nullptr;
}

QString ArchiveWhereText(const TTblInfoBase& info)
{
    const TTblField* field = ArchiveStatusField(info);
    if (!field)
        return QString();
    return QStringLiteral(" and (") + CurrentRecordsCondition(field->FieldName) + QLatin1Char(')');
}

bool IsArchivedRecord(TXTable& table)
{
    const TTblField* status = table.GetTblInfo() ? ArchiveStatusField(*table.GetTblInfo()) : nullptr;
    TField* field = status ? table.FindField(status->FieldName) : nullptr;
    if (!field || field->IsNull())
        return false;
    bool ok = false;
    const qlonglong value = field->Value().toLongLong(&ok);
    return ok && value != 0;
}

void ReadColorParams(quint32* colours, const QStringList& designations, const QString& mask)
{
    for (qsizetype i = 0; i < designations.size(); ++i) {
        QString text;
        if (!ReadConfigString(designations[i], text))
            continue;
        text = text.trimmed();
        bool digits = !text.isEmpty();
        for (QChar ch : text)
            digits = digits && ch.isDigit();
        if (digits)
            colours[i] = quint32(text.toULongLong());
        else if (i < mask.size() && mask.at(i) == u'Y')
            colours[i] = TArchiveSupport::DefaultColor;
    }
}

bool TArchiveSupport::ArchiveRowColor(TDataSet* dataSet, quint32& color) const
{
    auto* table = dynamic_cast<TXTable*>(dataSet);
    if (!table)
        return false;
    if (IsCurrentMarked && IsCurrentMarked()) {
        color = MarkColor;
        return true;
    }
    if (!IsArchivedRecord(*table))
        return false;
    color = ArchiveColor;
    return true;
}

void TArchiveSupport::ToggleArchive(bool bySender, QString& windowCaption)
{
    if (bySender) {
        HideArchive = !HideArchive;
        if (StoreHide)
            StoreHide(HideArchive ? 1 : 0);
    }
    if (HideArchive) {
        ButtonCaption = QStringLiteral("Показ архива");
        if (!windowCaption.endsWith(kNotArchived))
            windowCaption += kNotArchived;
        if (ArchiveFilter) {
            ArchiveFilter->Active = true;
        } else {
            const TTblField* status = ArchiveStatusField(*Table->GetTblInfo());
            if (status)
                ArchiveFilter = Table->ServFilters.Add(CurrentRecordsCondition(status->FieldName));
        }
    } else {
        ButtonCaption = QStringLiteral("Скрыть архив");
        windowCaption.remove(kNotArchived);
        if (!ArchiveFilter)
            return;
        ArchiveFilter->Active = false;
    }
    Table->Requery();
}
