#pragma once
// The choice of other operators to give changed per-operator parameters
// to, without widgets: two check lists, operators and parameters, all
// checked at first. The window library shows it ("Измененеие
// конфигурационных параметров для других операторов").
#include <QString>
#include <QStringList>

#include <vector>

class TDescript;

struct TCheckedLine {
    QString Text;   // login, or designation
    QString Text2;  // full name, or shown name
    bool Checked = false;
};

class TSelDescUsersModel {
public:
    // The caller's changed declarations.
    explicit TSelDescUsersModel(const std::vector<TDescript*>& changed);

    std::vector<TCheckedLine> Users;
    std::vector<TCheckedLine> Descs;
    bool OkEnabled = false;

    // Reads the other operators (neither the logged-on one nor "TALVEK")
    // and checks everything.
    void FormShow();
    void SetChecked(bool users, int line, bool checked);
    void SetAll(bool users, bool checked);
    // "Выбрано N из M".
    QString CountText(bool users) const;
    QStringList CheckedLogins() const;
    QStringList CheckedDesignations() const;

private:
    void UpdateOk();
    const std::vector<TDescript*>& m_changed;
};
