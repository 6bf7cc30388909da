#pragma once
// The value-list chooser ("Допустимые значения"): lines of a value, a tab
// and a comment. Its window lives in the table windows' library; the logic
// folders reach it through this service.
#include "common/Service.h"

#include <QObject>
#include <QString>
#include <QStringList>

class IValueListChooser {
public:
    static QString ServiceName() { return QStringLiteral("Выбор из списка значений"); }
    virtual ~IValueListChooser() = default;
    // The index of the chosen line, -1 when nothing was chosen; the value
    // (the line before its first tab) goes into value, which brings the
    // current one. The header: caption, value title, comment title by lines.
    virtual int Choose(QObject* owner, const QStringList& lines, QString& value, const QString& header,
                       int widthHint) = 0;
};
