#pragma once
// A configuration in a temporary folder for the menu, role and rights
// catalogues: "PRIORITY.DAT" with system 40, working 50 and files below 45
// read-only, a ".cfg" whose path store lists nothing until a test says so,
// and DAT files written in code.
#include "database/DatPathTestUtil.h"

#include "common/ConfigAccess.h"
#include "configbase/CfgRecordIO.h"

#include <QFile>

#include <functional>

// The message of the error the call raises, or "no error".
inline QString ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("no error");
}

// The configuration parameters the rights read: "kfg_NewRights" only.
class TNewRights : public IConfigParams {
public:
    int Value = 0;
    bool GetInteger(const QString& designation, int& value) override
    {
        if (designation != QLatin1String("kfg_NewRights"))
            throw Exception(QStringLiteral("Неизвестный конфигурационный параметр: ") + designation);
        value = Value;
        return true;
    }
    bool GetString(const QString&, QString&) override { return false; }
};

class AdminFixture : public DatPathFixture {
protected:
    void SetUp() override
    {
        DatPathFixture::SetUp();
        MakePriorityFile("prog/PRIORITY.DAT", 40, 50, 45);
        WriteText("cfg/main.cfg", "[DATPATH]\r\nDB1=sys.ini\r\n");
        WriteText("cfg/sys.ini", "[NAME]\r\n");
        SetDatFolder(Path("cfg/"));
        DatPathLogon().CfgFile = QStringLiteral("main.cfg");
    }

    static QByteArray Bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The children of a part path ("" for the root), each once, in stored order.
    static QStringList Children(const QString& file, const QString& partPath)
    {
        TConfigBase base;
        if (!base.OpenReadOnly(true, file, false, QString(), 0))
            return {"<not opened>"};
        QStringList names;
        const int part = partPath.isEmpty() ? -1 : base.OpenPath(-1, partPath, false, false);
        if (partPath.isEmpty() || part >= 0) {
            for (const auto& [name, hasPart] : ListChildNames(base, part))
                names << name;
            if (part >= 0)
                base.ClosePart(part);
        } else {
            names << "<no part>";
        }
        base.Close();
        return names;
    }
};
