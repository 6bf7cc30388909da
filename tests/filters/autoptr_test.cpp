// The owning pointer: a failing deletion is shown, not passed on.
#include "common/MessageBox.h"
#include "filters/AutoPtr.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <stdexcept>

namespace {

struct TFailing {
    int* Deleted;
    bool Own;
    ~TFailing() noexcept(false)
    {
        ++*Deleted;
        if (Own)
            throw Exception(QStringLiteral("Не удалось закрыть запрос"));
        throw std::runtime_error("other");
    }
};

TEST(AutoPtr, DeletesAndShowsTheErrorOfTheDeletion)
{
    QStringList boxes;
    TMessageBoxPresenterScope presenter([&](const TMessageBoxRequest& r) {
        boxes << r.caption + '|' + r.text + '|' + QString::number(r.flags & 0xF0);
        return IDOK;
    });
    int deleted = 0;
    { stdz::auto_ptr<TFailing> none(nullptr); }
    EXPECT_TRUE(boxes.isEmpty());

    EXPECT_NO_THROW({
        stdz::auto_ptr<TFailing> p(new TFailing{&deleted, true});
        EXPECT_EQ(p->Deleted, &deleted);
    });
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(boxes, QStringList{"Ошибка|Не удалось закрыть запрос (stdz::auto_ptr::~auto_ptr()).|16"});

    // An error of another kind goes on to the caller.
    boxes.clear();
    EXPECT_THROW({ stdz::auto_ptr<TFailing> p(new TFailing{&deleted, false}); }, std::runtime_error);
    EXPECT_EQ(deleted, 2);
    EXPECT_TRUE(boxes.isEmpty());

    // ... unless another one is already on its way: then it is shown too.
    EXPECT_THROW(
        {
            stdz::auto_ptr<TFailing> p(new TFailing{&deleted, false});
            throw std::logic_error("first");
        },
        std::logic_error);
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(boxes, QStringList{"Ошибка|other (stdz::auto_ptr::~auto_ptr()).|16"});
}

} // namespace
