#pragma once
// The screen forms of one version for the screen-form master: every form
// (or the chosen ones) of the version's "FORMS.DAT" files read into
// descriptions, kept by alias, and single forms saved into or deleted from
// the installed version.
#include "masters/ScrInfo.h"
#include "screenforms/WMan.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class TScrMan {
public:
    using TFormList = std::vector<std::pair<QString, std::unique_ptr<TScrInfo>>>;

    // multiFile: the store reads every registered DAT file by its priority;
    // otherwise only its current one.
    explicit TScrMan(bool multiFile);

    QString GetDatFile() const { return m_store.CurrentFile; }
    void SetDatFile(const QString& path) { m_store.CurrentFile = path; }
    TFWMan& Store() { return m_store; }
    bool MultiFile() const { return m_store.UsePriorities; }

    // False when the version could not be read; the reason is in LoadError.
    bool LoadForms(bool skipStreams, const QStringList* selection = nullptr)
    {
        return LoadFormList(Forms, skipStreams, selection);
    }
    // Forms that fail on their own are left out and listed in the error
    // protocol; a failure outside the single forms ends the loading.
    bool LoadFormList(TFormList& target, bool skipStreams, const QStringList* selection);
    // Writes the description into its stream first when asked; a stream
    // that cannot be written saves nothing and raises.
    void SaveForm(TScrInfo& info, bool rewriteStream);
    // Raises when the form's part could not be deleted.
    void DeleteForm(TScrInfo& info);
    // Why SaveForm (null: a new form) or DeleteForm could not write, empty
    // when it could: the priority rules open the file it would go to
    // read-only. Known from the last loading.
    QString SaveRefusal(TScrInfo* info) const;
    QString DeleteRefusal() const { return m_store.DeleteRefusal(GetDatFile()); }

    // The three lines of the last loading that failed.
    QString LoadError;
    TFormList Forms;

private:
    // Reads a released stream back from the form's part in its file.
    TScrInfo::TStreamLoader StreamLoader(const TWMan::TItem& listed);
    // The file SaveForm hands the store for a form read from the file: a
    // single installed file takes every form.
    QString FileFor(const QString& datFile) const { return MultiFile() ? datFile : GetDatFile(); }

    TFWMan m_store;
};
