#pragma once
// Shared ground of the facade, dump and description tests: a temporary
// folder, captured message boxes, and a walk that compares two bases.
#include "common/MessageBox.h"
#include "configbase/CfgRecordIO.h"
#include "configbase/ConfigBase.h"
#include "configbase/ConfigBaseFile.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

class FacadeFixture : public ::testing::Test {
protected:
    FacadeFixture()
        : m_boxes([this](const TMessageBoxRequest& r) {
              messages << r.text;
              return IDOK;
          })
    {
        ClearDatFilePaths();
    }
    ~FacadeFixture() override { ClearDatFilePaths(); }

    QString Path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    QString Folder() const { return m_dir.path() + QLatin1Char('/'); }

    QStringList messages;

private:
    QTemporaryDir m_dir;
    TMessageBoxPresenterScope m_boxes;
};

// "PART name" / "COLL name" lines with each property as number:type:hex of
// its stored bytes, depth-first in stored order: two bases are equal property
// by property and type by type exactly when these lines are.
inline void DescribePart(TCustomConfigBase& base, int part, const QString& indent, QStringList& out)
{
    QString name;
    TCfgSearchRec rec;
    for (bool f = base.FindFirst(part, name, rec); f; f = base.FindNext(part, name, rec)) {
        if (rec.IsPart) {
            out << indent + QStringLiteral("PART ") + name;
            const int sub = base.OpenPart(part, name, false);
            DescribePart(base, sub, indent + QStringLiteral("  "), out);
            base.ClosePart(sub);
        }
        if (rec.IsCollection) {
            out << indent + QStringLiteral("COLL ") + name;
            const int coll = base.OpenCollection(part, name, false);
            TCfgPropertyRec p;
            for (bool more = base.FirstProperty(coll, p); more; more = base.NextProperty(coll, p)) {
                QByteArray bytes(p.Size, '\0');
                if (p.Size > 0)
                    base.ReadBinary(coll, p.Number, bytes.data(), p.Size);
                out << indent + QStringLiteral("  %1:%2:%3").arg(p.Number).arg(p.Type).arg(QString::fromLatin1(bytes.toHex()));
            }
            base.CloseCollection(coll);
        }
    }
}

inline QStringList DescribeBase(TCustomConfigBase& base, int part = -1)
{
    QStringList out;
    DescribePart(base, part, QString(), out);
    return out;
}
