/*
 * Holds the rows of an opened statement in memory and lets callers walk, filter, edit and post
 * them while a view observer follows. TQuery's InternalOpen defines the fields and appends the
 * rows; a TField holds no value but reads the record that CurrentRow chooses: one being filtered
 * or applied, the edit buffer, or the row at m_cur. An edit is written to m_edit, goes into m_rows
 * in PostRecord, and is sent by ApplyOne at once or, with CachedUpdates, in ApplyUpdates.
 * TUpdateSQL fills a statement's parameters from those same fields and runs it. Calculated values
 * are kept until m_calcStamp moves, so code that changes what a record shows must raise it.
 */
#include "platform/db/DataSet.h"
#include "platform/db/DataSetLife.h"

#include "platform/db/Database.h"
#include "platform/db/FbStatement.h"
#include "platform/db/Names.h"
#include "platform/db/OdbcConnection.h"

#include <QScopeGuard>

#include <algorithm>
#include <utility>

#include <pthread.h>

// ftUnknown gives an invalid meta type, which ToFieldType takes as leave to keep a value as it
// came. A null built from the result carries the field's type, so nulls of different fields stay
// distinguishable by type.
QMetaType MetaTypeOfField(TFieldType type)
{
    switch (type) {
    case ftString:
    case ftMemo: return QMetaType::fromType<QString>();
    case ftSmallint:
    case ftInteger: return QMetaType::fromType<int>();
    case ftLargeint: return QMetaType::fromType<qlonglong>();
    case ftFloat:
    case ftBCD:
    case ftCurrency: return QMetaType::fromType<double>();
    case ftBoolean: return QMetaType::fromType<bool>();
    case ftDate: return QMetaType::fromType<QDate>();
    case ftTime: return QMetaType::fromType<QTime>();
    case ftDateTime: return QMetaType::fromType<QDateTime>();
    case ftBlob: return QMetaType::fromType<QByteArray>();
    case ftUnknown: break;
    }
    return QMetaType();
}

bool IsTextField(TFieldType type) { return type == ftString || type == ftMemo; }

// How deep a condition may nest on the calling thread: a quarter of its stack at 400 bytes a
// level, 4000 at most. A stack of 8 MB would give 5242 and is held to 4000; one of 2 MB gives
// 1310.
int ConditionNestingBound()
{
    constexpr int kMost = 4000;
    constexpr size_t kBytesPerLevel = 400;
    // Found once per thread, since threads of one process may have stacks of different sizes; the
    // answer must not be carried from one thread to another.
    thread_local const int bound = [] {
        size_t stack = 0;
        pthread_attr_t attr;
        // The attributes exist only when the call returns 0, so they are read and destroyed inside
        // this branch; after a failure the size stays 0 and the fallback below applies.
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstacksize(&attr, &stack);
            pthread_attr_destroy(&attr);
        }
        // Unknown: the 2 MB a thread gets where the stack has no limit.
        if (stack == 0)
            stack = size_t(2) << 20;
        return int(std::min<size_t>(kMost, stack / 4 / kBytesPerLevel));
    }();
    return bound;
}

namespace {

// The condition's bounds read once: whether the engine takes it, and how
// many values it compares a row with at most.
struct TConditionSize {
    bool EngineTakes = false;
    qint64 Values = 0;
    int Calls = 0;  // the deepest functions around a compared column
};

// Scans the text once without parsing it. In "A = 1 OR B IN (2, 3)" the count of values starts at
// 1, OR makes it 2 and the comma 3; the depth rises to 3 at the comma and falls to 1 at the
// closing parenthesis. Text too long or too deep gives the default result, not taken and with 0
// values.
TConditionSize MeasureCondition(QStringView condition)
{
    constexpr qint64 kRequestBytes = qint64(10) << 20;
    constexpr qint64 kBytesPerValue = 100;
    constexpr qint64 kBytesPerFunction = 40;
    if (condition.size() > kConditionLengthBound)
        return {};
    const int bound = ConditionNestingBound();
    // Per open parenthesis: the separators of its run so far, and whether
    // it holds a function's arguments.
    struct TLevel {
        int Run = 0;
        bool Call = false;
    };
    std::vector<TLevel> levels{TLevel{}};
    qint64 depth = 0;       // the open parentheses and the runs they hold
    qint64 values = 1;
    int calls = 0;
    int deepestCalls = 0;
    QStringView word;       // the last word read, for a parenthesis after it
    const auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    const qsizetype n = condition.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = condition[i];
        if (c == u'\'' || c == u'"') {
            // A literal or a quoted name: a doubled quote stays inside.
            qsizetype j = i + 1;
            // The ++j inside the test steps over the first quote of a doubled pair and the body
            // over the second, so 'it''s' is one literal. The loop stops on the closing quote, or
            // at n when there is none.
            while (j < n && (condition[j] != c || (j + 1 < n && condition[j + 1] == c && ++j)))
                ++j;
            i = j;
            // Forgotten, so that a parenthesis right after a literal or quoted name is not counted
            // as a function call.
            word = {};
            continue;
        }
        if (isWordChar(c)) {
            qsizetype j = i;
            while (j < n && isWordChar(condition[j]))
                ++j;
            word = condition.mid(i, j - i);
            // One back, because the loop's own ++i steps onto the character after the word.
            i = j - 1;
            if (word.compare(u"AND", Qt::CaseInsensitive) == 0 || word.compare(u"OR", Qt::CaseInsensitive) == 0) {
                ++levels.back().Run;
                ++depth;
                ++values;
            }
            continue;
        }
        if (c == u'(') {
            static const char16_t* const notCalls[] = {u"IN", u"AND", u"OR", u"NOT", u"EXISTS", u"WHERE",
                                                       u"SELECT", u"ON", u"WHEN", u"THEN", u"ELSE"};
            // A parenthesis opens a function's arguments when a word stands before it that is
            // neither a number nor one of the keywords above: UPPER( counts, IN( does not.
            bool call = !word.isEmpty() && !word.front().isDigit();
            for (const char16_t* keyword : notCalls)
                call = call && word.compare(QStringView(keyword), Qt::CaseInsensitive) != 0;
            levels.push_back(TLevel{0, call});
            ++depth;
            if (call)
                deepestCalls = std::max(deepestCalls, ++calls);
        } else if (c == u')') {
            // The bottom level is never popped, so a stray closing parenthesis is passed over and
            // levels.back() stays valid.
            if (levels.size() > 1) {
                // A group gives back its own level and the separators inside it, so groups side by
                // side do not add up: "(A AND B) OR (C AND D)" reaches a depth of 3, not 5.
                depth -= 1 + levels.back().Run;
                calls -= levels.back().Call ? 1 : 0;
                levels.pop_back();
            }
        } else if (c == u',') {
            ++levels.back().Run;
            ++depth;
            ++values;
        }
        // Blanks keep the last word, so "UPPER (NAME)" is still a call; another character, as the
        // = in "A = (", drops it.
        if (!c.isSpace())
            word = {};
        // Tested after each character that is not part of a word or literal, so a hopelessly deep
        // text is given up early instead of being read to its end.
        if (depth > bound)
            return {};
    }
    // Three quarters of the request's bytes may go to the values: 7864320 bytes at 100 a value
    // allow 78643 values, and at 140, with one function around a column, 56173. The counts are
    // returned even when the answer is no.
    return {values * (kBytesPerValue + kBytesPerFunction * deepestCalls) <= kRequestBytes / 4 * 3, values,
            deepestCalls};
}

}  // namespace

bool EngineTakesCondition(QStringView condition)
{
    return MeasureCondition(condition).EngineTakes;
}

// Stricter than EngineTakesCondition: on top of its limits, the nested functions multiply the work
// for a row. 100 values under two nested functions count as 300 against kComparedValuesBound.
bool ServerTakesCondition(QStringView condition)
{
    const TConditionSize size = MeasureCondition(condition);
    return size.EngineTakes && size.Values * (1 + size.Calls) <= kComparedValuesBound;
}

namespace {

// A value converted to the field's own type; conversion failures raise.
QVariant ToFieldType(const QVariant& value, TFieldType type, const QString& fieldName)
{
    const QMetaType mt = MetaTypeOfField(type);
    if (!mt.isValid())
        return value;
    // A null is rebuilt with the field's type whatever type it came with, so the cell always tells
    // its type.
    if (value.isNull())
        return QVariant(mt);
    if (value.metaType() == mt)
        return value;
    // Blank text clears a number, date or boolean field instead of failing to convert: "  " put
    // into an integer field gives null. Text and blob fields keep the blanks as content.
    if (value.metaType() == QMetaType::fromType<QString>() && !IsTextField(type) && type != ftBlob
        && value.toString().trimmed().isEmpty())
        return QVariant(mt);
    // The time of day is dropped here on purpose: 05.03.2024 14:30 goes into a date field as
    // 05.03.2024. The next case does the reverse and adds midnight.
    if (type == ftDate && value.metaType() == QMetaType::fromType<QDateTime>())
        return QVariant(value.toDateTime().date());
    if (type == ftDateTime && value.metaType() == QMetaType::fromType<QDate>())
        return QVariant(QDateTime(value.toDate(), QTime(0, 0)));
    QVariant v = value;
    if (type == ftBlob && value.metaType() == QMetaType::fromType<QString>())
        return QVariant(value.toString().toUtf8());
    // convert changes v even when it fails, so the message quotes the untouched value.
    if (!v.convert(mt))
        throw EDatabaseError(QStringLiteral("'%1' is not a valid value for field '%2'").arg(value.toString(), fieldName));
    return v;
}

}  // namespace

// ---------------------------------------------------------------- field

TField::TField(TDataSet* dataSet, int index, QString name, TFieldType type, int size, int precision, TFieldKind kind)
    : m_dataSet(dataSet), m_index(index), m_name(std::move(name)), m_type(type), m_size(size), m_precision(precision),
      m_kind(kind), m_null(MetaTypeOfField(type))
{
}

// Sizes in bytes by type; a string of size 20 takes 21. Blobs, memos and unknown types give 0, as
// they have no fixed size.
int TField::DataSize() const
{
    switch (m_type) {
    case ftString: return m_size + 1;
    case ftSmallint: return 2;
    case ftInteger: return 4;
    case ftLargeint: return 8;
    case ftFloat:
    case ftCurrency: return 8;
    case ftBCD: return 34;
    case ftBoolean: return 2;
    case ftDate:
    case ftTime: return 4;
    case ftDateTime: return 8;
    default: return 0;
    }
}

// The value depends on which record the data set points its fields at, not on the field: inside a
// filter or an update this is the row being tested or written, and in an edit the buffer.
QVariant TField::Value() const { return m_dataSet->RawValue(m_index); }
// What the record held before the change still to be sent; RawOldValue decides which copy that is.
QVariant TField::OldValue() const { return m_dataSet->RawOldValue(m_index); }
bool TField::IsNull() const { return CurrentCell().isNull(); }

// The text shown for a cell; null gives empty text. A date with time shows its time only when it
// is not midnight: 05.03.2024, but 05.03.2024 14:30:00.
QString FieldValueText(TFieldType type, const QVariant& v)
{
    if (v.isNull())
        return {};
    switch (type) {
    case ftDate: return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case ftDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("dd.MM.yyyy"))
                                        : dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    case ftTime: return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case ftBoolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ftFloat:
    case ftBCD:
    // Fifteen significant digits hide the rounding of binary fractions: 0.1 + 0.2 reads 0.3.
    case ftCurrency: return QString::number(v.toDouble(), 'g', 15);
    default: return v.toString();
    }
}

// The accessors read the cell in place: a field is read row after row.
QString TField::AsString() const
{
    return FieldValueText(m_type, CurrentCell());
}

qint32 TField::AsInteger() const { return CurrentCell().toInt(); }
qint64 TField::AsLargeInt() const { return CurrentCell().toLongLong(); }
double TField::AsFloat() const { return CurrentCell().toDouble(); }
bool TField::AsBoolean() const { return CurrentCell().toBool(); }

namespace {

// Midnight of a day in local time. Qt looks the time zone up again for every
// local time it builds, and a date field is read row after row.
QDateTime LocalMidnight(QDate date)
{
    // One cache per thread, so no lock is needed; the key is the Julian day number, which is
    // unique for a date.
    thread_local QHash<qint64, QDateTime> cache;
    const qint64 day = date.toJulianDay();
    const auto it = cache.constFind(day);
    if (it != cache.cend())
        return *it;
    // Emptied whole once 50000 days are held, which bounds the memory; an ordinary column of dates
    // falls far short of that many different days.
    if (cache.size() >= 50000)
        cache.clear();
    const QDateTime dt(date, QTime(0, 0));
    cache.insert(day, dt);
    return dt;
}

}  // namespace

QDateTime TField::AsDateTime() const
{
    const QVariant& v = CurrentCell();
    if (v.isNull())
        return {};
    // A plain date takes the cached midnight, so that reading a column of dates does not look up
    // the time zone for each row.
    if (v.metaType() == QMetaType::fromType<QDate>())
        return LocalMidnight(v.toDate());
    // A time alone has no day, so it gets a fixed one: 08:15 reads as 30.12.1899 08:15, and two
    // times still compare in their order.
    if (v.metaType() == QMetaType::fromType<QTime>())
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    return v.toDateTime();
}

// Text is given as UTF-8, the same form in which ToFieldType stores text into a blob.
QByteArray TField::AsBytes() const
{
    const QVariant v = Value();
    if (v.metaType() == QMetaType::fromType<QString>())
        return v.toString().toUtf8();
    return v.toByteArray();
}

void TField::SetValue(const QVariant& value)
{
    // Converted before the data set sees it: a value that does not fit raises here and leaves the
    // record and its modified flag as they were.
    m_dataSet->SetRawValue(this, ToFieldType(value, m_type, m_name));
}

// ---------------------------------------------------------------- blob stream

TBlobStream::TBlobStream(TField* field, QIODevice::OpenMode mode)
    : m_field(field), m_write(mode & QIODevice::WriteOnly)
{
    // Opened for writing alone, the stream starts empty and replaces the content; for reading, or
    // for both, it starts with the field's present bytes. ReadWrite contains the WriteOnly bit, so
    // m_write is set for it too.
    if (!m_write || (mode & QIODevice::ReadOnly))
        m_data = field->AsBytes();
    // QBuffer accepts another buffer only while closed, so this comes before open.
    setBuffer(&m_data);
    open(mode);
}

TBlobStream::~TBlobStream() { close(); }

// Writing reaches the field here and not before, so the record must still be in edit or insert
// when the stream closes. The isOpen test keeps the destructor from storing the bytes a second
// time after an explicit close.
void TBlobStream::close()
{
    if (!isOpen())
        return;
    QBuffer::close();
    if (m_write)
        m_field->SetAsBytes(m_data);
}

// ---------------------------------------------------------------- data set

TDataSet::TDataSet() = default;
// A derived class's part is already gone when this runs, so an AfterClose handler called from here
// can reach no more than what the base holds.
TDataSet::~TDataSet()
{
    // The model goes first: nothing of the rows is read through it after.
    m_observer.reset();
    // A data set that dies open closes for those who listen to its close.
    if (Active() && AfterClose) {
        // An exception leaving a destructor would end the program, so whatever the handler raises
        // stops here.
        try {
            AfterClose(this);
        } catch (...) {
        }
    }
    ExpireDataSetLifeToken(this);
}

// Does nothing when already open. Rows and pending updates of an earlier opening are dropped
// before InternalOpen fills in the new ones; if that raises, the state has not been changed and
// the data set stays closed.
void TDataSet::Open()
{
    if (Active())
        return;
    // Holds back the single notices while rows come in; the views get one reset when the scope
    // ends, after First has placed the cursor.
    TResetScope reset(this);
    RowsMoved();
    m_rows.clear();
    m_deleted.clear();
    m_pending.clear();
    m_blocks.clear();
    m_blockFree = 0;
    ++m_calcStamp;
    m_hiddenCount = 0;
    InternalOpen();
    // Set before filtering, because FilterRows tests rows only in an active data set.
    m_state = dsBrowse;
    m_modified = false;
    try {
        FilterRows();
    } catch (...) {
        // A filtering pass stopped: closed, as before the open.
        Close();
        throw;
    }
    First();
}

// An edit under way is dropped, not posted. A second call returns at once, so AfterClose runs once
// per opening; it runs inside the reset scope, before the views are told.
void TDataSet::Close()
{
    if (!Active())
        return;
    TResetScope reset(this);
    RowsMoved();
    InternalClose();
    m_rows.clear();
    m_deleted.clear();
    m_pending.clear();
    m_blocks.clear();
    m_blockFree = 0;
    m_hiddenCount = 0;
    m_cur = -1;
    m_eof = m_bof = true;
    m_modified = false;
    m_state = dsInactive;
    ++m_calcStamp;
    if (AfterClose)
        AfterClose(this);
}

// Opens again and, should that fail, puts the old rows, cursor and pending updates back before the
// error goes on to the caller. A reread that succeeds drops the updates not yet applied, as Open
// does.
void TDataSet::Reread()
{
    if (!Active()) {
        Open();
        return;
    }
    // An edit under way is posted or cancelled first; it would otherwise be lost with the rows set
    // aside below.
    CheckBrowseMode();
    const auto fieldsNow = [this] {
        std::vector<std::pair<QString, TFieldType>> fields;
        for (const auto& f : m_fields)
            fields.emplace_back(f->FieldName(), f->DataType());
        return fields;
    };
    // The rows set aside whole: the cells stay in their blocks.
    struct TKept {
        std::vector<std::unique_ptr<QVariant[]>> Blocks;
        qsizetype BlockFree;
        std::vector<TRow> Rows, Deleted;
        std::vector<TPending> Pending;
        int Cur, Hidden;
        bool Eof, Bof;
    } kept{std::move(m_blocks), m_blockFree, std::move(m_rows), std::move(m_deleted), std::move(m_pending),
           m_cur,  m_hiddenCount, m_eof, m_bof};
    // Noted before the reopening, since a failed Open may already have defined other fields.
    const auto fields = fieldsNow();
    m_blocks.clear();
    m_rows.clear();
    m_deleted.clear();
    m_pending.clear();
    try {
        Close();
        Open();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        try {
            Close();
            // The kept cells lie in the order of the old fields. If the names or types changed,
            // they would be read through the wrong fields, so the data set is left closed instead.
            if (fieldsNow() == fields) {
                TResetScope reset(this);
                RowsMoved();
                m_blocks = std::move(kept.Blocks);
                m_blockFree = kept.BlockFree;
                m_rows = std::move(kept.Rows);
                m_deleted = std::move(kept.Deleted);
                m_pending = std::move(kept.Pending);
                m_hiddenCount = kept.Hidden;
                m_cur = kept.Cur;
                m_eof = kept.Eof;
                m_bof = kept.Bof;
                m_modified = false;
                m_state = dsBrowse;
                ++m_calcStamp;
                InternalKeptRows();
            }
        } catch (...) {
            // The first fault is the one the user reads.
        }
        // The caller gets the error even when the old rows are back: open after an exception means
        // the data is the former one.
        std::rethrow_exception(error);
    }
}

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

TField* TDataSet::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw EDatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_fields[size_t(index)].get();
}

TField* TDataSet::FindField(const QString& name) const
{
    for (const auto& f : m_fields)
        if (NamesMatch(f->FieldName(), name))
            return f.get();
    return nullptr;
}

TField* TDataSet::FieldByName(const QString& name) const
{
    TField* f = FindField(name);
    if (!f)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name), TDbErrorKind::ObjectMissing);
    return f;
}

// Replaces the data fields by those of a new result. When names, types and order are the same, the
// TField objects stay, and pointers held to them remain good; otherwise the data fields are made
// anew and the old pointers are dead.
void TDataSet::DefineFields(const std::vector<TFieldDef>& defs)
{
    TResetScope reset(this);
    ++m_calcStamp;
    bool same = defs.size() == size_t(m_dataFields);
    for (size_t i = 0; same && i < defs.size(); ++i)
        same = m_fields[i]->FieldName() == defs[i].Name && m_fields[i]->DataType() == defs[i].Type;
    // Sizes may differ between two runs of the same text, so they are taken over; the origins are
    // cleared for the caller to set again.
    if (same) {
        for (size_t i = 0; i < defs.size(); ++i) {
            m_fields[i]->m_size = defs[i].Size;
            m_fields[i]->m_precision = defs[i].Precision;
            m_fields[i]->m_originTable.clear();
            m_fields[i]->m_originColumn.clear();
        }
        return;
    }
    // The calculated fields stay, behind the new data fields.
    std::vector<std::unique_ptr<TField>> calculated;
    for (size_t i = size_t(m_dataFields); i < m_fields.size(); ++i)
        calculated.push_back(std::move(m_fields[i]));
    m_fields.clear();
    // FieldCount() is read before the field is added, so the index equals the place it takes in
    // m_fields.
    for (const TFieldDef& d : defs)
        m_fields.push_back(std::make_unique<TField>(this, FieldCount(), d.Name, d.Type, d.Size, d.Precision));
    m_dataFields = FieldCount();
    for (auto& field : calculated) {
        // Calculated fields follow the data fields, so their index moves with the number of those:
        // with 3 data fields the first one has index 3, with 5 it has index 5.
        field->m_index = FieldCount();
        m_fields.push_back(std::move(field));
    }
}

// Sets the whole list of calculated fields. One with the same name and type as before keeps its
// object; those missing from defs are destroyed. Refused during an edit.
void TDataSet::DefineCalculatedFields(const std::vector<TCalcFieldDef>& defs)
{
    if (m_state == dsEdit || m_state == dsInsert)
        throw EDatabaseError(QStringLiteral("Dataset is being edited: cannot change its fields"));
    TResetScope reset(this);
    ++m_calcStamp;
    std::vector<std::unique_ptr<TField>> kept;
    for (size_t i = size_t(m_dataFields); i < m_fields.size(); ++i)
        kept.push_back(std::move(m_fields[i]));
    m_fields.resize(size_t(m_dataFields));
    for (const TCalcFieldDef& d : defs) {
        // The test of f skips fields already taken over, which are null after the move, so two
        // equal definitions do not share one object.
        auto same = std::find_if(kept.begin(), kept.end(), [&](const std::unique_ptr<TField>& f) {
            return f && f->FieldName() == d.Name && f->DataType() == d.Type;
        });
        std::unique_ptr<TField> field;
        if (same != kept.end()) {
            field = std::move(*same);
            field->m_size = d.Size;
            field->m_index = FieldCount();
        } else {
            field = std::make_unique<TField>(this, FieldCount(), d.Name, d.Type, d.Size, 0, fkCalculated);
        }
        m_fields.push_back(std::move(field));
    }
}

// Asking twice for the same name and type gives the same field. Otherwise the present calculated
// fields are listed, the new one is put behind them, and the list is defined anew, which leaves
// the others' objects in place.
TField* TDataSet::AddCalculatedField(const TCalcFieldDef& def)
{
    std::vector<TCalcFieldDef> defs;
    for (size_t i = size_t(m_dataFields); i < m_fields.size(); ++i) {
        const TField& f = *m_fields[i];
        if (f.FieldName().compare(def.Name, Qt::CaseInsensitive) == 0 && f.DataType() == def.Type)
            return m_fields[i].get();
        defs.push_back({f.FieldName(), f.DataType(), f.Size()});
    }
    // Reached when no calculated field has both name and type, so it catches a data field of that
    // name and a calculated one of another type.
    if (FindField(def.Name))
        throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(def.Name));
    defs.push_back(def);
    DefineCalculatedFields(defs);
    return m_fields.back().get();
}

void TDataSet::CalculateFields()
{
    if (OnCalcFields)
        OnCalcFields(this);
}

// Runs the calculation when the stamp or the record differs from the last one, otherwise keeps the
// values. While it runs, a read of a calculated field gets what has been written so far instead of
// entering it again.
void TDataSet::EnsureCalculated() const
{
    // A filter or an update looks at other records through the same fields.
    const TRow* current = CurrentRow();
    if ((m_calcAt == m_calcStamp && m_calcRow == current) || m_calculating)
        return;
    const size_t count = m_fields.size() - size_t(m_dataFields);
    // Typed nulls first, so that a field the calculation does not set reads null and not the value
    // of the record before.
    m_calcValues.assign(count, QVariant());
    for (size_t i = 0; i < count; ++i)
        m_calcValues[i] = QVariant(MetaTypeOfField(m_fields[size_t(m_dataFields) + i]->DataType()));
    // Marked before the calculation runs: one that raises is not run again for the same record and
    // stamp, and its fields keep what was set until then.
    m_calcAt = m_calcStamp;
    m_calcRow = current;
    if (!current)
        return;
    // The calculation reads the record through the fields; the values it
    // writes go to the calculated buffer.
    struct TCalcScope {
        bool& flag;
        ~TCalcScope() { flag = false; }
    } scope{m_calculating};
    m_calculating = true;
    const_cast<TDataSet*>(this)->CalculateFields();
}

void TDataSet::AppendRow(QVector<QVariant>&& values)
{
    RowsMoved();
    TRow row;
    row.Values = std::move(values);
    row.Id = m_nextId++;
    m_rows.push_back(std::move(row));
}

// Gives the caller a new row's cells to fill in place, which spares a vector per row. With 3
// fields a block holds 12288 cells; the first row takes cells 0 to 2, the second begins at 3. The
// fields must be defined before, as their number is the width of a row.
QVariant* TDataSet::AppendRowCells()
{
    // Blocks never move, so a row keeps a plain pointer to its cells.
    constexpr qsizetype kRowsPerBlock = 4096;
    // At least 1: with a width of 0 no block would be made and back() would be called on an empty
    // list.
    const qsizetype width = qMax(m_dataFields, 1);
    if (m_blockFree < width) {
        m_blocks.push_back(std::make_unique<QVariant[]>(size_t(kRowsPerBlock * width)));
        m_blockFree = kRowsPerBlock * width;
    }
    RowsMoved();
    QVariant* cells = m_blocks.back().get() + (kRowsPerBlock * width - m_blockFree);
    m_blockFree -= width;
    TRow row;
    row.Cells = cells;
    row.Id = m_nextId++;
    m_rows.push_back(std::move(row));
    return cells;
}

QVector<QVariant> TDataSet::RowValues(const TRow& row) const
{
    // A row has its values in one of two places: its own vector, or a block that Cells points
    // into. Callers that need a vector get a copy from here.
    if (!row.Cells)
        return row.Values;
    const QVariant* cells = RowCells(row);
    return QVector<QVariant>(cells, cells + m_dataFields);
}

// Makes a row independent of the blocks. The edit buffer needs this: it is written through Values,
// and the stored row must stay as it was until the post.
void TDataSet::OwnCells(TRow& row) const
{
    if (!row.Cells)
        return;
    row.Values = RowValues(row);
    row.Cells = nullptr;
}

// The order matters: a row being filtered or applied comes before the edit buffer, because an
// immediate post applies its row while the state is still edit or insert. Null means that there is
// no record to read.
const TDataSet::TRow* TDataSet::CurrentRow() const
{
    if (m_applyRow)
        return m_applyRow;
    if (m_state == dsEdit || m_state == dsInsert)
        return &m_edit;
    if (m_cur >= 0 && m_cur < int(m_rows.size()))
        return &m_rows[size_t(m_cur)];
    return nullptr;
}

TBookmark TDataSet::FieldsRecordId() const
{
    const TRow* row = CurrentRow();
    return row ? row->Id : 0;
}

QVariant TDataSet::RawValue(int field) const
{
    return RawCell(field, m_fields[size_t(field)]->m_null);
}

// Returns a reference into the row or the calculated buffer, good only until the record or the
// calculation changes; null must outlive the result, which is why callers pass the field's own. A
// row with fewer cells than fields reads null for the rest.
const QVariant& TDataSet::RawCell(int field, const QVariant& null) const
{
    if (field >= m_dataFields) {
        EnsureCalculated();
        const size_t at = size_t(field - m_dataFields);
        return at < m_calcValues.size() ? m_calcValues[at] : null;
    }
    const TRow* row = CurrentRow();
    if (!row || field >= RowWidth(*row))
        return null;
    return RowCells(*row)[field];
}

// Reads a stored row by its index in m_rows, hidden ones counted, and not the edit buffer. A
// calculated field or a row out of range gives a typed null, a field of another data set an
// invalid value.
QVariant TDataSet::RowValue(int row, const TField* field) const
{
    if (!field || field->DataSet() != this)
        return QVariant();
    const QVariant null(MetaTypeOfField(field->DataType()));
    if (row < 0 || row >= int(m_rows.size()) || field->Calculated())
        return null;
    const TRow& r = m_rows[size_t(row)];
    return field->Index() < RowWidth(r) ? RowCells(r)[field->Index()] : null;
}

// During an edit this reads the stored row and not the buffer, so it gives the value before the
// edit. A new record has no old values and gives nulls.
QVariant TDataSet::RawOldValue(int field) const
{
    if (field >= m_dataFields)
        return RawValue(field);
    const TRow* row = m_applyRow;
    if (!row) {
        if (m_state == dsInsert)
            return QVariant(MetaTypeOfField(m_fields[size_t(field)]->DataType()));
        if (m_cur >= 0 && m_cur < int(m_rows.size()))
            row = &m_rows[size_t(m_cur)];
    }
    if (!row)
        return QVariant(MetaTypeOfField(m_fields[size_t(field)]->DataType()));
    // A row with cached changes keeps what it was read with: a price read as 10 and posted as 12
    // and then 15 still gives 10 here, which is what the server's row is looked up by.
    if ((row->Status == usModified || row->Status == usDeleted) && field < row->Old.size())
        return row->Old[field];
    if (row->Status == usInserted || field >= RowWidth(*row))
        return QVariant(MetaTypeOfField(m_fields[size_t(field)]->DataType()));
    return RowCells(*row)[field];
}

void TDataSet::SetRawValue(TField* field, const QVariant& value)
{
    // The calculated values live in their own buffer, so writing them needs no edit and does not
    // mark the record modified.
    if (field->Calculated()) {
        // Only the calculation of the current record writes them.
        if (!m_calculating)
            throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field->FieldName()));
        const size_t at = size_t(field->Index() - m_dataFields);
        if (at < m_calcValues.size())
            m_calcValues[at] = value;
        return;
    }
    if (m_state != dsEdit && m_state != dsInsert)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    if (field->ReadOnly)
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field->FieldName()));
    QVariant& slot = m_edit.Values[field->Index()];
    const QVariant previous = slot;
    // Stored before OnValidate, so that the handler reads the new value through the field. If it
    // raises, the old value comes back, and the stamp moves a second time because calculated
    // fields may have been read in between.
    slot = value;
    ++m_calcStamp;
    if (field->OnValidate) {
        try {
            field->OnValidate(field);
        } catch (...) {
            slot = previous;
            ++m_calcStamp;
            throw;
        }
    }
    m_modified = true;
    if (Notifying())
        m_observer->RowChanged(ViewCurrentRow());
    // Last, when the value is in place and the views know it; a handler may set other fields, each
    // of which passes through here on its own.
    if (field->OnChange)
        field->OnChange(field);
}

// Run after the cursor has moved. The stamp comes first, so the handlers read calculated fields of
// the new record; then the events, the views and the listeners follow in this order.
void TDataSet::Scrolled()
{
    ++m_calcStamp;
    DoAfterScroll();
    if (AfterScroll)
        AfterScroll(this);
    if (Notifying())
        m_observer->CurrentChanged(ViewCurrentRow());
    // A listener may remove itself or others while it runs.
    const auto listeners = m_scrollListeners;
    for (const auto& [id, listener] : listeners)
        listener(this);
}

int TDataSet::AddScrollListener(std::function<void(TDataSet*)> listener)
{
    const int id = m_nextListener++;
    m_scrollListeners.emplace_back(id, std::move(listener));
    return id;
}

void TDataSet::RemoveScrollListener(int id)
{
    std::erase_if(m_scrollListeners, [id](const auto& entry) { return entry.first == id; });
}

int TDataSet::AddEditLink(std::function<void(TDataSet*)> link)
{
    // The same counter as for scroll listeners, so an id given out for one kind cannot be mistaken
    // for one of the other.
    const int id = m_nextListener++;
    m_editLinks.emplace_back(id, std::move(link));
    return id;
}

void TDataSet::RemoveEditLink(int id)
{
    std::erase_if(m_editLinks, [id](const auto& entry) { return entry.first == id; });
}

// Lets the links write what they hold into the fields. Post and CheckBrowseMode call it before
// they look at the state or at m_modified, which the links may change.
void TDataSet::UpdateRecord()
{
    CheckActive();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    // A link may remove itself or others while it writes: each is looked
    // up again before it runs.
    std::vector<int> ids;
    for (const auto& entry : m_editLinks)
        ids.push_back(entry.first);
    for (int id : ids) {
        const auto at = std::find_if(m_editLinks.begin(), m_editLinks.end(),
                                     [id](const auto& entry) { return entry.first == id; });
        if (at == m_editLinks.end())
            continue;
        // Copied, because a link that removes itself would otherwise destroy the function while it
        // runs.
        const auto link = at->second;
        link(this);
    }
}

void TDataSet::CheckBrowseState(const char* what) const
{
    CheckActive();
    if (m_state != dsBrowse)
        throw EDatabaseError(QStringLiteral("Dataset is being edited: cannot %1").arg(QLatin1String(what)));
}

// The nearest row not hidden, from index on in steps of 1 or -1, index itself included. With rows
// 0 and 1 of four hidden, (0, 1) gives 2 and (1, -1) gives -1, as does an index out of range.
int TDataSet::VisibleFrom(int index, int step) const
{
    for (; index >= 0 && index < int(m_rows.size()); index += step)
        if (!m_rows[size_t(index)].Hidden)
            return index;
    return -1;
}

// Decides which rows are hidden, but leaves m_cur alone, which may then stand on a hidden row: the
// caller places the cursor afterwards. Without an active filter every row is shown again.
void TDataSet::FilterRows()
{
    // The rows' new places are found first: a test that raises (a pass
    // stopped) leaves every row where it was.
    std::vector<char> hidden(m_rows.size(), 0);
    int hiddenCount = 0;
    if (m_filtered && (m_filterHandler || m_filterTest) && Active()) {
        // Its destructor points the fields back at the current record and ends the test's pass,
        // also when a test raises halfway.
        struct TApplyScope {
            const TRow*& slot;
            const std::shared_ptr<TRecordTest>& test;
            ~TApplyScope()
            {
                slot = nullptr;
                if (test)
                    test->PassEnded();
            }
        };
        // A copy of its own keeps the test alive for the whole pass, even if a handler sets
        // another filter meanwhile.
        const std::shared_ptr<TRecordTest> test = m_filterTest;
        if (test)
            test->Bind(*this);
        TApplyScope scope{m_applyRow, test};
        for (size_t i = 0; i < m_rows.size(); ++i) {
            m_applyRow = &m_rows[i];
            // A row must pass both, and the handler is asked only about rows the test accepts.
            // Both read the row through the fields, which m_applyRow points at it.
            if ((test && !test->Accept()) || (m_filterHandler && !m_filterHandler(this))) {
                hidden[i] = 1;
                ++hiddenCount;
            }
        }
    }
    RowsMoved();
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i].Hidden = hidden[i] != 0;
    m_hiddenCount = hiddenCount;
}

void TDataSet::SetFiltered(bool on)
{
    if (on == m_filtered)
        return;
    m_filtered = on;
    if (Active()) {
        // The switch goes back when the pass fails: the rows keep their former places then, and
        // the flag has to agree with them. SetFilterHandler and SetFilterText undo their change in
        // the same way.
        try {
            Refilter();
        } catch (...) {
            m_filtered = !on;
            throw;
        }
    }
}

void TDataSet::SetFilterHandler(TFilterRecordEvent handler)
{
    TFilterRecordEvent before = std::exchange(m_filterHandler, std::move(handler));
    if (Active() && m_filtered) {
        try {
            Refilter();
        } catch (...) {
            m_filterHandler = std::move(before);
            throw;
        }
    }
}

void TDataSet::SetFilterText(const QString& text, std::shared_ptr<TRecordTest> test)
{
    const QString textBefore = m_filterText;
    std::shared_ptr<TRecordTest> testBefore = m_filterTest;
    StoreFilterText(text, std::move(test));
    if (Active() && m_filtered) {
        try {
            Refilter();
        } catch (...) {
            m_filterText = textBefore;
            m_filterTest = std::move(testBefore);
            throw;
        }
    }
}

void TDataSet::StoreFilterText(const QString& text, std::shared_ptr<TRecordTest> test)
{
    m_filterText = text;
    // Empty text means no filter, so a test given along with it is dropped. Nothing is filtered
    // here; the next pass uses what is stored.
    m_filterTest = text.isEmpty() ? nullptr : std::move(test);
}

void TDataSet::SetFieldOrigin(int index, const QString& table, const QString& column)
{
    TField* field = Fields(index);
    field->m_originTable = table;
    field->m_originColumn = column;
}

TTextOrder TDataSet::TextOrder(const TField&) const
{
    return {};
}

void TDataSet::Refilter()
{
    if (!Active())
        return;
    // Posts or cancels an edit first, since the pass changes which rows show and First then leaves
    // the record.
    CheckBrowseMode();
    TResetScope reset(this);
    FilterRows();
    First();
}

// On one or more visible rows the end mark stays off; with none, both marks are set and the cursor
// is -1. Scrolled runs in either case.
void TDataSet::First()
{
    CheckActive();
    if (m_state != dsBrowse)
        CheckBrowseMode();
    m_cur = VisibleFrom(0, 1);
    m_bof = true;
    m_eof = m_cur < 0;
    Scrolled();
}

void TDataSet::Last()
{
    CheckActive();
    if (m_state != dsBrowse)
        CheckBrowseMode();
    m_cur = VisibleFrom(int(m_rows.size()) - 1, -1);
    m_eof = true;
    m_bof = m_cur < 0;
    Scrolled();
}

// Past the last visible row the cursor stays on it and m_eof alone changes, without a scroll
// event. A loop "until Eof" thus handles the last row once and ends.
void TDataSet::Next()
{
    CheckActive();
    if (m_state != dsBrowse)
        CheckBrowseMode();
    m_bof = false;
    const int next = VisibleFrom(m_cur + 1, 1);
    if (next >= 0) {
        m_cur = next;
        m_eof = false;
        Scrolled();
    } else {
        m_eof = true;
    }
}

void TDataSet::Prior()
{
    CheckActive();
    if (m_state != dsBrowse)
        CheckBrowseMode();
    m_eof = false;
    // At the first row, or with no current one, there is nothing before, and the search is not
    // started.
    const int prior = m_cur > 0 ? VisibleFrom(m_cur - 1, -1) : -1;
    if (prior >= 0) {
        m_cur = prior;
        m_bof = false;
        Scrolled();
    } else {
        m_bof = true;
        // A data set with nothing to show is at both ends at once.
        m_eof = IsEmpty();
    }
}

// Stops at the ends: MoveBy(5) on the first of 3 rows calls Next three times, two moves and one
// that sets m_eof.
void TDataSet::MoveBy(int distance)
{
    for (; distance > 0 && !m_eof; --distance)
        Next();
    for (; distance < 0 && !m_bof; ++distance)
        Prior();
}

// Goes to the first visible row whose fields equal the values, one value per name: "ID;NAME" needs
// two. The search starts at the top and not at the cursor; when nothing matches, the cursor stays
// and false is returned. An edit under way is posted or cancelled first.
bool TDataSet::Locate(const QString& keyFields, const QVariantList& values, int options)
{
    CheckActive();
    CheckBrowseMode();
    std::vector<int> idx;
    for (const QString& name : keyFields.split(u';', Qt::SkipEmptyParts)) {
        const TField* field = FieldByName(name.trimmed());
        if (field->Calculated())
            throw EDatabaseError(QStringLiteral("Locate: field '%1' is calculated").arg(field->FieldName()));
        idx.push_back(field->Index());
    }
    if (idx.size() != size_t(values.size()))
        throw EDatabaseError(QStringLiteral("Locate: %1 fields but %2 values").arg(idx.size()).arg(values.size()));
    const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    auto matches = [&](const TRow& row) {
        for (size_t k = 0; k < idx.size(); ++k) {
            const QVariant& have = RowCells(row)[idx[k]];
            const QVariant& want = values[int(k)];
            // Null matches null and nothing else; in particular, empty text does not find a null.
            if (want.isNull() || have.isNull()) {
                if (want.isNull() != have.isNull())
                    return false;
                continue;
            }
            // Compared as text when either side asks for it, so "12" finds the integer 12. With
            // loPartialKey the wanted text need only begin the cell: "Iva" finds "Ivanov".
            if (want.metaType() == QMetaType::fromType<QString>() || IsTextField(m_fields[size_t(idx[k])]->DataType())) {
                const QString h = have.toString(), w = want.toString();
                if ((options & loPartialKey) ? !h.startsWith(w, cs) : h.compare(w, cs) != 0)
                    return false;
            } else if (QVariant::compare(have, want) != QPartialOrdering::Equivalent) {
                // Values of different types may not compare directly, so the wanted one is
                // converted to the cell's type and tried again; one that cannot be converted is no
                // match.
                QVariant conv = want;
                if (!conv.convert(have.metaType()) || conv != have)
                    return false;
            }
        }
        return true;
    };
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (!m_rows[i].Hidden && matches(m_rows[i])) {
            m_cur = int(i);
            m_eof = m_bof = false;
            Scrolled();
            return true;
        }
    return false;
}

TBookmark TDataSet::GetBookmark() const
{
    // A record's number and not its place, so it still names the record after rows are inserted or
    // deleted around it. 0 means no record. Opening again does not restart the numbers, so an old
    // bookmark does not land on another record.
    return (m_cur >= 0 && m_cur < int(m_rows.size())) ? m_rows[size_t(m_cur)].Id : 0;
}

bool TDataSet::BookmarkValid(TBookmark bm) const
{
    return bm > 0 &&
           std::any_of(m_rows.begin(), m_rows.end(), [bm](const TRow& r) { return r.Id == bm && !r.Hidden; });
}

// Raises when the record is gone or hidden by the filter; BookmarkValid tells this beforehand
// without moving.
void TDataSet::GotoBookmark(TBookmark bm)
{
    CheckActive();
    CheckBrowseMode();
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].Id == bm && !m_rows[i].Hidden) {
            m_cur = int(i);
            m_eof = m_bof = false;
            Scrolled();
            return;
        }
    throw EDatabaseError(QStringLiteral("Record not found"));
}

// On an empty data set this begins a new record instead. The record is copied after BeforeEdit has
// run, so what the handler does to the data set is already in the buffer.
void TDataSet::Edit()
{
    CheckActive();
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    if (IsEmpty()) {
        Insert();
        return;
    }
    if (BeforeEdit)
        BeforeEdit(this);
    DoBeforeEdit();
    CheckOperation([this] {
        ++m_calcStamp;
        m_edit = m_rows[size_t(m_cur)];
        // The copy still points at the stored row's cells; from here on it has its own, and Cancel
        // need only drop it.
        OwnCells(m_edit);
        m_modified = false;
        m_state = dsEdit;
    }, OnEditError);
    if (Notifying())
        m_observer->RowChanged(ViewCurrentRow());
    DoAfterEdit();
}

// Repeats the operation until it succeeds or the handler gives up. Fail, which is also the answer
// of a handler that sets nothing, passes the error on; Abort raises EAbort instead; another answer
// tries again. An operation must therefore leave things fit for a second run when it raises.
void TDataSet::CheckOperation(const std::function<void()>& operation, const TDataErrorEvent& onError)
{
    for (;;) {
        try {
            operation();
            return;
        } catch (const EDatabaseError& e) {
            if (!onError)
                throw;
            TDataAction action = TDataAction::Fail;
            onError(this, e, action);
            if (action == TDataAction::Fail)
                throw;
            if (action == TDataAction::Abort)
                throw EAbort();
        }
    }
}

void TDataSet::Insert() { InsertAt(false); }

// Begins a new record before the current row, or after the last one. The record lives in m_edit
// until it is posted; m_cur stays on the old row, so Cancel returns to it.
void TDataSet::InsertAt(bool atEnd)
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeInsert();
    ++m_calcStamp;
    m_edit = TRow();
    m_edit.Values.resize(m_dataFields);
    for (int i = 0; i < m_dataFields; ++i)
        m_edit.Values[i] = QVariant(MetaTypeOfField(m_fields[size_t(i)]->DataType()));
    m_edit.Status = usInserted;
    // The new row shows at its place from now on.
    const int at = atEnd ? int(m_rows.size()) : m_cur < 0 ? 0 : m_cur;
    const bool notify = Notifying();
    const int place = ShownOfRaw(at);
    // The views are told between two states: BeginInsert while ViewRowCount still gives the old
    // count, EndInsert once dsInsert has added one.
    if (notify)
        m_observer->BeginInsert(place, place);
    m_insertAt = at;
    m_modified = false;
    m_state = dsInsert;
    if (notify) {
        m_observer->EndInsert();
        m_observer->CurrentChanged(place);
    }
    // A handler that raises takes the new record back. Values it sets through the fields mark the
    // record modified, so leaving the record afterwards posts it.
    try {
        DoOnNewRecord();
        if (OnNewRecord)
            OnNewRecord(this);
    } catch (...) {
        Cancel();
        throw;
    }
    DoAfterInsert();
}

void TDataSet::Append() { InsertAt(true); }

// The links write first, and one of them may end the edit, hence the second look at the state.
// BeforePost stands outside CheckOperation, so a post tried again does not run it again.
void TDataSet::Post()
{
    CheckActive();
    if ((m_state != dsEdit && m_state != dsInsert) || m_cancelling)
        return;
    UpdateRecord();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    DoBeforePost();
    CheckOperation([this] { PostRecord(); }, OnPostError);
    DoAfterPost();
}

void TDataSet::PostRecord()
{
    ++m_calcStamp;
    for (const auto& f : m_fields)
        if (!f->Calculated() && f->Required && m_edit.Values[f->Index()].isNull())
            throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->FieldName()));
    // Works on a copy: when the server refuses, the buffer, the stored row and the state are
    // untouched, and the user can correct the record and post again.
    TRow row = m_edit;
    if (m_state == dsEdit) {
        TRow& original = m_rows[size_t(m_cur)];
        const bool wasPending = original.Status != usUnmodified;
        // The old values are taken at the first change alone. A second edit of a row still pending
        // keeps the ones the server knows, and a row inserted but not sent stays an insert.
        if (!wasPending) {
            row.Old = RowValues(original);
            row.Status = usModified;
        }
        // Sent before the stored row is replaced. A row left pending from cached mode goes out
        // now, as an insert if the server has not got it yet, and leaves the pending list.
        if (!CachedUpdates) {
            UpdateNow(row, row.Status == usInserted ? ukInsert : ukModify);
            if (wasPending)
                ForgetPending(row.Id);
        } else if (!wasPending) {
            m_pending.push_back({row.Id, m_cur});
        }
        m_rows[size_t(m_cur)] = std::move(row);
    } else {
        row.Id = m_nextId++;
        row.Status = usInserted;
        if (!CachedUpdates)
            UpdateNow(row, ukInsert);
        // Rows may have gone since the insert began, so the place is held within the present list.
        const int at = std::clamp(m_insertAt, 0, int(m_rows.size()));
        // Only noted for ApplyUpdates; the place is a hint from which FindPendingRow starts to
        // look.
        if (CachedUpdates)
            m_pending.push_back({row.Id, at});
        m_rows.insert(m_rows.begin() + at, std::move(row));
        RowsMoved();
        m_cur = at;
    }
    m_state = dsBrowse;
    m_modified = false;
    m_eof = m_bof = false;
    // An inserted row stays at the place it showed at while new.
    if (Notifying())
        m_observer->RowChanged(ViewCurrentRow());
}

void TDataSet::DoBeforePost()
{
    if (BeforePost)
        BeforePost(this);
}

void TDataSet::DoAfterPost()
{
    if (AfterPost)
        AfterPost(this);
}

// Drops the edit buffer; the stored rows were not touched by the edit. Does nothing in browse
// state or when entered again from a view it has just told.
void TDataSet::Cancel()
{
    if ((m_state != dsEdit && m_state != dsInsert) || m_cancelling)
        return;
    const bool notify = Notifying();
    const bool inserting = m_state == dsInsert;
    // A view told that the new row goes moves its own current row away from
    // it: that move never posts the record.
    m_cancelling = true;
    const auto done = qScopeGuard([this] { m_cancelling = false; });
    if (notify && inserting) {
        // Asked for while the state is still insert, when the views count the new row; the state
        // changes between BeginRemove and EndRemove.
        const int place = InsertViewRow();
        m_observer->BeginRemove(place, place);
    }
    m_edit = TRow();
    m_state = dsBrowse;
    m_modified = false;
    ++m_calcStamp;
    if (!notify)
        return;
    if (inserting)
        m_observer->EndRemove();
    else
        m_observer->RowChanged(ViewCurrentRow());
    // Reset before the last notice: from here a view's move is an ordinary one again.
    m_cancelling = false;
    if (inserting)
        m_observer->CurrentChanged(ViewCurrentRow());
}

// Called before anything that leaves the record. The links write first, since text still in a
// control may be the only change; then a modified record is posted and an untouched one dropped.
// If the post raises, the caller's move does not happen.
void TDataSet::CheckBrowseMode()
{
    CheckActive();
    if ((m_state == dsEdit || m_state == dsInsert) && !m_cancelling) {
        UpdateRecord();
        if (m_state != dsEdit && m_state != dsInsert)
            return;
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

// A record being inserted is merely cancelled. Otherwise the row leaves the list only after the
// server, or the cache, has taken the deletion; an error leaves it in place.
void TDataSet::Delete()
{
    CheckActive();
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    if (IsEmpty())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (BeforeDelete)
        BeforeDelete(this);
    DoBeforeDelete();
    Cancel();
    CheckOperation([this] {
        // A copy, so a refused deletion does not leave the stored row marked as deleted.
        TRow row = m_rows[size_t(m_cur)];
        if (row.Status != usUnmodified)
            ForgetPending(row.Id);
        if (!CachedUpdates) {
            if (row.Status == usUnmodified)
                row.Old = RowValues(row);
            row.Status = usDeleted;
            // With cached updates the row is set aside in m_deleted instead, except one that was
            // inserted and not yet sent: the server does not know it, so nothing is kept.
            UpdateNow(row, ukDelete);
        } else if (row.Status != usInserted) {
            if (row.Status == usUnmodified)
                row.Old = RowValues(row);
            row.Status = usDeleted;
            m_deleted.push_back(std::move(row));
        }
    }, OnDeleteError);
    // A view told of the removal may move the cursor to the next row while
    // it hears of it: the row that goes is the one deleted on the server.
    const int at = m_cur;
    const bool notify = Notifying();
    if (notify) {
        const int place = ViewCurrentRow();
        m_observer->BeginRemove(place, place);
    }
    m_rows.erase(m_rows.begin() + at);
    RowsMoved();
    // After the erase, the index at is that of the following row. The cursor goes to the next
    // visible row or, when the last was deleted, to the one before: deleting row 4 of 0 to 4 leads
    // to row 3.
    const int after = VisibleFrom(at, 1);
    m_cur = after >= 0 ? after : VisibleFrom(at - 1, -1);
    m_eof = IsEmpty();
    m_bof = IsEmpty();
    if (notify)
        m_observer->EndRemove();
    Scrolled();
    DoAfterDelete();
    if (AfterDelete)
        AfterDelete(this);
}

bool TDataSet::UpdatesPending() const
{
    // Deleted rows stay in their list after ApplyUpdates, so this remains true until CommitUpdates
    // clears it.
    return !m_deleted.empty() || !m_pending.empty();
}

int TDataSet::FindPendingRow(const TPending& pending) const
{
    // Outward from the place it was posted at: the rows inserted or deleted
    // since moved it by that many places.
    const int count = int(m_rows.size());
    // Posted at 10 and moved by two rows inserted before it, a row is found at the third step: 10,
    // then 11 and 9, then 12. The search ends with -1 once both sides are outside the list.
    for (int d = 0;; ++d) {
        const int below = pending.At - d;
        const int above = pending.At + d;
        if (below < 0 && above >= count)
            return -1;
        if (above >= 0 && above < count && m_rows[size_t(above)].Id == pending.Id)
            return above;
        if (d > 0 && below >= 0 && below < count && m_rows[size_t(below)].Id == pending.Id)
            return below;
    }
}

void TDataSet::ForgetPending(TBookmark id)
{
    const auto it = std::find_if(m_pending.begin(), m_pending.end(), [id](const TPending& p) { return p.Id == id; });
    if (it != m_pending.end())
        m_pending.erase(it);
}

TUpdateStatus TDataSet::UpdateStatus() const
{
    const TRow* row = CurrentRow();
    return row ? row->Status : usUnmodified;
}

// Sends one row by the handler or, without one, by the update object. Both read it through the
// fields, which m_applyRow points at it. OnUpdateError can turn a failure into applied or skipped;
// the callers then treat the row as written.
void TDataSet::ApplyOne(TRow& row, TUpdateKind kind)
{
    struct TApplyScope {
        const TRow*& slot;
        ~TApplyScope() { slot = nullptr; }
    } scope{m_applyRow};
    m_applyRow = &row;
    // The starting answer is failure, so a handler that does not state its result is not taken for
    // a success.
    TUpdateAction action = uaFail;
    try {
        if (OnUpdateRecord) {
            OnUpdateRecord(this, kind, action);
            if (action == uaFail)
                throw EDatabaseError(QStringLiteral("Update failed"), TDbErrorKind::UpdateFailed);
        } else if (UpdateObject) {
            UpdateObject->Apply(kind);
            action = uaApplied;
        } else {
            throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
        }
    } catch (const EDatabaseError& e) {
        action = uaFail;
        if (OnUpdateError)
            OnUpdateError(this, e, kind, action);
        if (action != uaApplied && action != uaSkip)
            throw;
    }
}

// The status and old values are cleared only once ApplyOne has returned, so a failure leaves the
// row as it was for another try.
void TDataSet::UpdateNow(TRow& row, TUpdateKind kind)
{
    ApplyOne(row, kind);
    row.Status = usUnmodified;
    row.Old.clear();
}

// Sends the cached changes: deletions first, so that a new row may use a deleted one's key, then
// inserts and changes. The places found hold only while m_rows keeps its order, so an update
// handler must not add or remove rows.
void TDataSet::ApplyUpdates()
{
    CheckActive();
    CheckBrowseMode();
    for (TRow& row : m_deleted)
        if (row.Status == usDeleted) {
            ApplyOne(row, ukDelete);
            row.Status = usUnmodified;  // applied: not sent again
        }
    std::vector<int> places;
    places.reserve(m_pending.size());
    for (const TPending& pending : m_pending) {
        const int at = FindPendingRow(pending);
        if (at >= 0 && m_rows[size_t(at)].Status != usUnmodified)
            places.push_back(at);
    }
    // In the order of the rows, not of the posts: rows posted at 7, 2 and 5 are sent as 2, 5 and
    // 7.
    std::sort(places.begin(), places.end());
    size_t applied = 0;
    try {
        for (; applied < places.size(); ++applied) {
            TRow& row = m_rows[size_t(places[applied])];
            ApplyOne(row, row.Status == usInserted ? ukInsert : ukModify);
            row.Status = usUnmodified;
            row.Old.clear();
        }
    } catch (...) {
        // What was applied is not sent again; the rest stays pending.
        m_pending.clear();
        for (size_t i = applied; i < places.size(); ++i)
            m_pending.push_back({m_rows[size_t(places[i])].Id, places[i]});
        throw;
    }
    m_pending.clear();
}

// Sends nothing: it forgets the deleted rows and the old values, after which CancelUpdates can no
// longer bring them back. It belongs after ApplyUpdates has succeeded.
void TDataSet::CommitUpdates()
{
    m_deleted.clear();
    for (const TPending& pending : m_pending) {
        const int at = FindPendingRow(pending);
        if (at < 0)
            continue;
        TRow& row = m_rows[size_t(at)];
        row.Status = usUnmodified;
        row.Old.clear();
    }
    m_pending.clear();
}

// Puts back what was read: inserted rows go, changed ones get their old values, and deleted ones
// not yet applied return at the end of the list, not at their former place. The cursor goes to the
// first visible row without a scroll event; the views get a reset.
void TDataSet::CancelUpdates()
{
    Cancel();
    TResetScope reset(this);
    RowsMoved();
    std::vector<TRow> kept;
    for (TRow& row : m_rows) {
        if (row.Status == usInserted)
            continue;
        if (row.Status == usModified) {
            row.Values = row.Old;
            // Cells comes before Values when a row is read, so it must be null for the restored
            // values to show.
            row.Cells = nullptr;
            row.Old.clear();
            row.Status = usUnmodified;
        }
        kept.push_back(std::move(row));
    }
    for (TRow& row : m_deleted)
        if (row.Status == usDeleted) {
            row.Values = row.Old;
            row.Cells = nullptr;
            row.Old.clear();
            row.Status = usUnmodified;
            kept.push_back(std::move(row));
        }
    m_deleted.clear();
    m_pending.clear();
    m_rows = std::move(kept);
    FilterRows();
    m_cur = VisibleFrom(0, 1);
    m_eof = m_bof = m_cur < 0;
    ++m_calcStamp;
}

// ---------------------------------------------------------------- views

void TDataSet::EnableControls()
{
    // Calls nest, and one too many is ignored. The reset goes out at the last one, and only if
    // something was held back meanwhile.
    if (m_controlsDisabled == 0)
        return;
    if (--m_controlsDisabled == 0 && m_held) {
        m_held = false;
        SendReset();
    }
}

void TDataSet::SetObserver(std::unique_ptr<TDataSetObserver> observer)
{
    m_observer = std::move(observer);
    m_held = false;
}

// Not a mere question: while controls are disabled it notes that a notice was held back, which
// EnableControls later makes good by a reset. Ask it only when there is something to tell. Inside
// a reset scope it answers no, as the reset at its end covers everything.
bool TDataSet::Notifying()
{
    if (!m_observer || m_resetDepth > 0)
        return false;
    if (m_controlsDisabled > 0) {
        m_held = true;
        return false;
    }
    return true;
}

void TDataSet::SendReset()
{
    if (!Notifying())
        return;
    m_observer->Reset();
    m_observer->CurrentChanged(ViewCurrentRow());
}

// Scopes nest, as when Open runs inside another one; the outermost alone sends the reset.
TDataSet::TResetScope::~TResetScope()
{
    if (--DataSet->m_resetDepth == 0)
        DataSet->SendReset();
}

void TDataSet::InvalidateCalcFields()
{
    // For values the calculation takes from outside the record, whose change the data set cannot
    // see. Without calculated fields no view is told; -1 names no single row.
    ++m_calcStamp;
    if (m_dataFields < FieldCount() && Notifying())
        m_observer->RowChanged(-1);
}

// Turns a place among the visible rows into an index of m_rows. With rows 1 and 2 of five hidden,
// the map is 0, 3, 4, so place 1 is row 3. With nothing hidden both are the same and no map is
// built.
int TDataSet::RawOfShown(int shown) const
{
    if (m_hiddenCount == 0)
        return shown >= 0 && shown < int(m_rows.size()) ? shown : -1;
    if (!m_shownValid) {
        m_shown.clear();
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (!m_rows[i].Hidden)
                m_shown.push_back(int(i));
        m_shownValid = true;
    }
    return shown >= 0 && shown < int(m_shown.size()) ? m_shown[size_t(shown)] : -1;
}

int TDataSet::ShownOfRaw(int raw) const
{
    if (m_hiddenCount == 0)
        return raw;
    RawOfShown(0);  // builds the map
    // A hidden row gives the place where it would show: with the map 0, 3, 4 both row 2 and row 3
    // give 1, and the end, 5, gives 3. InsertViewRow relies on this.
    return int(std::lower_bound(m_shown.begin(), m_shown.end(), raw) - m_shown.begin());
}

int TDataSet::InsertViewRow() const { return ShownOfRaw(std::clamp(m_insertAt, 0, int(m_rows.size()))); }

int TDataSet::ViewRowCount() const
{
    if (!Active())
        return 0;
    return RecordCount() + (m_state == dsInsert ? 1 : 0);
}

int TDataSet::ViewCurrentRow() const
{
    if (!Active())
        return -1;
    // A new record is the current one for the views although m_cur still stands on the old row.
    if (m_state == dsInsert && !m_cancelling)
        return InsertViewRow();
    if (m_cur < 0 || m_cur >= int(m_rows.size()) || m_rows[size_t(m_cur)].Hidden)
        return -1;
    const int shown = ShownOfRaw(m_cur);
    // While a cancelled new row goes, the views still count it.
    if (m_state == dsInsert && shown >= InsertViewRow())
        return shown + 1;
    return shown;
}

const QVariant& TDataSet::ViewCell(int row, const TField* field) const
{
    // The result is a reference, so an invalid request needs an empty value that outlives the
    // call.
    static const QVariant none;
    if (!field || field->DataSet() != this || row < 0 || row >= ViewRowCount())
        return none;
    int raw;
    if (m_state == dsBrowse) {
        raw = RawOfShown(row);
        // The current record reads through the fields, its calculated
        // values kept between reads.
        if (raw == m_cur)
            return RawCell(field->Index(), field->m_null);
    } else {
        // The record edited or inserted shows its edit buffer; every other
        // row, the current one under a new record among them, its cells.
        if (row == (m_state == dsInsert ? InsertViewRow() : ViewCurrentRow()))
            return RawCell(field->Index(), field->m_null);
        // Below the new record the views count one more than there are rows: with the new one at
        // place 2, view row 3 is visible row 2.
        raw = RawOfShown(m_state == dsInsert && row > InsertViewRow() ? row - 1 : row);
    }
    if (raw < 0)
        return field->m_null;
    const TRow& r = m_rows[size_t(raw)];
    if (field->Calculated())
        return OtherRowCalcCell(r, field->Index(), field->m_null);
    return field->Index() < RowWidth(r) ? RowCells(r)[field->Index()] : field->m_null;
}

TBookmark TDataSet::ViewBookmark(int row) const
{
    if (row < 0 || row >= ViewRowCount())
        return 0;
    // A new record has no number yet and gives 0; the rows after it are one further down for the
    // views than in the list.
    if (m_state == dsInsert) {
        const int place = InsertViewRow();
        if (row == place)
            return 0;
        if (row > place)
            --row;
    }
    const int raw = RawOfShown(row);
    return raw < 0 ? 0 : m_rows[size_t(raw)].Id;
}

// Calculated values of a row that is not current, for a view painting it. The last such row is
// kept, so reading its calculated cells one after another calculates once.
const QVariant& TDataSet::OtherRowCalcCell(const TRow& row, int field, const QVariant& null) const
{
    // A calculation already running (a filter, an update) is not entered
    // again.
    if (m_calculating || m_applyRow)
        return null;
    if (m_otherCalcRow != &row || m_otherCalcAt != m_calcStamp) {
        // The calculation reads the row through the fields, as it does while
        // a filter tests a row: the cursor stays and no scroll event runs.
        auto* self = const_cast<TDataSet*>(this);
        // The current record's values are set aside and put back below, so painting other rows
        // does not force it to be calculated again.
        std::vector<QVariant> current = std::move(m_calcValues);
        const quint64 currentAt = m_calcAt;
        const void* currentRow = m_calcRow;
        const quint64 stamp = m_calcStamp;
        self->m_applyRow = &row;
        try {
            // Marks the values as out of date, so EnsureCalculated does run for the row.
            m_calcAt = 0;
            EnsureCalculated();
        } catch (...) {
            // A calculation that raises shows as empty cells here; a view that paints has no one
            // to pass an error to.
            m_calcValues.assign(m_fields.size() - size_t(m_dataFields), QVariant());
        }
        self->m_applyRow = nullptr;
        m_otherCalc = std::move(m_calcValues);
        // The stamp from before the run: if the calculation itself moved it, the values count as
        // old at the next read.
        m_otherCalcAt = stamp;
        m_otherCalcRow = &row;
        m_calcValues = std::move(current);
        m_calcAt = currentAt;
        m_calcRow = currentRow;
    }
    const size_t at = size_t(field - m_dataFields);
    return at < m_otherCalc.size() ? m_otherCalc[at] : null;
}

// Takes a place as the view counts it at the time of the call, and ends an edit under way before
// moving. A row out of range or already current gives no scroll event.
void TDataSet::MoveToViewRow(int row)
{
    CheckActive();
    if (m_cancelling) {
        // A view that follows the going of a cancelled new row: the cursor
        // goes with it, and nothing is posted. While the row is still
        // counted, the places after it are one further down.
        if (m_state == dsInsert) {
            const int place = InsertViewRow();
            if (row == place)
                return;
            if (row > place)
                --row;
        }
    } else if (m_state != dsBrowse) {
        // With a new record at place 2 among 5 rows the view counts 6. A move to 4 that cancels
        // the untouched record leaves 5, and the target becomes 3; if it was posted, the count
        // stays 6 and 4 is right.
        const bool inserting = m_state == dsInsert;
        const int place = InsertViewRow();
        const int before = ViewRowCount();
        CheckBrowseMode();
        // A new record cancelled took its place with it; a posted one keeps it.
        if (inserting && ViewRowCount() < before && row > place)
            --row;
    }
    const int raw = RawOfShown(row);
    if (raw < 0 || raw == m_cur)
        return;
    m_cur = raw;
    m_eof = m_bof = false;
    Scrolled();
}

// ---------------------------------------------------------------- parameters

void TParam::SetValue(const QVariant& v)
{
    // A value sets the type; a null keeps the type known before, so that it is sent as a null of
    // that type. Types not listed leave DataType as it is.
    if (DataType == ftUnknown || !v.isNull()) {
        switch (v.metaType().id()) {
        case QMetaType::QString: DataType = ftString; break;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UInt: DataType = ftInteger; break;
        case QMetaType::LongLong:
        case QMetaType::ULongLong: DataType = ftLargeint; break;
        case QMetaType::Double:
        case QMetaType::Float: DataType = ftFloat; break;
        case QMetaType::Bool: DataType = ftBoolean; break;
        case QMetaType::QDate: DataType = ftDate; break;
        case QMetaType::QTime: DataType = ftTime; break;
        case QMetaType::QDateTime: DataType = ftDateTime; break;
        case QMetaType::QByteArray: DataType = ftBlob; break;
        default: break;
        }
    }
    m_value = v.isNull() ? QVariant(MetaTypeOfField(DataType)) : v;
}

void TParam::SetTyped(TFieldType type, const QVariant& v)
{
    // The type given stands whatever the value is, so a null copied from a field is still sent
    // with the field's type.
    DataType = type;
    m_value = v.isNull() ? QVariant(MetaTypeOfField(type)) : v;
}

TParam* TParams::FindParam(const QString& name) const
{
    for (const auto& p : m_items)
        if (NamesMatch(p->Name(), name))
            return p.get();
    return nullptr;
}

TParam* TParams::CreateParam(TFieldType type, const QString& name, TParamType kind)
{
    auto p = std::make_unique<TParam>(name);
    p->DataType = type;
    p->ParamType = kind;
    // Cleared after the type is set. Equal names are not refused here; FindParam returns the first
    // match.
    p->Clear();
    m_items.push_back(std::move(p));
    return m_items.back().get();
}

TParam* TParams::ParamByName(const QString& name) const
{
    TParam* p = FindParam(name);
    if (!p)
        throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name), TDbErrorKind::ObjectMissing);
    return p;
}

// ---------------------------------------------------------------- query

TQuery::TQuery() = default;

TQuery::~TQuery() = default;

// Gives an opened database: one known by that name is opened if need be, otherwise the session
// opens it. The name is looked up at each call, so a change of DatabaseName takes effect at the
// next use.
TDatabase* TQuery::Database() const
{
    TDatabase* db = TSession::Default().FindDatabase(DatabaseName);
    if (!db)
        db = TSession::Default().OpenDatabase(DatabaseName);
    else
        db->Open();
    return db;
}

// Closes the result and drops the prepared statement, since both belong to the old text, before
// the parameters are found anew.
void TQuery::SetSQL(const QStringList& lines)
{
    Close();
    UnPrepare();
    m_sql = lines;
    ParseSql();
}

void TQuery::AddSQL(const QString& line)
{
    QStringList lines = m_sql;
    lines << line;
    SetSQL(lines);
}

// Builds the text with ? marks and the list of which parameter each mark stands for. "A = :X or B
// = :x and C = ':Y'" gives "A = ? or B = ? and C = ':Y'", one parameter X and the occurrences 0,
// 0.
void TQuery::ParseSql()
{
    // Parameters are ":NAME" outside quotes and comments; one parameter per
    // distinct name, values kept across a change of the text.
    std::vector<std::unique_ptr<TParam>> old = std::move(m_params.m_items);
    m_params.m_items.clear();
    m_occurrence.clear();
    const QString text = SQLText();
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            while (j < n) {
                if (text[j] == c) {
                    if (j + 1 < n && text[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // A literal without its closing quote runs to the end of the text; the bound keeps the
            // copy inside it, and i past n ends the loop.
            out += QStringView(text).mid(i, std::min(j + 1, n) - i);
            i = j + 1;
        } else if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
            qsizetype j = text.indexOf(u'\n', i);
            if (j < 0)
                j = n;
            out += QStringView(text).mid(i, j - i);
            i = j;
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            qsizetype j = text.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out += QStringView(text).mid(i, j - i);
            i = j;
        } else if (ParamCheck && c == u':' && i + 1 < n && isNameChar(text[i + 1]) &&
                   (i == 0 || text[i - 1] != u':')) {
            // Reached for a colon before a name character and not after another colon, so "::" is
            // copied as it stands. With ParamCheck off, colons are left alone.
            qsizetype j = i + 1;
            while (j < n && isNameChar(text[j]))
                ++j;
            const QString name = text.mid(i + 1, j - i - 1);
            int index = -1;
            for (int k = 0; k < m_params.Count(); ++k)
                if (m_params.Items(k)->Name().compare(name, Qt::CaseInsensitive) == 0)
                    index = k;
            if (index < 0) {
                auto p = std::make_unique<TParam>(name);
                for (auto& o : old)
                    if (o && o->Name().compare(name, Qt::CaseInsensitive) == 0) {
                        // The parameter itself is moved over, with its value and type; it is then
                        // null in the old list. Those left there go at the end.
                        p = std::move(o);
                        break;
                    }
                index = m_params.Count();
                m_params.m_items.push_back(std::move(p));
            }
            m_occurrence.push_back(index);
            out += u'?';
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    m_positional = out;
}

void TQuery::Prepare()
{
    TDatabase* db = Database();
    // Asked for by the caller, so a Firebird statement is kept after opening or describing;
    // without it, these release the statement when they are done.
    m_keepPrepared = true;
    if (TFbConnection* fb = db->Firebird()) {
        TFbWork work(*fb, db->FirebirdMode(db->TransIsolation));
        PrepareOn(db, &work);
        work.Commit();
    } else {
        PrepareOn(db, nullptr);
    }
}

// Makes sure a statement fit for this connection exists, and makes a new one only when needed. On
// Firebird, work must be given, since a new statement is prepared in its transaction.
void TQuery::PrepareOn(TDatabase* db, const TFbWork* work, bool forRead)
{
    if (TFbConnection* fb = db->Firebird()) {
        // A statement lives as long as its connection, through any number
        // of transactions.
        if (m_fb && m_fb->ConnectionSerial() == fb->Serial())
            return;
        // Fetches a row count still owed by the old statement before that statement goes.
        RowsAffected();
        m_odbc.reset();
        m_fb.reset();
        m_prepared = false;
        m_fb = std::make_unique<TFbStatement>(*fb, work->Transaction(), m_positional);
        m_prepared = true;
        return;
    }
    m_fb.reset();
    // Qt's drivers may tie a prepared statement to the transaction it was
    // prepared in: prepare again whenever that has changed.
    TOdbcConnection* odbc = db->Odbc();
    // Both numbers in one text, as "3#17": a new connection or a new transaction makes it differ,
    // and the statement is prepared again.
    const QString stamp = QString::number(odbc->Serial()) + u'#' + QString::number(db->TransactionGeneration());
    if (m_prepared && m_odbc && m_preparedOn == stamp)
        return;
    m_odbc.reset();
    m_prepared = false;
    m_odbc = odbc->Prepare(m_positional, SQLText(), !forRead);
    m_preparedOn = stamp;
    m_prepared = true;
}

// The count is asked of the server only when someone wants it, and then kept; -1 means not known.
// A failure to get it is not raised.
int TQuery::RowsAffected() const
{
    if (m_rowsPending) {
        m_rowsPending = false;
        m_rowsAffected = -1;
        // Only while the statement's connection is the database's own.
        const TDatabase* db = TSession::Default().FindDatabase(DatabaseName);
        // After a reconnect the statement belongs to a connection that is gone, which the
        // differing serial shows; the count then stays unknown.
        if (m_fb && db && db->Firebird() && db->Firebird()->Serial() == m_fb->ConnectionSerial()) {
            try {
                m_rowsAffected = int(m_fb->RowsAffected());
            } catch (const EDatabaseError&) {
            }
        }
    }
    return m_rowsAffected;
}

void TQuery::UnPrepare()
{
    RowsAffected();  // before the statement that knows them goes
    m_odbc.reset();
    m_fb.reset();
    m_prepared = false;
    m_keepPrepared = false;
    m_preparedOn.clear();
}

std::vector<QVariant> TQuery::OdbcValues() const
{
    // Copies: they cross to the connection's thread.
    std::vector<QVariant> values;
    values.reserve(m_occurrence.size());
    // One value per ? mark, not per parameter: a name used twice in the text is sent twice.
    for (const int index : m_occurrence)
        values.push_back(m_params.Items(index)->Value());
    return values;
}

namespace {

std::vector<TFbStatement::TValue> FbValues(const TParams& params, const std::vector<int>& occurrence)
{
    std::vector<TFbStatement::TValue> values;
    values.reserve(occurrence.size());
    for (const int index : occurrence) {
        const TParam* p = params.Items(index);
        // Pointers into the parameters, not copies, so the list is good only for the call it is
        // built for.
        values.push_back({&p->Value(), &p->Name()});
    }
    return values;
}

}  // namespace

void TQuery::ExecSQL()
{
    Close();
    // Held until the function returns, so it covers the preparing and the commit as well as the
    // run.
    const ServerLane::TWriteScope write(IsWritingStatement(m_positional));
    TDatabase* db = Database();
    if (TFbConnection* fb = db->Firebird()) {
        TFbWork work(*fb, db->FirebirdMode(db->TransIsolation));
        PrepareOn(db, &work);
        m_rowsPending = false;
        m_rowsAffected = -1;
        m_fb->Execute(work, FbValues(m_params, m_occurrence));
        // Set after Execute has succeeded: a failed run leaves -1 and no count to ask for.
        m_rowsPending = true;
        work.Commit();
        return;
    }
    PrepareOn(db, nullptr, false);
    m_rowsPending = false;
    m_rowsAffected = -1;
    const TOdbcConnection::TResult result = db->Odbc()->Run(m_odbc, OdbcValues(), false);
    // A statement that changes the schema has no rows to count, so whatever the driver reports is
    // replaced by unknown.
    m_rowsAffected = IsDdlStatement(m_positional) ? -1 : result.RowsAffected;
}

QString TQuery::ConnectionCharSet() const
{
    TDatabase* db = Database();
    const TFbConnection* fb = db ? db->Firebird() : nullptr;
    return fb ? fb->CharSetName() : QString();
}

QByteArray TQuery::ConnectionCodePage() const
{
    const QByteArray page = TFbConnection::CodePageOfCharSet(ConnectionCharSet());
    // Empty text stands for UTF-8 as well as for a connection whose code page is not known.
    return page == "UTF-8" ? QByteArray() : page;
}

TTextOrder TQuery::TextOrder(const TField& field) const
{
    TDatabase* db = Database();
    const TFbConnection* fb = db ? db->Firebird() : nullptr;
    // The other drivers' columns are compared as they always were.
    if (!fb)
        return {};
    // The answer wherever the client cannot be sure to compare as the server does; calculated
    // fields and those without a table get it at once.
    TTextOrder unknown;
    unknown.Kind = TTextOrder::Unknown;
    if (field.OriginTable().isEmpty() || field.Calculated())
        return unknown;
    const QString key = field.OriginTable() + u'\n' + field.OriginColumn();
    if (const auto found = m_textOrders.constFind(key); found != m_textOrders.cend())
        return *found;
    // The table was asked about already and this column was not found, so the server is not asked
    // again.
    if (m_textOrderTables.contains(field.OriginTable()))
        return unknown;
    // Noted before the query runs, so one that fails is not repeated for each field; the next
    // opening on Firebird clears both lists.
    m_textOrderTables.insert(field.OriginTable());
    // A column's own collation, else its domain's. The server compares a
    // column with a constant of the statement in the column's own order
    // when both are of the connection's character set; a column of NONE
    // takes the constant's bytes, which only a single-byte connection makes
    // the bytes the client compares (over UTF8 they need not even read).
    // Between UTF8 and a single-byte set the server compares in the
    // single-byte set's bytes, whichever side is the column (measured: a
    // WIN1251 column of a UTF8 connection orders Ё before А..Я, a UTF8
    // column of a WIN1251 connection orders ё before я, both leaving
    // trailing blanks out). Other pairs, and text BLOBs of another set than
    // the connection's, are the server's to compare.
    TQuery q;
    q.DatabaseName = DatabaseName;
    q.SetSQL(QStringLiteral(
        "select rf.RDB$FIELD_NAME, cs.RDB$CHARACTER_SET_NAME, co.RDB$COLLATION_NAME, f.RDB$FIELD_TYPE "
        "from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
        "left join RDB$CHARACTER_SETS cs on cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID "
        "left join RDB$COLLATIONS co on co.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID "
        "and co.RDB$COLLATION_ID = coalesce(rf.RDB$COLLATION_ID, f.RDB$COLLATION_ID, 0) "
        "where rf.RDB$RELATION_NAME = :TABLE_NAME"));
    q.ParamByName(QStringLiteral("TABLE_NAME"))->SetValue(field.OriginTable());
    try {
        q.Open();
    } catch (const std::exception&) {
        return unknown;
    }
    // The system tables' names are blank-padded.
    const auto name = [&q](int i) {
        QString text = q.Fields(i)->AsString();
        while (text.endsWith(u' '))
            text.chop(1);
        return text;
    };
    const QString& connection = fb->CharSetName();
    const QByteArray connectionPage = TFbConnection::CodePageOfCharSet(connection);
    const bool singleByte = !connectionPage.isEmpty() && connectionPage != "UTF-8";
    constexpr int kBlob = 261;
    for (q.First(); !q.Eof(); q.Next()) {
        QString charSet = name(1);
        QString collation = name(2);
        const bool blob = q.Fields(3)->AsInteger() == kBlob;
        const bool none = charSet == u"NONE";
        // On a single-byte connection a NONE column is treated as one of the connection's set, so
        // the last branch below takes it. none still remembers what it was, for the folding and
        // the blanks.
        if (none && singleByte)
            charSet = collation = connection;
        TTextOrder order = unknown;
        const QByteArray columnPage = TFbConnection::CodePageOfCharSet(charSet);
        const bool columnSingleByte = !columnPage.isEmpty() && columnPage != "UTF-8";
        // For example, a WIN1251 column with its own collation on a UTF8 connection: compared by
        // the bytes of the column's page. The next branch is the reverse case and takes the
        // connection's page.
        if (!blob && charSet != connection && !none && connection == u"UTF8" && columnSingleByte &&
            collation == charSet) {
            order.Kind = TTextOrder::Bytes;
            order.CodePage = columnPage;
        } else if (!blob && charSet != connection && singleByte && charSet == u"UTF8" &&
                   (collation == charSet || collation == u"UCS_BASIC")) {
            order.Kind = TTextOrder::Bytes;
            order.CodePage = connectionPage;
        } else if (charSet == connection) {
            // The binary orders, as the server has them: the single-byte
            // sets' and UCS_BASIC leave trailing blanks out, UTF8's and
            // UNICODE_FSS's pad with them. Text BLOBs the other way round
            // (measured): those of UTF8 leave the blanks out, those of NONE
            // pad with them.
            const QByteArray codePage = TFbConnection::CodePageOfCharSet(charSet);
            if ((charSet == u"UTF8" || charSet == u"UNICODE_FSS") && collation == charSet) {
                order.Kind = TTextOrder::CodePoints;
                // So a UTF8 VARCHAR on a UTF8 connection is compared by code points with blanks
                // padded, and a UTF8 text BLOB without.
                order.PadSpace = !blob;
                if (charSet == u"UNICODE_FSS")
                    order.Fold = TTextOrder::BasicPlaneCapitals;
            } else if (charSet == u"UTF8" && collation == u"UCS_BASIC") {
                order.Kind = TTextOrder::CodePoints;
            } else if (collation == charSet && !codePage.isEmpty() && codePage != "UTF-8") {
                order.Kind = TTextOrder::Bytes;
                order.CodePage = codePage;
                order.PadSpace = blob && none;
                if (none)
                    order.Fold = TTextOrder::AsciiLetters;
            }
        }
        // One query answers for all columns of the table; each is stored, unknown ones too, so the
        // next field finds its answer here.
        m_textOrders.insert(field.OriginTable() + u'\n' + name(0), order);
    }
    return m_textOrders.value(key, unknown);
}

// Firebird tells the columns from the prepared statement, without running it. Elsewhere the query
// is opened and closed again, so the statement does run.
std::vector<TColumnInfo> TQuery::DescribeColumns()
{
    std::vector<TColumnInfo> columns;
    TDatabase* db = Database();
    if (TFbConnection* fb = db->Firebird()) {
        TFbWork work(*fb, db->FirebirdMode(db->TransIsolation));
        PrepareOn(db, &work);
        for (const TFbStatement::TColumn& c : m_fb->Columns())
            columns.push_back({c.Name, c.Type, c.Size, c.Precision});
        work.Commit();
        if (!m_keepPrepared)
            UnPrepare();
        return columns;
    }
    // The other drivers tell a result's columns only once it ran.
    Open();
    for (int i = 0; i < DataFieldCount(); ++i) {
        const TField* f = Fields(i);
        columns.push_back({f->FieldName(), f->DataType(), f->Size(), f->Precision()});
    }
    Close();
    return columns;
}

void TQuery::InternalOpen()
{
    const ServerLane::TWriteScope write(IsWritingStatement(m_positional));
    TDatabase* db = Database();
    if (TFbConnection* fb = db->Firebird()) {
        // A read that finds its connection lost, with no transaction of the
        // user's on it and no row read yet, reads once more on a new one
        // (a server started again since): nothing is lost by reading twice.
        const bool alone = !fb->InTransaction();
        try {
            OpenOnFirebird(db, *fb);
        } catch (const EDatabaseError& e) {
            // Reading again is right only if all of these hold; rows already taken in would appear
            // twice after a second pass.
            if (e.Kind() != TDbErrorKind::ConnectionLost || !alone || !fb->Broken() || RecordCount() != 0)
                throw;
            db = Database();  // attaches again with the logon it had
            OpenOnFirebird(db, *db->Firebird());
        }
        return;
    }
    // As on Firebird: a read alone on a connection found lost reads once
    // more on a new one.
    const bool alone = !db->Odbc()->InTransaction();
    try {
        OpenOnOdbc(db);
    } catch (const EDatabaseError& e) {
        if (e.Kind() != TDbErrorKind::ConnectionLost || !alone || !db->Odbc()->Broken() || RecordCount() != 0)
            throw;
        OpenOnOdbc(Database());
    }
}

void TQuery::OpenOnFirebird(TDatabase* db, TFbConnection& connection)
{
    {
        TFbConnection* fb = &connection;
        TFbWork work(*fb, db->FirebirdMode(db->TransIsolation));
        PrepareOn(db, &work);
        std::vector<TFieldDef> defs;
        for (const TFbStatement::TColumn& c : m_fb->Columns())
            defs.push_back({c.Name, c.Type, c.Size, c.Precision});
        // Before the rows, as AppendRowCells takes their width from the fields. The origins
        // follow, because DefineFields clears them when it keeps the fields.
        DefineFields(defs);
        for (size_t i = 0; i < m_fb->Columns().size(); ++i)
            SetFieldOrigin(int(i), m_fb->Columns()[i].OriginTable, m_fb->Columns()[i].OriginColumn);
        m_textOrders.clear();
        m_textOrderTables.clear();
        m_rowsPending = false;
        m_rowsAffected = -1;
        // The statement writes its values straight into the cells of each new row; the count it
        // returns serves as RowsAffected.
        m_rowsAffected = int(m_fb->Open(work, FbValues(m_params, m_occurrence), [this] { return AppendRowCells(); }));
        work.Commit();
        if (!m_keepPrepared)
            UnPrepare();
    }
}

void TQuery::OpenOnOdbc(TDatabase* db)
{
    PrepareOn(db, nullptr, true);
    m_rowsPending = false;
    m_rowsAffected = -1;
    TOdbcConnection::TResult result = db->Odbc()->Run(m_odbc, OdbcValues(), true);
    std::vector<TFieldDef> defs;
    const int n = int(result.Columns.size());
    for (const TOdbcConnection::TColumn& f : result.Columns) {
        TFieldType type = ftUnknown;
        int size = 0;
        const int precision = f.Precision;
        switch (f.Type.id()) {
        case QMetaType::QString:
            type = ftString;
            size = f.Length;
            break;
        case QMetaType::Short: type = ftSmallint; break;
        case QMetaType::Int: type = ftInteger; break;
        case QMetaType::LongLong: type = ftLargeint; break;
        // A double that comes with a precision is taken as an exact decimal, one without as a
        // float.
        case QMetaType::Double: type = precision > 0 ? ftBCD : ftFloat; break;
        case QMetaType::Bool: type = ftBoolean; break;
        case QMetaType::QDate: type = ftDate; break;
        case QMetaType::QTime: type = ftTime; break;
        case QMetaType::QDateTime: type = ftDateTime; break;
        case QMetaType::QByteArray: type = ftBlob; break;
        default: type = ftUnknown; break;
        }
        defs.push_back({f.Name, type, size, precision});
    }
    DefineFields(defs);
    // The cells come as one flat list, n for each row: 3 columns and 7 cells give 2 rows, and the
    // rest is left out. Without columns the step would be 0, hence the test of n.
    for (size_t at = 0; n > 0 && at + size_t(n) <= result.Cells.size(); at += size_t(n)) {
        QVariant* cells = AppendRowCells();
        for (int i = 0; i < n; ++i)
            cells[i] = std::move(result.Cells[at + size_t(i)]);
    }
    // Releasing the statement ends the driver's own read transaction, so
    // that the next open sees the rows committed since.
    UnPrepare();
}

// ---------------------------------------------------------------- update SQL

TUpdateSQL::TUpdateSQL() = default;
TUpdateSQL::~TUpdateSQL() = default;

// One query for each kind of change, made at its first use and kept, so a prepared statement can
// serve many records. It works on the database of the data set's own query.
TQuery* TUpdateSQL::Query(TUpdateKind kind)
{
    auto& q = m_queries[kind];
    if (!q)
        q = std::make_unique<TQuery>();
    if (auto* owner = dynamic_cast<TQuery*>(DataSet))
        q->DatabaseName = owner->DatabaseName;
    // A record after another writes the same text: compared without joining.
    const QStringList lines = q->SQL();
    // SetSQL would drop the prepared statement and search the text for parameters again, so it is
    // called only when the text differs.
    if (lines.size() == 1 ? lines.front() != m_sql[kind] : q->SQLText() != m_sql[kind])
        q->SetSQL(m_sql[kind]);
    return q.get();
}

// Fills the parameters from the fields of the same name, which read the row being applied. In "set
// ID = :ID where ID = :OLD_ID" a key changed from 7 to 8 sends 8 and 7. Parameters without a field
// keep the value they had.
void TUpdateSQL::SetParams(TUpdateKind kind)
{
    TQuery* q = Query(kind);
    if (!DataSet)
        return;
    for (int i = 0; i < q->Params().Count(); ++i) {
        TParam* p = q->Params().Items(i);
        const QString& name = p->Name();
        // When no field has the name after OLD_, the full name is tried below, so a column that is
        // itself called OLD_PRICE still gets its value.
        if (name.startsWith(QStringLiteral("OLD_"), Qt::CaseInsensitive)) {
            if (TField* f = DataSet->FindField(name.mid(4))) {
                p->SetTyped(f->DataType(), f->OldValue());
                continue;
            }
        }
        if (TField* f = DataSet->FindField(name))
            p->SetTyped(f->DataType(), f->Value());
    }
}

// Sends the parameters as they stand, so SetParams must have run for this record before.
void TUpdateSQL::ExecSQL(TUpdateKind kind)
{
    TQuery* q = Query(kind);
    q->ExecSQL();
    // Exactly one record must have been hit. 0 means that the server's row was not found with the
    // old values; more than one, or a count not known, is refused as well. ApplyOne passes the
    // error to OnUpdateError.
    if (q->RowsAffected() != 1)
        throw EDatabaseError(QStringLiteral("Update failed"), TDbErrorKind::UpdateFailed);
}
