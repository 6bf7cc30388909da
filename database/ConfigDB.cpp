/*
 * Finds a declaration by its designation and answers its value as of today, asking the branch
 * service first where it applies, then the prepared queries, then the declared default. Text from
 * these sources goes through one parser into the typed Value, which the getters read. Generation
 * is the shared clock: a cached value counts only while its stamp equals a non-zero Generation, so
 * changing that number makes cached values stale without touching the declarations. Until the
 * queries exist, defaults answer instead of the database. Registered holds bare pointers, and
 * their ownership is divided between the Owned flag, the module lists and outside arrays.
 */
#include "database/ConfigDB.h"

#include "common/ConfigAccess.h"

#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "database/CfgDBdef.h"
#include "database/KQuery.h"
#include "platform/Exception.h"

#include <algorithm>
#include <cstdlib>

// ---------------------------------------------------------------- declarations

TDescript::TDescript() = default;

// Owned is false here because such an object may be an element of an array handed to
// RegisterDescripts, and Clear must not delete it.
TDescript::TDescript(const QString& designation, const QString& name, int valueType, bool perOperator,
                     const QString& defaultText, bool noCache, int branchFlags, int branchOptions)
    : Designation(designation),
      Name(name),
      ValueType(valueType),
      PerOperator(perOperator),
      DefaultText(defaultText),
      NoCache(noCache),
      Owned(false),
      BranchFlags(branchFlags),
      BranchOptions(branchOptions)
{
}

// Written out by hand because the unique_ptr in ExtraValues rules out an implicit copy; a field
// added to the class has to be added here too. A copy of an owned declaration is itself marked
// Owned, so once registered it is deleted by Clear.
TDescript::TDescript(const TDescript& other)
    : Designation(other.Designation),
      Name(other.Name),
      ValueType(other.ValueType),
      PerOperator(other.PerOperator),
      DefaultText(other.DefaultText),
      Value(other.Value),
      CacheStamp(other.CacheStamp),
      NoCache(other.NoCache),
      ValueText(other.ValueText),
      Owned(other.Owned),
      BranchFlags(other.BranchFlags),
      BranchOptions(other.BranchOptions),
      NotForOthers(other.NotForOthers)
{
}

TDescript::~TDescript() = default;

// The mask tests the bit with value 2, so flags 2, 3 and 6 qualify while 1 and 4 do not. The two
// named designations qualify whatever their flags.
bool IsBranchParameter(const TDescript& descript)
{
    return (descript.BranchFlags & 2) != 0 || descript.Designation == QLatin1String("kfg_self") ||
           descript.Designation == QLatin1String("kfg_pred");
}

namespace {

// Accepts ASCII digits alone. Empty text fails, which is what makes a lone "-" count as no number
// in ParseIntegerText.
bool AllDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Does not raise: whatever is not a plain integer becomes 0. " -12 " is trimmed, loses its sign,
// converts as 12 and returns -12; "12.5" and "+5" fail the digit test; "3000000000" passes it but
// does not fit an int, so toInt reports failure.
int ParseIntegerText(const QString& raw)
{
    const QString text = raw.trimmed();
    const bool negative = text.startsWith(u'-');
    const QString digits = negative ? text.mid(1) : text;
    if (!AllDigits(digits))
        return 0;
    bool ok = false;
    const int v = digits.toInt(&ok);
    if (!ok)
        return 0;
    return negative ? -v : v;
}

double ParseFloatText(QString text)
{
    const qsizetype comma = text.indexOf(u',');
    const qsizetype point = text.indexOf(u'.');
    // indexOf gives -1 for a missing mark, so the maximum picks whichever is present. "12,5" and
    // "12.5" therefore both reach StrToFloat with the separator it is set to expect.
    const qsizetype later = std::max(comma, point);
    if (later >= 0)
        text[later] = FormatSettings().DecimalSeparator;
    return StrToFloat(text);
}

}  // namespace

void ParseValueText(const TDescript& descript, TMValue& target, const QString& text)
{
    switch (descript.ValueType) {
    case cfgInteger: target = ParseIntegerText(text); break;
    case cfgFloat: target = ParseFloatText(text); break;
    case cfgText: target = text; break;
    case cfgDate:
        // Stored dates are cut by position: "20240315" yields "15", "03" and "2024", joined as
        // "15.03.2024".
        target = StrToNullDate(text.mid(6, 2) + u'.' + text.mid(4, 2) + u'.' + text.left(4));
        break;
    // Only a leading capital T means true; empty text and "true" in lower case both give false.
    case cfgLogical: target = text.startsWith(u'T'); break;
    default: target = text; break;
    }
}

void StoreValueText(TDescript& descript, const QString& text, int generation)
{
    // Parsing goes into a local first: if the conversion raises, the declaration keeps its former
    // Value and stamp.
    TMValue value;
    ParseValueText(descript, value, text);
    descript.Value = value;
    descript.CacheStamp = generation;
}

// The counterpart of ParseValueText: the forms written here are those it reads back, such as
// "True" for its leading T. Text and unknown types share the default branch.
void FormatValueText(const TDescript& descript, QString& result)
{
    switch (descript.ValueType) {
    case cfgInteger: result = QString::number(descript.Value.AsInteger()); break;
    case cfgFloat: result = FloatToStr(descript.Value.AsFloat()); break;
    case cfgDate: result = NullDateToYmd(descript.Value.AsDate()); break;
    case cfgLogical: result = descript.Value.AsBool() ? QStringLiteral("True") : QStringLiteral("False"); break;
    default: result = descript.Value.AsString(); break;
    }
}

// Lets a default travel the same parser as a stored value. "15.03.2024" is rearranged to
// "20240315"; other types have one form for both uses.
QString DefaultValueText(const TDescript& descript)
{
    const QString& d = descript.DefaultText;
    if (descript.ValueType != cfgDate)
        return d;
    return d.mid(6, 4) + d.mid(3, 2) + d.left(2);
}

QString DescrDefaultText(int valueType)
{
    switch (valueType) {
    case cfgInteger: return QStringLiteral("0");
    case cfgFloat: return QStringLiteral("0.0");
    // Kept in declaration form because DefaultValueText rearranges it later, here to "20000101".
    case cfgDate: return QStringLiteral("01.01.2000");
    case cfgLogical: return QStringLiteral("False");
    default: return QString();
    }
}

QDate ConfigFirstDay()
{
    return QDate(1900, 1, 1);
}

QDate ConfigLastDay()
{
    return QDate(2095, 12, 7);
}

// ---------------------------------------------------------------- registry

// ---------------------------------------------------------------- a module's list

TDescript& TDescriptList::Add(std::unique_ptr<TDescript> descript)
{
    // The raw pointer must be taken before the move empties the unique_ptr. The object itself
    // stays put on the heap, so the returned reference and pointers held by the registry survive
    // growth of both vectors.
    m_items.push_back(descript.get());
    m_owned.push_back(std::move(descript));
    return *m_items.back();
}

// Exact, case-sensitive search within this list, unlike the registry lookup in FindDescript; an
// unknown designation gives null.
TDescript* TDescriptList::Find(const QString& designation) const
{
    for (TDescript* d : m_items)
        if (d->Designation == designation)
            return d;
    return nullptr;
}

// ---------------------------------------------------------------- registry

TConfigDB::TConfigDB()
{
    Registered.reserve(256);
}

TConfigDB::~TConfigDB()
{
    Clear();
}

void TConfigDB::Clear()
{
    // A declaration may be registered more than once: free it once.
    std::sort(Registered.begin(), Registered.end());
    Registered.erase(std::unique(Registered.begin(), Registered.end()), Registered.end());
    // Runs before m_moduleLists is cleared because it reads Owned from every registered object,
    // including those the module lists hold. Items of a module list must have Owned false, or they
    // would be deleted here and again by their list.
    for (TDescript* d : Registered)
        if (d && d->Owned)
            delete d;
    Registered.clear();
    m_moduleLists.clear();
    CloseQueries();
    Generation = 0;
    m_closedGeneration = 0;
    DatabaseName.clear();
    OperCondition.clear();
    OperCode.clear();
    PredOper = false;
    LogChanges = false;
    m_systemIdsRegistered = false;
}

TConfigDB& ConfigDB()
{
    static TConfigDB db;
    return db;
}

QString& ConfigCheckText()
{
    static QString text;
    return text;
}

// Stores the addresses of the array elements, so the array must not move or go away while
// registered. Duplicates are not checked.
void TConfigDB::RegisterDescripts(TDescript* first, int count)
{
    for (int i = 0; i < count; ++i)
        Registered.push_back(first + i);
}

void TConfigDB::RegisterDescripts(const std::vector<TDescript*>& descripts)
{
    Registered.insert(Registered.end(), descripts.begin(), descripts.end());
}

TDescriptList& TConfigDB::ModuleDescripts(const QString& module, const std::function<void(TDescriptList&)>& make)
{
    for (auto& [name, list] : m_moduleLists)
        if (name == module)
            return *list;
    // The list lives on the heap, so references handed out stay valid when m_moduleLists grows. It
    // is stored only after make returns; if make raises, nothing is kept and the next call tries
    // again.
    auto list = std::make_unique<TDescriptList>();
    make(*list);
    m_moduleLists.emplace_back(module, std::move(list));
    return *m_moduleLists.back().second;
}

// Compares addresses, not designations. Two different objects with the same designation can both
// be registered, and FindDescript then answers with the earlier one.
void TConfigDB::RegisterOnce(const TDescriptList& list)
{
    for (TDescript* d : list.Items())
        if (std::find(Registered.begin(), Registered.end(), d) == Registered.end())
            Registered.push_back(d);
}

void TConfigDB::DropModuleDescripts(const QString& module)
{
    const auto it = std::find_if(m_moduleLists.begin(), m_moduleLists.end(),
                                 [&module](const auto& entry) { return entry.first == module; });
    if (it == m_moduleLists.end())
        return;
    const std::vector<TDescript*>& items = it->second->Items();
    // The pointers leave the registry while the list still exists, since items refers into it.
    // Erasing the list first would leave Registered pointing at freed declarations.
    std::erase_if(Registered, [&items](TDescript* d) { return std::find(items.begin(), items.end(), d) != items.end(); });
    m_moduleLists.erase(it);
}

// Decides whether the operator's condition takes part: ReadValue picks its query by it and
// AddValueCondition extends its text. The two named designations become dependent only while
// PredOper is set or branch access is enabled.
bool TConfigDB::IsOperatorDependent(const TDescript& descript)
{
    if (descript.PerOperator)
        return true;
    const bool selfOrPred = descript.Designation.compare(QLatin1String("kfg_self"), Qt::CaseInsensitive) == 0 ||
                            descript.Designation.compare(QLatin1String("kfg_pred"), Qt::CaseInsensitive) == 0;
    if (!selfOrPred)
        return false;
    return PredOper || TService<IConfigOperator>::Get().BranchAccessEnabled();
}

// Leaves error as it was passed when the table has no such row, clears it when one is found, and
// replaces it with the message when the database fails. FindDescript relies on this to tell an
// unknown designation from a failed read.
bool TConfigDB::ReadDescrTable(TDescript& descript, QString& error)
{
    if (!m_descrQuery)
        return false;
    bool found = false;
    try {
        m_descrQuery->Close();
        m_descrQuery->ParamByName(QStringLiteral("oboz"))->SetTyped(ftString, descript.Designation);
        m_descrQuery->Open();
        if (!m_descrQuery->IsEmpty()) {
            error.clear();
            descript.Name = m_descrQuery->FieldByName(QStringLiteral("XAR_NAIM"))->AsString();
            descript.ValueType = m_descrQuery->FieldByName(QStringLiteral("XAR_TYPE"))->AsInteger();
            descript.PerOperator =
                m_descrQuery->FieldByName(QStringLiteral("XAR_PRIV"))->AsString() == QLatin1String("T");
            descript.DefaultText = DescrDefaultText(descript.ValueType);
            found = true;
        }
    } catch (const Exception& e) {
        error = e.Message();
    }
    m_descrQuery->Close();
    return found;
}

TDescript* TConfigDB::FindDescript(const QString& designation, int mode)
{
    // Negative modes are commands rather than searches, so they are dealt with before the registry
    // is looked through.
    if (mode == -1)
        return ChooseDescript(designation);
    if (mode < -1) {
        ExportDescripts(mode <= -3);
        return nullptr;
    }
    // Asked on every formula that writes an amount: the length test spares
    // most of the case-blind comparisons, which never match texts of
    // different lengths.
    const qsizetype length = designation.size();
    for (TDescript* d : Registered)
        if (d->Designation.size() == length && d->Designation.compare(designation, Qt::CaseInsensitive) == 0)
            return d;
    if (mode == 0)
        return nullptr;
    auto descript = std::make_unique<TDescript>();
    if (Def && Def->ParseDeclaration(designation, *descript)) {
        // The new declaration stays registered, so the next lookup finds it in the loop above. A
        // default-constructed TDescript starts with Owned true, which hands its deletion to Clear.
        Registered.push_back(descript.release());
        return Registered.back();
    }
    const QString unknown = EUnknownConfigParam(designation).Message();
    QString error = unknown;
    if (mode >= 2) {
        descript->Designation = designation;
        if (ReadDescrTable(*descript, error)) {
            Registered.push_back(descript.release());
            return Registered.back();
        }
    }
    // The text is still the initial one when no row was found or no query is prepared, and the
    // specific exception is raised. A different text came from the database and is raised as it
    // is. Mode 2 passes both tests and returns null quietly.
    if (mode >= 3 && error == unknown)
        throw EUnknownConfigParam(designation);
    if (mode >= 3 && !error.trimmed().isEmpty())
        throw Exception(error);
    return nullptr;
}

// ---------------------------------------------------------------- reading

void TConfigDB::BindOperator(TKQuery& query) const
{
    // The parameter is optional in the query text, so its presence is checked before binding.
    if (query.Params().FindParam(QStringLiteral("cod_oper")))
        query.ParamByName(QStringLiteral("cod_oper"))->SetTyped(ftString, OperCode);
}

// The result is always true; failures leave as exceptions. The text returned is in stored form,
// and Value and CacheStamp are updated along with it.
bool TConfigDB::ReadValue(TDescript& descript, QString& text)
{
    bool fromDatabase = true;
    // A negative Generation, set while reopening, skips the branch service and goes on to the
    // queries.
    if (IsBranchParameter(descript) && Generation >= 0) {
        switch (TService<IConfigOperator>::Get().ReadBranchValue(descript)) {
        case 1:
            // The service has already set the typed Value, so the text is derived from it and only
            // the stamp remains to be set. Answer 3 is the reverse case: the text is there and has
            // to be parsed.
            FormatValueText(descript, text);
            descript.CacheStamp = Generation;
            return true;
        case 3:
            text = descript.ValueText;
            StoreValueText(descript, text, Generation);
            return true;
        case 2: fromDatabase = false; break;
        default: break;
        }
    }
    bool found = false;
    if (fromDatabase && m_valueQuery) {
        TKQuery* query = IsOperatorDependent(descript) ? m_operValueQuery.get() : m_valueQuery.get();
        if (query && !query->SQL().isEmpty()) {
            try {
                query->Close();
                query->ParamByName(QStringLiteral("oboz"))->SetTyped(ftString, descript.Designation);
                query->ParamByName(QStringLiteral("dbuf"))->SetTyped(ftDate, QDate::currentDate());
                BindOperator(*query);
                query->Open();
            } catch (...) {
                // The prepared query is reused by later reads, so it is closed even when binding
                // or opening fails.
                query->Close();
                throw;
            }
            if (!query->IsEmpty()) {
                // Only the first row counts. An empty stored text is still a found value and does
                // not bring in the default.
                text = query->Fields(0)->AsString();
                found = true;
            }
            query->Close();
        }
    }
    if (!found)
        text = DefaultValueText(descript);
    StoreValueText(descript, text, Generation);
    return true;
}

namespace {

bool Cached(const TDescript& d, int expected, int generation)
{
    // Before the first opening nothing is cached: the defaults answer.
    return !d.NoCache && d.ValueType == expected && d.CacheStamp == generation && generation != 0;
}

}  // namespace

// The text is dropped because ReadValue leaves the typed result in descript.Value, where the
// calling getter picks it up.
void TConfigDB::Refresh(TDescript& descript, int expectedType)
{
    if (Cached(descript, expectedType, Generation))
        return;
    QString text;
    ReadValue(descript, text);
}

bool TConfigDB::GetDescriptString(TDescript& descript, QString& value)
{
    if (Cached(descript, cfgText, Generation)) {
        value = descript.Value.AsString();
        return true;
    }
    // Refresh is not used here because the caller gets the stored text itself, whatever the
    // declared type: a date comes out as "20240315". Declarations that are not text miss the cache
    // each time.
    QString text;
    ReadValue(descript, text);
    value = text;
    return true;
}

bool TConfigDB::GetDescriptInteger(TDescript& descript, int& value)
{
    Refresh(descript, cfgInteger);
    value = descript.Value.AsInteger();
    return true;
}

bool TConfigDB::GetDescriptFloat(TDescript& descript, double& value)
{
    Refresh(descript, cfgFloat);
    value = descript.Value.AsFloat();
    return true;
}

bool TConfigDB::GetDescriptDate(TDescript& descript, TDateTime& value)
{
    Refresh(descript, cfgDate);
    value = descript.Value.AsDate().AsDateTime();
    return true;
}

bool TConfigDB::GetDescriptBool(TDescript& descript, bool& value)
{
    Refresh(descript, cfgLogical);
    value = descript.Value.AsBool();
    return true;
}

// As with the other getters by designation, a lookup that returns null gives false and leaves
// value untouched; with a mode of 3 or more an unknown designation normally raises instead.
bool TConfigDB::GetString(const QString& designation, QString& value, int mode)
{
    TDescript* d = FindDescript(designation, mode);
    return d && GetDescriptString(*d, value);
}

bool TConfigDB::GetInteger(const QString& designation, int& value, int mode)
{
    TDescript* d = FindDescript(designation, mode);
    return d && GetDescriptInteger(*d, value);
}

bool TConfigDB::GetFloat(const QString& designation, double& value, int mode)
{
    TDescript* d = FindDescript(designation, mode);
    return d && GetDescriptFloat(*d, value);
}

bool TConfigDB::GetDate(const QString& designation, TDateTime& value, int mode)
{
    TDescript* d = FindDescript(designation, mode);
    return d && GetDescriptDate(*d, value);
}

bool TConfigDB::GetBool(const QString& designation, bool& value, int mode)
{
    TDescript* d = FindDescript(designation, mode);
    return d && GetDescriptBool(*d, value);
}

void TConfigDB::AddValueCondition(const TDescript& descript, QStringList& lines, int& conditions)
{
    QString prefix;
    if (lines.isEmpty()) {
        // The period condition of the single read: a NULL date is open.
        lines << QStringLiteral("SELECT XVALUE,XAR_OBOZ FROM X_VALUE WHERE ")
              << QStringLiteral("(DAT_BEG <= :curdat OR DAT_BEG IS NULL) AND (DAT_END >= :curdat OR DAT_END IS NULL) AND ");
        prefix = QStringLiteral("(");
    } else {
        QString& last = lines.last();
        // Each call leaves the statement complete with a closing bracket, so the next one removes
        // it before adding OR. Two calls give "(XAR_OBOZ=:oboz0 OR XAR_OBOZ=:oboz1)"; without the
        // bracket the period condition would bind to the first designation alone.
        last.chop(1);
        last += QStringLiteral(" OR ");
    }
    QString line = prefix + QStringLiteral("XAR_OBOZ=:oboz") + QString::number(conditions);
    if (IsOperatorDependent(descript))
        line += u' ' + OperCondition;
    lines << line + u')';
    ++conditions;
}

void TConfigDB::LoadValues(TDescript* const* descripts, int count)
{
    // Branch answers are kept per index because the final loop runs after the query and must still
    // know which declarations are finished (1) and which take the default (2).
    std::vector<int> branchAnswers(std::size_t(std::max(count, 0)), 0);
    try {
        QStringList lines;
        QStringList designations;
        int conditions = 0;
        for (int i = 0; i < count; ++i) {
            TDescript& d = *descripts[i];
            if (IsBranchParameter(d) && Generation >= 0) {
                const int answer = TService<IConfigOperator>::Get().ReadBranchValue(d);
                if (answer == 1) {
                    FormatValueText(d, d.ValueText);
                    d.CacheStamp = Generation;
                }
                if (answer == 1 || answer == 2)
                    branchAnswers[std::size_t(i)] = answer;
                if (answer != 0)
                    continue;
            }
            AddValueCondition(d, lines, conditions);
            designations << d.Designation;
        }
        // With nothing to ask, or no database to ask, the query is skipped and the final loop
        // supplies defaults.
        if (!lines.isEmpty() && !DatabaseName.isEmpty()) {
            TKQuery query;
            query.DatabaseName = DatabaseName;
            query.SetSQL(lines);
            query.ParamByName(QStringLiteral("curdat"))->SetTyped(ftDate, QDate::currentDate());
            for (int n = 0; n < designations.size(); ++n)
                query.ParamByName(QStringLiteral("oboz") + QString::number(n))->SetTyped(ftString, designations[n]);
            BindOperator(query);
            query.Open();
            for (query.First(); !query.Eof(); query.Next()) {
                const QString oboz = query.FieldByName(QStringLiteral("XAR_OBOZ"))->AsString();
                for (int i = 0; i < count; ++i) {
                    if (descripts[i]->Designation == oboz) {
                        descripts[i]->ValueText = query.FieldByName(QStringLiteral("XVALUE"))->AsString();
                        // Marks ValueText as fresh but unparsed; the final loop parses it and
                        // replaces the mark with the current generation.
                        descripts[i]->CacheStamp = -1;
                        break;
                    }
                }
            }
        }
    } catch (const Exception& e) {
        // The failure is shown and not passed on, so the final loop still runs: rows received
        // before it are used and the remaining declarations fall back as usual.
        ShowExceptionMessage(&e);
    }
    for (int i = 0; i < count; ++i) {
        TDescript& d = *descripts[i];
        const int answer = branchAnswers[std::size_t(i)];
        if (answer == 1)
            continue;
        // No -1 mark means no row arrived, so ValueText may be left from an earlier load and has
        // to be overwritten with the default.
        if (d.CacheStamp != -1 || answer == 2)
            d.ValueText = DefaultValueText(d);
        StoreValueText(d, d.ValueText, Generation);
    }
}

void TConfigDB::ListValues(QStringList& list)
{
    list.clear();
    for (TDescript* d : Registered) {
        QString text;
        // Reads past the cache, so listing queries anew for each declaration and refreshes its
        // cached value on the way.
        ReadValue(*d, text);
        // Blank values are made visible: empty text is shown as "<пусто>", and three spaces as "<3
        // пробела>".
        if (text.trimmed().isEmpty()) {
            if (text.isEmpty())
                text = QStringLiteral("<пусто>");
            else
                text = u'<' + FormatCountWithNoun(QStringLiteral("@ пробел;@ пробела;@ пробелов"), int(text.size())) +
                       u'>';
        }
        list << d->Name + u'=' + text;
    }
}

void TConfigDB::Invalidate()
{
    // Going from 7 to 8 makes everything stamped 7 stale. Zero and negative numbers are states,
    // not counts, and stay as they are.
    if (Generation > 0)
        ++Generation;
}

void TConfigDB::Close()
{
    CloseQueries();
    // Remembers the count before it is zeroed, without the sign in case a reopening was under way.
    // The test keeps a second Close from overwriting the remembered number with 0.
    if (Generation != 0)
        m_closedGeneration = std::abs(Generation);
    Generation = 0;
}

// The readers test these pointers for null, so after this call values come from the branch service
// or the defaults until new queries are prepared.
void TConfigDB::CloseQueries()
{
    m_valueQuery.reset();
    m_operValueQuery.reset();
    m_descrQuery.reset();
}

// ---------------------------------------------------------------- the component

bool TConfigDB::RegisterDef(TCfgDBdef* def, bool checkVersion)
{
    if (def) {
        // There is a single slot: a second registration is refused with a message, even for the
        // same component, until UnregisterDef frees it.
        if (DefRegistered) {
            ShowMessageBox(QStringLiteral("В задаче уже зарегистрирован один компонент TCfgDBdef."), QString(),
                           MB_OK | MB_ICONINFORMATION);
            return false;
        }
        DefRegistered = true;
        Def = def;
        return true;
    }
    // The sign tells the code running inside Open that this is a reopening; for example 4 becomes
    // -4.
    if (Generation > 0)
        Generation = -Generation;
    Open(checkVersion);
    // Success is judged by the findings Open leaves in the shared text, not by its return value.
    if (!ConfigCheckText().trimmed().isEmpty()) {
        ShowConfigFix(ConfigCheckText(), 5);
        return false;
    }
    // Applies only if Open left the number negative; a positive one it set itself is kept.
    if (Generation < 0)
        Generation = -Generation;
    return true;
}

void TConfigDB::UnregisterDef(TCfgDBdef* def)
{
    // Only the registered component can free the slot, so another one going away has no effect.
    // Def must be cleared before its object dies, since FindDescript calls through it.
    if (Def != def || !def)
        return;
    Def = nullptr;
    DefRegistered = false;
}

int ShowConfigFix(const QString& message, int /*mask*/)
{
    ShowMessageBox(QStringLiteral("Отсутствует или повреждена база конфигурации!") + message, QString(),
                   MB_OK | MB_ICONEXCLAMATION);
    return 2;
}
