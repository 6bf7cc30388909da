#pragma once
// The program's standard place actions (dates, document types and numbers,
// partners, personnel, departments) and the place-edit actions, registered
// by name with the place actions of screen forms; and the document services
// those actions use.
#include "screenforms/PlaceActions.h"

// What documents lend place actions; the numbering, partner, personnel and
// department services join it as they come.
class TDocumentServices : public IDocumentServices {
public:
    bool RunFieldLookup(TF7Info& info, TMesto& place, TMasOb& masOb) override;
    void ValidateByTable(TValidInfo& info, TMesto& place, TMasOb& masOb) override;
    QString NewDocNumber(TMasOb& masOb, int mode, TMesto* changed, const TValidInfo* context) override;
    bool CheckDocNumber(TMasOb& masOb, const QString& docType, QString& number) override;
    int CheckPartnerCode(TMasOb& masOb, const QString& group, int codeKind, bool pick, TMValue& code) override;
    bool PickPerson(TMasOb& masOb, const QString& group, TMValue& value) override;
    QString CheckDepartmentCode(const QString& code) override;
    bool TableFormPick(const QString& tableForm, const QString& restriction, const QString& field,
                       const QString& start, QString& picked) override;
    bool TableFormExists(const QString& tableForm) override;
    bool CurrencyRate(const QString& currency, const TMValue& date, double& rate) override;
};

// The names the standard actions are registered under.
QStringList StdPlaceActionNames();

void RegisterPlaceActions();
void ReleasePlaceActions();
