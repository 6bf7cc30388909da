#pragma once
// The parameter declarations a program carries on its main window: one line
// per declaration, designation "=" name "&" type digit, operator flag,
// default "&"; and the grouping of the declarations for editing.
#include <QObject>
#include <QStringList>

class TDescript;

class TCfgDBdef : public QObject {
    Q_OBJECT
public:
    explicit TCfgDBdef(QObject* owner = nullptr);
    ~TCfgDBdef() override;

    const QStringList& Descripts() const { return m_descripts; }
    // Line 0 the count N of declaration lines, lines 1..N designation "="
    // name, then one group per line: name "=" designations each ended by "&".
    const QStringList& TemplEdit() const { return m_templEdit; }
    void SetDescripts(const QStringList& list);
    void SetTemplEdit(const QStringList& list) { m_templEdit = list; }

    // Fills the declaration from the line of the designation (any case);
    // false when there is none. A line without "&" after the name, or
    // without the type and flag characters, is malformed: false as well.
    bool ParseDeclaration(const QString& designation, TDescript& descript) const;
    // After the component has been read: registers it with the
    // configuration database unless it is being designed.
    void Loaded();

    bool Designing = false;

private:
    QStringList m_descripts;
    QStringList m_templEdit;
    QStringList m_workList;
};
