#pragma once
// A stand-in for the ODBC connection of the servers that do not run here:
// while a TRecordingSqlDriver scope lives, Qt's "QODBC" driver name gives a
// driver that logs every statement in order, answers queries from canned
// rows and fails the statements it is told to fail. Bound values are written
// into the logged text, the way a driver without prepared statements sends
// them.
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

struct TCannedRows {
    QRegularExpression Pattern;  // searched in the statement, without regard to case
    QStringList Columns;
    std::vector<QVariantList> Rows;
    int RowsAffected = 0;
};

class TRecordingSqlDriver {
public:
    TRecordingSqlDriver()
    {
        Current() = this;
        QSqlDatabase::registerSqlDriver(QStringLiteral("QODBC"), new QSqlDriverCreator<TDriver>);
    }
    ~TRecordingSqlDriver()
    {
        Current() = nullptr;
        QSqlDatabase::registerSqlDriver(QStringLiteral("QODBC"), nullptr);
    }
    TRecordingSqlDriver(const TRecordingSqlDriver&) = delete;
    TRecordingSqlDriver& operator=(const TRecordingSqlDriver&) = delete;

    // Statements whose text matches answer these rows; the first match wins.
    void Answer(const QString& pattern, const QStringList& columns, std::vector<QVariantList> rows)
    {
        m_canned.push_back({Regex(pattern), columns, std::move(rows), 0});
    }
    // Changes whose text matches report so many rows touched.
    void Touch(const QString& pattern, int rows) { m_canned.push_back({Regex(pattern), {}, {}, rows}); }
    // Statements whose text matches fail with the message.
    void Fail(const QString& pattern, const QString& message = QStringLiteral("recorded failure"))
    {
        m_failures.push_back({Regex(pattern), message});
    }

    // Forgets the canned answers and the failures.
    void Clear()
    {
        m_canned.clear();
        m_failures.clear();
    }

    // Every statement sent, in order, connection opening aside.
    QStringList Log;

private:
    struct TFailure {
        QRegularExpression Pattern;
        QString Message;
    };

    static QRegularExpression Regex(const QString& pattern)
    {
        return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    }
    static TRecordingSqlDriver*& Current()
    {
        static TRecordingSqlDriver* current = nullptr;
        return current;
    }

    class TResult : public QSqlResult {
    public:
        explicit TResult(const QSqlDriver* driver) : QSqlResult(driver) {}

    protected:
        bool reset(const QString& sql) override
        {
            m_rows = nullptr;
            m_columns.clear();
            m_affected = 0;
            setAt(QSql::BeforeFirstRow);
            TRecordingSqlDriver* rec = Current();
            if (!rec)
                return false;
            rec->Log << sql;
            for (const TFailure& f : rec->m_failures) {
                if (f.Pattern.match(sql).hasMatch()) {
                    setLastError(QSqlError(f.Message, f.Message, QSqlError::StatementError, QStringLiteral("42000")));
                    setActive(false);
                    return false;
                }
            }
            for (const TCannedRows& c : rec->m_canned) {
                if (c.Pattern.match(sql).hasMatch()) {
                    m_rows = &c.Rows;
                    m_columns = c.Columns;
                    m_affected = c.RowsAffected;
                    break;
                }
            }
            setSelect(!m_columns.isEmpty());
            setActive(true);
            return true;
        }
        bool fetch(int index) override
        {
            if (!m_rows || index < 0 || index >= int(m_rows->size()))
                return false;
            setAt(index);
            return true;
        }
        bool fetchFirst() override { return fetch(0); }
        bool fetchLast() override { return m_rows && !m_rows->empty() && fetch(int(m_rows->size()) - 1); }
        QVariant data(int column) override
        {
            const QVariantList& row = (*m_rows)[size_t(at())];
            return column < row.size() ? row[column] : QVariant();
        }
        bool isNull(int column) override { return data(column).isNull(); }
        int size() override { return m_rows ? int(m_rows->size()) : -1; }
        int numRowsAffected() override { return m_affected; }
        QSqlRecord record() const override
        {
            QSqlRecord rec;
            for (int i = 0; i < m_columns.size(); ++i) {
                QMetaType type(QMetaType::QString);
                if (m_rows && !m_rows->empty() && i < m_rows->front().size() && !m_rows->front()[i].isNull())
                    type = m_rows->front()[i].metaType();
                rec.append(QSqlField(m_columns[i], type));
            }
            return rec;
        }

    private:
        const std::vector<QVariantList>* m_rows = nullptr;
        QStringList m_columns;
        int m_affected = 0;
    };

    class TDriver : public QSqlDriver {
    public:
        bool hasFeature(DriverFeature feature) const override
        {
            return feature == Transactions || feature == QuerySize || feature == PositionalPlaceholders;
        }
        bool open(const QString&, const QString&, const QString&, const QString&, int, const QString&) override
        {
            setOpen(true);
            setOpenError(false);
            return true;
        }
        void close() override { setOpen(false); }
        QSqlResult* createResult() const override { return new TResult(this); }
        bool beginTransaction() override { return true; }
        bool commitTransaction() override { return true; }
        bool rollbackTransaction() override { return true; }
    };

    std::vector<TCannedRows> m_canned;
    std::vector<TFailure> m_failures;
};
