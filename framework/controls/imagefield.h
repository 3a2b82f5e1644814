#pragma once
// The picture field `getimage`: a picture shown from the path a field holds, the
// path's box, and a button that picks the picture file.
#include <QWidget>

class QLabel;

namespace zv::fw {

class GetKey;
class SCmdBtn;

// The picture file dialog ("請選一張圖形檔:", button "選擇") for pictures of a type
// ("JPG", "BMP"); the chosen file's full path, or "" when cancelled.
QString choosePicture(QWidget* parent, const QString& type);
// Shows a picture in a label stretched to its frame or, when `proportional`, in
// proportion; a file that holds no readable picture shows nothing.
void showPicture(QLabel* label, const QPixmap& picture, bool proportional);

class GetImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool pproportional READ proportional WRITE setProportional)
    Q_PROPERTY(QString pphotoform MEMBER pphotoform)
public:
    // The picture viewer a double-click opens, with the window's mode and the bound
    // field; empty: none.
    QString pphotoform;
    explicit GetImage(QWidget* parent, const QString& name = "Getimage1");

    QLabel* image1() const { return image_; }
    GetKey* getkey1() const { return getkey_; }
    SCmdBtn* scmdbtn1() const { return button_; }

    bool proportional() const { return proportional_; }
    void setProportional(bool on);
    // Shows the picture the path box names (again); the window's refresh does it too.
    void showImage();
    // The button: in modes 1 and 3 the chosen file's path goes into the box and the
    // picture shows it; the window is refreshed in any case.
    void pick();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    QLabel* image_;
    GetKey* getkey_;
    SCmdBtn* button_;
    bool proportional_ = false;
};

}  // namespace zv::fw
