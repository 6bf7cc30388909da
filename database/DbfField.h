#pragma once
// The columns of a DBF table: each holds its description and its current
// value as the exact bytes that stand in the record, and converts between
// those bytes and the fields and parameters of data sets.
#include "common/SysUtils.h"
#include "platform/db/DataSet.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// A value a column cannot take: "Ошибка заполнения поля '<field>' (<reason>)".
class EDbfFieldError : public EConvertError {
public:
    EDbfFieldError(const QString& field, const QString& reason);
    QString Field;
    QString Reason;
};

class TDBFField {
public:
    virtual ~TDBFField();
    TDBFField(const TDBFField&) = delete;
    TDBFField& operator=(const TDBFField&) = delete;

    // Makes the text exactly Width bytes: blanks appended, or the tail cut.
    virtual void FitWidth();
    QString GetText() const;
    // The letter, name, width and decimals of a data-set field, blanks as text.
    virtual void InitFromField(const TField& field, int number) = 0;
    // From a 32-byte descriptor image.
    virtual void InitFromDescriptor(const char* descriptor, int number);
    virtual bool IsEmpty() const;
    virtual void CopyToParam(TParam& param) const = 0;
    // Sets the text from the field's current value; a value that does not
    // convert leaves the text as it was.
    virtual void SetFromField(const TField& field) = 0;

    void SetName(const QString& name) { Name = name; }
    QByteArray Blanks(int count) const;
    QByteArray GetTrimmedText() const;

    int FieldNumber = 0;
    char TypeLetter = ' ';
    QString Name;
    // The bytes of the record; the file's code page for texts.
    QByteArray Text;
    int Width = 0;
    int Decimals = 0;
    // Texts read from the file are in code page 866 (else 1251).
    bool Oem = true;

protected:
    TDBFField() = default;
    void InitCommon(char letter, const TField& field, int number, int width, int decimals);
    // FitWidth with the blanks in front: numbers stand right-aligned.
    void FitWidthRight();
    // Runs a conversion; a conversion error comes back naming the field.
    template <class F>
    void Converting(F convert);
};

class TDBFFieldString : public TDBFField {
public:
    // The widest column a descriptor can hold.
    static constexpr int MaxWidth = 255;
    void InitFromField(const TField& field, int number) override;
    void CopyToParam(TParam& param) const override;
    void SetFromField(const TField& field) override;
};

class TDBFFieldInt : public TDBFField {
public:
    void FitWidth() override;
    void InitFromField(const TField& field, int number) override;
    void CopyToParam(TParam& param) const override;
    void SetFromField(const TField& field) override;
    // 0 when the text is no integer.
    qint32 AsInteger() const;
};

class TDBFFieldFloat : public TDBFField {
public:
    void FitWidth() override;
    void InitFromField(const TField& field, int number) override;
    void InitFromDescriptor(const char* descriptor, int number) override;
    void CopyToParam(TParam& param) const override;
    void SetFromField(const TField& field) override;
    // 0 when the text is no number; the file's "." or the program's
    // separator are both read.
    double AsFloat() const;
};

class TDBFFieldDate : public TDBFField {
public:
    void InitFromField(const TField& field, int number) override;
    void CopyToParam(TParam& param) const override;
    void SetFromField(const TField& field) override;
    // "YYYYMMDD"; a part that is no number and the parts after it count as
    // 0. Raises EConvertError for a date that does not exist.
    QDate AsDate() const;
};

class TDBFFieldBool : public TDBFField {
public:
    void InitFromField(const TField& field, int number) override;
    void CopyToParam(TParam& param) const override;
    void SetFromField(const TField& field) override;
    bool AsBoolean() const;
};

class TDBFFieldMemo : public TDBFField {
public:
    void InitFromField(const TField& field, int number) override;
    void CopyToParam(TParam& param) const override;
    void SetFromField(const TField& field) override;
    // The text becomes the memo's first block number, right-aligned.
    void SetBlockNumber(quint32 block);

    // The memo's bytes: texts in code page 866, binary data as it is.
    QByteArray Data;
};

// A column of the kind of a type letter ("C", "D", "F", "L", "M", "N");
// raises "Неизвестный тип данных " for another.
std::unique_ptr<TDBFField> CreateDBFField(char letter);
// The letter a data-set field type is written as; 0 for a type that cannot
// be written.
char DbfLetterOfFieldType(TFieldType type);
// The letters a field of the type can be written as, its own first: a
// date with a time of day goes into a date column (which takes midnight
// only and refuses another time) or whole into a text column.
QList<char> DbfLettersOfFieldType(TFieldType type);
// The width of the text column of a date with its time: "ДД.ММ.ГГГГ ЧЧ:ММ:СС".
constexpr int DbfDateTimeTextWidth = 19;
