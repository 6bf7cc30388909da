#pragma once
// A fresh Firebird database with the ORDERS description bound to an
// InterBase server object that raises, allows no skip and shows no box.
#include "ServerTestInfo.h"
#include "TestXTable.h"
#include "database/InterbaseStoredObject.h"
#include "platform/FbTestDatabase.h"

#include <gtest/gtest.h>

#include <memory>

class TOrdersOnFirebird : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = std::make_unique<TFbTestDatabase>();
        info = MakeOrdersInfo(db->Alias);
        ib = std::make_unique<TInterbaseStoredObject>(info.get(), false);
        ib->SetInitModes(0x422);
    }

    TTestRecordServices services;
    std::unique_ptr<TFbTestDatabase> db;
    std::unique_ptr<TTblInfoBase> info;
    std::unique_ptr<TInterbaseStoredObject> ib;
};
