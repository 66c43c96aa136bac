// "Show Numbers": the numbers written on the pictures, through the window's
// menu and through velmora --render ... --numbers, the same in PNG, SVG and
// PDF, never overlapping and never leaving the picture; off, nothing changes.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSlider>
#include <memory>
#include <vector>

#include "WindowFixture.h"
#include "platform/ImageCanvas.h"
#include "plotting/Labels.h"
#include "plotting/Redraw.h"
#include "ui/ShowNumbers.h"
#include "ui/ViewZoom.h"

namespace {

using testing_support::WindowTest;

// A number as a picture writes it: the left end of its baseline.
struct Written {
    int x, baseline;
    qint64 number;
    friend bool operator==(const Written&, const Written&) = default;
};

std::vector<Written> Matches(const QByteArray& document, const QString& pattern) {
    std::vector<Written> found;
    QRegularExpressionMatchIterator i =
        QRegularExpression(pattern).globalMatch(QString::fromLatin1(document));
    while (i.hasNext()) {
        const QRegularExpressionMatch m = i.next();
        found.push_back({m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toLongLong()});
    }
    return found;
}
std::vector<Written> InSvg(const QByteArray& svg) {
    return Matches(svg, R"re(<text x="(-?\d+)" y="(-?\d+)">(\d+)</text>)re");
}
std::vector<Written> InPdf(const QByteArray& pdf) {
    return Matches(pdf, R"re(1 0 0 -1 (-?\d+) (-?\d+) Tm \((\d+)\) Tj)re");
}
std::vector<Written> AsWritten(const std::vector<plotting::NumberText>& laid) {
    std::vector<Written> written;
    for (const auto& t : laid) {
        written.push_back({t.Left, t.Top + plotting::LabelDigitHeight, t.Number});
    }
    return written;
}

// A number's box in view pixels: its digits' grown by the margin.
QRect BoxOf(const Written& w) {
    const int digits = plotting::DigitCount(w.number);
    return QRect(QPoint(w.x - 1, w.baseline - plotting::LabelDigitHeight - 1),
                 QPoint(w.x + digits * plotting::LabelDigitAdvance, w.baseline));
}

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// velmora --render FILE ARGUMENTS, with no display; its exit code.
int Render(const QString& file, const QStringList& arguments) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    program.setProcessEnvironment(environment);
    program.start(VELMORA_PROGRAM, QStringList{"--render", file} + arguments);
    EXPECT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.readAllStandardError(), "");
    return program.exitCode();
}

// The boxes (in view pixels) of the pixels that differ between two pictures
// of a density, each a connected group (touching at corners too).
std::vector<QRectF> ChangedGroups(const QImage& a, const QImage& b) {
    const int w = a.width(), h = a.height();
    std::vector<char> changed(static_cast<std::size_t>(w) * h), seen(changed.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) changed[y * w + x] = a.pixel(x, y) != b.pixel(x, y);
    }
    const double ratio = a.devicePixelRatio();
    std::vector<QRectF> groups;
    for (int start = 0; start < w * h; ++start) {
        if (!changed[start] || seen[start]) continue;
        int x0 = w, y0 = h, x1 = -1, y1 = -1;
        std::vector<int> stack{start};
        seen[start] = 1;
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            const int x = p % w, y = p / w;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const int q = ny * w + nx;
                    if (changed[q] && !seen[q]) seen[q] = 1, stack.push_back(q);
                }
            }
        }
        groups.push_back(QRectF(x0 / ratio, y0 / ratio, (x1 + 1 - x0) / ratio, (y1 + 1 - y0) / ratio));
    }
    return groups;
}

// The same numbers, at the same places, in PNG (at two densities), SVG and
// PDF; on the PNG's pixels every group of changed pixels lies inside one
// number's box, every box holds some, and no two boxes share a pixel or
// leave the picture. A crowded mesh shows none.
TEST_F(WindowTest, NumbersAreTheSameInEveryKindOfPictureAndNeverOverlap) {
    const QString folder = QString::fromStdString(dir.Folder());
    const QString hexagonal = VELMORA_EXAMPLES "/hexagonal-packing.ini";
    for (const char* view : {"mesh", "circles", "centers"}) {
        SCOPED_TRACE(view);
        const QStringList asked{"--view", view, "--fit", "--size", "500x400"};
        ASSERT_EQ(Render(hexagonal, asked + QStringList{"--numbers", "-o", folder + "/n.svg"}), 0);
        ASSERT_EQ(Render(hexagonal, asked + QStringList{"--numbers", "-o", folder + "/n.pdf"}), 0);
        const std::vector<Written> svg = InSvg(Read(folder + "/n.svg"));
        EXPECT_EQ(InPdf(Read(folder + "/n.pdf")), svg);
        // Every circle's number; in the mesh view every node's and triangle's
        // but those of the nodes at the right edge, beside which the fitted
        // view has no room.
        EXPECT_EQ(svg.size(), std::string(view) == "mesh" ? 72u + 112u - 14u : 72u);
        const QRect picture(0, 0, 500, 400);
        for (std::size_t i = 0; i < svg.size(); ++i) {
            EXPECT_TRUE(picture.contains(BoxOf(svg[i])));
            for (std::size_t j = i + 1; j < svg.size(); ++j) {
                EXPECT_FALSE(BoxOf(svg[i]).intersects(BoxOf(svg[j]))) << i << " " << j;
            }
        }
        for (const char* scale : {"1", "2"}) {
            SCOPED_TRACE(scale);
            const QStringList raster = asked + QStringList{"--scale", scale, "-o"};
            ASSERT_EQ(Render(hexagonal, raster + QStringList{folder + "/plain.png"}), 0);
            ASSERT_EQ(Render(hexagonal, QStringList{"--numbers"} + raster + QStringList{folder + "/n.png"}), 0);
            QImage plain(folder + "/plain.png"), numbered(folder + "/n.png");
            const double ratio = std::atof(scale);
            plain.setDevicePixelRatio(ratio);
            numbered.setDevicePixelRatio(ratio);
            std::vector<int> inBox(svg.size(), 0);
            for (const QRectF& group : ChangedGroups(plain, numbered)) {
                int holders = 0;
                for (std::size_t i = 0; i < svg.size(); ++i) {
                    if (QRectF(BoxOf(svg[i]).topLeft(), BoxOf(svg[i]).size()).contains(group)) {
                        ++holders, ++inBox[i];
                    }
                }
                EXPECT_EQ(holders, 1) << group.x() << "," << group.y() << " " << group.width()
                                    << "x" << group.height();
            }
            for (std::size_t i = 0; i < svg.size(); ++i) EXPECT_GT(inBox[i], 0) << svg[i].number;
            // Each box is cleared before its number is written: no black
            // side of a triangle runs through the digits (they are never
            // black themselves).
            for (const Written& w : svg) {
                const QRect box = BoxOf(w);
                int black = 0;
                for (int y = int(box.top() * ratio); y <= int((box.bottom() + 1) * ratio) - 1; ++y) {
                    for (int x = int(box.left() * ratio); x <= int((box.right() + 1) * ratio) - 1; ++x) {
                        black += (numbered.pixel(x, y) & 0xFFFFFF) == 0;
                    }
                }
                EXPECT_EQ(black, 0) << w.number;
            }
        }
    }
    // 300 x 300 nodes, fitted: a crowd, and so the picture without numbers.
    const QString crowd = QString::fromStdString(Packing(300, 300, true, "crowd.ini", false));
    const QStringList fitted{"--fit", "-o"};
    ASSERT_EQ(Render(crowd, fitted + QStringList{folder + "/plain.png"}), 0);
    ASSERT_EQ(Render(crowd, QStringList{"--numbers"} + fitted + QStringList{folder + "/n.png"}), 0);
    EXPECT_EQ(QImage(folder + "/n.png"), QImage(folder + "/plain.png"));
    ASSERT_EQ(Render(crowd, QStringList{"--numbers"} + fitted + QStringList{folder + "/n.svg"}), 0);
    EXPECT_TRUE(InSvg(Read(folder + "/n.svg")).empty());
}

class NumbersTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        form->TrackBar1->setValue(0);
        Numbers()->setChecked(false);
    }
    void TearDown() override {
        Numbers()->setChecked(false);
        WindowTest::TearDown();
    }
    QAction* Numbers() { return form->Numbers->Action(); }
    std::vector<QImage> Shown() {
        return {form->Image1->Canvas().Picture(), form->Image2->Canvas().Picture(),
                form->Image3->Canvas().Picture()};
    }
    // The three views' pictures as the redraw of the run's state makes them
    // on fresh canvases.
    std::vector<QImage> DrawnAfresh() {
        std::vector<std::unique_ptr<platform::ImageCanvas>> canvases;
        for (platform::ImageView* view : {form->Image1, form->Image2, form->Image3}) {
            canvases.push_back(std::make_unique<platform::ImageCanvas>(
                [view] { return view->Canvas().ViewSize(); }));
        }
        plotting::DrawAgain(form->State(), *canvases[0], *canvases[1], *canvases[2]);
        std::vector<QImage> pictures;
        for (const auto& canvas : canvases) pictures.push_back(canvas->Picture());
        return pictures;
    }
};

// The menu's "Show Numbers" writes the numbers on every view at once, at
// every zoom, in what is saved too, and is remembered; a run that ends with
// it on is drawn with them. Off again, every pixel is as before.
TEST_F(NumbersTest, TheMenuActionWritesThemAndIsRemembered) {
    EXPECT_EQ(Numbers()->text(), "Show Numbers");
    EXPECT_TRUE(Numbers()->isCheckable());
    const QString hexagonal = VELMORA_EXAMPLES "/hexagonal-packing.ini";
    Choose(hexagonal.toStdString());
    const std::vector<QImage> plain = Shown();
    EXPECT_FALSE(form->State().ShowNumbers);

    Numbers()->trigger();
    EXPECT_TRUE(QSettings().value("view/showNumbers").toBool());
    EXPECT_TRUE(form->State().ShowNumbers);
    const std::vector<QImage> numbered = Shown();
    for (int v = 0; v < 3; ++v) EXPECT_NE(numbered[v], plain[v]) << v;
    EXPECT_EQ(numbered, DrawnAfresh());
    // What --render --numbers writes of the view.
    const QString png = QString::fromStdString(dir.Folder()) + "/mesh.png";
    ASSERT_EQ(Render(hexagonal, {"--view", "mesh", "--numbers", "-o", png}), 0);
    EXPECT_EQ(QImage(png).convertToFormat(QImage::Format_RGB32), numbered[2]);
    // Saved as SVG: the numbers of the layout, as text.
    const QString svg = QString::fromStdString(dir.Folder()) + "/saved.svg";
    form->Pictures->SetNameChooser([svg] { return svg; });
    form->Pictures->Save(form->Image3);
    EXPECT_EQ(InSvg(Read(svg)), AsWritten(plotting::LayOutNumbers(form->State(), 2)));
    // Zoomed in, still written.
    form->Zoom->ZoomBy(ViewZoom::NotchFactor);
    EXPECT_EQ(Shown(), DrawnAfresh());
    form->Zoom->ShowDesigned();
    EXPECT_EQ(Shown(), numbered);

    Numbers()->trigger();
    EXPECT_FALSE(QSettings().value("view/showNumbers").toBool());
    EXPECT_EQ(Shown(), plain);

    // Remembered; a new run ends with its numbers.
    Numbers()->setChecked(true);
    about.reset();
    form.reset();
    WindowTest::SetUp();
    form->TrackBar1->setValue(0);
    EXPECT_TRUE(Numbers()->isChecked());
    EXPECT_TRUE(form->State().ShowNumbers);
    Choose(hexagonal.toStdString());
    EXPECT_EQ(Shown(), numbered);
}

// A run ended by closing the window is not drawn again with its numbers:
// its views keep what it drew.
TEST_F(NumbersTest, ClosingTheWindowDuringARunWritesNone) {
    Numbers()->setChecked(true);
    Soon([&] { form->close(); }, 20);
    Choose(Packing(30, 30));
    ASSERT_FALSE(form->isVisible());
    ASSERT_LT(form->Edit1->text().toInt(), 900);
    const std::vector<QImage> withNumbers = DrawnAfresh();
    form->State().ShowNumbers = false;
    const std::vector<QImage> shapes = DrawnAfresh();
    EXPECT_NE(withNumbers[0], shapes[0]);  // numbers there were to write
    EXPECT_EQ(Shown(), shapes);
}

}  // namespace
