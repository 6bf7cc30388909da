#include "workbench/ExternalComparer.h"

#include "workbench/CfgUpgrade.h"
#include "workbench/MasterDispatch.h"
#include "workbench/UpgradeTree.h"
#include "workbench/Workbench.h"
#include "workbench/WorkbenchUtils.h"
#include "common/MessageBox.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

QString ExternalComparerExtension(MasterKind kind)
{
    switch (kind) {
    case Rep:
        return QStringLiteral(".txt");
    case Qry:
        return QStringLiteral(".sql");
    case BP:
        return QStringLiteral(".vb");
    default:
        return QString();
    }
}

QString SafeTempFileName(const QString& name)
{
    QString safe;
    safe.reserve(name.size());
    for (QChar c : name) {
        const bool bad = c.unicode() < 32 || c == QLatin1Char('/') || c == QLatin1Char('\\') ||
                         c == QLatin1Char(':') || c == QLatin1Char('*') || c == QLatin1Char('?') ||
                         c == QLatin1Char('"') || c == QLatin1Char('<') || c == QLatin1Char('>') ||
                         c == QLatin1Char('|');
        safe += bad ? QLatin1Char('_') : c;
    }
    // No hidden files and no way up: leading dots become underscores.
    qsizetype i = 0;
    while (i < safe.size() && safe.at(i) == QLatin1Char('.'))
        safe[i++] = QLatin1Char('_');
    if (safe.isEmpty())
        safe = QStringLiteral("_");
    return safe;
}

namespace {
// Removes the temporary files however the comparison ends.
struct TTempFiles {
    QStringList paths;
    ~TTempFiles()
    {
        for (const QString& p : paths)
            QFile::remove(p);
    }
};

void WriteText(const QString& path, const QString& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Не удается создать файл ") + path);
    const QByteArray bytes = ToCp1251(text);
    if (f.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Ошибка записи в файл ") + path);
}

// The pattern is split into arguments before the paths go in, so a path is
// always one argument and never read by a shell.
QStringList ComparerArguments(const QString& pattern, const QString& source, const QString& target)
{
    QStringList args = QProcess::splitCommand(pattern);
    for (QString& a : args) {
        a.replace(QStringLiteral("%1"), source);
        a.replace(QStringLiteral("%2"), target);
    }
    return args;
}
}  // namespace

bool RunExternalComparer(const QString& sourceName, const QString& targetName, const QString& sourceText,
                         const QString& targetText, QWidget* owner, QString& edited)
{
    Q_UNUSED(owner);
    if (!UpgradeSettings || !UpgradeSettings->UseExternalComparer ||
        UpgradeSettings->ExternalComparerPath.trimmed().isEmpty())
        return false;
    QString folder = UpgradeSettings->ExternalComparerTempDir;
    if (folder.trimmed().isEmpty())
        folder = QDir::tempPath();
    const QDir dir(folder);
    const QString sourcePath = dir.filePath(SafeTempFileName(sourceName));
    const QString targetPath = dir.filePath(SafeTempFileName(targetName));

    TTempFiles temp;
    temp.paths << sourcePath << targetPath;
    WriteText(sourcePath, sourceText);
    WriteText(targetPath, targetText);

    QProcess process;
    process.setProgram(UpgradeSettings->ExternalComparerPath);
    process.setArguments(ComparerArguments(UpgradeSettings->ExternalComparerParams, sourcePath, targetPath));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1))
        return false;
    process.waitForFinished(-1);

    QFile f(targetPath);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    edited = FromCp1251(bytes);
    if (edited == targetText)
        return false;
    return ShowMessageBox(QStringLiteral("Сохранить введенные изменения?"), QString(), MB_YESNO | MB_ICONQUESTION) ==
           IDYES;
}

void ApplyComparerText(MasterKind kind, TUpgradeNode* node, const QString& text)
{
    if (kind != Qry && kind != BP && kind != Rep)
        return;
    TWorkbench* wb = CurrentWorkbench;
    TMasterOperations* ops = MasterOperations(kind);
    if (!wb || !ops || !node)
        return;
    ops->ApplyComparerText(*wb, GetObjectNode(node), node->Text(), text);
}

void TWorkbench::buExternalClick()
{
    try {
        if (Kind != Rep && Kind != Qry && Kind != BP)
            return;
        TUpgradeNode* n = tvNew->Selected();
        TUpgradeNode* i = tvCur->Selected();
        if (!n || !i)
            return;
        const QString ext = ExternalComparerExtension(Kind);
        const QString targetText = GetSecondaryValue(i);
        const QString sourceText = GetSecondaryValue(n);
        const QString targetName = GetAlias(i) + QStringLiteral("_dst") + ext;
        const QString sourceName = GetAlias(n) + QStringLiteral("_src") + ext;
        QString edited;
        if (!RunExternalComparer(sourceName, targetName, sourceText, targetText, Owner, edited))
            return;
        ApplyComparerText(Kind, i, edited);
        reCur.Text = edited;
        reCur.BoldRanges.clear();
        RecompareObject(n);
        UpdateCounters();
        StampLastChange(n, i);
        ChangeList << NodePath(i, QStringLiteral("@@@")) + QStringLiteral("@@@") + i->Text() +
                          QStringLiteral("@@@заменено свойство.");
        DiffTextLines();
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
    emit Changed();
}
