/*
 * Turns short rows into form settings, saves them through the settings manager and renders a store
 * as one comparable line. WriteConf starts from a newly created store, builds a form from each row
 * and saves the forms in turn. ConfPicture goes the other way, but walks the store's parts itself
 * instead of asking the manager.
 */
#pragma once
// Workplace-settings stores ("Config.dat") written in code, and a short
// picture of what a store holds, read part by part.
#include "configbase/CfgRecordIO.h"
#include "configbase/ConfigBase.h"
#include "masters/ConfigTFMan.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <utility>
#include <vector>

// A table form's settings: condition settings "name" or "name=value"
// (an item on field F1 equal to the value, "1" when none given).
struct TConfRow {
    QString Alias;
    QStringList Filters, Searches, Colours;
    std::vector<std::pair<QString, bool>> Columns;
    bool Print = false;
    int Landscape = 0;
};

inline void FillCond(TCondGroup& g, const QString& setting)
{
    // "f1=2" becomes group f1 with value "2", and "f2" becomes group f2 with value "1". The split
    // is at the first "=", so a value may contain further ones.
    const qsizetype eq = setting.indexOf(QLatin1Char('='));
    g.Name = eq < 0 ? setting : setting.left(eq);
    TCondItem* item = g.Add();
    item->FieldNames = QStringLiteral("F1");
    item->Operator = coEqual;
    TValueItem::SetText(item->Values.Add()->Value, eq < 0 ? QStringLiteral("1") : setting.mid(eq + 1));
}

inline std::unique_ptr<TConfigTFInfo> MakeConfForm(const TConfRow& row)
{
    auto info = std::make_unique<TConfigTFInfo>(row.Alias);
    for (const QString& f : row.Filters)
        FillCond(*info->Filters.AddGroup(), f);
    for (const QString& f : row.Searches)
        FillCond(*info->Searches.AddGroup(), f);
    for (const QString& f : row.Colours) {
        TCondGroup* g = info->Colourings.AddGroup();
        FillCond(*g, f);
        g->Number = 3;
        g->Color = 0x0000FF;
    }
    for (const auto& [name, totalled] : row.Columns) {
        TPrintItogItem* c = info->PrintColumns.Add();
        c->ColumnName = name;
        c->Totalled = totalled;
    }
    // Printer name and orientation are filled in even when Print is false; HasPrintSetup is what
    // carries the row's choice.
    info->HasPrintSetup = row.Print;
    info->PrintSetup.PrinterName = QStringLiteral("Принтер");
    info->PrintSetup.Landscape = row.Landscape;
    return info;
}

inline void CreateConfStore(const QString& path, const QString& typeCode = QStringLiteral("CO"))
{
    QDir().mkpath(QFileInfo(path).path());
    // An older file is removed first, so forms from a previous write cannot remain.
    QFile::remove(path);
    TConfigBase base;
    ASSERT_TRUE(base.Create(path, 256));
    base.SetVersion(10, typeCode);
    base.Close();
}

inline void WriteConf(const QString& path, const std::vector<TConfRow>& rows)
{
    CreateConfStore(path);
    TConfigTFMan man;
    man.FileName = path;
    for (const TConfRow& row : rows)
        man.SaveSettings(*MakeConfForm(row), csAll);
}

// "ALIAS{COLOR_COND[a],FIND_COND[],PRINT_SETUP[C1,PRINTINFO],TABLE_FILTER[f=2]}" per
// form, in store order; a filter shows "=value" of its first item when not "1".
inline QString ConfPicture(const QString& path)
{
    TConfigBase base;
    TCfgBaseOpen open(base, path, false, QString());
    // The marker text keeps a store that failed to open apart from one without forms, which gives
    // an empty string.
    if (!open)
        return QStringLiteral("<не открыт>");
    TCfgHandle forms(base, base.OpenPart(-1, QStringLiteral("TFORMS"), false), false);
    if (!forms.IsValid())
        return QString();
    QStringList out;
    for (const QString& alias : ListChildren(base, forms.Get(), false)) {
        TCfgHandle form(base, base.OpenPart(forms.Get(), alias, false), false);
        QStringList parts;
        for (const QString& partName : ListChildren(base, form.Get(), false)) {
            TCfgHandle part(base, base.OpenPart(form.Get(), partName, false), false);
            QStringList children;
            if (partName == QLatin1String("PRINT_SETUP")) {
                for (const QString& c : ListChildren(base, part.Get(), true))
                    children << c;
            } else {
                for (const QString& c : ListChildren(base, part.Get(), false)) {
                    TCondGroup g;
                    g.LoadFromConfig(base, part.Get(), c, partName != QLatin1String("COLOR_COND"), false);
                    // A group with no items gives an empty value and shows as "name=", while value
                    // "1" shows as the bare name. A first item must hold at least one value, as
                    // FillCond ensures, because that value is read here.
                    const QString value = g.Count() ? TValueItem::Text(g.GetItem(0)->Values.GetItem(0)->Value) : QString();
                    children << (value == QLatin1String("1") ? c : c + QLatin1Char('=') + value);
                }
            }
            parts << partName + QLatin1Char('[') + children.join(QLatin1Char(',')) + QLatin1Char(']');
        }
        // Sorting makes the picture independent of the order in which a form's parts are listed;
        // forms, and names inside a part, keep store order.
        parts.sort();
        out << alias + QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    return out.join(QLatin1Char(' '));
}
