// A data set's record files: "AddFile", "GetFilesList" and "GetFile" reach
// the host's file service with the table and its table form's alias, and do
// nothing (or give an empty text) without one. On a real embedded Firebird.
#include "tables/XTableWriteFixture.h"

#include "procedures/BPDataSet.h"
#include "procedures/BPError.h"
#include "procedures/BPStringList.h"
#include "procedures/FileService.h"
#include "tableforms/TfCom.h"

namespace {

using namespace Qt::StringLiterals;

// Checks how a data set object hands a procedure's record-file calls to the host's file service.
// TRecordingFiles plays the host: it notes each call as one text, remembers the table it was given
// and answers with fixed names. BPDataSetFiles holds a real table, the script object and the
// recorder. A test opens the table, gives it to the object and puts the recorder in force with a
// service scope, or leaves the scope out to see what the members do without a host.
class TRecordingFiles : public IProcedureFileService {
public:
    QStringList Calls;
    const TXTable* Table = nullptr;
    void AddFile(TXTable& table, const QString& first, const QString& tfAlias, const QString& second,
                 int flag) override
    {
        Table = &table;
        Calls << u"add %1|%2|%3|%4"_s.arg(first, tfAlias, second).arg(flag);
    }
    QString GetFile(const QString& first, const QString& second) override
    {
        Calls << u"get %1|%2"_s.arg(first, second);
        return u"/tmp/files/"_s + first;
    }
    void GetFilesList(TXTable& table, QStringList& list, const QString& tfAlias) override
    {
        Table = &table;
        Calls << u"list "_s + tfAlias;
        list = {u"акт.pdf"_s, u"счет.xlsx"_s};
    }
};

class BPDataSetFiles : public xwrite::TWriteFixture {
protected:
    void Run(const char* member, std::initializer_list<xVar> args, xVar* result = nullptr)
    {
        TValueList list;
        for (const xVar& a : args)
            list.AddConst(a);
        TFunction* f = object.FindMethod(QString::fromLatin1(member));
        // ASSERT_NE returns from this helper alone: an unknown member fails the test, but the
        // calling test body runs on.
        ASSERT_NE(f, nullptr) << member;
        if (result)
            f->GetValue(list, &object, *result);
        else
            f->Execute(list, &object);
    }

    TXTable table;
    BP_DataSet object;
    TRecordingFiles files;
};

TEST_F(BPDataSetFiles, TheHostsServiceGetsTheTableAndItsFormsAlias)
{
    OpenW(table);
    object.SetDataSet(&table);
    TTfCom form;
    form.TfAlias = u"W_FORM"_s;
    // The expected text reads first|form alias|second|flag. The number 7 without a form becomes
    // "7|||0": the alias and the second text are empty and the flag is 0.
    struct TCase {
        const char* name;
        bool ownedByForm;
        std::vector<xVar> args;
        QString call;
    } cases[] = {
        {"two texts, a form", true, {xVar("скан"), xVar("договор")}, u"add скан|W_FORM|договор|0"_s},
        {"one text", true, {xVar("скан")}, u"add скан|W_FORM||0"_s},
        {"no arguments", true, {}, u"add |W_FORM||0"_s},
        {"a number, no form", false, {xVar(7)}, u"add 7|||0"_s},
    };
    TServiceScope<IProcedureFileService> scope(&files);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        table.OwnerForm = c.ownedByForm ? &form : nullptr;
        files.Calls.clear();
        // Reset for each case, so that the check below proves this very call passed the table.
        files.Table = nullptr;
        TValueList list;
        for (const xVar& a : c.args)
            list.AddConst(a);
        object.FindMethod(u"AddFile"_s)->Execute(list, &object);
        EXPECT_EQ(files.Calls, QStringList{c.call});
        EXPECT_EQ(files.Table, &table);
    }

    // The list of the record's files fills the procedure's list.
    table.OwnerForm = &form;
    files.Calls.clear();
    auto* lines = new BP_StringList;
    // The old line has to be gone afterwards, which shows that the list is replaced and not added
    // to.
    lines->Lines = {u"старое"_s};
    const PBPObject listObject(lines);
    Run("GetFilesList", {xVar(listObject)});
    EXPECT_EQ(files.Calls, QStringList{u"list W_FORM"_s});
    EXPECT_EQ(lines->Lines, (QStringList{u"акт.pdf"_s, u"счет.xlsx"_s}));

    // "GetFile" needs no table at all.
    BP_DataSet bare;
    TValueList two;
    two.AddConst(xVar("F1"));
    two.AddConst(xVar("D1"));
    xVar path;
    bare.FindMethod(u"GetFile"_s)->GetValue(two, &bare, path);
    EXPECT_EQ(path.AsString(), u"/tmp/files/F1"_s);
    // The form is local to this test while the table belongs to the fixture, so the pointer is
    // dropped before the form is destroyed.
    table.OwnerForm = nullptr;
}

TEST_F(BPDataSetFiles, WithoutAServiceNothingHappens)
{
    OpenW(table);
    object.SetDataSet(&table);
    Run("AddFile", {xVar("скан"), xVar("договор")});
    auto* lines = new BP_StringList;
    lines->Lines = {u"старое"_s};
    const PBPObject listObject(lines);
    Run("GetFilesList", {xVar(listObject)});
    EXPECT_EQ(lines->Lines, QStringList{u"старое"_s});
    // The result starts with a text, so an empty answer proves that GetFile wrote to it.
    xVar path(u"не пусто"_s);
    Run("GetFile", {xVar("F1"), xVar("D1")}, &path);
    EXPECT_EQ(path.AsString(), QString());
    // The recorder exists here as well, but no scope puts it in force.
    EXPECT_TRUE(files.Calls.isEmpty());
}

// A data set that is no table, or a list argument of the wrong kind, is
// refused before the service is asked.
TEST_F(BPDataSetFiles, WrongTargetsAndArgumentsAreRefused)
{
    TServiceScope<IProcedureFileService> scope(&files);
    // No data set behind the object.
    EXPECT_THROW(Run("AddFile", {xVar("a")}), FuncParamError);
    OpenW(table);
    object.SetDataSet(&table);
    const PBPObject notAList(new BP_DataSet);
    // A data set is an object of the wrong class and gives FuncParamError; a plain text is no
    // object at all and gives FuncCastError.
    EXPECT_THROW(Run("GetFilesList", {xVar(notAList)}), FuncParamError);
    EXPECT_THROW(Run("GetFilesList", {xVar("текст")}), FuncCastError);
    EXPECT_TRUE(files.Calls.isEmpty());
}

}  // namespace
