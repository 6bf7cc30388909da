#pragma once
// What the printer settings window "Настройка печати" does, apart from its
// controls: it edits a working copy of a caller's record (local mode) or the
// user's default settings from "CONFIG.DAT" (default mode). The window
// mirrors State into its controls and back.
#include "reports/PrtInfo.h"

#include <QFont>
#include <QString>
#include <QStringList>

class QWidget;

struct TPrtInfoEditState {
    QStringList Printers;
    int PrinterIndex = -1;
    bool PrinterSetupEnabled = true;  // "&Настройка..."
    bool PrnFontEnabled = true;       // "&Выбрать..." of the printer fonts
    int FontType = pftData;           // the font-type list, types 0..6
    QString PrnFontName;              // " " + face
    QString PrnFontSize;              // " " + size
    QFont PrnFontLook;
    QString ScrFontName;
    QString ScrFontSize;
    QFont ScrFontLook;
    QString LeftMargin;
    QString RightMargin;
    QString TopMargin;
    QString BottomMargin;
    bool Portrait = true;             // "Книжная", else "Альбомная"
    double LineInterval = 1.0;
    int HeadingMode = 1;              // "В отчете печатать"
    bool VerticalLines = true;
    bool HorizontalLines = false;
    bool HeaderLines = true;
    bool KeepGroups = false;
    bool SaveSettings = false;        // "с&охранить установки"
    bool SaveEnabled = false;         // "Сохранить"
};

class TPrtInfoEditor {
public:
    // With a record: a working copy of it; without: the user's defaults.
    TPrtInfoEditor(TPrtInfo* record, const QString& name, bool showSaveBox);

    enum TCancelAnswer { caCancelled, caAccepted, caStay };

    TPrtInfoEditState State;

    bool LocalMode() const { return m_record != nullptr; }
    bool ShowSaveBox() const { return m_showSaveBox; }
    // "Отчеты", or "Отчет: " and the name in local mode.
    QString PageCaption() const;
    TPrtInfo& Working() { return m_working; }
    bool Changed() const { return m_changed; }
    bool Loaded() const { return m_loaded; }

    // The window comes up: the controls take the working record.
    void ShowForm();
    // A control changed.
    void DataChanged();
    void PrinterSelect(int index);
    void PrinterSetup(QWidget* owner);
    void PrnFontPick(QWidget* owner);
    void ScrFontPick(QWidget* owner);
    void FontTypeChange(int type);
    // The controls into the working record, then to the caller's record or
    // the user's defaults.
    void Apply();
    void Ok();
    void Save();
    // Default mode with changes asks whether to save them.
    TCancelAnswer Cancel(QWidget* owner);
    // 0 cancelled or unchanged, 1 accepted with changes, 2 also "с&охранить установки".
    int Result(bool accepted) const;

private:
    void ShowPrnFont();
    void ShowScrFont();

    TPrtInfo m_working;
    TPrtInfo* m_record;
    QString m_name;
    bool m_showSaveBox;
    bool m_loaded = false;
    bool m_changed = false;
};

// How a font block shows in the window: the name and size captions and the look.
void DescribeFontBlock(const TPrnFontBlock& block, QString& name, QString& size, QFont& look);
