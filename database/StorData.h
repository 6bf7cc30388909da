#pragma once
// The four statements that read, insert, change and delete single rows of
// one described table by its primary key, with parameters named by the
// field aliases.
#include "common/Service.h"
#include "platform/Exception.h"

#include <QString>
#include <memory>

class TTblIndex;
class TTblInfoBase;

class ELinks : public Exception {
public:
    using Exception::Exception;
};

// The table catalogue's descriptions by alias; the tables folder lends it.
class ITblDescriptions {
public:
    static QString ServiceName() { return QStringLiteral("Описания таблиц по псевдониму"); }
    virtual ~ITblDescriptions() = default;
    // Raises the catalogue's error for an unknown alias.
    virtual std::shared_ptr<const TTblInfoBase> GetTblInfo(const QString& alias) = 0;
};

class TStorData {
public:
    // The description from the table catalogue.
    TStorData(const QString& alias, bool withWhere);
    TStorData(std::shared_ptr<const TTblInfoBase> info, bool withWhere);

    const TTblInfoBase& GetTblInfo() const { return *TblInfo; }
    QString BuildSelect(bool withWhere) const;
    QString BuildDelete(bool withWhere) const;
    QString BuildUpdate(bool withWhere) const;
    QString BuildInsert() const;
    QString BuildWhere() const;
    // The index "PK_" + alias, its key fields resolved; ELinks when none.
    const TTblIndex& FindPrimaryKey() const;

    std::shared_ptr<const TTblInfoBase> TblInfo;
    QString InsertSql;
    QString DeleteSql;
    QString UpdateSql;
    QString SelectSql;

private:
    void Build(bool withWhere);
};

// Builds its statements on the first request and keeps them; a failed
// build keeps nothing.
class PStorData {
public:
    PStorData(const QString& alias, bool withWhere) : WithWhere(withWhere), Alias(alias) {}
    virtual ~PStorData() = default;
    TStorData& Get();

    bool WithWhere;
    QString Alias;
    std::unique_ptr<TStorData> Data;
};
