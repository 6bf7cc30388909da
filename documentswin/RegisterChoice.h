#pragma once
// The choice among the register's documents of one number: the register's
// grid over the documents the operator may see, "Выбрать" and "Отменить".
// Its place and size are its own (the description's saved ones are not
// used), it has no editing command and it is half as high as a reference
// book's window.
#include "documents/DocSearch.h"

#include <QDialog>

#include <functional>
#include <memory>

class QPushButton;
class QWidget;
class TXDBGrid;

class TRegisterChoiceForm : public QDialog, public IRegisterChoiceWindow {
    Q_OBJECT
public:
    explicit TRegisterChoiceForm(QWidget* owner = nullptr);
    ~TRegisterChoiceForm() override;

    // Binds the window to the data set, the description and the component
    // (taken), whose caption or the description's becomes the window's.
    void Setup(TXTable& dataSet, TTfInfo& info, std::unique_ptr<TTfCom> component);

    QString Caption() const override { return windowTitle(); }
    void SetCaption(const QString& caption) override { setWindowTitle(caption); }
    int ShowModal() override;
    void CloseUnshown() override;

    TXDBGrid* Grid;
    QWidget* RightPanel;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* EditBtn;
    QPushButton* HelpBtn;

    // Runs when the window goes, with the action: 0 when it was never shown.
    std::function<void(QObject* sender, int& action)> OnClose;

private:
    TXTable* m_dataSet = nullptr;
    TTfInfo* m_info = nullptr;
    std::unique_ptr<TTfCom> m_component;
    bool m_closed = false;
    void RunOnClose(int action);
};

// Lends the window to the document search.
void RegisterRegisterChoice();
void ReleaseRegisterChoice();
