/*
 * Filters a table's rows on the server by text typed for one column. SetField checks the column,
 * builds an SQL expression for it and places a filter object in the table's collection;
 * ApplyFilter stores the text and requeries, and the filter binds that text as a parameter just
 * before the query. The collection owns the filter, while TXTableFilter keeps a plain pointer that
 * the OnDestroy callback clears. TFilterDelay turns a run of keystrokes into one call, and the
 * last functions store the search or filter mode.
 */
#include "tableforms/FilterPanel.h"

#include "common/SysUtils.h"
#include "configbase/TblInfoBase.h"
#include "configbase/TfInfoBase.h"
#include "database/ConfigDB.h"
#include "database/XTableRecord.h"
#include "filters/CondText.h"
#include "platform/db/DataSet.h"
#include "tables/XTable.h"

#include <QLocale>
#include <QTimer>

#include <exception>
#include <memory>

namespace {

const QString kFilterName = QStringLiteral("FILTER_PANEL_SF");
// SetField writes this name into the condition and DoBeforeQuery looks the parameter up by it, so
// both must use the one constant.
const QString kFilterParam = QStringLiteral("FILTER_PANEL_TEXT");

}  // namespace

TContainsSF::TContainsSF(TServFilters* collection) : TServFilter(collection)
{
    Name = kFilterName;
}

TContainsSF::~TContainsSF()
{
    if (OnDestroy)
        OnDestroy(this);
}

// OnDestroy is left out on purpose of the copy: it belongs to whoever holds the source, and
// SetField gives the new filter its own.
void TContainsSF::Assign(const TServFilter& source)
{
    TServFilter::Assign(source);
    if (const auto* other = dynamic_cast<const TContainsSF*>(&source)) {
        FilterText = other->FilterText;
        BracketSets = other->BracketSets;
    }
}

// The text is upper-cased here because the condition compares it with UPPER of the column: "ab_c"
// is bound as "%AB\_C%".
void TContainsSF::DoBeforeQuery(TQuery* query)
{
    TServFilter::DoBeforeQuery(query);
    if (TParam* param = query->Params().FindParam(kFilterParam))
        param->SetTyped(ftString, ContainsPattern(QLocale().toUpper(FilterText), BracketSets));
}

// For example, "50%" gives "%50\%%", and an empty text gives "%%". The backslash itself is escaped
// too, or it would take the next character with it.
QString ContainsPattern(const QString& text, bool bracketSets)
{
    QString pattern;
    pattern.reserve(text.size() + 2);
    pattern += u'%';
    for (const QChar c : text) {
        if (c == u'%' || c == u'_' || c == u'\\' || (bracketSets && c == u'['))
            pattern += u'\\';
        pattern += c;
    }
    pattern += u'%';
    return pattern;
}

// A looked-up date is refused, so SetField converts dates only for the table's own columns.
bool CanFilterByField(const TTblField* field)
{
    if (!field)
        return false;
    switch (TblFieldKind(*field)) {
    case 0:
        return true;
    case 2:
        return (field->FieldType == 0 || field->FieldType == 1) && !field->CalcByHandler;
    default:
        return false;
    }
}

QString QuotedColumnCaption(const TTblField* field, const TTfInfoBase* description)
{
    if (!field)
        return QStringLiteral("''");
    QString caption;
    if (description) {
        if (const TTfColumn* column = description->FindColumn(field->FieldName))
            caption = column->Caption;
    }
    if (caption.trimmed().isEmpty())
        caption = field->Caption;
    return u'\'' + caption.trimmed() + u'\'';
}

// The fifth of March 2024 reads "05-03-2024" on Oracle and "05.03.2024" elsewhere, so a part such
// as "03.2024" can be matched like any text.
QString DateColumnText(const QString& column, int serverType)
{
    if (serverType == stOracle)
        return QStringLiteral("TO_CHAR(%1, 'DD-MM-YYYY')").arg(column);
    if (serverType == stMssql)
        return QStringLiteral("CONVERT(VARCHAR,%1, 104)").arg(column);
    // InterBase and Firebird know no style numbers: build "dd.mm.yyyy".
    return QStringLiteral("LPAD(EXTRACT(DAY FROM %1), 2, '0') || '.' || LPAD(EXTRACT(MONTH FROM %1), 2, '0') || '.' "
                          "|| EXTRACT(YEAR FROM %1)")
        .arg(column);
}

TXTableFilter::~TXTableFilter()
{
    if (m_filter) {
        // The callback goes first: deleting the filter would otherwise call Forget on an object
        // already being destroyed.
        m_filter->OnDestroy = nullptr;
        TServFilters* owner = m_filter->Collection();
        if (owner && owner->IndexOf(m_filter) >= 0)
            owner->Delete(owner->IndexOf(m_filter));
    }
}

// Runs while the filter is being destroyed, also when the table's collection goes first, so that
// no pointer to it is left behind.
void TXTableFilter::Forget(TContainsSF*)
{
    m_table = nullptr;
    m_field = nullptr;
    m_filter = nullptr;
}

bool TXTableFilter::IsDateField() const
{
    return m_field && m_field->FieldType == 2;
}

// The checks come before any member changes, which is why a refused column leaves the former
// binding whole. On the same table the filter object is reused with a new condition; another table
// gets a new one.
bool TXTableFilter::SetField(TXTable* table, const TTblField* field)
{
    if (!field || !table) {
        if (m_filter) {
            TServFilters* owner = m_filter->Collection();
            owner->Delete(owner->IndexOf(m_filter));  // OnDestroy forgets it all
        }
        return false;
    }
    if (!CanFilterByField(field))
        return false;
    QString expression;
    bool totalsOnClient = false;
    if (TblFieldKind(*field) == 2) {
        if (!table->FindLookupColumn(field->FieldName, expression))
            return false;
        totalsOnClient = true;
    } else if (field->FieldType == 2) {
        expression = DateColumnText(table->ColumnReference(field->FieldName, QStringLiteral("MAIN"), true),
                                    table->GetTblInfo()->ServerType);
    } else {
        expression = table->ColumnReference(field->FieldName, QStringLiteral("MAIN"), true);
    }
    m_field = field;
    if (table != m_table || !m_filter) {
        auto filter = std::make_unique<TContainsSF>();
        if (m_filter) {
            // Takes over the typed text and settings from the filter of the former table.
            filter->Assign(*m_filter);
            // Without this the deletion would run Forget and wipe the field just set.
            m_filter->OnDestroy = nullptr;
            TServFilters* owner = m_filter->Collection();
            owner->Delete(owner->IndexOf(m_filter));
        }
        filter->OnDestroy = [this](TContainsSF* f) { Forget(f); };
        m_filter = static_cast<TContainsSF*>(table->ServFilters.Insert(std::move(filter)));
        m_table = table;
    }
    // The typed text is found as typed: the pattern escapes what LIKE reads otherwise.
    m_filter->Condition = QStringLiteral("UPPER(") + expression + QStringLiteral(") like :") + kFilterParam +
                          QStringLiteral(" ESCAPE '\\'");
    m_filter->BracketSets = table->GetTblInfo()->ServerType == stMssql;
    m_filter->TotalsOnClient = totalsOnClient;
    // The rows stay as they are until ApplyFilter. Being inactive also lets the same text pass its
    // "nothing changed" test, so it is applied to the new column.
    m_filter->Active = false;
    Hint = QStringLiteral("Введите текст для фильтрации по колонке ") + QuotedColumnCaption(field, nullptr);
    return true;
}

// An empty text switches the filter off and still requeries, which brings the hidden rows back.
// The same text on an active filter costs no query.
void TXTableFilter::ApplyFilter(const QString& text)
{
    if (!m_filter || !m_table)
        return;
    if (m_filter->Active && m_filter->FilterText == text)
        return;
    m_filter->FilterText = text;
    m_filter->Active = !text.isEmpty();
    m_table->Requery();
}

// Tells whether the filter was active, so that the caller knows whether to resume it. Neither this
// nor ResumeFilter requeries.
bool TXTableFilter::SuspendFilter()
{
    if (!m_table || !m_filter)
        return false;
    const bool was = m_filter->Active;
    m_filter->Active = false;
    return was;
}

bool TXTableFilter::ResumeFilter()
{
    if (!m_table || !m_filter)
        return false;
    const bool was = m_filter->Active;
    m_filter->Active = true;
    return !was;
}

bool TXTableFilter::LeaveEditState()
{
    if (!m_table)
        return true;
    try {
        // An exception here means the record could not leave its edit state; it becomes false.
        m_table->CheckBrowseMode();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

TFilterDelay::TFilterDelay(std::function<void()> apply, QObject* parent)
    : QObject(parent), m_timer(new QTimer(this)), m_apply(std::move(apply))
{
    m_timer->setInterval(500);
    // A coarse timer may fire up to 5 % early: the pause is a promise to the typist.
    m_timer->setTimerType(Qt::PreciseTimer);
    // Fires once for each pause: keys at 0, 300 and 600 ms lead to one call at about 1100 ms.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { m_apply(); });
}

void TFilterDelay::Restart()
{
    m_timer->stop();
    m_timer->start();
}

void TFilterDelay::ApplyPending()
{
    if (!m_timer->isActive())
        return;
    // Stopped before the call, or the timeout would apply the same text a second time.
    m_timer->stop();
    m_apply();
}

void TFilterDelay::Stop()
{
    m_timer->stop();
}

bool TFilterDelay::Pending() const
{
    return m_timer->isActive();
}

// One descriptor serves reading and writing, so both use the same key.
TDescript& SFModeDescript()
{
    static TDescript descript(QStringLiteral("kfg_SFMode"), QStringLiteral("Режим подстрочного фильтра/поиска"),
                              cfgInteger, true, QStringLiteral("1"));
    return descript;
}

bool ReadSFMode(int& mode)
{
    return ConfigDB().GetDescriptInteger(SFModeDescript(), mode);
}

// Stored for the whole span from the configuration's first day to its last, so the mode does not
// depend on the date.
void WriteSFMode(int mode)
{
    ConfigDB().SetDescriptInteger(SFModeDescript(), mode, 1, DateTimeFromQDate(ConfigFirstDay()),
                                  DateTimeFromQDate(ConfigLastDay()));
}
