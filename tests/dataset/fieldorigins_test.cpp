/*
 * Checks that questions about a field are answered by the data set the field belongs to. A data
 * set that implements IFieldOrigins decides for its own fields; for a plain one the answer is Data
 * and the field itself, and a null field gives Data and null. The data sets are asked alternately,
 * then one after another at the same address, so that an answer kept from an earlier one would
 * show.
 */
#include "dataset/FieldOrigins.h"
#include "platform/db/DataSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>

namespace {

class TPlainSet : public TDataSet {
protected:
    void InternalOpen() override { DefineFields({{"A", ftInteger}, {"B", ftInteger}}); }
};

// Field B is computed on the client and read from field A.
class TComputingSet : public TPlainSet, public IFieldOrigins {
public:
    TFieldOrigin FieldOrigin(const TField* field) const override
    {
        return field->FieldName() == QLatin1String("B") ? TFieldOrigin::ClientComputed : TFieldOrigin::Data;
    }
    const TField* ValueField(const TField* field) const override
    {
        return field->FieldName() == QLatin1String("B") ? FieldByName(QStringLiteral("A")) : field;
    }
};

// The answer follows each data set asked in turn, also when a data set of
// another class takes the place of one asked before.
TEST(FieldOrigins, FollowEachDataSetAskedInTurn)
{
    TComputingSet computing;
    TPlainSet plain;
    computing.Open();
    plain.Open();
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(FieldOriginOf(computing.FieldByName(QStringLiteral("B"))), TFieldOrigin::ClientComputed);
        EXPECT_EQ(ValueFieldOf(computing.FieldByName(QStringLiteral("B"))), computing.FieldByName(QStringLiteral("A")));
        EXPECT_EQ(FieldOriginOf(plain.FieldByName(QStringLiteral("B"))), TFieldOrigin::Data);
        EXPECT_EQ(ValueFieldOf(plain.FieldByName(QStringLiteral("B"))), plain.FieldByName(QStringLiteral("B")));
    }
    EXPECT_EQ(FieldOriginOf(nullptr), TFieldOrigin::Data);
    EXPECT_EQ(ValueFieldOf(nullptr), nullptr);

    // Placement new puts both objects at one address, so an answer remembered by address alone
    // would still say ClientComputed for the second. TPlainSet is a base of TComputingSet and fits
    // its storage; the destructors must be called by hand.
    alignas(TComputingSet) unsigned char storage[sizeof(TComputingSet)];
    auto* first = new (storage) TComputingSet();
    first->Open();
    EXPECT_EQ(FieldOriginOf(first->FieldByName(QStringLiteral("B"))), TFieldOrigin::ClientComputed);
    first->~TComputingSet();
    auto* second = new (storage) TPlainSet();
    second->Open();
    EXPECT_EQ(FieldOriginOf(second->FieldByName(QStringLiteral("B"))), TFieldOrigin::Data);
    second->~TPlainSet();
}

}  // namespace
