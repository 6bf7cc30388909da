/*
 * Loads DBF address classifiers into database tables by way of temporary work tables. For each
 * classifier the DBF header is adjusted, the records are copied into a new work table, and named
 * queries from QueryFile clear the target and fill it from the copy, for all regions at once or
 * one by one. Import runs the stages in a fixed order, and one that answers false stops those
 * after it. The methods share the stage text, the list of work tables and the cancel callback. A
 * cancel travels as EKladrCancelled or a false result, while errors leave as Exception.
 */
#include "exchange/ImportKladr.h"

#include "common/FieldAccess.h"
#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "common/SqlMacro.h"
#include "common/TextUtils.h"
#include "database/DbfTable.h"
#include "platform/Exception.h"
#include "platform/PlainFile.h"
#include "platform/db/Database.h"
#include "platform/db/DataSet.h"
#include "queries/QueryCom.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include <unistd.h>

namespace {

const QString kGroup = QStringLiteral("Импорт КЛАДР.");
const QString kWaitText = QStringLiteral("Загрузка КЛАДР");
const QString kDeleting = QStringLiteral("\nудаление");
const QString kIndexing = QStringLiteral("\nиндексация");

// A step stopped by the user: not an error, the import answers false.
class EKladrCancelled : public Exception {
public:
    // Derived from Exception, so a handler for a cancel has to stand before the general one.
    EKladrCancelled() : Exception(QString()) {}
};

// An error whose message already names the query that failed.
class EKladrDescribed : public Exception {
public:
    using Exception::Exception;
};

// To be called from inside a catch block: the bare throw passes on the exception being handled, so
// a cancel or an already described error keeps its type and text. Others get the alias last set in
// com before their message, or the message alone when no query was named yet, as when copying the
// DBF fails.
[[noreturn]] void Describe(const TQueryCom& com, const Exception& e)
{
    if (dynamic_cast<const EKladrDescribed*>(&e) || dynamic_cast<const EKladrCancelled*>(&e))
        throw;
    if (IsEmptyValue(com.QueryAlias()))
        throw EKladrDescribed(e.Message());
    throw EKladrDescribed(QStringLiteral("Ошибка при выполнении запроса ") + com.QueryAlias() +
                          QStringLiteral("\nДиагностика: ") + e.Message());
}

// A region code enters the query texts: nothing but two digits.
void CheckRegionCodes(const QStringList& codes)
{
    static const QRegularExpression twoDigits(QStringLiteral("^[0-9]{2}$"));
    for (const QString& code : codes)
        if (!twoDigits.match(code).hasMatch())
            throw Exception(QStringLiteral("Неверный код региона '%1': ожидаются две цифры").arg(code));
}

// The work-table column of a DBF field; empty for a memo, which no level
// reads.
QString ColumnType(const TDBFField& field)
{
    // The type follows the digits a field can hold: nine fit INTEGER and eighteen fit BIGINT, so a
    // whole number of width 10 becomes BIGINT. Wider or fractional numbers become DOUBLE
    // PRECISION.
    switch (field.TypeLetter) {
    case 'C': return QStringLiteral("VARCHAR(%1)").arg(std::max(1, field.Width));
    case 'N':
    case 'F':
        if (field.Decimals == 0 && field.Width <= 9)
            return QStringLiteral("INTEGER");
        if (field.Decimals == 0 && field.Width <= 18)
            return QStringLiteral("BIGINT");
        return QStringLiteral("DOUBLE PRECISION");
    case 'D': return QStringLiteral("DATE");
    case 'L': return QStringLiteral("CHAR(1)");
    default: return QString();
    }
}

// Has to agree with ColumnType: the same limit of 18 digits without decimals separates whole
// numbers from doubles. Blank text, an unreadable number and an impossible date become null and do
// not stop the load. A decimal comma is accepted: "12,5" gives 12.5.
QVariant ColumnValue(const TDBFField& field)
{
    const QString text = field.GetText().trimmed();
    if (text.isEmpty())
        return QVariant();
    switch (field.TypeLetter) {
    case 'N':
    case 'F': {
        bool ok = false;
        const double value = QString(text).replace(u',', u'.').toDouble(&ok);
        if (!ok)
            return QVariant();
        if (field.Decimals == 0 && field.Width <= 18)
            return QVariant(qint64(value));
        return QVariant(value);
    }
    case 'D': {
        const QDate date = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
        return date.isValid() ? QVariant(date) : QVariant();
    }
    default: return QVariant(text);
    }
}

}  // namespace

// The code page mark is byte 29, hence the 30 bytes read. An unreadable or shorter file gives 0,
// the same answer as a mark of 0.
quint8 ReadDbfCodePage(const QString& path)
{
    QByteArray head;
    try {
        head = ReadPlainFileHead(path, 30);
    } catch (const EFileRead&) {
        return 0;
    }
    return head.size() < 30 ? 0 : quint8(head.at(29));
}

// ---------------------------------------------------------------- the levels

struct TImportKladr::TLevel {
    QString Stage;
    // Query that empties the whole target, run when all regions are loaded; Delete is its
    // counterpart for a single region.
    QString Truncate;
    QString Delete;
    QString Load;
    // The target's name in the catalogue, needed to drop and rebuild its indexes in a full load.
    QString Table;
    // Qualifies CODE in the region filter handed to the load query.
    QString FilterTable;
    // Reports an empty selection (the streets do, the houses do not).
    QString EmptyMessage;
};

// The transactions of one level: every database its queries run on.
class TImportKladr::TTransaction {
public:
    TTransaction() = default;
    // Rolls back what was enlisted and not committed, so leaving a level early, by return or
    // exception, undoes it. Errors are swallowed one database at a time: a destructor must not
    // throw, and the others still get their rollback.
    ~TTransaction()
    {
        for (TDatabase* db : m_started)
            try {
                if (db->InTransaction())
                    db->Rollback();
            } catch (...) {
            }
    }
    // A second query on the same database joins the transaction already begun here. A database
    // that is in another transaction is refused, since Commit would otherwise commit that work
    // too.
    void Enlist(TDatabase* db)
    {
        if (std::find(m_started.begin(), m_started.end(), db) != m_started.end())
            return;
        if (db->InTransaction())
            throw Exception(QStringLiteral("База данных ") + db->DatabaseName +
                            QStringLiteral(" занята другой транзакцией"));
        db->StartTransaction();
        m_started.push_back(db);
    }
    // Databases are committed one after another. The list is cleared after the last, so when a
    // commit fails the destructor still rolls back those left open.
    void Commit()
    {
        for (TDatabase* db : m_started)
            db->Commit();
        m_started.clear();
    }

private:
    std::vector<TDatabase*> m_started;
};

TImportKladr::TImportKladr(const QString& workDatabase, QObject* owner, TNotifyEvent onCancel)
    : m_workDb(workDatabase)
{
    m_wait = std::make_unique<TWaitBox>(kWaitText, onCancel, owner);
}

TImportKladr::~TImportKladr()
{
    try {
        DropWorkTables();
    } catch (...) {
    }
}

TTblMan& TImportKladr::Tables() const
{
    return Catalogue ? *Catalogue : GlobalTblMan();
}

TDatabase& TImportKladr::WorkDatabase() const
{
    return *TSession::Default().OpenDatabase(m_workDb);
}

// Kept as the first line of later status texts, so it is set before a classifier is copied or a
// level is run.
void TImportKladr::SetStage(const QString& stage)
{
    m_stage = stage;
}

void TImportKladr::SetStatus(const QString& status)
{
    m_wait->SetStatus(status);
    if (OnStatus)
        OnStatus(status);
}

bool TImportKladr::Cancelled() const
{
    return IsCancelled && IsCancelled();
}

void TImportKladr::Report(const QString& text)
{
    m_wait->Hide();
    ShowOwnedMessageBox(Owner, text, QString(), MB_ICONINFORMATION);
}

// A negative percent leaves the percentage out, for an unknown total. The count is the text after
// the first colon, so ": 2000" contributes " 2000" with its blank; a message without a colon is
// used whole.
QString TImportKladr::ProgressLine(const QString& stage, int percent, const QString& message)
{
    QString line = stage + u'\n';
    if (percent >= 0)
        line += QString::number(percent) + u'%';
    const int colon = int(message.indexOf(u':'));
    line += QStringLiteral("загружено") + (colon < 0 ? message : message.mid(colon + 1)) +
            QStringLiteral(" записей");
    return line;
}

// ---------------------------------------------------------------- files

void TImportKladr::PrepareDbfHeader(const QString& path, quint8 codePage)
{
    FinishDbfTableFiles(path);
    if (!QFileInfo::exists(path))
        return;
    QFile file;
    auto readByte = [&file](qint64 offset, char& byte) {
        return file.seek(offset) && file.read(&byte, 1) == 1;
    };
    // Once opened, the QFile owns the descriptor and closes it. If that open fails, the descriptor
    // is closed by hand below.
    const int fd = OpenDbfToChange(path);
    if (fd >= 0 && file.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        char byte = 0;
        // Byte 28 is the index flag and byte 29 the code page. Each is written just when it
        // differs, so a header that is already right is not touched. The second seek is needed
        // because reading moved the position past the byte.
        if (readByte(28, byte) && byte != 0 && file.seek(28))
            file.write("\0", 1);
        if (readByte(29, byte) && quint8(byte) != codePage && file.seek(29)) {
            const char value = char(codePage);
            file.write(&value, 1);
        }
        file.close();
        return;
    }
    if (fd >= 0)
        ::close(fd);
    // The file cannot be changed, so the header is read to see whether a change was needed at all.
    // If neither byte differs nothing is said; if both do, the code page message replaces the
    // other. The import goes on either way.
    QByteArray head;
    try {
        head = ReadPlainFileHead(path, 30);
    } catch (const EFileRead&) {
        return;
    }
    QString message;
    if (head.size() > 28 && head.at(28) != 0)
        message = QStringLiteral("Невозможно поменять признак использования индексов в файле ") + path +
                  QStringLiteral("\n Файл доступен только для чтения");
    if (head.size() > 29 && quint8(head.at(29)) != codePage)
        message = QStringLiteral("Невозможно поменять кодовую страницу в файле ") + path +
                  QStringLiteral("\n Файл доступен только для чтения");
    if (!message.isEmpty())
        Report(message);
}

// Prepares the header, then copies the DBF into a work table. The table's name goes into SQL text
// without quotes, so it must be a plain identifier of at most 31 characters. Callers pass it on as
// the first value of their load queries.
QString TImportKladr::OpenClassifier(const QString& path, quint8 codePage)
{
    PrepareDbfHeader(path, codePage);
    const QString name = QStringLiteral("ZZX") + MakeTickCountId();
    if (!IsAsciiIdentifier(name) || name.size() > 31)
        throw Exception(QStringLiteral("Недопустимое имя рабочей таблицы ") + name);
    LoadWorkTable(path, name);
    return name;
}

void TImportKladr::LoadWorkTable(const QString& path, const QString& table)
{
    const QFileInfo info(path);
    TDBFTable dbf;
    dbf.Folder = info.absolutePath() + u'/';
    dbf.TableName = info.fileName();
    dbf.File()->ReadOnly = true;
    dbf.OpenTable(true);

    QStringList columns, types;
    std::vector<TDBFField*> fields;
    for (int i = 0; i < dbf.FieldCount(); ++i) {
        TDBFField* field = dbf.FieldByNumber(i);
        const QString type = ColumnType(*field);
        // Skipped fields are missing from the table, the insert and the value list alike, which
        // keeps the three parallel.
        if (type.isEmpty())
            continue;
        const QString name = field->Name.trimmed().toUpper();
        if (!IsAsciiIdentifier(name))
            throw Exception(QStringLiteral("Недопустимое имя поля '%1' в файле %2").arg(field->Name, path));
        columns << u'"' + name + u'"';
        types << u'"' + name + QStringLiteral("\" ") + type;
        fields.push_back(field);
    }
    if (fields.empty())
        throw Exception(QStringLiteral("В файле ") + path + QStringLiteral(" нет полей"));

    TDatabase& db = WorkDatabase();
    db.Execute(QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (") + types.join(QStringLiteral(", ")) +
               u')');
    // Recorded as soon as the table exists, so that DropWorkTables removes it even if the copying
    // fails.
    m_workTables << table;

    QStringList marks;
    for (size_t i = 0; i < fields.size(); ++i)
        marks << QStringLiteral(":P%1").arg(i);
    TQuery insert;
    insert.DatabaseName = m_workDb;
    insert.SetSQL(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(u',') +
                  QStringLiteral(") VALUES (") + marks.join(u',') + u')');
    std::vector<TParam*> params;
    // Looked up by name once; from here on params[i] belongs to fields[i].
    for (size_t i = 0; i < fields.size(); ++i)
        params.push_back(insert.ParamByName(QStringLiteral("P%1").arg(i)));

    const quint32 total = dbf.File()->RecordCount();
    TTransaction transaction;
    // Begun after CREATE TABLE, as Enlist refuses a database that already has a transaction open.
    transaction.Enlist(&db);
    qint64 count = 0;
    for (bool more = dbf.First(); more; more = dbf.Next()) {
        for (size_t i = 0; i < fields.size(); ++i)
            params[i]->SetValue(ColumnValue(*fields[i]));
        insert.ExecSQL();
        // Each full batch is committed and reported before a cancel is looked for: 2000 of 8000
        // records show as 2000 * 100 / 8000 = 25 percent. The rows committed before a cancel go
        // when the work table is dropped.
        if (++count % BatchRows == 0) {
            transaction.Commit();
            SetStatus(ProgressLine(m_stage, total ? int(count * 100 / total) : -1,
                                   QStringLiteral(": ") + QString::number(count)));
            if (Cancelled())
                throw EKladrCancelled();
            transaction.Enlist(&db);
        }
    }
    transaction.Commit();
    SetStatus(ProgressLine(m_stage, total ? 100 : -1, QStringLiteral(": ") + QString::number(count)));
    dbf.CloseTable();
}

void TImportKladr::DropWorkTables()
{
    if (m_workTables.isEmpty())
        return;
    TDatabase& db = WorkDatabase();
    if (db.InTransaction())
        db.Rollback();
    QString failure;
    while (!m_workTables.isEmpty()) {
        // Taken off the list before the attempt, so the loop ends even when a drop fails and no
        // table is tried twice. The last failure is raised once all were tried.
        const QString table = m_workTables.takeLast();
        try {
            db.Execute(QStringLiteral("DROP TABLE ") + table);
        } catch (const Exception& e) {
            failure = e.Message();
        }
    }
    if (!failure.isEmpty())
        throw Exception(failure);
}

// ---------------------------------------------------------------- queries

void TImportKladr::RunQuery(TQueryCom& com, const QString& name, const QStringList* values, bool load,
                            TTransaction* transaction)
{
    // Set before the data set is built, so that Describe can name this query whatever fails from
    // here on.
    com.SetPath(QueryFile);
    com.SetQueryAlias(kGroup + name);
    std::unique_ptr<TDataSet> dataSet = com.CreateDataSet(values);
    auto* query = dynamic_cast<TQuery*>(dataSet.get());
    if (!query)
        throw Exception(QStringLiteral("Запрос ") + com.QueryAlias() + QStringLiteral(" должен быть SQL-запросом"));
    // The load reads the work table, so it runs where that table is. A delete query keeps the
    // database it came with.
    if (load)
        query->DatabaseName = m_workDb;
    if (transaction)
        transaction->Enlist(TSession::Default().OpenDatabase(query->DatabaseName));
    query->ExecSQL();
}

// Deletes and reloads in one transaction: a cancel between the two, or an error, leaves through
// the destructor and rolls the delete back. Once the load query has started, a cancel is no longer
// looked at here and the level is committed.
bool TImportKladr::RunLevel(TQueryCom& com, const QString& deleteName, const QStringList* deleteValues,
                            const QString& loadName, const QStringList& loadValues, bool checkCancel)
{
    TTransaction transaction;
    SetStatus(m_stage + kDeleting);
    if (checkCancel && Cancelled())
        return false;
    RunQuery(com, deleteName, deleteValues, false, &transaction);
    SetStatus(m_stage);
    if (checkCancel && Cancelled())
        return false;
    RunQuery(com, loadName, &loadValues, true, &transaction);
    transaction.Commit();
    return true;
}

// Either list may be null; a given one is cleared first, so no old entries survive an error. The
// classifier is copied to a work table, the regions are read from it by a query, and the table is
// dropped again. An entry of items reads like "77 Москва г".
void TImportKladr::LoadRegions(const QString& path, quint8 codePage, QStringList* codes, QStringList* items)
{
    if (codes)
        codes->clear();
    if (items)
        items->clear();
    TWaitBox wait(QStringLiteral("Загрузка перечня регионов РФ"));
    TQueryCom com;
    try {
        SetStage(QStringLiteral("Регионы РФ"));
        const QStringList values{OpenClassifier(path, codePage)};
        com.SetPath(QueryFile);
        com.SetQueryAlias(kGroup + QStringLiteral("KLADR_REGIONS"));
        std::unique_ptr<TDataSet> dataSet = com.CreateDataSet(&values);
        if (auto* query = dynamic_cast<TQuery*>(dataSet.get()))
            query->DatabaseName = m_workDb;
        dataSet->Open();
        const TField* code = dataSet->FieldByName(QStringLiteral("CODE_REG"));
        const TField* name = dataSet->FieldByName(QStringLiteral("NAME_REG"));
        const TField* socr = dataSet->FieldByName(QStringLiteral("SOCR_REG"));
        for (; !dataSet->Eof(); dataSet->Next()) {
            if (codes)
                *codes << FieldAsText(code);
            if (items)
                *items << FieldAsText(code) + u' ' + FieldAsText(name) + u' ' + FieldAsText(socr);
        }
        // Closed before the drop, because the open query reads the work table.
        dataSet->Close();
        DropWorkTables();
    } catch (const EKladrCancelled&) {
        // A cancel arises while the DBF is being copied, before a region is listed, so the lists
        // stay empty and no error is raised.
        DropWorkTables();
    } catch (const Exception& e) {
        // A failure to drop must not hide the error being handled.
        try {
            DropWorkTables();
        } catch (...) {
        }
        // Describe throws a type known just to this code, so callers get a plain Exception with
        // the same text.
        try {
            Describe(com, e);
        } catch (const Exception& described) {
            throw Exception(described.Message());
        }
    }
}

// ---------------------------------------------------------------- the import

void TImportKladr::ImportLocalities(TQueryCom& com, bool allRegions, const QStringList* deleteValues,
                                    const QStringList& loadValues)
{
    // The result of RunLevel is not passed on; Import asks Cancelled itself right after this
    // method.
    SetStage(QStringLiteral("Населенные пункты РФ"));
    if (Cancelled())
        return;
    if (!allRegions) {
        RunLevel(com, QStringLiteral("KLAD_N_DEL"), deleteValues, QStringLiteral("KLADR2KLAD_N"), loadValues);
        return;
    }
    WithoutIndexes(com, QStringLiteral("KLAD_N_TRUNC"), QStringLiteral("KLAD_N"), [&] {
        return RunLevel(com, QStringLiteral("KLAD_N_TRUNC"), nullptr, QStringLiteral("KLADR2KLAD_N"), loadValues);
    });
}

bool TImportKladr::WithoutIndexes(TQueryCom& com, const QString& truncateName, const QString& table,
                                  const std::function<bool()>& load)
{
    // An unfiltered load goes without the indexes, rebuilt once afterwards
    // whether it ran, failed or was cancelled. A table missing from the
    // catalogue is told as a fault of the emptying query it goes with.
    com.SetPath(QueryFile);
    com.SetQueryAlias(kGroup + truncateName);
    TTblInfo info;
    Tables().LoadTblInfo(table, info, 0);
    const bool oracle = info.ServerType == 7;
    Tables().DropIndexes(info, oracle);
    bool result = false;
    try {
        // Whether it returns or throws, the level's transaction has ended by then, so the indexes
        // are rebuilt outside it.
        result = load();
    } catch (...) {
        SetStatus(m_stage + kIndexing);
        // An error in rebuilding is dropped here so that the load's own error is the one rethrown;
        // on the normal path below it is raised.
        try {
            Tables().CreateIndexes(info, oracle);
        } catch (...) {
        }
        throw;
    }
    SetStatus(m_stage + kIndexing);
    Tables().CreateIndexes(info, oracle);
    return result;
}

// Loads a classifier that fills one target table. The file is copied once, and the same work table
// serves each region of the loop. Answers false on a missing file, a cancel, or an empty selection
// that the level reports; errors leave through Describe, which does not return.
bool TImportKladr::ImportFileLevel(const TLevel& level, const QString& path, quint8 codePage,
                                   const QStringList& regions, bool allRegions)
{
    if (!QFileInfo::exists(path)) {
        Report(QStringLiteral("Файл ") + path + QStringLiteral(" не найден"));
        return false;
    }
    // With nothing selected the header is still prepared, but no table is made. Houses have no
    // message and count as done, while streets report and answer false, which ends the import.
    if (!allRegions && regions.isEmpty()) {
        PrepareDbfHeader(path, codePage);
        if (level.EmptyMessage.isEmpty())
            return true;
        Report(level.EmptyMessage);
        return false;
    }
    TQueryCom com;
    bool result = true;
    try {
        SetStage(level.Stage);
        const QString workTable = OpenClassifier(path, codePage);
        const int count = allRegions ? 1 : int(regions.size());
        for (int i = 0; i < count && result; ++i) {
            QStringList deleteValues, loadValues{workTable};
            if (!allRegions) {
                const QString& r = regions[i];
                // For region 77 the delete gets WHERE CODE LIKE '77%', and the streets' load gets
                // WHERE SUBSTRING(STREET.CODE FROM 1 FOR 2)='77' after the name of the work table.
                deleteValues << QStringLiteral("WHERE CODE LIKE '") + r + QStringLiteral("%'");
                m_wait->SetText(kWaitText + QStringLiteral("\n регион ") + r);
                loadValues << QStringLiteral("WHERE SUBSTRING(%1.CODE FROM 1 FOR 2)='").arg(level.FilterTable) + r +
                                  u'\'';
            }
            SetStage(level.Stage);
            auto run = [&] {
                // Cancelled is asked once more after the commit: the region just loaded stays, but
                // the loop ends and the answer is false.
                return RunLevel(com, allRegions ? level.Truncate : level.Delete, allRegions ? nullptr : &deleteValues,
                                level.Load, loadValues) &&
                       !Cancelled();
            };
            result = allRegions ? WithoutIndexes(com, level.Truncate, level.Table, run) : run();
        }
    } catch (const EKladrCancelled&) {
        result = false;
    } catch (const Exception& e) {
        Describe(com, e);
    }
    return result;
}

bool TImportKladr::ImportAbbreviations(const QString& path, quint8 codePage)
{
    if (!QFileInfo::exists(path)) {
        Report(QStringLiteral("Файл ") + path + QStringLiteral(" не найден"));
        return false;
    }
    // Removes the region line that an earlier stage may have left in the text.
    m_wait->SetText(kWaitText);
    TQueryCom com;
    try {
        SetStage(QStringLiteral("Справочник сокращений"));
        const QStringList values{OpenClassifier(path, codePage)};
        // No stop between the two: the flag is looked at when both ran.
        RunLevel(com, QStringLiteral("SOCR_DEL"), nullptr, QStringLiteral("SOCR2SOCR"), values, false);
    } catch (const EKladrCancelled&) {
        return false;
    } catch (const Exception& e) {
        Describe(com, e);
    }
    return !Cancelled();
}

// regions and allRegions govern the levels read from the first file, fullRegions and
// allRegionsFull the streets and houses. An empty path skips its stage; a path to a missing file
// is reported and ends the import. Levels are committed one by one, so a cancel or an error keeps
// those finished before it.
bool TImportKladr::Import(const QString& kladrPath, quint8 kladrCodePage, const QString& streetPath,
                          quint8 streetCodePage, const QString& housesPath, quint8 housesCodePage,
                          const QString& abbreviationsPath, quint8 abbreviationsCodePage, const QStringList& regions,
                          const QStringList& fullRegions, bool allRegions, bool allRegionsFull)
{
    if (ResetCancel)
        ResetCancel();
    // Both lists are checked before a file or table is touched, as the codes go into query text.
    CheckRegionCodes(regions);
    CheckRegionCodes(fullRegions);
    bool result = true;
    try {
        if (QFileInfo::exists(kladrPath) && !allRegions && regions.isEmpty()) {
            // Every listed region excluded: nothing to read.
            PrepareDbfHeader(kladrPath, kladrCodePage);
            Report(QStringLiteral("Нет данных для загрузки регоинов, районов,городов и населенных пунктов"));
            result = false;
        } else if (QFileInfo::exists(kladrPath)) {
            TQueryCom com;
            try {
                SetStage(QStringLiteral("Регионы РФ"));
                const QString workTable = OpenClassifier(kladrPath, kladrCodePage);
                const int count = allRegions ? 1 : int(regions.size());
                for (int i = 0; i < count && result; ++i) {
                    QStringList deleteValues, loadValues{workTable};
                    if (!allRegions) {
                        const QString& r = regions[i];
                        deleteValues << QStringLiteral("WHERE CODE LIKE'") + r + QStringLiteral("%'");
                        m_wait->SetText(kWaitText + QStringLiteral("\n регион ") + r);
                        // This filter begins with AND, where ImportFileLevel's begins with WHERE,
                        // so the load query has to bring a condition of its own before it.
                        loadValues << QStringLiteral("AND SUBSTRING(KLADR.CODE FROM 1 FOR 2)='") + r + u'\'';
                    }
                    const QStringList* del = allRegions ? nullptr : &deleteValues;
                    static const char* const levels[3][3] = {{"Регионы РФ", "KLAD_DEL", "KLADR2KLAD_"},
                                                             {"Районы РФ", "KLAD_R_DEL", "KLADR2KLAD_R"},
                                                             {"Города РФ", "KLAD_G_DEL", "KLADR2KLAD_G"}};
                    // Each level has its own transaction inside RunLevel; the first one cancelled
                    // ends both loops.
                    for (const auto& level : levels) {
                        SetStage(QString::fromUtf8(level[0]));
                        if (!RunLevel(com, QString::fromUtf8(level[1]), del, QString::fromUtf8(level[2]),
                                      loadValues)) {
                            result = false;
                            break;
                        }
                    }
                    if (!result)
                        break;
                    // Kept apart from the levels above because a full load of localities goes
                    // without indexes.
                    ImportLocalities(com, allRegions, del, loadValues);
                    if (Cancelled())
                        result = false;
                }
            } catch (const EKladrCancelled&) {
                result = false;
            } catch (const Exception& e) {
                Describe(com, e);
            }
        } else if (!IsEmptyValue(kladrPath)) {
            Report(QStringLiteral("Файл ") + kladrPath + QStringLiteral(" не найден"));
            result = false;
        }
        // Done whatever the result, and again after each later stage, so that one classifier's
        // copy is held at a time.
        DropWorkTables();
        if (result && !IsEmptyValue(streetPath)) {
            const TLevel streets{QStringLiteral("Улицы РФ"), QStringLiteral("STREET_TRUNC"),
                                 QStringLiteral("STREET_DEL"), QStringLiteral("STREET2STREET"),
                                 QStringLiteral("STREET"), QStringLiteral("STREET"),
                                 QStringLiteral("Нет данных для загрузки улиц")};
            result = ImportFileLevel(streets, streetPath, streetCodePage, fullRegions, allRegionsFull);
            DropWorkTables();
        }
        if (result && !IsEmptyValue(housesPath)) {
            const TLevel houses{QStringLiteral("Дома РФ"), QStringLiteral("DOMA_TRUNC"), QStringLiteral("DOMA_DEL"),
                                QStringLiteral("DOMA2DOMA"), QStringLiteral("DOMA"), QStringLiteral("DOMA"),
                                QString()};
            result = ImportFileLevel(houses, housesPath, housesCodePage, fullRegions, allRegionsFull);
            DropWorkTables();
        }
        if (result && !IsEmptyValue(abbreviationsPath)) {
            result = ImportAbbreviations(abbreviationsPath, abbreviationsCodePage);
            DropWorkTables();
        }
    } catch (const Exception& e) {
        // An error while dropping is swallowed, so that the first one is the one reported.
        try {
            DropWorkTables();
        } catch (...) {
        }
        throw Exception(e.Message());
    }
    return result;
}
