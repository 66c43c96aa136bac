#include "AboutUnit.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <algorithm>

#include "platform/Bevel.h"
#include "platform/Fonts.h"

TAbout* About = nullptr;

namespace {

// Who made the program, shown in the credits.
const char* const MakerName = "Velmora Viewer developers";
const char* const MakerContact = "velmora@example.org";
const char* const CreditsYear = "2026";

// Inner edge of the bevel frame on the right.
constexpr int FrameRight = 209;

QLabel* MakeLabel(QWidget* parent, const QString& text, int left, int top, int width, int height) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(left, top, width, height);
    // Clicks on a label stay with the label: only the box's own surface closes it.
    label->setAttribute(Qt::WA_NoMousePropagation);
    return label;
}

// Where the font on this system runs wider than the layout allows for, a
// label grows to the right, as far as the frame.
void FitText(QLabel* label) {
    const int needed = label->sizeHint().width();
    if (needed > label->width()) {
        label->resize(std::min(needed, FrameRight - label->x()), label->height());
    }
}

}  // namespace

TAbout::TAbout(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setWindowTitle(QStringLiteral("About"));
    setModal(true);
    setFixedSize(225, 209);
    setFont(platform::DialogFont());
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(157, 185, 235));  // $EBB99D
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    setAutoFillBackground(true);

    using platform::Bevel;
    Bevel1 = new Bevel(Bevel::Edge::Right, this);
    Bevel1->setGeometry(209, 8, 8, 193);

    Label1 = MakeLabel(this, QStringLiteral("Velmora Viewer"), 24, 24, 181, 22);
    Label1->setFont(platform::ArialFont(19, true));
    Label2 = MakeLabel(this, QStringLiteral("Version 1.5"), 136, 56, 62, 14);
    Label2->setFont(platform::ArialFont(11, true));
    Label3 = MakeLabel(this, QStringLiteral("By:"), 32, 96, 16, 14);
    Label3->setFont(platform::ArialFont(11, true));
    Label4 = MakeLabel(this, QString::fromUtf8(MakerName), 48, 112, 151, 15);
    Label4->setFont(platform::ArialFont(12, true));
    Label5 = MakeLabel(this, QString::fromUtf8(MakerContact), 48, 136, 139, 16);
    Label5->setFont(platform::ArialFont(13, false, true));
    QPalette blue = Label5->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    Label5->setPalette(blue);
    Label6 = MakeLabel(this, QString::fromUtf8(CreditsYear), 72, 176, 86, 13);

    for (QLabel* label : {Label1, Label2, Label3, Label4, Label5, Label6}) FitText(label);

    Image1 = MakeLabel(this, QString(), 24, 48, 49, 49);
    Image1->setPixmap(QPixmap(QStringLiteral(":/velmora.png")));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Bevel2 = new Bevel(Bevel::Edge::Top, this);
    Bevel2->setGeometry(8, 9, 209, 7);
    Bevel3 = new Bevel(Bevel::Edge::Left, this);
    Bevel3->setGeometry(8, 8, 9, 193);
    Bevel4 = new Bevel(Bevel::Edge::Top, this);
    Bevel4->setGeometry(8, 201, 209, 7);
}

TAbout::~TAbout() {
    if (About == this) About = nullptr;
}

void TAbout::showEvent(QShowEvent* event) {
    // Centred on the screen the first time, and at that same place after.
    if (!place_) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
        place_ = area.center() - QPoint(width() / 2, height() / 2);
    }
    move(*place_);
    QDialog::showEvent(event);
}

void TAbout::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        FormClick();
        return;
    }
    QDialog::mouseReleaseEvent(event);
}

void TAbout::FormClick() { reject(); }
