#pragma once
// The picture of a screen form bound to a binary place: shows the bitmap
// (lined paper when empty), and loads, saves, pastes, copies and clears it
// through its menu, writing the place and telling the form.
#include "common/MValue.h"
#include "screenforms/MasOb.h"

#include <QImage>
#include <QWidget>

class QMenu;
class IPlaceMessageTarget;

// The picture saved as the file, in the format its extension names (a
// bitmap without one), written whole: empty, or the message naming the file
// and the cause; the file before stays when the save fails.
QString SaveImageFile(const QImage& image, const QString& path);

class TMasImage : public QWidget, public IMestoControl {
    Q_OBJECT
public:
    TMasImage(TMesto* place, TMasOb* masOb, QWidget* parent = nullptr);
    ~TMasImage() override;

    void LoadFromBlob(const TMValue& value);
    TMValue SaveToBlob() const;
    // RefreshMessage: reloads from the place; always 1.
    qintptr RefreshFromPlace() override;
    void NotifyPlaceChanged(const QString& fullName) override;

    bool Stretch() const { return m_stretch; }
    void SetStretch(bool on);
    bool HasPicture() const { return !m_bitmap.isNull(); }
    const QImage& Bitmap() const { return m_bitmap; }

    // The menu's commands: 0 load, 1 save, 2 paste, 3 copy, 4 clear.
    void RunCommand(int command);
    // Loading a file as command 0 does after its dialog; false with a
    // message when the file is no picture (the place stays).
    bool LoadFile(const QString& path);
    QMenu* PictureMenu();

    TMesto* Place;
    TMasOb* MasOb;
    // The folder of the last image file, shared by all pictures.
    static QString& LastFolder();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage m_bitmap;
    bool m_stretch = false;
    QMenu* m_menu = nullptr;
    void UpdateOpaque();
    void PictureChanged();
};
