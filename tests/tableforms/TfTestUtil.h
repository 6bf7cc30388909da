#pragma once
// Table-form DAT files in a temporary folder, a table catalogue whose
// tables have types, the buttons of table types, message boxes and audit
// texts captured, and the services put back after each test.
#include "common/MessageBox.h"
#include "configbase/ConfigBase.h"
#include "tableforms/TableTypeButtons.h"
#include "tableforms/TfInfo.h"
#include "tables/TblMan.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

class TfFixture : public ::testing::Test {
protected:
    TfFixture()
    {
        ClearDatFilePaths();
        TService<IMetaDataChanges>::Register(&m_changes);
    }
    ~TfFixture() override
    {
        TService<IMetaDataChanges>::Register(nullptr);
        ClearDatFilePaths();
    }

    QString Path(const QString& name) const { return dir.filePath(name); }

    // A DAT file of the type and priority (none stored when negative).
    QString MakeDat(const QString& name, const QString& typeCode, int priority)
    {
        TConfigBase base;
        EXPECT_TRUE(base.Create(Path(name), 256));
        base.SetVersion(86, typeCode);
        if (priority >= 0)
            base.SetPriority(static_cast<uint8_t>(priority));
        base.Close();
        return Path(name);
    }

    // A table catalogue over one file: each table with its type and database.
    void MakeTables(std::initializer_list<std::tuple<QString, QString, QString>> tables)
    {
        const QString path = MakeDat("TBLMAN.DAT", "TB", 50);
        TConfigBase base;
        EXPECT_TRUE(base.Open(path, false, QString(), 0));
        for (const auto& [alias, type, db] : tables) {
            TTblInfo info;
            info.Alias = info.TableName = alias;
            info.TableType = type;
            info.DbAlias = db;
            info.WriteParts(base, -1, false);
        }
        base.Close();
        tblMan.SetDatFiles({{path, 50}});
    }

    // The names of the children of a part (parts and collections), in stored order.
    static QStringList ChildrenOf(TCustomConfigBase& base, const QString& path)
    {
        const int part = path.isEmpty() ? -1 : base.OpenPath(-1, path, false, false);
        if (!path.isEmpty() && part < 0)
            return {QStringLiteral("<none>")};
        QStringList names;
        QString name;
        TCfgSearchRec rec;
        for (bool f = base.FindFirst(part, name, rec); f; f = base.FindNext(part, name, rec))
            names << name;
        if (part >= 0)
            base.ClosePart(part);
        return names;
    }

    // The buttons each table type lends.
    struct TTypeButtons : ITableTypeButtons {
        std::map<QString, std::vector<std::pair<QString, QString>>> Types; // id, hint
        QStringList Asked;
        void ReadTypeButtons(const QString& typeName, TTfToolBar& buttons) override
        {
            Asked << typeName;
            buttons.Clear();
            for (const auto& [id, hint] : Types[typeName]) {
                TTfToolItem* b = buttons.Add();
                b->ButtonId = id;
                b->Hint = hint;
                b->Action = "BP_" + id;
                b->Glyph = "img";
            }
        }
    } typeButtons;

    QTemporaryDir dir;
    TTblMan tblMan;
    QStringList boxes;
    QStringList audit;
    TServiceScope<ITableTypeButtons> typeScope{&typeButtons};

private:
    struct TRecordedChanges : IMetaDataChanges {
        QStringList* Lines;
        explicit TRecordedChanges(QStringList* lines) : Lines(lines) {}
        void Write(const QString& m, const QString& m1) override { *Lines << m + '|' + m1; }
    } m_changes{&audit};
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes << r.caption + '|' + r.text;
        return IDOK;
    }};
};
