#pragma once
// Table-form windows of which only the lookup window answers: the test
// gives RunLookup; every other opening makes and shows nothing.
#include "tableforms/TfOpen.h"

class TLookupOnlyWindows : public ITfFormWindows {
public:
    void BringForward(QObject*) override {}
    QObject* CreateWindow(TTfOpening&) override { return nullptr; }
    void ShowWindow(QObject*, bool) override {}
    void CloseWindow(QObject*) override {}
    bool ShowRecordScreenForm(TTfOpening&) override { return false; }
};
