/*
 * Decides which records count as archived, hides them through a server filter, and colours them in
 * grids. The status field found by its alias drives both sides: the SQL condition built from it
 * and the test on the loaded record. TArchiveSupport keeps the filter, the hide flag and the
 * colour, and stores changes of the last two in the configuration database through two shared
 * descriptors.
 */
#include "tables/ArchiveSupport.h"

#include "common/ChoiceRequest.h"
#include "common/MessageBox.h"
#include "common/SysUtils.h"
#include "database/ConfigDB.h"
#include "database/SqlNames.h"
#include "filters/ServFilters.h"
#include "tables/XTable.h"

#include <algorithm>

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
    // The first field with the alias decides: if its FieldType is not 0, the answer is null and no
    // later field is tried. The pointer stays owned by the table description.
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
    // Starts with "and", so it must follow an existing condition. The brackets are needed because
    // OR binds weaker than AND and would otherwise let records past the earlier conditions.
    return QStringLiteral(" and (") + CurrentRecordsCondition(field->FieldName) + QLatin1Char(')');
}

bool IsArchivedRecord(TXTable& table)
{
    const TTblField* status = table.GetTblInfo() ? ArchiveStatusField(*table.GetTblInfo()) : nullptr;
    TField* field = status ? table.FindField(status->FieldName) : nullptr;
    // A missing field, a null, a zero or a value that is no number all count as current, matching
    // the null-or-zero SQL condition.
    if (!field || field->IsNull())
        return false;
    bool ok = false;
    const qlonglong value = field->Value().toLongLong(&ok);
    return ok && value != 0;
}

TDescript& StatusKodColorDescript()
{
    // Built on the first call and shared from then on, so its cached value and stamp serve every
    // caller.
    static TDescript descript(QStringLiteral("StatusKodColor"), QStringLiteral("Цвет для архивных кодов"), cfgText,
                              true, QString::number(TArchiveSupport::DefaultColor));
    return descript;
}

TDescript& StatusKodHideDescript()
{
    static TDescript descript(QStringLiteral("StatusKodHide"), QStringLiteral("Скрыть архивных коды"), cfgInteger,
                              true, QStringLiteral("0"));
    return descript;
}

void ReadColorParams(quint32* colours, TDescript* const* descripts, int count, const QString& mask)
{
    TConfigDB& db = ConfigDB();
    bool loaded = true;
    // One descriptor older than the database generation is enough to load the whole set again.
    for (int i = 0; i < count; ++i)
        loaded = loaded && descripts[i]->CacheStamp >= db.Generation;
    if (!loaded) {
        for (int i = 0; i < count; ++i) {
            // The defaults must be settled before LoadValues: under 'Y' the descriptor's default
            // goes into the colour, otherwise the caller's colour becomes the default.
            if (i < mask.size() && mask.at(i) == u'Y')
                colours[i] = descripts[i]->DefaultText.trimmed().toUInt();
            else
                descripts[i]->DefaultText = QString::number(colours[i]);
        }
        db.LoadValues(descripts, count);
    }
    for (int i = 0; i < count; ++i) {
        QString text;
        db.GetDescriptString(*descripts[i], text);
        text = text.trimmed();
        bool digits = !text.isEmpty();
        for (QChar ch : text)
            digits = digits && ch.isDigit();
        bool ok = false;
        const quint32 colour = text.toUInt(&ok);
        // Only plain digits that fit 32 bits are taken. An empty text, "+5" or "4294967296" leaves
        // the colour as it was.
        if (digits && ok)
            colours[i] = colour;
    }
}

bool ChooseColorParam(quint32* colours, TDescript* const* descripts, int count, IMarkedRowList* markedRows,
                      int defaultIndex, const QString& mask, int helpContext)
{
    int chosen = 0;
    // The question is skipped only for a single colour with no marked rows and a negative default
    // index; the choice is then item 0.
    if (count > 1 || markedRows || defaultIndex >= 0) {
        TChoiceQuestion question;
        question.Caption = QStringLiteral("Настройка цветов");
        question.GroupCaption = QStringLiteral(" Который цвет настроить? ");
        for (int i = 0; i < count; ++i)
            question.Items << descripts[i]->Name;
        if (markedRows)
            question.Items << QStringLiteral("Цвет для выделения отмеченных строк");
        question.Selected = std::max(defaultIndex, 0);
        question.HelpContext = helpContext;
        chosen = RequestChoice(question);
    }
    try {
        // The marking colour is listed after the descriptors, so its index equals count. It is
        // kept by the marked rows, and false tells the caller that its own colours did not change.
        if (markedRows && chosen == count) {
            markedRows->ChooseMarkColor();
            return false;
        }
        if (chosen < 0 || chosen >= count)
            return false;
        quint32 colour = colours[chosen];
        const bool fullOpen = chosen < mask.size() && mask.at(chosen) == u'Y';
        if (!TService<IColorRequest>::Get().Call(colour, fullOpen))
            return false;
        // A colour the store refused is not taken: the next start would lose it.
        if (!ConfigDB().SetDescriptString(*descripts[chosen], QString::number(colour), 0,
                                          DateTimeFromQDate(ConfigFirstDay()), DateTimeFromQDate(ConfigLastDay())))
            return false;
        colours[chosen] = colour;
        return true;
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}

bool TArchiveSupport::ArchiveRowColor(TDataSet* dataSet, quint32& color) const
{
    auto* table = dynamic_cast<TXTable*>(dataSet);
    if (!table)
        return false;
    // Marking wins over archiving, so a marked archived row shows the marking colour. When the
    // method returns false, the colour is untouched.
    if (MarkedRows && MarkedRows->IsCurrentMarked()) {
        color = MarkedRows->MarkColor();
        return true;
    }
    if (!IsArchivedRecord(*table))
        return false;
    color = ArchiveColor;
    return true;
}

void TArchiveSupport::ToggleArchive(bool bySender, QString& windowCaption)
{
    // Only a user's toggle flips and stores the flag; otherwise the present state is just applied
    // to the captions and the filter.
    if (bySender) {
        HideArchive = !HideArchive;
        ConfigDB().SetDescriptInteger(StatusKodHideDescript(), HideArchive ? 1 : 0, 0,
                                      DateTimeFromQDate(ConfigFirstDay()), DateTimeFromQDate(ConfigLastDay()));
    }
    if (HideArchive) {
        ButtonCaption = QStringLiteral("Показ архива");
        // The check keeps the suffix from being added twice when the state is applied again.
        if (!windowCaption.endsWith(kNotArchived))
            windowCaption += kNotArchived;
        // The filter is added once and afterwards only switched on and off, so repeated toggling
        // does not pile up conditions.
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
        // Without a filter nothing was hidden, so the table need not be queried again.
        if (!ArchiveFilter)
            return;
        ArchiveFilter->Active = false;
    }
    Table->Requery();
}

bool TArchiveSupport::ChooseColors()
{
    TDescript* descript = &StatusKodColorDescript();
    // Default index 0 makes the question appear even for this one colour, which is passed as an
    // array of one.
    return ChooseColorParam(&ArchiveColor, &descript, 1, MarkedRows, 0, QStringLiteral("Y"), 0);
}
