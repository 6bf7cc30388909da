#pragma once
// The folder, open and save dialogs on screen (QFileDialog), every other
// window waiting when the request asks for it.
#include "common/FileDialogs.h"

#include <QFileDialog>

bool PresentFileDialog(TFileDialogRequest& request);

// The dialog itself, inside the waiting of the other windows; window tests
// lend a recorder here. Without one: the QFileDialog.
class IFileDialogWindow : public IHook<bool, TFileDialogRequest&> {
public:
    static QString ServiceName() { return QStringLiteral("Окно выбора файла на экране"); }
};

// The QFileDialog, lent at start-up.
IFileDialogWindow& QFileDialogWindow();

// A file dialog that takes a typed name whole. Qt's own reads double quotes
// as a list of names: "a \"b\" c.txt" would choose "b", in another folder.
// A name wholly in quotes is the name inside them.
// Its sizes and dates read in the program's locale. A filter naming *.*
// lists every file, one without a suffix too, as on the desktop the filters
// come from.
class TFileNameDialog : public QFileDialog {
public:
    explicit TFileNameDialog(QWidget* parent = nullptr, const QString& caption = QString(),
                             const QString& directory = QString(), const QString& filter = QString());
    // The chosen files; use this, not selectedFiles().
    QStringList ChosenFiles() const;

protected:
    void accept() override;
    void showEvent(QShowEvent* event) override;

private:
    // The chosen filter's *.* made every file; Qt's pattern wants a dot.
    void MatchEveryFile();

    QString m_whole;
    // The typed name before its last change and now.
    QString m_namePrevious;
    QString m_nameNow;
};

// QFileDialog's statics over that dialog.
QString ChooseSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                           QString* selectedFilter = nullptr, QFileDialog::Options options = {});
QString ChooseOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                           QString* selectedFilter = nullptr, QFileDialog::Options options = {});
