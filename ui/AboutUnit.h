// The About box: a small borderless box that names the program and its
// version. A click on its own surface closes it.
#pragma once

#include <QDialog>
#include <QPoint>
#include <optional>

class QLabel;

namespace platform {
class Bevel;
}

class TAbout : public QDialog {
    Q_OBJECT
public:
    explicit TAbout(QWidget* parent = nullptr);
    ~TAbout() override;

    platform::Bevel* Bevel1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Image1;
    platform::Bevel* Bevel2;
    platform::Bevel* Bevel3;
    platform::Bevel* Bevel4;

    void FormClick();

protected:
    void showEvent(QShowEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<QPoint> place_;
};

extern TAbout* About;
