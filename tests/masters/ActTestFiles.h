/*
 * Writes table-form actions into a menu store and reads captions back through a fresh list, so a
 * test compares what reached the disk rather than objects still in memory.
 */
#pragma once
// Preparatory and final actions written into menu files in code, and the
// captions of a file's actions read back afresh.
#include "admin/VspAct.h"
#include "configbase/ConfigBase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

// "Caption=FORM" calls the table form FORM.
struct TActRow {
    QString Spec;
    QString Code;
    bool RunOnce = false;
};

inline void WriteActions(const QString& path, bool preparatory, const std::vector<TActRow>& rows, bool create = true)
{
    // With create false the file is left as it stands, so two calls can write the preparatory and
    // the final list to one path.
    if (create) {
        QDir().mkpath(QFileInfo(path).path());
        QFile::remove(path);
        TConfigBase base;
        ASSERT_TRUE(base.Create(path, 256));
        base.SetVersion(10, QStringLiteral("ME"));
        base.Close();
    }
    TVspActItems list(preparatory, path);
    list.Loaded = true;
    for (const TActRow& row : rows) {
        TVspActItem* a = list.Add();
        // "Close=ORD" gives caption "Close" and form "ORD"; without "=" indexOf returns -1, and
        // both left(-1) and mid(0) return the whole text.
        const qsizetype eq = row.Spec.indexOf(QLatin1Char('='));
        a->Caption = row.Spec.left(eq);
        a->ActionKind = makTableForm;
        a->TableFormAlias = row.Spec.mid(eq + 1);
        a->Code = row.Code;
        a->RunOnce = row.RunOnce;
        a->Priority = 0;
        a->EditedBy = QStringLiteral("ivanov");
        a->EditedAt = QStringLiteral("01.02.2020 10:00:00");
    }
    SaveVspActions(list);
}

inline QStringList ReadCaptions(const QString& path, bool preparatory)
{
    TVspActItems list(preparatory, path);
    LoadVspActions(list);
    QStringList captions;
    for (int i = 0; i < list.Count(); ++i)
        captions << list.GetItem(i)->Caption;
    return captions;
}

