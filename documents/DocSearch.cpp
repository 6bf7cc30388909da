/*
 * Finds a document in its register by type and number, or lets the operator pick one, and hands
 * its number and values back. SelectDocument sends a blank number with a partner to
 * SelectDocumentByPartner and the rest to FindDocumentInRegister, which reads the type and builds
 * one TRegisterSearch for the call. There a blank number opens the register's lookup, while Run
 * chooses between a search by id, by counting matches or by table filter. The route leaves m_table
 * on the row that LoadDocumentPlaces then reads, and Finish sets the number. EAbort ends a search
 * without a further question.
 */
#include "documents/DocSearch.h"

#include "admin/BranchData.h"
#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "common/TextUtils.h"
#include "common/WaitBox.h"
#include "database/KQuery.h"
#include "database/SqlNames.h"
#include "documents/DocNumbering.h"
#include "documents/DocType.h"
#include "documents/LookupSupport.h"
#include "documents/RegisterPositions.h"
#include "filters/CondText.h"
#include "platform/Exception.h"
#include "screenforms/MasOb.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfDataSet.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tables/RestrictInfo.h"
#include "tables/TblMan.h"

namespace {

const QString kCheckCaption = QStringLiteral("Проверка документа");

// The register's columns found through the places they are bound to.
struct TRegisterColumns {
    // An empty name means that no column was found for that place.
    QString Number, Type, Id, Payer, Receiver, Numeric;
};

// The scan ends once type, number and numeric column are known (the type alone without
// withNumber), plus payer and receiver when a partner is given. Of several fields bound to one
// place the first wins.
TRegisterColumns ScanColumns(const TTblInfo& table, int partner, bool withNumber)
{
    TRegisterColumns c;
    for (const auto& field : table.Fields) {
        const bool partnersKnown = partner == 0 || (!c.Payer.isEmpty() && !c.Receiver.isEmpty());
        if (withNumber ? !c.Number.isEmpty() && !c.Type.isEmpty() && !c.Numeric.isEmpty() && partnersKnown
                       : !c.Type.isEmpty() && partnersKnown)
            break;
        const QString place = field->Place.toUpper();
        QString* slot = nullptr;
        if (place == QLatin1String("DOC@NOM_D"))
            slot = &c.Number;
        else if (place == QLatin1String("DOC@TYP_D"))
            slot = &c.Type;
        else if (place == QLatin1String("DOC@ID"))
            slot = &c.Id;
        else if (place == QLatin1String("PLAT@COD1"))
            slot = &c.Payer;
        else if (place == QLatin1String("POL@COD1"))
            slot = &c.Receiver;
        else if (place == QLatin1String("DOC@NUM"))
            slot = &c.Numeric;
        if (slot && slot->isEmpty())
            *slot = field->FieldName;
    }
    return c;
}

// Codes up to 32 are passed over, so control characters count as blank too.
bool HasNoNumber(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 32)
            return false;
    return true;
}

bool IsDigitsOnly(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!c.isDigit())
            return false;
    return true;
}

// Cuts the right end only: leading blanks may be the fill of a blank-padded number, as
// BuildDocNumber makes them, and belong to the stored text.
QString TrimRight(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).unicode() <= 32)
        --end;
    return text.left(end);
}

// The working branch of a branch-dependent register; empty when all rows count.
QString WorkingRegisterBranch(const TTblInfo& table)
{
    if (!table.TTblInfoBase::FindField(QLatin1String(kBranchField)) || !TBranchData::GetInstance().IsEnabled())
        return QString();
    const QString code = GetCurrentBranchCode().trimmed();
    return code == QLatin1String(kAllBranchesCode) ? QString() : code;
}

// MAIN is the alias the register gets in the count query, and the table filters use it too, so one
// condition text serves both.
QString Col(const QString& column)
{
    return QStringLiteral("MAIN.") + column;
}

void Box(const QString& text, const QString& caption, int flags)
{
    ShowMessageBox(text, caption, flags);
}

// One search for one call. It keeps references to the caller's number and type record, so it must
// not outlive them, and the number is changed in place. The partner and branch texts are filled by
// the counting route and end up in the caption and messages.
class TRegisterSearch {
public:
    TRegisterSearch(int docType, QString& number, int options, TMasOb* places, int partner, int* documentId,
                    TDataSet* additional, const TReeInfo& info)
        : m_type(docType), m_number(number), m_options(options), m_places(places), m_partner(partner),
          m_id(documentId), m_additional(additional), m_info(info)
    {
    }

    bool Run(const TTfItemPtr& item);
    bool ChoiceRoute(const TTfItemPtr& item, TReePos* position);

private:
    int m_type;
    QString& m_number;
    int m_options;
    TMasOb* m_places;
    int m_partner;
    int* m_id;
    TDataSet* m_additional;
    const TReeInfo& m_info;
    TRegisterColumns m_columns;
    // The document found is the current row of this table: the routes open it, and
    // LoadDocumentPlaces reads it.
    std::unique_ptr<TXTable> m_table;
    QString m_collected;
    QString m_partnerText;
    QString m_branchText;

    bool Quiet() const { return m_options & dsoQuiet; }
    const TTblInfo& Description() const { return *static_cast<const TTblInfo*>(m_table->GetTblInfo()); }
    bool IdentifierRoute();
    bool TableRoute();
    bool CountingRoute();
    bool ChoiceWindow(TTfInfo& info, std::unique_ptr<TTfCom> copy, int count);
    bool Absent();
    bool Finish(bool found);
};

// Takes over the number of the loaded row. With places in use it is read back from DOC@NOM_D, so
// LoadDocumentPlaces has to run first; without them it comes from m_collected, and an empty one
// fails the search.
bool TRegisterSearch::Finish(bool found)
{
    if (!found)
        return false;
    if (m_places && !(m_options & dsoNoPlaces)) {
        m_number = m_places->GetMesto(QStringLiteral("DOC@NOM_D"))->AsText();
        return true;
    }
    if (m_collected.isEmpty()) {
        if (!Quiet())
            Box(QStringLiteral("В массиве общих мест для реестра '") + m_info.NAME_R +
                    QStringLiteral("' отсутствует элемент для номера документа"),
                QString(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    m_number = m_collected;
    return true;
}

// Serves a blank number with the register's own lookup, restricted to the type through the first
// key value. When the lookup returns false, the number stays as it was and no question follows.
bool TRegisterSearch::ChoiceRoute(const TTfItemPtr& item, TReePos* position)
{
    TRestrictParam restriction;
    restriction.KeyVals[0] = QString::number(m_type);
    restriction.NumKeyVals = 1;
    // Declared outside the block because the lookup below takes its bare pointer.
    std::unique_ptr<TPositionParams> positioning;
    if (position) {
        // Type 0 names no single type, so for these two registers the position gets a list of
        // types instead.
        if (m_type == 0 && (m_info.NAME_R == QLatin1String("G_DOG") || m_info.NAME_R == QLatin1String("G_DOGV")))
            GetRegisterDocTypes(position->Types, m_info.NAME_R);
        positioning = MakeRegisterPosition(*position, item->TblAlias, m_type);
    }
    TXTable table;
    if (!GlobalTfMan().LookupRestricted(table, nullptr, positioning.get(), nullptr, &restriction, m_info.NAME_R))
        return false;
    LoadDocumentPlaces(&table, *static_cast<const TTblInfo*>(table.GetTblInfo()), m_places, m_collected, m_options,
                       m_id, nullptr);
    return Finish(true);
}

// Needs the number and type columns. A known id goes first; a partner, or an operator who can
// choose while places are to be filled, calls for counting the matches; the rest is a plain table
// filter.
bool TRegisterSearch::Run(const TTfItemPtr& item)
{
    m_table = std::make_unique<TXTable>();
    m_table->LoadTableAlias(item->TblAlias);
    // Set before a route opens the table, so that it is in force when the rows are read.
    TTfMan::SetBranchFilter(*m_table);
    m_columns = ScanColumns(Description(), m_partner, true);
    if (m_columns.Number.isEmpty() || m_columns.Type.isEmpty()) {
        if (!Quiet())
            Box(QStringLiteral("В массиве общих мест для таблицы ") + Description().Alias +
                    QStringLiteral(" отсутствует элемент для ") +
                    (m_columns.Number.isEmpty() ? QStringLiteral("номера") : QStringLiteral("типа")) +
                    QStringLiteral(" документа"),
                QString(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    bool found = false;
    if (!m_columns.Id.isEmpty() && m_id && *m_id != 0)
        found = IdentifierRoute();
    else if (m_partner != 0 || (m_places && !Quiet() && !m_columns.Id.isEmpty()))
        found = CountingRoute();
    else
        found = TableRoute();
    // Absent may still return true when the operator accepts the number; the places are not loaded
    // then, and the number stays as typed.
    if (!found)
        return Absent();
    LoadDocumentPlaces(m_table.get(), Description(), m_places, m_collected, m_options, m_id, m_additional);
    return Finish(true);
}

// The typed number is not compared here: the id alone decides, and a missing row leads to Absent.
bool TRegisterSearch::IdentifierRoute()
{
    m_table->ServFilters.Add(Col(m_columns.Id) + QStringLiteral(" = ") + QString::number(*m_id));
    m_table->Open();
    if (m_table->IsEmpty())
        return false;
    // The row's own id is compared once more, so a row with a different one is not taken.
    const TField* id = m_table->FindField(m_columns.Id);
    return id && id->AsInteger() == *m_id;
}

// Makes up to three tries with one filter whose condition is replaced. With template "АБ-001" a
// typed "15" is looked up as "15", then as "АБ-015", then as the value 15 in the numeric column. A
// quiet search stops after the first try, as does a number that is not made of digits.
bool TRegisterSearch::TableRoute()
{
    const QString typeCondition = Col(m_columns.Type) + u'=' + QString::number(m_type) + QStringLiteral(" AND ");
    TServFilter* filter = AddBoundFilter(m_table->ServFilters, typeCondition + Col(m_columns.Number) +
                                                                   QStringLiteral("=:DOC_NUMBER"),
                                         {{QStringLiteral("DOC_NUMBER"), m_number}});
    m_table->Open();
    if (!m_table->IsEmpty())
        return true;
    const QString trimmed = m_number.trimmed();
    if (Quiet() || !IsDigitsOnly(trimmed))
        return false;
    // ApplyNumericPart may load the counter and lower N_POS, so it gets a copy and the type record
    // stays as read.
    TReeInfo info = m_info;
    const QString formed = ApplyNumericPart(info, trimmed);
    if (!formed.isEmpty()) {
        SetBoundCondition(*filter, typeCondition + Col(m_columns.Number) + QStringLiteral("=:DOC_NUMBER"),
                          {{QStringLiteral("DOC_NUMBER"), formed}});
        // The table is already open, so the replaced condition needs a new query to take effect.
        m_table->Requery();
        if (!m_table->IsEmpty())
            return true;
    }
    if (m_columns.Numeric.isEmpty())
        return false;
    SetBoundCondition(*filter, typeCondition + Col(m_columns.Numeric) + QStringLiteral("=:DOC_NUM"),
                      {{QStringLiteral("DOC_NUM"), trimmed.toLongLong()}});
    m_table->Requery();
    return !m_table->IsEmpty();
}

// Counts the matching rows with a query of its own, then opens the register as the operator may
// see it. The difference tells a number that does not exist from one the operator cannot reach:
// the first returns false and leads to Absent, the second ends in ChoiceWindow's message and
// EAbort.
bool TRegisterSearch::CountingRoute()
{
    TBoundValues values;
    QString partnerCondition;
    if (m_partner != 0) {
        m_partnerText = QStringLiteral(" и партнером ") + QString::number(m_partner);
        const QString p = QString::number(m_partner);
        // The partner may stand on either side of the document; the parentheses keep the OR from
        // escaping the AND conditions around it.
        if (!m_columns.Payer.isEmpty() && !m_columns.Receiver.isEmpty())
            partnerCondition = QStringLiteral(" AND (") + Col(m_columns.Payer) + u'=' + p + QStringLiteral(" OR ") +
                               Col(m_columns.Receiver) + u'=' + p + u')';
        else if (!m_columns.Payer.isEmpty())
            partnerCondition = QStringLiteral(" AND ") + Col(m_columns.Payer) + u'=' + p;
        else if (!m_columns.Receiver.isEmpty())
            partnerCondition = QStringLiteral(" AND ") + Col(m_columns.Receiver) + u'=' + p;
        else
            m_partnerText.clear();
    }
    QString branchCondition;
    const QString branch = WorkingRegisterBranch(Description());
    // The count query does not go through m_table, so the filter set there does not reach it and
    // the branch has to be added here.
    if (!branch.isEmpty()) {
        branchCondition = QStringLiteral(" AND MAIN.X_BRANCH_OFFICE=:DOC_BRANCH");
        values.push_back({QStringLiteral("DOC_BRANCH"), branch});
        m_branchText = QStringLiteral(" по филиалу ") + branch;
    }
    // Everything but the number test goes into the tail, since the second try changes only the
    // part in front of it.
    const QString tail = QStringLiteral(" AND ") + Col(m_columns.Type) + u'=' + QString::number(m_type) +
                         partnerCondition + branchCondition;
    QString where = u'(' + Col(m_columns.Number) + QStringLiteral("=:DOC_NUMBER)") + tail;
    values.push_back({QStringLiteral("DOC_NUMBER"), TrimRight(m_number)});

    TKQuery query;
    query.DatabaseName = Description().DbAlias;
    // Captures by reference, so the second call runs with the condition and values as changed in
    // between.
    const auto run = [&] {
        query.Close();
        query.SetSQL(QStringLiteral("SELECT * FROM ") + SqlIdentifier(Description().TableName) +
                     QStringLiteral(" MAIN WHERE ") + where);
        for (const auto& [name, value] : values)
            query.ParamByName(name)->SetValue(value);
        query.Open();
        return !query.IsEmpty();
    };
    bool rows = run();
    const QString trimmed = m_number.trimmed();
    // A typed "15" is tried again as the number formed from the template or, if the register has a
    // numeric column, as the value 15. DOC_NUM joins the values only together with the condition
    // that names it. Unlike in TableRoute, a quiet search makes this second try too.
    if (!rows && IsDigitsOnly(trimmed)) {
        TReeInfo info = m_info;
        const QString formed = ApplyNumericPart(info, trimmed);
        if (!formed.isEmpty()) {
            QString closing = QStringLiteral(")");
            if (!m_columns.Numeric.isEmpty()) {
                closing = QStringLiteral(" OR ") + Col(m_columns.Numeric) + QStringLiteral("=:DOC_NUM)");
                values.push_back({QStringLiteral("DOC_NUM"), trimmed.toLongLong()});
            }
            where = u'(' + Col(m_columns.Number) + QStringLiteral("=:DOC_NUMBER") + closing + tail;
            for (auto& [name, value] : values)
                if (name == QLatin1String("DOC_NUMBER"))
                    value = TrimRight(formed);
            rows = run();
            // The number takes its stored form, so the window caption and messages that follow
            // show that and not the typed digits.
            if (rows)
                m_number = query.FieldByName(m_columns.Number)->AsString();
        }
    }
    if (!rows)
        return false;
    int count = 0;
    // This count includes rows the operator may not see; ChoiceWindow needs it for its wording.
    for (query.First(); !query.Eof(); query.Next())
        ++count;

    // What the operator may see of them: the register's own form decides.
    TTfInfo info;
    GlobalTfMan().LoadTfInfo(m_info.NAME_R, info, false, true, true);
    std::unique_ptr<TTfCom> copy;
    // The options are changed on a copy, so the registered component keeps its own.
    if (const TTfCom* registered = GlobalTfMan().FindTfCom(m_info.NAME_R, Description().TableType, true)) {
        copy.reset(TTfCom::CreateCopy(*registered));
        copy->WindowOptions = QStringLiteral("3D");
    }
    SetTfInfo(*m_table, &info, copy.get());
    TRestrictInfo& restriction = info.Restrict;
    // The type takes the first key; the maximum below keeps a larger number of keys that the form
    // brought with it.
    restriction.KeyFields[0] = m_columns.Type;
    restriction.KeyVals[0] = QString::number(m_type);
    restriction.NumKeyFields = std::max(restriction.NumKeyFields, 1);
    restriction.NumKeyVals = std::max(restriction.NumKeyVals, 1);
    m_table->Restriction.MergeFrom(&restriction);
    // The same condition and values as in the count query, which keeps the two results comparable.
    AddBoundFilter(m_table->ServFilters, where, values);
    m_table->Open();
    // A single match, no places to fill or a quiet search needs no choice: the first visible row
    // is taken.
    if ((count == 1 || !m_places || Quiet()) && !m_table->IsEmpty()) {
        m_table->First();
        return true;
    }
    if (ChoiceWindow(info, std::move(copy), count)) {
        // The chosen row may carry a different text than the one typed, as a match by value does.
        if (const TField* number = m_table->FindField(m_columns.Number))
            m_number = number->AsString();
        return true;
    }
    // The operator made a choice or saw why there is none: no question follows.
    throw EAbort();
}

// Lets the operator pick among the rows of m_table; on true the table stands on the choice. False
// comes from a failed OnInit, from no visible row or from a window closed without a choice, and
// the caller turns it into EAbort.
bool TRegisterSearch::ChoiceWindow(TTfInfo& info, std::unique_ptr<TTfCom> copy, int count)
{
    m_table->Last();
    const QString trimmed = m_number.trimmed();
    // Taken before the move below leaves copy empty, because the hooks further down still need the
    // component.
    TTfCom* component = copy.get();
    std::unique_ptr<IRegisterChoiceWindow> window;
    if (IRegisterDocumentChoice* windows = TService<IRegisterDocumentChoice>::Find())
        window = windows->CreateWindow(*m_table, info, std::move(copy));
    QString caption = m_info.NAME_F.isEmpty() ? (window ? window->Caption() : info.Caption) + QStringLiteral(": документы")
                                              : m_info.NAME_F.trimmed();
    caption += QStringLiteral(" с номером ") + trimmed + m_partnerText + m_branchText;
    if (window)
        window->SetCaption(caption);

    // The wait window would stand over the choice and the boxes.
    const bool waitShown = IsWaitWindowShown();
    if (waitShown)
        ShowWaitWindow(false);
    // Common way out before the window is shown: a created window closes itself, and without one
    // the table is closed directly.
    const auto closeUnshown = [&] {
        if (window)
            window->CloseUnshown();
        else
            m_table->Close();
        return false;
    };
    if (component) {
        try {
            if (component->OnInit)
                component->OnInit(component);
        } catch (const std::exception& e) {
            ShowExceptionMessage(&e);
            // A failed OnInit ends the choice, whereas a failed OnFormCreate is only shown and the
            // choice goes on.
            return closeUnshown();
        }
        try {
            if (component->OnFormCreate)
                component->OnFormCreate(component);
        } catch (const std::exception& e) {
            ShowExceptionMessage(&e);
        }
    }
    // Rows exist, but the operator sees none of them. The noun pattern follows the count: 1 gives
    // "Найден 1 документ", 3 gives "Найдено 3 документа" and 5 gives "Найдено 5 документов".
    if (m_table->IsEmpty()) {
        const bool one = count == 1;
        Box(QStringLiteral("Найден") +
                FormatCountWithNoun(QStringLiteral(" @ документ;о @ документа;о @ документов"), count) +
                QStringLiteral(" с номером ") + trimmed + QStringLiteral(",\nно оператор не имеет доступа ") +
                (one ? QStringLiteral("к этому документу") : QStringLiteral("ни к одному из них")) +
                (one ? QStringLiteral(".\nДокумент с этим номером использовать нельзя")
                     : QStringLiteral(".\nВыбор одного из документов произвести невозможно")),
            QString(), MB_OK | MB_ICONHAND);
        return closeUnshown();
    }
    // Tested after the empty case, whose message needs no window.
    if (!window)
        throw EServiceMissing(IRegisterDocumentChoice::ServiceName());
    if (window->ShowModal() != 1)
        return false;
    // The wait window comes back only after a choice; on the other ways out the search is over and
    // it stays hidden.
    if (waitShown)
        ShowWaitWindow(true);
    return true;
}

// Decides what an unmatched number means. With dsoAbsentIsError the answer is false, with a box
// unless the search is quiet; a quiet search gives false in any case. Otherwise the operator is
// asked, with No as the default button, and Yes returns true for a number the register does not
// hold.
bool TRegisterSearch::Absent()
{
    const QString hint = WarehouseArchiveHint(m_info, TNullDate());
    QString text = m_info.NAME_D + QStringLiteral(" с номером ") + m_number.trimmed() + m_partnerText +
                   QStringLiteral("\nотсутствует в реестре") + (hint.isEmpty() ? QStringLiteral("!") : hint + u'.');
    if (m_options & dsoAbsentIsError) {
        if (!Quiet())
            Box(text, kCheckCaption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (Quiet())
        return false;
    text += QStringLiteral("\nПринять ввод?");
    return ShowMessageBox(text, kCheckCaption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

}  // namespace

// Builds the filter text and its wording for captions. Parts that do not apply are left out: type
// 0, a partner below 1, missing partner columns, an empty branch. Type 5 and partner 12 with
// columns T, P and R on stInterbase give "MAIN.T=5 AND (COALESCE(MAIN.P,0)=12 OR
// COALESCE(MAIN.R,0)=12)".
TPartnerChoiceClause PartnerChoiceClause(int serverType, const QString& typeColumn, int docType,
                                         const QString& payerColumn, const QString& receiverColumn, int partner,
                                         const QString& branch)
{
    TPartnerChoiceClause result;
    const QString typeCondition = docType != 0 ? Col(typeColumn) + u'=' + QString::number(docType) : QString();
    QString partnerCondition;
    if (partner >= 1) {
        const QString p = QString::number(partner);
        if (!payerColumn.isEmpty() && !receiverColumn.isEmpty()) {
            // The function that replaces null depends on the server. The replacement 0 cannot
            // match, as the partner is at least 1 here.
            const QString f = serverType == stInterbase ? QStringLiteral("COALESCE")
                              : serverType == stOracle  ? QStringLiteral("NVL")
                                                        : QStringLiteral("ISNULL");
            partnerCondition = f + u'(' + Col(payerColumn) + QStringLiteral(",0)=") + p + QStringLiteral(" OR ") + f +
                               u'(' + Col(receiverColumn) + QStringLiteral(",0)=") + p;
            result.PartnerText = QStringLiteral(" по партнеру с кодом ") + p;
        } else if (!payerColumn.isEmpty()) {
            partnerCondition = Col(payerColumn) + u'=' + p;
            result.PartnerText = QStringLiteral(" по заказчику с кодом ") + p;
        } else if (!receiverColumn.isEmpty()) {
            partnerCondition = Col(receiverColumn) + u'=' + p;
            result.PartnerText = QStringLiteral(" по исполнителю с кодом ") + p;
        }
    }
    // The parentheses matter when both partner columns exist: without them the OR would let
    // documents of other types through.
    if (!typeCondition.isEmpty() && !partnerCondition.isEmpty())
        result.Clause = typeCondition + QStringLiteral(" AND (") + partnerCondition + u')';
    else
        result.Clause = typeCondition.isEmpty() ? partnerCondition : typeCondition;
    if (!branch.isEmpty()) {
        // The branch code goes into the text only as the integer it holds.
        const QString code = QString::number(branch.trimmed().toInt());
        const QString condition = QStringLiteral("MAIN.X_BRANCH_OFFICE=") + code;
        result.Clause = result.Clause.isEmpty() ? condition : result.Clause + QStringLiteral(" AND ") + condition;
        // The branch text reads on from the partner text, as in " по партнеру с кодом 12 и филиалу
        // 3", or stands alone as " по филиалу 3".
        result.BranchText = (result.PartnerText.isEmpty() ? QStringLiteral(" по филиалу ") : QStringLiteral(" и филиалу ")) + code;
    }
    return result;
}

// EAbort gives false silently, while other standard exceptions are shown first; the EAbort handler
// has to stay in front, as the first one that fits is taken.
bool FindDocumentInRegister(int& docType, QString& number, int options, TMasOb* places, int partner,
                            int* documentId, TReePos* position, TDataSet* additional)
{
    try {
        TReeInfo info;
        if (!ReadDocType(docType, (options & dsoAnyType) ? 0 : 2, info))
            return false;
        // A type without a register has nothing to search, so with dsoAnyType the number is
        // accepted as it stands.
        if ((options & dsoAnyType) && info.NAME_R.isEmpty())
            return true;
        const TTfItemPtr item = GlobalTfMan().FindItem(info.NAME_R);
        if (!item) {
            if (!(options & dsoQuiet))
                ShowMessageBox(FormatTexts(TfManString(TFS_NoTfInfo), {info.NAME_R}), QString(), MB_OK | MB_ICONINFORMATION);
            return false;
        }
        TRegisterSearch search(docType, number, options, places, partner, documentId, additional, info);
        if (HasNoNumber(number))
            return search.ChoiceRoute(item, position);
        return search.Run(item);
    } catch (const EAbort&) {
        return false;
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}

// The partner choice serves only a blank number and can be switched off with dsoNoPartnerChoice.
// The additional data set reaches the register search but not the partner choice.
bool SelectDocument(int& docType, QString& number, TReePos* position, int options, TMasOb* places, int partner,
                    int* documentId, TDataSet* additional)
{
    if (HasNoNumber(number) && !(options & dsoNoPartnerChoice) && partner != 0)
        return SelectDocumentByPartner(docType, number, partner, places, options, documentId, position);
    return FindDocumentInRegister(docType, number, options, places, partner, documentId, position, additional);
}

// docType is a copy here, so a change made to it on the way does not reach the caller.
bool SelectDocument(int docType, QString& number, TReePos* position, int options, TMasOb* places, int partner,
                    int* documentId)
{
    return SelectDocument(docType, number, position, options, places, partner, documentId, nullptr);
}

// Opens the register's lookup narrowed to the partner, with a partner below 1 counting as none.
// True means that a row was chosen and its number obtained; otherwise number keeps its value.
// Standard exceptions are shown and give false.
bool SelectDocumentByPartner(int docType, QString& number, int partner, TMasOb* places, int options,
                             int* documentId, TReePos* position)
{
    if (partner < 1)
        partner = 0;
    bool result = false;
    try {
        TReeInfo type;
        if (!ReadDocType(docType, 2, type))
            return false;
        TTfInfo info;
        GlobalTfMan().LoadTfInfo(type.NAME_R, info, false, true, true);
        TXTable table;
        table.LoadTableAlias(info.TblAlias);
        const TTblInfo& description = *static_cast<const TTblInfo*>(table.GetTblInfo());
        const TRegisterColumns columns = ScanColumns(description, partner, false);
        if (columns.Type.isEmpty()) {
            table.ShowTableMessage(QStringLiteral("В массиве общих мест отсутствует\nэлемент DOC@TYP_D \"Тип документа\""));
            return false;
        }
        const TPartnerChoiceClause clause = PartnerChoiceClause(description.ServerType, columns.Type, docType,
                                                                columns.Payer, columns.Receiver, partner,
                                                                WorkingRegisterBranch(description));
        // Without a partner condition no filter is added; the type still restricts through the
        // keys below.
        if (!clause.PartnerText.isEmpty()) {
            TServFilter* filter = table.ServFilters.Add(clause.Clause);
            filter->Name = QStringLiteral("PartialLookup");
            info.Restrict.Caption = info.Caption + clause.PartnerText + clause.BranchText;
        }
        // Type 0 stands for no particular type, so no type key is set then.
        if (docType != 0) {
            info.Restrict.KeyFields[0] = columns.Type;
            info.Restrict.KeyVals[0] = QString::number(docType);
            info.Restrict.NumKeyFields = std::max(info.Restrict.NumKeyFields, 1);
            info.Restrict.NumKeyVals = std::max(info.Restrict.NumKeyVals, 1);
        }
        std::unique_ptr<TPositionParams> positioning;
        // Comes after the filter is added, because the position is made with the table's filters.
        if (position)
            positioning = MakeRegisterPosition(*position, description, docType, &table.ServFilters);
        if (GlobalTfMan().Lookup(table, nullptr, positioning.get(), nullptr, &info.Restrict, type.NAME_R)) {
            QString collected;
            LoadDocumentPlaces(&table, description, places, collected, options, documentId, nullptr);
            // As in Finish, the number is read from the places when they are in use and from the
            // collected text otherwise.
            if (places && !(options & dsoNoPlaces)) {
                number = places->GetMesto(QStringLiteral("DOC@NOM_D"))->AsText();
                result = true;
            } else if (collected.isEmpty()) {
                table.ShowTableMessage(QStringLiteral("В массиве общих мест отсутствует\nэлемент DOC@NOM_D \"Номер документа\""));
            } else {
                number = collected;
                result = true;
            }
        }
        table.Close();
    } catch (const std::exception& e) {
        // The arrow cursor is restored before the message, so that the operator does not face the
        // box with a busy cursor.
        SetArrowCursor();
        ShowExceptionMessage(&e);
    }
    return result;
}
