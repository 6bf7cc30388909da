#pragma once
// The import of the address classifier KLADR. No engine reads dBASE here:
// each classifier file is read with our DBF module (its code page from the
// header's language byte) into a work table of the system database, and the
// stored queries of the group "Импорт КЛАДР" in "quercomm.dat" then move the
// rows level by level, the work table's name as their first macro value.
// Each level's delete and load run in one transaction per region, so a
// failure or a cancel leaves that level as it was.
#include "common/WaitBox.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TDatabase;
class TQueryCom;
class TTblMan;

// The language byte (offset 29) of a dBASE file; 0 when it cannot be read.
quint8 ReadDbfCodePage(const QString& path);

class TImportKladr {
public:
    // Work tables go to, and the load queries run on, the database of that
    // name; the wait message "Загрузка КЛАДР" stays while the object lives.
    TImportKladr(const QString& workDatabase, QObject* owner = nullptr, TNotifyEvent onCancel = {});
    // Drops the work tables that are left.
    ~TImportKladr();
    TImportKladr(const TImportKladr&) = delete;
    TImportKladr& operator=(const TImportKladr&) = delete;

    // Codes and display lines of the classifier's regions; either may be null.
    void LoadRegions(const QString& path, quint8 codePage, QStringList* codes, QStringList* items);
    // True when every step asked for ran to its end; false after a message
    // or a cancel. Errors raise with the composed message.
    bool Import(const QString& kladrPath, quint8 kladrCodePage, const QString& streetPath, quint8 streetCodePage,
                const QString& housesPath, quint8 housesCodePage, const QString& abbreviationsPath,
                quint8 abbreviationsCodePage, const QStringList& regions, const QStringList& fullRegions,
                bool allRegions, bool allRegionsFull);

    // Clears the production-index flag (byte 28) and sets the language byte
    // (29) to the code page; a read-only file that would need a change is
    // reported and left as it is.
    void PrepareDbfHeader(const QString& path, quint8 codePage);

    // The status line of a progress report: the stage, a line break, the
    // percentage when not negative, "загружено", the message after its
    // first ":" and " записей".
    static QString ProgressLine(const QString& stage, int percent, const QString& message);

    // The shared stop request: reset at the start of an import, looked at
    // between the queries and at every batch of rows read.
    std::function<void()> ResetCancel;
    std::function<bool()> IsCancelled;
    // Every status line as it is set (the wait window shows it too).
    std::function<void(const QString& status)> OnStatus;

    QString QueryFile = QStringLiteral("quercomm.dat");
    // The owner of the import's message boxes (the dialog).
    QWidget* Owner = nullptr;
    int BatchRows = 2000;
    // The catalogue of the tables whose indexes an unfiltered load drops;
    // the program's one when none is given.
    TTblMan* Catalogue = nullptr;
    const QStringList& WorkTables() const { return m_workTables; }

private:
    struct TLevel;
    class TTransaction;

    // Prepares the header and reads the file into a new work table; the
    // table's name.
    QString OpenClassifier(const QString& path, quint8 codePage);
    void LoadWorkTable(const QString& path, const QString& table);
    void DropWorkTables();
    void RunQuery(TQueryCom& com, const QString& name, const QStringList* values, bool load,
                  TTransaction* transaction);
    // Delete and load of one level in one transaction; false on a cancel.
    bool RunLevel(TQueryCom& com, const QString& deleteName, const QStringList* deleteValues,
                  const QString& loadName, const QStringList& loadValues, bool checkCancel = true);
    void ImportLocalities(TQueryCom& com, bool allRegions, const QStringList* deleteValues,
                          const QStringList& loadValues);
    // Drops the table's indexes, runs the load and rebuilds them, also when
    // the load fails.
    bool WithoutIndexes(TQueryCom& com, const QString& truncateName, const QString& table,
                        const std::function<bool()>& load);
    bool ImportFileLevel(const TLevel& level, const QString& path, quint8 codePage, const QStringList& regions,
                         bool allRegions);
    bool ImportAbbreviations(const QString& path, quint8 codePage);
    void SetStage(const QString& stage);
    void SetStatus(const QString& status);
    bool Cancelled() const;
    void Report(const QString& text);
    TTblMan& Tables() const;
    TDatabase& WorkDatabase() const;

    QString m_workDb;
    std::unique_ptr<TWaitBox> m_wait;
    QString m_stage;
    QStringList m_workTables;
};
