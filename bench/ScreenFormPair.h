/*
 * Writes the two catalogues in two stages: an empty, versioned DAT file is created and closed,
 * then a form store attached to that file saves the forms into it one by one. Form content depends
 * on the index and a changed flag, so equal indexes match across the files except where a change
 * is asked for.
 */
#pragma once
// Two "FORMS.DAT" of 1,000 screen forms of 60 controls each (the form
// streams are single parts, so one DAT file holds them all), 5 % of them
// only in the new version and 5 % different: the pair of the screen-form
// master wherever it is measured.
#include "configbase/ConfigBase.h"
#include "masters/ScrInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace benchscreens {

constexpr int FormCount = 1000;

inline void FillForm(TScrInfo& f, int n, bool changed)
{
    f.SetAlias(QStringLiteral("SF_%1").arg(n, 5, 10, QLatin1Char('0')));
    f.SetCaption(QStringLiteral("Экранная форма %1").arg(n));
    f.SetTableName(QStringLiteral("T_%1").arg(n));
    f.Bounds = {0, 0, 640, 480};
    for (int i = 0; i < 20; ++i) {
        TScrEdit* e = f.Edits.Add();
        e->Name = QStringLiteral("Edit%1").arg(i);
        e->ContainerText = ScrTopLevel;
        e->DataSource = QStringLiteral("T@FIELD_%1").arg(i);
        // Rows are 20 apart and 18 high: row 3 runs from 70 to 88, and the last, row 19, ends at
        // 408, inside the form's 480.
        e->Bounds = {10, 10 + i * 20, 200, 28 + i * 20};
        e->Font->Name = QStringLiteral("Arial");
        TScrLabel* l = f.Labels.Add();
        l->Name = QStringLiteral("Label%1").arg(i);
        l->ContainerText = ScrTopLevel;
        // The one difference of a changed form: the text of Label3.
        l->Text = changed && i == 3 ? QStringLiteral("Другая метка") : QStringLiteral("Метка %1").arg(i);
        l->Bounds = {220, 10 + i * 20, 300, 28 + i * 20};
        TScrCheckBox* c = f.CheckBoxes.Add();
        c->Name = QStringLiteral("Check%1").arg(i);
        c->ContainerText = ScrTopLevel;
        c->DataSource = QStringLiteral("T@FLAG_%1;1;0").arg(i);
        c->Bounds = {320, 10 + i * 20, 400, 28 + i * 20};
    }
    f.WriteForm();
}

inline void WriteFile(const QString& path, bool installed)
{
    QDir().mkpath(QFileInfo(path).path());
    {
        TConfigBase base;
        base.Create(path, 512);
        base.SetVersion(10, QStringLiteral("SC"));
        base.Close();
    }
    TFWMan store;
    store.UsePriorities = false;
    store.AddDatFile(path, 0);
    for (int i = 0; i < FormCount; ++i) {
        // The installed file lacks forms 2, 22, 42 and so on, 50 of 1,000; the new one holds them
        // all and changes 1, 21, 41 and so on, another 50.
        if (installed && i % 20 == 2)
            continue;
        TScrInfo f;
        FillForm(f, i, !installed && i % 20 == 1);
        f.SetDatFile(path);
        store.SaveItem(f.GetItem(), wsStream, f.GetAlias(), QStringLiteral("ivanov"),
                       QStringLiteral("01.02.2003 10:00:00"));
    }
}

inline void WritePair(const QString& newPath, const QString& curPath)
{
    WriteFile(newPath, false);
    WriteFile(curPath, true);
}

} // namespace benchscreens
