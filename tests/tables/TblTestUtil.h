#pragma once
// Table DAT files made in a temporary folder, message boxes captured, and
// the services the catalogue reaches put back after each test.
#include "common/MessageBox.h"
#include "configbase/ConfigBase.h"
#include "tables/TblMan.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <initializer_list>

struct TTestTable {
    QString Alias;
    QString Caption;
    QStringList Fields;  // field aliases, each a character field of length 10
};

class TblFixture : public ::testing::Test {
protected:
    TblFixture()
    {
        ClearDatFilePaths();
        TService<IMetaDataChanges>::Register(&m_changes);
        TService<ITblOwnerNames>::Register(nullptr);
    }
    ~TblFixture() override
    {
        TService<IMetaDataChanges>::Register(nullptr);
        TService<ITblOwnerNames>::Register(nullptr);
        ClearDatFilePaths();
    }

    QString Path(const QString& name) const { return dir.filePath(name); }

    static void Describe(TTblInfo& info, const TTestTable& table)
    {
        info.Alias = table.Alias;
        info.Caption = table.Caption;
        info.TableName = table.Alias;
        for (const QString& name : table.Fields) {
            TTblField* field = info.Fields.Add();
            field->Alias = name;
            field->FieldName = name;
            field->Length = 10;
        }
    }

    // A table DAT file of the priority (none stored when negative).
    QString MakeDat(const QString& name, int priority, std::initializer_list<TTestTable> tables)
    {
        const QString path = Path(name);
        TConfigBase base;
        EXPECT_TRUE(base.Create(path, 512));
        base.SetVersion(86, QStringLiteral("TB"));
        if (priority >= 0)
            base.SetPriority(static_cast<uint8_t>(priority));
        for (const TTestTable& table : tables) {
            TTblInfo info;
            Describe(info, table);
            info.WriteParts(base, -1, false);
        }
        base.Close();
        return path;
    }

    // The aliases of the parts of a file, in stored order.
    static QStringList PartsOf(const QString& path)
    {
        TConfigBase base;
        if (!base.OpenReadOnly(true, path, false, QString(), 0))
            return {QStringLiteral("<not opened>")};
        QStringList names;
        for (const QString& name : ListChildren(base, -1, false))
            names << name;
        return names;
    }

    QTemporaryDir dir;
    QStringList boxes;
    QStringList audit;

private:
    struct TRecordedChanges : IMetaDataChanges {
        QStringList* Lines;
        explicit TRecordedChanges(QStringList* lines) : Lines(lines) {}
        void Write(const QString& m, const QString& m1) override { *Lines << m + '|' + m1; }
    } m_changes{&audit};
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
};
