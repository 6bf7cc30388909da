// Opening the configuration database: the parameter tables must exist and be
// described as expected; the value queries are prepared, the parameters with
// an alias become formula identifiers, and the database's structure version
// is checked against the program. Every finding goes into ConfigCheckText.
#include "database/ConfigParamForm.h"
#include "database/ConfigDB.h"

#include "common/MessageBox.h"
#include "common/Version.h"
#include "configbase/TblInfoBase.h"
#include "database/ConfigVersion.h"
#include "database/DatabaseServices.h"
#include "database/KQuery.h"
#include "database/Logon.h"
#include "database/SqlNames.h"
#include "database/TableQuery.h"
#include "platform/Exception.h"

#include <algorithm>

namespace {

// CheckColumns compares these numbers directly with the FieldType of a described field, so they
// must keep the values used there.
enum TColumnKind { ckNumber = 0, ckText = 1, ckDate = 2 };

// What CheckColumns demands of one column. Both widths are inclusive, and they are not looked at
// for ckDate.
struct TColumnRule {
    const char* Name;
    TColumnKind Kind;
    int MinWidth;  // 0: any
    int MaxWidth;  // 0: any
};

// Takes the part after the last dot: "OWNER.X_VALUE" gives "X_VALUE". Without a dot lastIndexOf
// returns -1, so the cut starts at 0 and the whole name stays.
QString PhysicalName(const QString& tableName)
{
    return tableName.mid(tableName.lastIndexOf(u'.') + 1);
}

// Checks the columns in order; the width of the first one when it passed, else 0.
int CheckColumns(const TTblInfoBase& info, const QString& table, const std::vector<TColumnRule>& rules)
{
    int firstWidth = 0;
    // A missing or unfit column adds its finding and the loop goes on, so one opening reports all
    // the columns at fault and not just the first.
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const TColumnRule& r = rules[i];
        const QString name = QString::fromLatin1(r.Name);
        const TTblField* f = info.FindField(name);
        if (!f) {
            ConfigCheckText() += QStringLiteral("\nНе найдено поле ") + table + u'.' + name;
            continue;
        }
        // With the rule {"XAR_OBOZ", ckText, 15, 20} a text field of 15 to 20 characters passes,
        // and one of 14 or 21 does not. A bound of 0 drops that side of the test.
        const bool ok = f->FieldType == r.Kind && (r.Kind == ckDate || ((r.MinWidth == 0 || f->Length >= r.MinWidth) &&
                                                                        (r.MaxWidth == 0 || f->Length <= r.MaxWidth)));
        if (!ok) {
            ConfigCheckText() += QStringLiteral("\nНеверный формат поля ") + table + u'.' + name;
            continue;
        }
        if (i == 0)
            firstWidth = f->Length;
    }
    return firstWidth;
}

const QString kValueAlias = QStringLiteral("CFGDB_VAL");
const QString kDescrAlias = QStringLiteral("CFGDB_DSC");
const QString kBranchAlias = QStringLiteral("CFG_BRANCH");

QStringList ValueQueryLines()
{
    // Both ends of the period are inclusive: a row from 5 March to 5 March is valid on 5 March. A
    // null date leaves that side open. The same :dbuf serves both tests, and PrepareQueries may
    // add the operator condition as one more line.
    return {QStringLiteral("SELECT XVALUE FROM X_VALUE"), QStringLiteral("WHERE XAR_OBOZ=:oboz"),
            QStringLiteral("AND (DAT_BEG <= :dbuf OR DAT_BEG IS NULL)"),
            QStringLiteral("AND (DAT_END >= :dbuf OR DAT_END IS NULL)")};
}

// The description of the alias when it names the physical table (an owner
// prefix aside); otherwise none, and the finding.
std::unique_ptr<TTblInfoBase> DescribedTable(IConfigDBSupport& support, const QString& alias, const QString& physical)
{
    // A lookup that throws, one that returns nothing and one that names another table all end in
    // the same finding. A null result therefore means that ConfigCheckText is no longer empty, and
    // Open relies on this before it uses the description.
    std::unique_ptr<TTblInfoBase> info;
    try {
        info = support.TableDescription(alias);
    } catch (const Exception&) {
        info.reset();
    }
    if (!info || PhysicalName(info->TableName) != physical) {
        ConfigCheckText() += QStringLiteral("\nНеверно описана таблица с псевдонимом ") + alias;
        info.reset();
    }
    return info;
}

// Opens the described table with no row read, and closes it.
void ProbeTable(const TTblInfoBase& info, bool primaryKeyRequired)
{
    // The condition is true for no row, so opening only tests that the described table can be
    // selected from. A failure leaves as an exception, and Open puts it into words.
    TTableQuery probe;
    probe.SetTblInfo(info, primaryKeyRequired);
    probe.AddSQL(QStringLiteral("WHERE 1=2"));
    probe.Open();
    probe.Close();
}

}  // namespace

// Sets the operator code and the SQL condition that goes with it. It must run before
// PrepareQueries, which copies the condition into the text of the operator query; WriteValue adds
// the same condition to its own statements.
void TConfigDB::BuildOperCondition()
{
    OperCode = TService<IConfigOperator>::Get().OperatorCode();
    // An empty code becomes a single blank, the same form OperatorText gives an empty code when a
    // row is written.
    if (OperCode.isEmpty())
        OperCode = QStringLiteral(" ");
    // With a blank code the rows without an operator belong to the current one too. A real code
    // matches only its own rows.
    OperCondition = OperCode.trimmed().isEmpty() ? QStringLiteral("AND (COD_OPER = :cod_oper OR COD_OPER IS NULL)")
                                                 : QStringLiteral("AND COD_OPER = :cod_oper");
}

// Sets the text of the three queries kept for the time the database is open: a value by
// designation, the same narrowed to the operator, and the descriptions. An error from the server
// leaves as an exception and becomes a finding in Open.
void TConfigDB::PrepareQueries(const TTblInfoBase& valueInfo, const TTblInfoBase& descrInfo,
                               const TTblInfoBase* branchInfo)
{
    // The query objects are made on the first opening and used again on later ones, so each is
    // closed and emptied before it gets its new text.
    auto fresh = [](std::unique_ptr<TKQuery>& q) {
        if (!q)
            q = std::make_unique<TKQuery>();
        q->Close();
        q->ClearSQL();
    };
    fresh(m_valueQuery);
    m_valueQuery->DatabaseName = DatabaseName;
    if (branchInfo && branchInfo->ServerType == 4) {
        // The server's string functions must answer on this database.
        m_valueQuery->SetSQL(QStringList{QStringLiteral("SELECT XVALUE FROM X_VALUE"),
                                         QStringLiteral("WHERE SUBSTRING(XAR_OBOZ FROM 1 FOR 4)='TEST'")});
        // The rows found do not matter: a server that refuses the expression throws here, before
        // the real text is set.
        m_valueQuery->Open();
        m_valueQuery->Close();
        m_valueQuery->ClearSQL();
    }
    m_valueQuery->SetSQL(ValueQueryLines());
    fresh(m_operValueQuery);
    m_operValueQuery->DatabaseName = DatabaseName;
    m_operValueQuery->SetSQL(ValueQueryLines() << OperCondition);
    fresh(m_descrQuery);
    m_descrQuery->DatabaseName = descrInfo.DbAlias;
    // This text names XAR_ALIAS, which a description may lack. It is only set here; Open runs it
    // through AddParameterIdentifiers when the column is described, and replaces it afterwards in
    // either case.
    m_descrQuery->SetSQL(QStringList{QStringLiteral("SELECT XAR_OBOZ,XAR_NAIM,XAR_TYPE,XAR_ALIAS,XAR_PRIV,ADM_ONLY"),
                                     QStringLiteral("FROM X_DESCR"), QStringLiteral("WHERE XAR_ALIAS IS NOT NULL")});
    (void)valueInfo;
}

// Walks the descriptions that have an alias. A designation unknown so far gets a declaration built
// from its row, and a known type also makes the alias an identifier. The query must still hold the
// text PrepareQueries gave it.
void TConfigDB::AddParameterIdentifiers(IConfigDBSupport& support)
{
    TKQuery& q = *m_descrQuery;
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const QString designation = q.FieldByName(QStringLiteral("XAR_OBOZ"))->AsString().trimmed();
        const QString alias = q.FieldByName(QStringLiteral("XAR_ALIAS"))->AsString().trimmed();
        if (designation.isEmpty() || alias.isEmpty())
            continue;
        const QString name = q.FieldByName(QStringLiteral("XAR_NAIM"))->AsString();
        const int type = q.FieldByName(QStringLiteral("XAR_TYPE"))->AsInteger();
        // A declaration that is found already stays as it is; the row of the table does not change
        // its type, name or rights.
        if (!FindDescript(designation, 1)) {
            auto d = std::make_unique<TDescript>();
            d->Designation = designation;
            d->Name = name;
            d->ValueType = type;
            d->PerOperator = q.FieldByName(QStringLiteral("XAR_PRIV"))->AsString() == QLatin1String("T");
            const TField* admOnly = q.FieldByName(QStringLiteral("ADM_ONLY"));
            // A null counts like 0 here, so only a number other than 0 closes the parameter.
            d->OpenToAll = admOnly->IsNull() || admOnly->AsInteger() == 0;
            d->DefaultText = DescrDefaultText(type);
            // Registered holds plain pointers, so the declaration is released from its unique_ptr
            // and belongs to that list from here on.
            Registered.push_back(d.release());
        }
        // The range test needs cfgInteger to cfgLogical to be consecutive. A row with another type
        // still has its declaration, but gets no identifier.
        if (type >= cfgInteger && type <= cfgLogical)
            support.AddParameterIdentifier(designation, alias, name, type);
    }
    // Closed so that Open can give the query its next text.
    q.Close();
}

// Compares the program's version with the two recorded in the database. With program 7, a recorded
// 8 in either place refuses the opening. If both are at most 7, a second version of 7 passes
// silently, while a second version of 6 brings the offer to restructure even when the first is 7.
void TConfigDB::CheckVersions()
{
    const int program = ParseVersion(ProgramVersionText());
    const int one = DecodeVer(1);
    const int multy = DecodeVer(2);
    const int recorded = std::max(one, multy);
    if (program < recorded) {
        // The text left here is the refusal: Open reads it after the call and returns false. An
        // outdated structure leaves no text, so opening goes on after the question.
        ConfigCheckText() = QStringLiteral("\nС этой базой данных можно работать только\nиспользуя комплект поставки "
                                           "версии не ниже ") +
                            VersionToText(recorded);
        return;
    }
    if (multy >= program)
        return;
    const QString message = QStringLiteral(
        "База данных имеет устаревшую структуру\nи нуждается в реструктуризации.\n\nБез проведения "
        "реструктуризации выполнение\nнекоторых операций может быть невозможным.\n\n");
    if (TService<IConfigOperator>::Get().IsAdministrator()) {
        if (ShowMessageBox(message + QStringLiteral("Провести реструктуризацию прямо сейчас?"), QString(),
                           MB_YESNO | MB_ICONQUESTION) == IDYES) {
            try {
                // A failure of the restructuring is shown and goes no further, so it does not stop
                // the opening.
                TService<IDatabaseServices>::Get().ShowBatchOperations();
            } catch (const Exception& e) {
                ShowExceptionMessage(&e);
            }
        }
    } else if (ShowMessageBox(message + QStringLiteral("Завершить работу программы для перезапуска\nпользователем, "
                                                       "имеющим права администратора?"),
                              QString(), MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
        TerminateApplication();
    }
}

// Returns true when the database is ready for use, also when it was open already. Otherwise it
// returns false, with the reasons in ConfigCheckText.
bool TConfigDB::Open(bool checkVersion)
{
    // A reference to the shared text itself, so what CheckColumns, DescribedTable and
    // CheckVersions write there is seen here through found.
    QString& found = ConfigCheckText();
    found.clear();
    if (Generation >= 1)
        return true;
    IConfigDBSupport& support = TService<IConfigDBSupport>::Get();
    if (IEventCatalogueReload* reload = TService<IEventCatalogueReload>::Find())
        reload->MarkForReload();
    // Starts a set of identifiers that each return below must settle: the refusals drop it, and
    // success publishes it.
    support.BeginIdentifiers();

    // The value table.
    std::unique_ptr<TTblInfoBase> valueInfo = DescribedTable(support, kValueAlias, QStringLiteral("X_VALUE"));
    int obozWidth = 0;
    if (valueInfo) {
        // This database also serves the value queries and all the statements of WriteValue.
        DatabaseName = valueInfo->DbAlias;
        obozWidth = CheckColumns(*valueInfo, QStringLiteral("X_VALUE"),
                                 {{"XAR_OBOZ", ckText, 15, 0},
                                  {"COD_OPER", ckText, 20, 20},
                                  {"DAT_END", ckDate, 0, 0},
                                  {"DAT_BEG", ckDate, 0, 0},
                                  {"XVALUE", ckText, 250, 0},
                                  {"FIO_OPER", ckText, 25, 0}});
    }
    // The width limits XAR_OBOZ in the descriptions: 20 in the value table allows 15 to 20 there.
    // When it could not be established, 15 is both the least and the greatest width.
    if (obozWidth == 0)
        obozWidth = 15;

    // The descriptions table.
    std::unique_ptr<TTblInfoBase> descrInfo = DescribedTable(support, kDescrAlias, QStringLiteral("X_DESCR"));
    if (descrInfo) {
        CheckColumns(*descrInfo, QStringLiteral("X_DESCR"),
                     {{"XAR_OBOZ", ckText, 15, obozWidth},
                      {"XAR_NAIM", ckText, 80, 0},
                      {"XAR_TYPE", ckNumber, 1, 1},
                      {"XAR_PRIV", ckText, 1, 1}});
    }

    // No finding so far means that both descriptions are there, so they can be dereferenced below
    // without a test.
    if (found.trimmed().isEmpty()) {
        BuildOperCondition();
        QString context;
        bool prepared = false;
        try {
            // Set before each probe, so that an abort can be told by the table it concerns. It is
            // cleared after the second probe, and later aborts are told by their own message.
            context = QStringLiteral("\nНе удалось открыть таблицу с псевдонимом ") + kDescrAlias;
            ProbeTable(*descrInfo, true);
            context = QStringLiteral("\nНе удалось открыть таблицу с псевдонимом ") + kValueAlias;
            ProbeTable(*valueInfo, false);
            context.clear();

            // The branch table.
            std::unique_ptr<TTblInfoBase> branchInfo = support.TableDescription(kBranchAlias);
            const TTblField* prOper = branchInfo->FindField(QStringLiteral("PR_OPER"));
            if (!prOper) {
                found += QStringLiteral("\nОписание таблицы с псевдонимом CFG_BRANCH устарело.\nПроведите обновление "
                                        "файла TBLMAN.DAT");
            } else {
                TKQuery columns;
                columns.DatabaseName = branchInfo->DbAlias;
                // The description says what the table should have, and this query shows what it
                // really has. No row is read, because only the list of columns is wanted.
                columns.SetSQL(QStringLiteral("SELECT * FROM ") + SqlIdentifier(branchInfo->TableName) +
                               QStringLiteral(" WHERE 1=2"));
                columns.Open();
                bool present = columns.FindField(prOper->FieldName) != nullptr;
                // Closed before the repair is offered, so that this query does not hold the table
                // while its structure is changed.
                columns.Close();
                if (!present) {
                    if (TService<IConfigOperator>::Get().IsAdministrator()) {
                        if (ShowMessageBox(QStringLiteral("Неверная структура таблицы CFG_BRANCH.\nПровести "
                                                          "реструктуризацию таблицы?"),
                                           QStringLiteral("Разграничение доступа по филиалам"),
                                           MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK) {
                            ITableStructureHook* repair = TService<ITableStructureHook>::Find();
                            // Without a repair service, or when the repair returns false, the
                            // column still counts as missing and the finding below is added.
                            present = repair && repair->Call(kBranchAlias);
                        }
                    } else {
                        found += QStringLiteral("\nНеверная структура таблицы с конфигурацией.\nОбратитесь к "
                                                "администратору системы");
                    }
                }
                if (!present) {
                    found += QStringLiteral("\nОтказ от преобразования структуры CFG_BRANCH");
                } else {
                    const QStringList params = support.StoredQueryParams(QStringLiteral("QUERCOMM.DAT"),
                                                                         QStringLiteral("CFG_BRANCH_GET"), kBranchAlias);
                    // The stored query must take PR_OPER as a parameter as well; a query file
                    // older than the table shows itself by lacking it.
                    if (!params.contains(QStringLiteral("PR_OPER"), Qt::CaseInsensitive))
                        found += QStringLiteral("\nЗапрос с псевдонимом CFG_BRANCH_GET устарел.\nПроведите "
                                                "обновление файла QUERCOMM.DAT");
                }
            }

            if (found.isEmpty()) {
                PrepareQueries(*valueInfo, *descrInfo, branchInfo.get());
                prepared = true;
            }
            if (found.isEmpty() && descrInfo->FindField(QStringLiteral("XAR_ALIAS")))
                AddParameterIdentifiers(support);
            // AddParameterIdentifiers is done with the list of aliases, so the query gets the text
            // that looks up one description by its designation. Set earlier, it would take the
            // place of the list before that was read.
            if (prepared)
                m_descrQuery->SetSQL(QStringList{QStringLiteral("SELECT XAR_NAIM,XAR_TYPE,XAR_PRIV"),
                                                 QStringLiteral("FROM X_DESCR"), QStringLiteral("WHERE XAR_OBOZ=:oboz")});
        } catch (const EAbort& e) {
            // Handlers are tried in order, so the narrower one stands before the general one,
            // which reports the message of the exception.
            found += context.isEmpty() ? u'\n' + e.Message() : context;
        } catch (const Exception& e) {
            found += u'\n' + e.Message();
        }
        // Whatever failed, no query stays open behind a refused opening. The pointers are still
        // null when the first opening stopped before PrepareQueries.
        if (!found.isEmpty())
            for (TKQuery* q : {m_descrQuery.get(), m_operValueQuery.get(), m_valueQuery.get()})
                if (q)
                    q->Close();
    }

    if (!found.trimmed().isEmpty()) {
        support.DropIdentifiers();
        return false;
    }
    if (checkVersion) {
        CheckVersions();
        if (!found.trimmed().isEmpty()) {
            support.DropIdentifiers();
            return false;
        }
    }
    // A negative Generation is only turned positive again and skips the registrations. Otherwise
    // the forms and the system identifiers are registered once, and the flag keeps later openings
    // from repeating it.
    if (Generation < 0) {
        Generation = -Generation;
    } else if (!m_systemIdsRegistered) {
        if (IConfigParamForm* form = TService<IConfigParamForm>::Find())
            form->RegisterParamForm();
        if (IOperAccsForm* form = TService<IOperAccsForm>::Find())
            form->RegisterOperAccsForm();
        support.AddSystemIdentifiers();
        m_systemIdsRegistered = true;
    }
    support.PublishIdentifiers();
    // Opened again after a close: the values cached before are stale.
    if (Generation == 0)
        Generation = m_closedGeneration;
    ++Generation;

    // A declaration made for this one read. The value starts at 0, so PredOper is set only when
    // the read delivers exactly 1.
    TDescript predOper(QStringLiteral("kfg_PredOper"), QStringLiteral("Параметры kfg_self и kfg_pred операторо-зависимы"),
                       cfgInteger, false, QStringLiteral("0"));
    int value = 0;
    GetDescriptInteger(predOper, value);
    PredOper = value == 1;
    // Called last, when the identifiers are published and Generation and PredOper are set.
    if (OnOpened)
        OnOpened();
    return true;
}
