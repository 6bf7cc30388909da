/*
 * Writes forms into catalogue files and reads them back either through a TTfMan, with Aliases, or
 * straight from the file, with PartsOf. A file from MakeTfDat still has to be given to the manager
 * by the test.
 */
#pragma once
// A table-form catalogue over TFMAN.DAT files made in the test's folder,
// its protocols kept for the test.
#include "TfTestUtil.h"

#include "tableforms/TfMan.h"

#include <QFile>

class TfManTest : public TfFixture {
protected:
    // The lambda set by Watch stores into this fixture, so a manager watched must not show a
    // protocol after the fixture is gone.
    TfManTest() { Watch(man); }

    void Watch(TTfMan& m)
    {
        m.ShowProtocol = [this](const QStringList& lines, const QString& caption) {
            protocolCaption = caption;
            shownProtocol = lines;
        };
    }

    // A TFMAN.DAT of the priority with forms (alias, caption).
    QString MakeTfDat(const QString& name, int priority, const QList<QPair<QString, QString>>& forms)
    {
        // An existing file is added to, so a second call can put more forms into it; its priority
        // is then left as it was.
        const QString path = QFile::exists(Path(name)) ? Path(name) : MakeDat(name, "TF", priority);
        TConfigBase base;
        EXPECT_TRUE(base.Open(path, false, QString(), 0));
        for (const auto& [alias, caption] : forms) {
            TTfInfo info;
            info.Alias = alias;
            info.Caption = caption;
            // The other names follow from the alias: ZAKAZ gives the table T_ZAKAZ and the screen
            // form SF_ZAKAZ.
            info.TblAlias = "T_" + alias;
            info.CanLookup = 1;
            info.ScreenForms = "SF_" + alias;
            info.WriteParts(base, -1, false);
        }
        base.Close();
        return path;
    }

    QStringList PartsOf(const QString& path) const
    {
        TConfigBase base;
        // The marker tells a file that can't be opened from an empty one.
        if (!base.OpenReadOnly(true, path, false, QString(), 0))
            return {QStringLiteral("<not opened>")};
        QStringList names;
        for (const QString& n : ListChildren(base, -1, false))
            names << n;
        base.Close();
        return names;
    }

    static QStringList Aliases(TTfMan& m, bool all = false)
    {
        TTfList list;
        if (all)
            m.ListAllAliases(list);
        else
            m.ListAliases(list);
        QStringList out;
        for (const auto& entry : list)
            out << entry.Text;
        return out;
    }

    TTfMan man;
    QStringList shownProtocol;
    QString protocolCaption;
};
