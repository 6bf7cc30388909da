#pragma once
// Table descriptions written in code into table catalogues ("TBLMAN.DAT"),
// and the pair of catalogues the table master's window tests show: the
// command "sample-dats" writes the same pair for a newcomer to try the
// program on.
#include "configbase/ConfigBaseFile.h"
#include "tables/TblInfo.h"

#include <QDir>
#include <QString>

#include <memory>
#include <vector>

using TTablePtr = std::shared_ptr<TTblInfo>;

// A table "alias" with fields F1..Fn (F2 with a value list, F3 with a
// lookup and one additional link), index IX1 and trigger TR1.
inline TTablePtr MakeTable(const QString& alias, int fields = 4)
{
    auto t = std::make_shared<TTblInfo>();
    t->Alias = alias;
    t->Caption = QStringLiteral("Таблица ") + alias;
    t->DbAlias = QStringLiteral("TALVEK");
    t->TableName = alias;
    t->TableType = QStringLiteral("SPR");
    t->ServerType = 4;
    t->IndexCreation = 1;
    t->ChangedBy = QStringLiteral("ivanov");
    t->ChangedAt = QStringLiteral("01.02.2020 10:00:00");
    for (int i = 1; i <= fields; ++i) {
        TTblField* f = t->Fields.Add();
        f->Alias = QStringLiteral("F%1").arg(i);
        f->FieldName = f->Alias;
        f->Caption = QStringLiteral("Поле %1").arg(i);
        f->FieldType = 1;
        f->Length = 10;
        if (i == 2) {
            f->HasValueList = true;
            f->ValueList = QStringLiteral("1\tОдин\r\n2\tДва\r\n3\tТри");
        }
        if (i == 3) {
            f->LookupLink = 1;
            f->LookupForm = QStringLiteral("SPR_FORM");
            f->LookupField = QStringLiteral("CODE");
            TImportedLookup* l = f->ImportedLookups.Add();
            l->GroupNo = 1;
            l->Form = QStringLiteral("EXTRA");
            l->Field = QStringLiteral("ID");
        }
    }
    TTblIndex* ix = t->Indexes.Add();
    ix->IndexName = QStringLiteral("IX1");
    ix->KeyFields = QStringLiteral("F1");
    ix->Primary = true;
    TTblTrigger* tr = t->Triggers.Add();
    tr->TriggerName = QStringLiteral("TR1");
    return t;
}

// A new catalogue of the tables; false when the file cannot be made.
inline bool WriteTableCatalog(const QString& path, const std::vector<TTablePtr>& tables, int blockSize = 256)
{
    TConfigBaseFile base;
    if (!base.Create(path, blockSize))
        return false;
    for (const TTablePtr& t : tables)
        t->WriteParts(base, -1, false);
    base.SetVersion(10, QStringLiteral("TB"));
    base.Close();
    return true;
}

// The pair under folder: "NEW/TBLMAN.DAT", the new release (CLIENTS with
// a longer F1, ORDERS with a field SUMMA more, GOODS as installed, STORES
// new), and "CUR/TBLMAN.DAT", the installed one (CLIENTS, ORDERS, GOODS
// and OLD_TABLE, which the release no longer has). False when a file
// cannot be made.
struct TSamplePair {
    QString NewPath;
    QString CurPath;
};
inline bool WriteSampleTablePair(const QString& folder, TSamplePair& pair)
{
    const QDir root(folder);
    pair.NewPath = root.filePath(QStringLiteral("NEW/TBLMAN.DAT"));
    pair.CurPath = root.filePath(QStringLiteral("CUR/TBLMAN.DAT"));
    if (!root.mkpath(QStringLiteral("NEW")) || !root.mkpath(QStringLiteral("CUR")))
        return false;
    TTablePtr clients = MakeTable(QStringLiteral("CLIENTS"));
    clients->FindField(QStringLiteral("F1"))->Length = 40;
    TTablePtr orders = MakeTable(QStringLiteral("ORDERS"));
    orders->Fields.Add()->Alias = QStringLiteral("SUMMA");
    return WriteTableCatalog(pair.NewPath, {clients, orders, MakeTable(QStringLiteral("GOODS")),
                                            MakeTable(QStringLiteral("STORES"))}) &&
           WriteTableCatalog(pair.CurPath, {MakeTable(QStringLiteral("CLIENTS")), MakeTable(QStringLiteral("ORDERS")),
                                            MakeTable(QStringLiteral("GOODS")), MakeTable(QStringLiteral("OLD_TABLE"))});
}
