#pragma once
// A statement prepared once on a Firebird connection and run many times with
// its parameters bound: values go into the engine's message buffers, rows
// come out of them as the data set's cells.
#include "platform/db/DataSet.h"
#include "platform/db/FbConnection.h"

#include <QVariant>

#include <functional>
#include <vector>

class TFbStatement {
public:
    struct TColumn {
        QString Name;
        TFieldType Type = ftUnknown;
        int Size = 0;
        int Precision = 0;
        // The table and column a text column reads; empty for others.
        QString OriginTable;
        QString OriginColumn;
    };
    // One value for each "?" of the statement, in order, with the name
    // that errors give for it.
    struct TValue {
        const QVariant* Value = nullptr;
        const QString* Name = nullptr;
    };
    using TRowSink = std::function<QVariant*()>;

    // Prepares in the given transaction; raises the engine's error.
    TFbStatement(TFbConnection& connection, Firebird::ITransaction* transaction, const QString& sql);
    ~TFbStatement();
    TFbStatement(const TFbStatement&) = delete;
    TFbStatement& operator=(const TFbStatement&) = delete;

    quint64 ConnectionSerial() const { return m_serial; }
    const QString& Sql() const { return m_sql; }
    int ParamCount() const { return int(m_in.Slots.size()); }
    const std::vector<TColumn>& Columns() const { return m_columns; }

    // Runs the statement.
    void Execute(const TFbWork& work, const std::vector<TValue>& values);
    // Rows the last run inserted, updated or deleted (-1 for statements of
    // other kinds); asked of the engine, so only while the connection lives.
    qint64 RowsAffected();
    // Runs a statement that gives rows (a select, a procedure or a change
    // with RETURNING) and hands out each row: the sink gives room for one
    // cell per column. Rows affected as above.
    qint64 Open(const TFbWork& work, const std::vector<TValue>& values, const TRowSink& newRow);

private:
    struct TSlot {
        unsigned Type = 0;  // SQL_... without the null bit
        int SubType = 0;
        int Scale = 0;
        unsigned Offset = 0;
        unsigned NullOffset = 0;
        unsigned Length = 0;
        unsigned CharSet = 0;
    };
    struct TOutSlot : TSlot {
        TFieldType FieldType = ftUnknown;
        int Chars = 0;  // characters of a text column
        QVariant Null;  // the column's typed null
    };

    // The input message: its layout, its slots, its bytes.
    struct TInput {
        Firebird::IMessageMetadata* Meta = nullptr;
        std::vector<TSlot> Slots;
        std::vector<unsigned char> Buffer;
    };

    // Lays out an input message from the statement's parameters; true when
    // some text of it goes in the connection's own character set.
    bool BuildInput(TInput& input, bool allUtf8);
    bool LayOutInput(TInput& input, bool allUtf8);
    static TSlot SlotOf(Firebird::ThrowStatusWrapper& st, Firebird::IMessageMetadata* meta, unsigned i);
    void Release();
    // Tells the connection what kind of statement runs on it.
    void NoteKind();
    // Fills an input message with the values; the message to run with.
    TInput& Bind(const TFbWork& work, const std::vector<TValue>& values);
    // Runs the statement with the message (opening and closing its cursor,
    // whose rows are not wanted); the output message's bytes.
    std::vector<unsigned char> Run(const TFbWork& work, const TInput& in, bool cursor);
    // False when a text does not fit the connection's character set.
    bool Put(const TFbWork& work, TInput& input, const TSlot& slot, const QVariant& value, const QString& name);
    QVariant Get(const TFbWork& work, const TOutSlot& slot) const;
    QByteArray ReadBlob(const TFbWork& work, const ISC_QUAD& id) const;
    ISC_QUAD WriteBlob(const TFbWork& work, const QByteArray& bytes, bool text);
    [[noreturn]] void Fail(const Firebird::FbException& e, const TFbWork& work);

    // The kind of call a run is, for the words of a server that leaves it unanswered.
    ServerLane::TCallKind RunKind() const;

    TFbConnection& m_connection;
    std::shared_ptr<ServerLane::TServerLane> m_lane;
    quint64 m_serial;
    TFbConnection::TLiveCount m_live;
    QString m_sql;
    Firebird::IStatement* m_statement = nullptr;
    Firebird::IMessageMetadata* m_outMeta = nullptr;
    unsigned m_type = 0;
    bool m_cursor = false;
    bool m_changesRows = false;  // INSERT, UPDATE, DELETE, MERGE, with or without RETURNING
    // Texts of the connection's character set go as they are; when one
    // cannot be carried, the values go once more as UTF-8, and the engine
    // reports what does not fit (none when no text would go differently).
    Firebird::IMessageMetadata* m_described = nullptr;  // the parameters as the engine describes them
    TInput m_in;
    TInput m_utf8;
    bool m_utf8Wanted = false;
    std::vector<TOutSlot> m_outs;
    std::vector<TColumn> m_columns;
    std::vector<unsigned char> m_outBuffer;
};

// Whether a statement, by its first word, changes data or metadata: what a
// server that leaves it unanswered leaves undone is a write.
bool IsWritingStatement(const QString& sql);
