#include "workbench/ExternalComparer.h"

#include "workbench/CfgUpgrade.h"
#include "workbench/MasterDispatch.h"
#include "workbench/UpgradeTree.h"
#include "workbench/Workbench.h"
#include "workbench/WorkbenchUtils.h"
#include "common/MessageBox.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/PlainFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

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

// A file of its own in the folder (created exclusively, readable by the
// user only), named after the object so that the comparer shows which one
// it is: "ORDERS_src_Ab12Cd.sql".
std::unique_ptr<QTemporaryFile> WriteTempText(const QDir& dir, const QString& name, const QString& text)
{
    const QByteArray bytes = ComparerBytes(name, text);
    const QString safe = SafeTempFileName(name);
    const qsizetype dot = safe.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? safe.left(dot) : safe;
    const QString ext = dot > 0 ? safe.mid(dot) : QString();
    auto file = std::make_unique<QTemporaryFile>(dir.filePath(stem + QStringLiteral("_XXXXXX") + ext));
    if (!file->open())
        throw Exception(QStringLiteral("Не удается создать файл ") + dir.filePath(safe));
    if (file->write(bytes) != bytes.size() || !file->flush())
        throw Exception(QStringLiteral("Ошибка записи в файл ") + file->fileName());
    file->close();
    return file;
}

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
    const QDir dir(folder);
    // Both files go when the comparison ends, however it ends.
    const std::unique_ptr<QTemporaryFile> source = WriteTempText(dir, sourceName, sourceText);
    const std::unique_ptr<QTemporaryFile> target = WriteTempText(dir, targetName, targetText);
    const QString sourcePath = source->fileName();
    const QString targetPath = target->fileName();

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
        bytes = ReadPlainFileBytes(targetPath);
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
