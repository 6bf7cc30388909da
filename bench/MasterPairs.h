/*
 * Generates a new and an installed catalogue for each of four master kinds. The fill functions
 * derive an object's content from its index and a changed flag, so the same index gives equal
 * objects in both files unless the flag is set. The writers decide which indexes are left out or
 * changed, and WritePair picks the writer for a kind. TMasterPair ties it together: it makes the
 * folders, writes the pair and keeps the installed file's bytes, so that a pass that saves can be
 * undone.
 */
#pragma once
// The catalogue pairs of the query, procedure, table-form and report
// benchmarks, written the same way wherever they are measured: in the
// benchmark's own process or through the program's window in a fresh one.
//
// A DAT file numbers its blocks in 16 bits: a file holds 1,200 queries of
// 20 columns, 20 fields and 5 parameters (about 52 blocks each), 1,500
// forms of 30 columns, 650 reports of 40 columns under two headers (about
// 95 blocks each); procedures of 200 lines take a block each, 5,000 of them.
#include "configbase/ConfigBase.h"
#include "configbase/ConfigBaseFile.h"
#include "procedures/BPInfo.h"
#include "queries/QueryInfo.h"
#include "reports/XRInfo.h"
#include "tableforms/TfInfo.h"
#include "workbench/MasterKinds.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <memory>

namespace benchkinds {

// The counts sit close to the 16-bit limit of 65,536 blocks: 1,200 queries of 52 blocks make
// 62,400, and 650 reports of 95 make 61,750. Raising a count, or adding parts to an object, can
// overrun it.
constexpr int QueryFileCount = 1200;
constexpr int ProcedureCount = 5000;
constexpr int FormCount = 1500;
constexpr int FormColumnCount = 30;
constexpr int ReportCount = 650;
constexpr int ReportColumnCount = 40;

inline void FillQuery(TQueryInfo& q, int n, bool changed)
{
    q.Group = QStringLiteral("GROUP%1").arg(n % 40);
    q.Alias = QStringLiteral("QUERY%1").arg(n);
    q.Caption = QStringLiteral("Запрос номер %1").arg(n);
    // A changed query differs in two places: the number after :P1 is 2 instead of 1, and column
    // F10 below is 20 wide instead of 10. The :P1 is no place marker for arg and stays in the
    // text.
    q.SQL = QStringLiteral("select A.KOD, A.NAME, A.SUMMA\r\nfrom TABLE%1 A\r\nwhere A.KOD = :P1 %2").arg(n).arg(changed ? 2 : 1);
    q.ChangedBy = QStringLiteral("ivanov");
    q.ChangedAt = QStringLiteral("01.02.2020 10:00:00");
    for (int i = 0; i < 5; ++i) {
        TQueryParam* p = q.Params.Add();
        p->Name = QStringLiteral("P%1").arg(i + 1);
        p->Type = 1;
        p->Length = 20;
        p->Description = QStringLiteral("Параметр %1").arg(i + 1);
    }
    for (int i = 0; i < 20; ++i) {
        TFieldDesc* f = q.Fields.Add();
        f->Name = QStringLiteral("F%1").arg(i);
        f->Type = 1;
        TTfColumn* c = q.Columns.Add();
        c->FieldName = f->Name;
        c->Caption = QStringLiteral("Колонка %1").arg(i);
        c->Title = c->Caption;
        c->Width = changed && i == 10 ? 20 : 10;
    }
}

inline void FillProcedure(TBPInfo& p, int n, bool changed)
{
    p.Group = QStringLiteral("GROUP%1").arg(n % 40);
    p.Alias = QStringLiteral("PROC%1").arg(n);
    p.Caption = QStringLiteral("Процедура номер %1").arg(n);
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("    A%1 = A%2 + %3  ").arg(i).arg(i + 1).arg(changed && i == 100 ? 7 : i);
    p.Text = lines.join(QStringLiteral("\r\n"));
    p.ChangedAt = QStringLiteral("01.02.2020 10:00:00");
}

inline void FillForm(TTfInfo& f, int n, bool changed)
{
    // The number is padded to five digits, so form 42 becomes TF_00042 and the aliases sort as
    // text in the order of their numbers.
    f.Alias = QStringLiteral("TF_%1").arg(n, 5, 10, QLatin1Char('0'));
    f.Caption = QStringLiteral("Табличная форма %1").arg(n);
    f.TblAlias = QStringLiteral("T_%1").arg(n);
    f.ChangedBy = QStringLiteral("ivanov");
    f.ChangedAt = QStringLiteral("01.02.2003 10:00:00");
    f.PrintForms = QStringLiteral("PF1;PF2");
    for (int i = 0; i < FormColumnCount; ++i) {
        TTfColumn* c = f.Columns.Add();
        c->FieldName = QStringLiteral("FIELD_%1").arg(i);
        c->Caption = QStringLiteral("Колонка %1").arg(i);
        c->Title = c->Caption;
        // The one difference of a changed form: FIELD_7 is 99 wide instead of 12.
        c->Width = changed && i == 7 ? 99 : 12;
        c->DisplayFormat = QStringLiteral("#,##0.00");
    }
    TCondItem* cond = f.Conds.Add();
    cond->Id = 0;
    cond->Caption = QStringLiteral("Условие 0");
    cond->FieldNames = QStringLiteral("FIELD_0");
    TXTotal* t = f.Totals.Add();
    t->Name = QStringLiteral("Итого");
    t->Expression = QStringLiteral("SUM(FIELD_1)");
    TTfToolItem* b = f.ToolBar.Add();
    b->ButtonId = QStringLiteral("PRINT");
    b->Action = QStringLiteral("PRINT_PROC");
}

inline std::unique_ptr<TXRInfo> MakeReport(int n, bool changed)
{
    auto r = std::make_unique<TXRInfo>();
    r->EditorMode = 1;
    r->Alias = QStringLiteral("REP%1").arg(n, 4, 10, QLatin1Char('0'));
    r->Caption = QStringLiteral("Отчет номер %1").arg(n);
    r->SourceKind = 0;
    r->TableAlias = QStringLiteral("ORDERS");
    r->ChangedAt = QStringLiteral("01.02.2020 10:00:00");
    // Plain pointers to the two header items, used below to hang the columns under them.
    TXRHeaderItem* heads[2];
    for (int h = 0; h < 2; ++h) {
        heads[h] = r->HeaderRoot()->AddSubItem();
        heads[h]->Name = QStringLiteral("H%1").arg(h);
        heads[h]->Description = QStringLiteral("Шапка %1").arg(h);
    }
    for (int c = 0; c < ReportColumnCount; ++c) {
        // Columns go to the two headers in turn: even ones under H0, odd ones under H1, 20 each.
        // The changed column C7 thus lies under H1, with width 14 instead of 10.
        TXRHeaderItem* item = heads[c % 2]->AddSubItem();
        item->Name = QStringLiteral("C%1").arg(c);
        item->Description = QStringLiteral("Колонка %1").arg(c);
        TXRColumn* col = item->GetColumn();
        col->Alias = item->Name;
        col->FieldName = QStringLiteral("F%1").arg(c);
        col->Width = changed && c == 7 ? 14 : 10;
    }
    for (int p = 0; p < 10; ++p) {
        TXRParam* param = r->Params.AddParam();
        param->Name = QStringLiteral("P%1").arg(p);
        param->Value = QString::number(p);
    }
    for (int g = 0; g < 3; ++g) {
        TXRGroup* group = r->Groups.AddGroup();
        group->Identifier = QStringLiteral("G%1").arg(g);
        group->Name = QStringLiteral("Группа %1").arg(g);
        // Each of the three groups gets two bands, B0 and B1, whose number is also their band
        // kind. A band is built with its group, while the report's own total line further down is
        // built with a null one.
        for (uint8_t kind : {0, 1}) {
            group->Lines.push_back(std::make_unique<TXRTotalLine>(group));
            TXRTotalLine* band = group->Lines.back().get();
            band->Identifier = QStringLiteral("B%1").arg(kind);
            band->Name = QStringLiteral("Полоса %1").arg(kind);
            band->BandKind = kind;
            // The totals look their column up by alias, so the columns must be in the report
            // before this point; C1 and C2 exist as long as ReportColumnCount is at least 3.
            band->AddItem(r->FindColumn(QStringLiteral("C1")), nullptr)->Name = QStringLiteral("Итог");
        }
    }
    r->TotalLines.push_back(std::make_unique<TXRTotalLine>(nullptr));
    r->TotalLines.back()->Identifier = QStringLiteral("TOTAL");
    r->TotalLines.back()->AddItem(r->FindColumn(QStringLiteral("C2")), nullptr)->Name = QStringLiteral("Всего");
    return r;
}

// Wraps a fill function in the create, version and close steps shared by the query, procedure and
// report files. A file that cannot be created ends the program, so no benchmark runs on a missing
// catalogue.
inline void WriteBase(const QString& path, uint8_t version, const QString& type, const std::function<void(TConfigBase&)>& fill)
{
    TConfigBase base;
    if (!base.Create(path, 512))
        qFatal("cannot create %s", qPrintable(path));
    base.SetVersion(version, type);
    fill(base);
    base.Close();
}

// The new version holds every object; the installed one lacks each
// twentieth and differs in each twentieth but one.
template <class TInfo, class TFill>
void WriteEveryTwentieth(const QString& path, const QString& kind, int count, bool installed, TFill fill)
{
    WriteBase(path, 10, kind, [&](TConfigBase& base) {
        for (int n = 0; n < count; ++n) {
            // With 1,200 queries the installed file lacks 0, 20, 40 and so on, 60 in all, and
            // holds 1, 21, 41 and so on changed, another 60; 1,140 are stored. The new file skips
            // and changes none.
            if (installed && n % 20 == 0)
                continue;
            // A fresh object for each index: the fill functions add to the lists, so a reused one
            // would carry over the columns of the query before.
            TInfo info;
            fill(info, n, installed && n % 20 == 1);
            info.SaveToBase(base);
        }
    });
}

inline void WriteQueries(const QString& path, bool installed)
{
    WriteEveryTwentieth<TQueryInfo>(path, QStringLiteral("QR"), QueryFileCount, installed, FillQuery);
}

inline void WriteProcedures(const QString& path, bool installed)
{
    WriteEveryTwentieth<TBPInfo>(path, QStringLiteral("BP"), ProcedureCount, installed, FillProcedure);
}

// The new version differs in each twentieth form; the installed one lacks
// another twentieth.
inline void WriteForms(const QString& newPath, const QString& curPath)
{
    TConfigBaseFile n, c;
    if (!n.Create(newPath, 512) || !c.Create(curPath, 512))
        qFatal("cannot create %s", qPrintable(newPath));
    for (int i = 0; i < FormCount; ++i) {
        TTfInfo f;
        // Here the change goes into the new file: forms 1, 21, 41 and so on, 75 of 1,500. The
        // installed file gets the unchanged form from an object of its own, and lacks forms 2, 22,
        // 42 and so on, so it holds 1,425.
        FillForm(f, i, i % 20 == 1);
        f.WriteParts(n, -1, false);
        if (i % 20 != 2) {
            TTfInfo g;
            FillForm(g, i, false);
            g.WriteParts(c, -1, false);
        }
    }
    n.SetVersion(10, QStringLiteral("TF"));
    c.SetVersion(10, QStringLiteral("TF"));
    n.Close();
    c.Close();
}

// Both versions hold every report; each fiftieth of the new one differs.
inline void WriteReports(const QString& path, bool changes)
{
    // With changes set, reports 0, 50, 100 up to 600 differ, 13 of the 650.
    WriteBase(path, 86, QStringLiteral("RE"), [changes](TConfigBase& base) {
        for (int n = 0; n < ReportCount; ++n)
            MakeReport(n, changes && n % 50 == 0)->SaveToBase(base, -1);
    });
}

// The pair of one of these kinds, each file under the name its master
// looks for.
inline void WritePair(MasterKind kind, const QString& newPath, const QString& curPath)
{
    // The side that carries the changes depends on the kind: the installed file for queries and
    // procedures, the new one for forms and reports. A kind without a writer ends the program.
    switch (kind) {
    case Qry:
        WriteQueries(newPath, false);
        WriteQueries(curPath, true);
        break;
    case BP:
        WriteProcedures(newPath, false);
        WriteProcedures(curPath, true);
        break;
    case Tf:
        WriteForms(newPath, curPath);
        break;
    case Rep:
        WriteReports(newPath, true);
        WriteReports(curPath, false);
        break;
    default:
        qFatal("no pair for kind %d", int(kind));
    }
}

// Other kinds get a name here too, but TMasterPair still stops on them, in WritePair.
inline QString DatName(MasterKind kind)
{
    switch (kind) {
    case Qry:
        return QStringLiteral("queries.dat");
    case BP:
        return QStringLiteral("BP.DAT");
    case Tf:
        return QStringLiteral("TFMAN.DAT");
    case Rep:
        return QStringLiteral("REPMAN.DAT");
    default:
        return QStringLiteral("OBJECTS.DAT");
    }
}

inline QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

inline void RestoreFile(const QString& path, const QByteArray& image)
{
    QFile f(path);
    // Truncating matters when a save has made the file longer: without it the old tail would stay
    // behind the image. A short write is fatal, as later passes would start from a damaged file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(image) != image.size())
        qFatal("cannot restore %s", qPrintable(path));
}

// The pair of one kind in a temporary folder: each version in a folder of
// its own under the name its master looks for, and the installed file's
// bytes, put back before a pass that saves into it.
struct TMasterPair {
    // Declared before the paths, because members are initialised in this order and both paths are
    // built from the folder. The folder and the pair in it are removed with this object.
    QTemporaryDir dir;
    QString newPath;
    QString curPath;
    QByteArray installed;

    explicit TMasterPair(MasterKind kind)
        : newPath(dir.filePath(QStringLiteral("new/") + DatName(kind))),
          curPath(dir.filePath(QStringLiteral("cur/") + DatName(kind)))
    {
        // Both folders must exist before the files are created in them.
        QDir(dir.path()).mkpath(QStringLiteral("new"));
        QDir(dir.path()).mkpath(QStringLiteral("cur"));
        WritePair(kind, newPath, curPath);
        // Read after the pair is written and closed, so the image is the complete installed file.
        installed = ReadFile(curPath);
    }
    void RestoreInstalled() const { RestoreFile(curPath, installed); }
};

} // namespace benchkinds
