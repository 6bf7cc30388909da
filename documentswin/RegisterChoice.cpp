/*
 * Lets the user pick a row of a reference book in a modal window with a read-only grid.
 * CreateWindow builds the form and Setup ties it to the data set, the description and an optional
 * component, which the form then owns. After that comes either ShowModal or CloseUnshown; both end
 * in RunOnClose, which lets the close handler run a single time, and the destructor makes up for
 * it if neither was called.
 */
#include "documentswin/RegisterChoice.h"

#include "commonwin/Help.h"
#include "commonwin/ModalRun.h"
#include "controls/XDBGrid.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tables/XTable.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {

// A reference book's window and its button column.
constexpr int kDesignedWidth = 600;
constexpr int kDesignedHeight = 420;
constexpr int kButtonLeft = 6;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 25;
// The button height of 25 and a gap of 4, so the rows start at 4, 33, 62 and 91.
constexpr int kButtonStep = 29;

QPushButton* Button(QWidget* panel, const char* name, const QString& text, int row)
{
    auto* button = new QPushButton(text, panel);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(kButtonLeft, 4 + row * kButtonStep, kButtonWidth, kButtonHeight);
    // Keeps a focused button from becoming the default one in place of OkBtn.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TRegisterChoiceForm::TRegisterChoiceForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("RegisterChoiceForm"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    Grid = new TXDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->ReadOnly = true;
    layout->addWidget(Grid, 1);
    RightPanel = new QWidget(this);
    RightPanel->setObjectName(QStringLiteral("RightPanel"));
    RightPanel->setFixedWidth(kButtonLeft * 2 + kButtonWidth);
    layout->addWidget(RightPanel);
    OkBtn = Button(RightPanel, "OkBtn", QStringLiteral("Выбрать"), 0);
    OkBtn->setDefault(true);
    CancelBtn = Button(RightPanel, "CancelBtn", QStringLiteral("Отменить"), 1);
    EditBtn = Button(RightPanel, "EditBtn", QStringLiteral(" Правка"), 2);
    HelpBtn = Button(RightPanel, "HelpBtn", QStringLiteral("Справка"), 3);
    // No editing here: the help button takes the edit button's place.
    EditBtn->hide();
    HelpBtn->move(HelpBtn->x(), EditBtn->y());
    resize(kDesignedWidth, kDesignedHeight / 2);

    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        // Before Setup there is no description, and the button does nothing.
        if (m_info)
            ShowHelpTopic(this, m_info->HelpId);
    });
    connect(Grid, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
}

// The order matters: the close handler may call into m_component, so it runs while that still
// exists. The grid then lets go of the data set, and the component drops its pointers to widgets
// about to be destroyed.
TRegisterChoiceForm::~TRegisterChoiceForm()
{
    if (!m_closed)
        RunOnClose(2);
    Grid->SetDataSet(nullptr);
    if (m_component) {
        m_component->Window = nullptr;
        m_component->Grid = nullptr;
    }
}

// The data set and the description are kept as plain pointers and stay the caller's, so they have
// to outlive their use here. The component's OnFormClose must be set beforehand, or no close
// handler is installed for it.
void TRegisterChoiceForm::Setup(TXTable& dataSet, TTfInfo& info, std::unique_ptr<TTfCom> component)
{
    m_dataSet = &dataSet;
    m_info = &info;
    m_component = std::move(component);
    if (TTfCom* c = m_component.get()) {
        c->Table = &dataSet;
        c->TfInfo = &info;
        c->Window = this;
        c->Grid = Grid;
        c->ServesLookupWindow = true;
        if (c->OnFormClose)
            OnClose = [c](QObject* sender, int&) { c->OnFormClose(sender); };
    }
    QString caption = m_component ? m_component->Caption() : QString();
    if (caption.isEmpty()) {
        const TRestrictInfo& restriction = dataSet.Restriction;
        // Used when the component gives no caption. If the table is restricted by key values, the
        // first of them is put into the description's caption.
        caption = QStringLiteral("Справочник: ") +
                  (restriction.NumKeyVals > 0 ? TTfMan::SubstituteKeyValue(info.Caption, restriction.KeyVals[0])
                                              : info.Caption);
    }
    setWindowTitle(caption);
    Grid->SetupFromDescription(&info, &dataSet, false, true);
}

// The close handler has already run when the result, 1 for a choice and 0 otherwise, is returned.
int TRegisterChoiceForm::ShowModal()
{
    Grid->setFocus();
    const int result = ExecModal(*this);
    RunOnClose(2);
    return result == QDialog::Accepted ? 1 : 0;
}

// For a window that was set up but not shown: the data set is closed before the close handler
// runs.
void TRegisterChoiceForm::CloseUnshown()
{
    if (m_dataSet)
        m_dataSet->Close();
    RunOnClose(0);
}

void TRegisterChoiceForm::RunOnClose(int action)
{
    if (m_closed)
        return;
    // Set before the call, so a handler that leads back here does not run again.
    m_closed = true;
    if (OnClose)
        OnClose(this, action);
}

namespace {

class TRegisterChoiceWindows : public IRegisterDocumentChoice {
public:
    std::unique_ptr<IRegisterChoiceWindow> CreateWindow(TXTable& dataSet, TTfInfo& info,
                                                        std::unique_ptr<TTfCom> component) override
    {
        auto window = std::make_unique<TRegisterChoiceForm>();
        window->Setup(dataSet, info, std::move(component));
        return window;
    }
};

TRegisterChoiceWindows g_registerChoice;

}  // namespace

void RegisterRegisterChoice()
{
    TService<IRegisterDocumentChoice>::Register(&g_registerChoice);
}

void ReleaseRegisterChoice()
{
    TService<IRegisterDocumentChoice>::Unregister(&g_registerChoice);
}
