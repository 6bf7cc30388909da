#include "platform/Registry.h"

#include <QSettings>

namespace {

QSettings OpenStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Talvek"));
}

QStringList SplitKeyPath(const QString& keyPath)
{
    QString p = keyPath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString FindNoCase(const QStringList& names, const QString& wanted)
{
    for (const QString& n : names)
        if (n.compare(wanted, Qt::CaseInsensitive) == 0)
            return n;
    return QString();
}

// Walks the key path group by group, taking the stored spelling of each
// existing component. Returns false when a component is missing; with
// create set the missing ones are entered with the given spelling.
bool EnterKey(QSettings& s, const QString& keyPath, bool create)
{
    const QStringList parts = SplitKeyPath(keyPath);
    for (const QString& part : parts) {
        QString stored = FindNoCase(s.childGroups(), part);
        if (stored.isEmpty()) {
            if (!create)
                return false;
            stored = part;
        }
        s.beginGroup(stored);
    }
    return true;
}

QString StoredValueName(QSettings& s, const QString& name)
{
    return FindNoCase(s.childKeys(), name);
}

} // namespace

bool RegKeyExists(const QString& keyPath)
{
    QSettings s = OpenStore();
    if (!EnterKey(s, keyPath, false))
        return false;
    return !s.childKeys().isEmpty() || !s.childGroups().isEmpty();
}

bool RegValueExists(const QString& keyPath, const QString& name)
{
    QSettings s = OpenStore();
    return EnterKey(s, keyPath, false) && !StoredValueName(s, name).isEmpty();
}

std::optional<QString> RegReadString(const QString& keyPath, const QString& name)
{
    QSettings s = OpenStore();
    if (!EnterKey(s, keyPath, false))
        return std::nullopt;
    const QString stored = StoredValueName(s, name);
    if (stored.isEmpty())
        return std::nullopt;
    const QVariant v = s.value(stored);
    // A list or other structured value is not a registry string.
    if (!v.canConvert<QString>() || v.typeId() == QMetaType::QStringList)
        return std::nullopt;
    return v.toString();
}

QString RegReadString(const QString& keyPath, const QString& name, const QString& defaultValue)
{
    return RegReadString(keyPath, name).value_or(defaultValue);
}

int RegReadInteger(const QString& keyPath, const QString& name, int defaultValue)
{
    const std::optional<QString> text = RegReadString(keyPath, name);
    if (!text)
        return defaultValue;
    bool ok = false;
    const int v = text->trimmed().toInt(&ok);
    return ok ? v : defaultValue;
}

void RegWriteString(const QString& keyPath, const QString& name, const QString& value)
{
    QSettings s = OpenStore();
    EnterKey(s, keyPath, true);
    QString stored = StoredValueName(s, name);
    s.setValue(stored.isEmpty() ? name : stored, value);
}

void RegWriteInteger(const QString& keyPath, const QString& name, int value)
{
    RegWriteString(keyPath, name, QString::number(value));
}

bool IsChiefRights()
{
    const std::optional<QString> rights =
        RegReadString(QStringLiteral("SOFTWARE\\Talvek\\SQL\\Security"), QStringLiteral("Rights"));
    return rights && *rights == QLatin1String("Chief");
}
