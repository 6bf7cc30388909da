#pragma once
// Ground of the print-form master's tests: two "TMPLS.DAT" files written
// from rows, the installed form read back from its file, and the workbench
// prepared over them; the document-path question answers what answer says.
#include "workbench/TestKinds.h"
#include "MasterFixtureBase.h"

#include "masters/PrnMaster.h"

struct TFormRow {
    QString Alias;
    QString Caption;
    QString DocPath;
    QList<TFormParam> Params;
    QByteArray Form;
};

inline TFormParam Param(const QString& name, const QString& value = QStringLiteral("1"), qint16 type = 1)
{
    return TFormParam{type, name, value, QStringLiteral("Описание ") + name};
}

class PrnMasterTest : public TMasterTestBase {
public:
    PrnMasterTest() : TMasterTestBase(Prn) {}

    void SetUp() override
    {
        TMasterTestBase::SetUp();
        RegisterTestKinds(PrintFormMasterKinds());
        PrintFormMaster().AskDocPath = [this](const QString&, const QString& question, const QString& choices) {
            questions << question;
            choiceLists << choices;
            return answer;
        };
    }

    void TearDown() override
    {
        TMasterTestBase::TearDown();
        UnregisterTestKinds(PrintFormMasterKinds());
    }

    static void WriteForms(const QString& path, const std::vector<TFormRow>& rows)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile::remove(path);
        {
            TConfigBase base;
            ASSERT_TRUE(base.Create(path, 256));
            base.SetVersion(10, QStringLiteral("PR"));
            base.Close();
        }
        TPWMan store;
        store.UsePriorities = false;
        store.AddDatFile(path, 0);
        for (const TFormRow& r : rows) {
            TPWMan::TPWItem item;
            item.Name = r.Alias;
            item.Caption = r.Caption;
            item.TableName = QStringLiteral("DOCS");
            item.DocumentName = r.DocPath;
            item.WordVersion = r.DocPath.isEmpty() ? -1 : 11;
            item.Params.assign(r.Params.begin(), r.Params.end());
            if (!r.Form.isEmpty())
                item.BinData.SetBytes(r.Form);
            item.DatFile = path;
            store.SaveItem(item, wsStream | wsParams, r.Alias, QStringLiteral("petrov"),
                           QStringLiteral("01.02.2024 10:00:00"));
        }
    }

    // The installed form as its file now holds it (null when absent).
    std::unique_ptr<TPWMan::TPWItem> Stored(const QString& alias)
    {
        TPWMan store;
        store.UsePriorities = false;
        store.AddDatFile(curPath, 0);
        if (!store.ItemExists(alias, curPath))
            return nullptr;
        auto item = std::make_unique<TPWMan::TPWItem>();
        item->DatFile = curPath;
        store.LoadItem(*item, alias);
        return item;
    }

    static QStringList Names(const TFormParams& params)
    {
        QStringList n;
        for (const TFormParam& p : params)
            n << p.Name;
        return n;
    }

    // New: INV (doc with folders, params A B C, a form), NEWONE (new only,
    // doc with folders); installed: inv (params X), OLD (installed only, Y).
    void OpenForms()
    {
        WriteVersions();
        Prepare();
    }

    void WriteVersions()
    {
        newPath = dir.filePath(QStringLiteral("new/TMPLS.DAT"));
        curPath = dir.filePath(QStringLiteral("cur/TMPLS.DAT"));
        WriteForms(newPath, {{"INV", "Счёт", "C:\\DOCS\\INV.DOC", {Param("A"), Param("B"), Param("C")}, "form"},
                             {"NEWONE", "Новая", "C:\\DOCS\\NEW.DOC", {Param("P", "05.03.2024", 2)}, {}}});
        WriteForms(curPath, {{"inv", "Счёт", "", {Param("X")}, {}}, {"OLD", "Старая", "", {Param("Y")}, {}}});
    }

    QStringList questions;
    QStringList choiceLists;
    int answer = 0;
};
