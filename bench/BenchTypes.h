/*
 * Builds a type catalogue in two steps: an empty, versioned DAT file is made and closed, then
 * opened again and filled under one part. Both versions come from the same loop, so they differ in
 * one button action alone.
 */
#pragma once
// The catalogue of table types the benchmarks share: 500 types of 20
// buttons each; the new version changes every tenth type.
#include "configbase/ConfigBase.h"
#include "tableforms/TTypeMan.h"

#include <QFile>

inline void CreateBenchDat(const QString& path, const QString& code)
{
    // A file left by an earlier run goes first, so the new base starts from nothing.
    QFile::remove(path);
    TConfigBase base;
    base.Create(path, 1024);
    base.SetVersion(10, code);
    base.Close();
}

inline void WriteBenchTypesFile(const QString& path, bool newVersion)
{
    CreateBenchDat(path, QStringLiteral("TT"));
    TConfigBase base;
    base.Open(path, false, QString(), 0);
    const int part = base.OpenPart(-1, QStringLiteral("TblTypes"), true);
    for (int t = 0; t < 500; ++t) {
        TTTypeInfo info;
        info.Name = QStringLiteral("TYPE%1").arg(t);
        info.Description = QStringLiteral("Тип %1").arg(t);
        info.ChangedAt = QStringLiteral("01.02.2020 10:00:00");
        for (int b = 0; b < 20; ++b) {
            TTfToolItem* button = info.ToolBar.Add();
            button->ButtonId = QStringLiteral("B%1").arg(b);
            button->Hint = QStringLiteral("Кнопка %1").arg(b);
            // In the new version types 0, 10, 20 up to 490 get NEW_BP on button B3 in place of
            // BP3: 50 changed types of 500.
            button->Action = newVersion && t % 10 == 0 && b == 3 ? QStringLiteral("NEW_BP") : QStringLiteral("BP%1").arg(b);
        }
        info.Write(base, part);
    }
    base.ClosePart(part);
    base.Close();
}
