/*
 * Finds which DAT file inside an installed configuration a new version's file updates, matching by
 * name or by the type code stored in the files. The check and the chooser follow one path: confirm
 * that the installed path is a configuration, read the new file's type code, switch the shared
 * IDatPaths service to that configuration, then walk the collected DAT files. Because the service
 * is shared, a TLoadOnly guard is taken before the switch; the new folder and priorities stay set
 * afterwards. A cancelled or failed choice leaves the master name as it was.
 */
#include "workbench/MasterFromCfg.h"

#include "common/TextUtils.h"
#include "workbench/ToolServices.h"
#include "common/MessageBox.h"
#include "commonwin/ValListForm.h"
#include "configbase/ConfigBase.h"
#include "platform/Exception.h"
#include "platform/FileKind.h"
#include "platform/Paths.h"

#include <QDialog>
#include <QHeaderView>
#include <QTreeWidget>

namespace {

// Without a separator lastIndexOf gives -1, so the whole text is the name. "C:\new\Menu.dat" gives
// "Menu.dat"; a path ending in a separator gives an empty name.
QString FileNameOf(const QString& path)
{
    QString p = path.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

// User files are passed over by the check and the chooser, and keep their names when the menu
// descriptions are redirected.
bool IsUserFile(const TCfgDatFile& d)
{
    return d.FileName.toUpper().startsWith(QLatin1String("USER_"));
}

// The type code of a DAT file; false when it does not exist or open.
bool ReadTypeCode(const QString& path, QString& typeCode)
{
    const QString found = FindExistingPath(path, QString());
    if (found.isEmpty())
        return false;
    TConfigBase base;
    if (!base.OpenReadOnly(true, found, false, QString(), 0))
        return false;
    uint8_t version = 0;
    base.GetVersion(version, typeCode);
    base.Close();
    // Callers compare the code exactly or test it for empty, so padding must go. A blank code
    // still counts as a successful read.
    typeCode = typeCode.trimmed();
    return true;
}

// The trim covers b alone, so a has to come without surrounding spaces.
bool SameName(const QString& a, const QString& b)
{
    return CompareTextNoCase(a, b.trimmed()) == 0;
}

// Checking and choosing only read: a configuration loaded meanwhile writes
// nothing, not even its default path list.
class TLoadOnly {
public:
    TLoadOnly() : m_was(TService<IDatPaths>::Get().SetLoadOnly(true)) {}
    // Puts back the value found at construction, on an exception too, so a guard nested in another
    // keeps the outer state.
    ~TLoadOnly() { TService<IDatPaths>::Get().SetLoadOnly(m_was); }
    TLoadOnly(const TLoadOnly&) = delete;
    TLoadOnly& operator=(const TLoadOnly&) = delete;

private:
    bool m_was;
};

// Whether the installed path names a configuration file; anything else (a
// DAT file, a folder, a missing file) has no master files to offer.
bool IsConfigurationFile(const QString& path)
{
    const QString found = FindExistingPath(path, QString());
    return !found.isEmpty() && DetectFileKind(found) == TFileKind::Configuration;
}

// What is wrong with an installed version that is no configuration: a file
// not there is not called a wrong kind of file.
QString NotConfigurationText(const QString& path)
{
    const QString found = FindExistingPath(path, QString());
    if (found.isEmpty())
        return QStringLiteral("Не найден файл ") + path + QStringLiteral(" (cfg-файл обновляемой версии).");
    return QStringLiteral("Файл ") + path + QStringLiteral(" не является cfg-файлом: это ") +
        FileKindText(DetectFileKind(found)) + u'.';
}

// Switches to the installed configuration with the dialog's priority.
void UseConfiguration(const TMasterFileQuery& query, const QString& dataName)
{
    UseConfigurationFile(query.InstalledPath, dataName);
    // The dialog's priority fills the first two arguments, the same call FindPriorityFile makes in
    // supervisor mode.
    TService<IDatPaths>::Get().SetPriorities(query.CurrentPriority, query.CurrentPriority, -1);
}

} // namespace

void LoadConfigDatFiles(const QString& path, const QString& typeCode, QList<TCfgDatFile>& list)
{
    IDatPaths& paths = TService<IDatPaths>::Get();
    // Appends, so entries already in the caller's list stay and go through the menu renaming below
    // as well.
    list += paths.CollectCfgDatFiles();
    if (typeCode != QLatin1String("ME"))
        return;
    // For "C:\new\menu2.dat" an ADMIN.DAT entry gets the name MENU2.DAT, which later name
    // comparisons then see.
    const QString name = FileNameOf(path).toUpper();
    for (TCfgDatFile& d : list) {
        // The description keeps the folder where the configuration has its
        // menu files, and names the menu file of this module there.
        if (!IsUserFile(d) && d.Ident == QLatin1String("ADMIN.DAT") && d.FileName.toUpper() != name)
            d.FileName = name;
    }
    if (!name.isEmpty())
        paths.SetDataFile(name);
}

QString CheckMasterFile(const TMasterFileQuery& query, const QString& masterName, bool strict)
{
    // A plain DAT file has no inner files to search, so the name passes unchecked.
    if (query.FileType == 0)
        return masterName;
    const TLoadOnly loadOnly;
    try {
        if (!IsConfigurationFile(query.InstalledPath)) {
            if (!strict)
                return masterName;
            ShowMessageBox(NotConfigurationText(query.InstalledPath) +
                               QStringLiteral("\nМастер ищется в cfg-файле обновляемой версии."),
                           QString(), MB_OK);
            throw EAbort();
        }
        QString newType;
        // Without a type code there is nothing to match by, so the answer is empty in both modes.
        if (!ReadTypeCode(query.NewPath, newType) || newType.isEmpty())
            return QString();
        // When the kind does not take its data file from the master, the empty name makes
        // UseConfigurationFile derive it from the configuration's own file name.
        const QString dataName = KindTraits(query.Kind).DataFileFromMaster ? masterName : QString();
        UseConfiguration(query, dataName);
        QList<TCfgDatFile> list;
        LoadConfigDatFiles(dataName.isEmpty() ? query.NewPath : dataName, newType, list);

        QString candidate;
        for (const TCfgDatFile& d : list) {
            if (IsUserFile(d))
                continue;
            QString t;
            if (!ReadTypeCode(d.Path(), t))
                continue;
            // A name match wins wherever it stands, so the loop goes on after finding a candidate.
            // With A.DAT and B.DAT both of the new type and "b.dat" asked for, A.DAT becomes the
            // candidate, then "b.dat" is returned as it was given.
            if (SameName(d.FileName, masterName))
                return masterName;
            if (candidate.isEmpty() && !t.isEmpty() && t == newType)
                candidate = d.FileName.toUpper();
        }
        if (strict) {
            ShowMessageBox(QStringLiteral("В обновляемой версии не найден мастер \"") + masterName +
                               QStringLiteral("\"."),
                           QString(), MB_OK);
            throw EAbort();
        }
        return candidate;
    } catch (const Exception&) {
        // A strict caller has to see the failure to stop; for a lenient one it just means no
        // master was found.
        if (strict)
            throw;
        return QString();
    }
}

bool ListMasterFileCandidates(const TMasterFileQuery& query, const QString& masterName, TMasterFileChoice& choice)
{
    choice = TMasterFileChoice();
    if (query.FileType != 1)
        return false;
    const TLoadOnly loadOnly;
    if (!IsConfigurationFile(query.InstalledPath)) {
        ShowMessageBox(NotConfigurationText(query.InstalledPath), QString(), MB_OK);
        return false;
    }
    QString newType;
    if (!ReadTypeCode(query.NewPath, newType)) {
        ShowMessageBox(QStringLiteral("Не могу открыть файл ") + query.NewPath, QString(), MB_OK);
        return false;
    }
    UseConfiguration(query, KindTraits(query.Kind).DataFileFromMaster ? FileNameOf(query.NewPath) : QString());
    QList<TCfgDatFile> list;
    LoadConfigDatFiles(query.NewPath, newType, list);

    QStringList names;
    for (const TCfgDatFile& d : list) {
        const QString name = d.FileName.toUpper();
        // A name can be collected more than once; the first file of that name with the right type
        // makes the line.
        if (IsUserFile(d) || names.contains(name))
            continue;
        QString t;
        if (!ReadTypeCode(d.Path(), t) || t.isEmpty() || t != newType)
            continue;
        names << name;
        choice.Lines << name + QLatin1Char('\t') + d.MasterName;
        choice.DescWidth = std::max(choice.DescWidth, int(d.MasterName.size()));
        choice.NameWidth = std::max(choice.NameWidth, int(name.size()));
        if (SameName(name, masterName))
            choice.Selected = int(choice.Lines.size()) - 1;
    }
    // Beyond eight lines the character budget drops from 40 to 37, so descriptions outgrow their
    // column sooner.
    if (names.size() > 8)
        choice.TotalWidth = 37;
    // An empty list is also a success; the caller then shows a chooser without lines.
    return true;
}

TChooserGrowth MasterChooserGrowth(const TMasterFileChoice& choice, int section1Width, int section2Width)
{
    TChooserGrowth g;
    if (choice.NameWidth > 10 || choice.DescWidth > choice.TotalWidth - 10) {
        // The first section is taken to hold 10 characters and the second the rest of TotalWidth.
        // With NameWidth 12, DescWidth 35, TotalWidth 40 and sections of 100 and 280 pixels, the
        // first grows by 100 * 2 / 10 = 20 and the second by 280 * (35 - 28) / 28 = 70. A
        // description shorter than the rest gives a negative growth, which narrows the section.
        g.Section1 = section1Width * (choice.NameWidth - 10) / 10;
        const int rest = choice.TotalWidth - choice.NameWidth;
        if (rest != 0)
            g.Section2 = section2Width * (choice.DescWidth - rest) / rest;
    }
    return g;
}

QString ChooseMasterFile(QWidget* owner, const TMasterFileQuery& query, const QString& masterName)
{
    try {
        TMasterFileChoice choice;
        if (!ListMasterFileCandidates(query, masterName, choice))
            return masterName;

        // The program's value-list window, sized by this chooser's own rule
        // from the window's measures as built.
        TValListChooserForm form(owner);
        // Measured before Setup fills the list, because the growth is reckoned from the window as
        // built.
        const int w1 = form.ListBox->header()->sectionSize(0);
        const int w2 = form.ListBox->header()->sectionSize(1);
        const QSize built = form.size();
        TValListRequest request;
        request.Lines = choice.Lines;
        request.Header.CommentTitle = QStringLiteral("Описание");
        request.Selected = choice.Selected;
        form.Setup(request);
        const TChooserGrowth g = MasterChooserGrowth(choice, w1, w2);
        form.ListBox->header()->resizeSection(0, w1 + g.Section1);
        if (form.ListBox->columnCount() > 1)
            form.ListBox->header()->resizeSection(1, w2 + g.Section2);
        form.resize(built.width() + g.Section1 + g.Section2, form.height());
        if (form.exec() == QDialog::Accepted && !form.ChosenLine.isEmpty())
            return ValListValue(form.ChosenLine);
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    }
    // Reached after a cancel, an abort or a reported exception alike.
    return masterName;
}
