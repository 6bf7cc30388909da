#include "workbench/ExternalComparer.h"

#include "workbench/CfgUpgrade.h"
#include "workbench/MasterDispatch.h"
#include "workbench/UpgradeTree.h"
#include "workbench/Workbench.h"
#include "workbench/WorkbenchUtils.h"
#include "common/MessageBox.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/NameWalk.h"
#include "platform/PlainFile.h"
#include "platform/WholeFile.h"
#include "platform/WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <memory>

QString ExternalComparerExtension(MasterKind kind)
{
    const char* ext = KindTraits(kind).ComparerExtension;
    return ext ? QString::fromLatin1(ext) : QString();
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
// The text in code page 1251, a character it lacks as its nearest one; one
// without refuses the comparison, naming the line that holds it.
QByteArray ComparerBytes(const QString& name, const QString& text)
{
    TCodePageText bytes = TextToCodePage(text, TCodePage::Cp1251);
    if (bytes.Complete())
        return std::move(bytes.Bytes);
    const QStringList lines = text.split(QLatin1Char('\n'));
    qsizetype line = 0;
    while (line + 1 < lines.size() && TextToCodePage(lines[line], TCodePage::Cp1251).Complete())
        ++line;
    throw Exception(QStringLiteral("Текст %1, строка %2: ").arg(name).arg(line + 1) +
                    NotInCodePageText(lines[line], bytes, TCodePage::Cp1251));
}

// A folder of the run's own in the folder the comparer's files go to (the
// user's alone, made in that folder's walk and held), removed with what it
// holds once the comparison ends, however it ends: the comparer reads and
// writes its files by name, following any link, and only here can no one
// else put one.
class TComparerFolder {
public:
    explicit TComparerFolder(const QString& folder)
    {
        if (!m_parent.Walk(QFile::encodeName(folder) + '/', true, TWalkUse::Write) ||
            MakeOwnFolderIn(m_parent, ".talvek-compare-", m_own, m_name) != 0) {
            if (!m_name.isEmpty())
                RemoveFolderTreeAt(m_parent.Folder(), m_name);
            m_name.clear();
            throw Exception(QStringLiteral("Не удается создать папку для файлов сравнения в ") +
                            QDir::toNativeSeparators(folder));
        }
        m_path = QFile::decodeName(m_own.FolderPath());
    }
    ~TComparerFolder()
    {
        if (!m_name.isEmpty())
            RemoveFolderTreeAt(m_parent.Folder(), m_name);
    }
    TComparerFolder(const TComparerFolder&) = delete;
    TComparerFolder& operator=(const TComparerFolder&) = delete;

    // The text written under the object's name (readable by the user only),
    // so that the comparer shows which one it is: "ORDERS_src.sql".
    QString Write(const QString& name, const QString& text) const
    {
        const QByteArray bytes = ComparerBytes(name, text);
        const QString path = m_path + u'/' + SafeTempFileName(name);
        try {
            WriteWorkFile(path, bytes, 0600);
        } catch (const EFileWrite& e) {
            throw Exception(QStringLiteral("Ошибка записи в файл ") + path + QStringLiteral(":\n") + e.Cause());
        }
        return path;
    }
    // What the comparer left under the file's name: the very file there,
    // the user's own, read by its descriptor.
    QByteArray Read(const QString& path) const
    {
        const int fd = OpenMadeFile(m_own.Folder(), QFile::encodeName(QFileInfo(path).fileName()));
        if (fd < 0)
            throw EFileRead(path, FileReadFaultText(errno), errno);
        return ReadOpenedFileBytes(fd, path);
    }

private:
    TNameWalk m_parent, m_own;
    QByteArray m_name;
    QString m_path;
};
// The pattern is split into arguments before the paths go in, so a path is
// always one argument and never read by a shell.
QStringList ComparerArguments(const QString& pattern, const QString& source, const QString& target)
{
    // One pass, so that a "%2" inside the source path stays as it is.
    QStringList args = QProcess::splitCommand(pattern);
    for (QString& a : args) {
        QString out;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a[i] == QLatin1Char('%') && i + 1 < a.size() && (a[i + 1] == QLatin1Char('1') || a[i + 1] == QLatin1Char('2'))) {
                out += a[i + 1] == QLatin1Char('1') ? source : target;
                ++i;
            } else {
                out += a[i];
            }
        }
        a = out;
    }
    return args;
}
}  // namespace

bool RunExternalComparer(const QString& sourceName, const QString& targetName, const QString& sourceText,
                         const QString& targetText, QWidget* owner, QString& edited)
{
    Q_UNUSED(owner);
    if (!UpgradeSettings() || !UpgradeSettings()->UseExternalComparer ||
        UpgradeSettings()->ExternalComparerPath.trimmed().isEmpty())
        return false;
    QString folder = UpgradeSettings()->ExternalComparerTempDir;
    if (folder.trimmed().isEmpty())
        folder = QDir::tempPath();
    // The texts refused before anything is made.
    ComparerBytes(sourceName, sourceText);
    ComparerBytes(targetName, targetText);
    // Both files go when the comparison ends, however it ends.
    const TComparerFolder files(folder);
    const QString sourcePath = files.Write(sourceName, sourceText);
    const QString targetPath = files.Write(targetName, targetText);

    QProcess process;
    process.setProgram(UpgradeSettings()->ExternalComparerPath);
    process.setArguments(ComparerArguments(UpgradeSettings()->ExternalComparerParams, sourcePath, targetPath));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1))
        return false;
    process.waitForFinished(-1);

    // What the comparer left under the name; one that cannot be read is
    // told, and changes nothing.
    QByteArray bytes;
    try {
        bytes = files.Read(targetPath);
    } catch (const EFileRead& e) {
        ShowExceptionMessage(&e);
        return false;
    }
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    edited = FromCp1251(bytes);
    // Unchanged is the text as it was written, nearest characters and all.
    if (edited == FitToCodePage(targetText, TCodePage::Cp1251))
        return false;
    return ShowMessageBox(QStringLiteral("Сохранить введенные изменения?"), QString(), MB_YESNO | MB_ICONQUESTION) ==
           IDYES;
}

void ApplyComparerText(TWorkbench& wb, TUpgradeNode* node, const QString& text)
{
    if (!KindTraits(wb.RunKind()).ComparerExtension)
        return;
    TMasterOperations* ops = MasterOperations(wb.RunKind());
    if (!ops || !node)
        return;
    ops->ApplyComparerText(wb, GetObjectNode(node), node->Text(), text);
}

void TWorkbench::ExternalCompareCommand()
{
    try {
        if (!KindTraits(Kind).ComparerExtension)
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
        ApplyComparerText(*this, i, edited);
        CurPane.Text = edited;
        CurPane.BoldRanges.clear();
        RecompareObject(n);
        UpdateCounters();
        StampLastChange(n, i);
        Changes.Add(TChangeAction::PropertyReplaced, i);
        DiffTextLines();
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
    emit Changed();
}
