#pragma once
// Field groups: named, reusable field definitions (code, description, type,
// subtype, length, decimals) that table fields refer to by code. They live
// in "GROUPS.DAT" (part "FIELDGROUPS", one part per group with the
// collection "COMMON"); eighteen built-in groups exist even when the file
// lacks them.
#include <QObject>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class TCustomConfigBase;

class TFieldGroupInfo {
public:
    virtual ~TFieldGroupInfo() = default;
    QString Code;
    QString Description;
    uint8_t FieldType = 255; // the table description's codes; 255 not given
    uint8_t SubType = 0;
    int32_t Length = 0;
    int32_t Decimals = 0;

    // Reads the group stored in the part; absent values keep their defaults.
    void Read(TCustomConfigBase& base, const QString& code, int part);
};

class TDefGroup {
public:
    TDefGroup(const char* code, const char* description, uint8_t subType, int32_t length)
        : Code(code), Description(description), SubType(subType), Length(length) {}
    virtual ~TDefGroup() = default;
    const char* Code;
    const char* Description;
    uint8_t FieldType = 1;
    uint8_t SubType;
    int32_t Length;
    int32_t Decimals = 0;

    void AssignTo(TFieldGroupInfo& group) const;
};

// The built-in groups, in their order.
const std::vector<TDefGroup>& DefaultFieldGroups();

using TFieldGroupList = std::vector<std::pair<QString, std::unique_ptr<TFieldGroupInfo>>>;

class TFieldGroupMan {
public:
    QString FileName = QStringLiteral("GROUPS.DAT");

    // Loaded on first use.
    const TFieldGroupList& GetGroups();
    // Whatever the letter case; null for a blank code.
    TFieldGroupInfo* FindGroup(const QString& code);
    // False when the file does not open.
    bool SaveGroup(const TFieldGroupInfo& group);
    bool DeleteGroup(const QString& code);
    // The file's groups, then every built-in group the file lacks.
    void Load();
    // The chooser "Выбор учетной группы" (with "нет учетной группы" first
    // when asked); true with the chosen code.
    bool ChooseGroup(QString& code, bool withNone, const QString& current, QObject* owner = nullptr);
    bool IsLoaded() const { return m_loaded; }

private:
    bool m_loaded = false;
    TFieldGroupList m_groups;
};

// The program's manager, made on first use and freed by the finaliser.
TFieldGroupMan& GlobalFieldGroupMan();
void FreeGlobalFieldGroupMan();
