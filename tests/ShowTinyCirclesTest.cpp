// "Show Tiny Circles" through the window's menu and velmora --render ...
// --tiny: a packing of circles of radius 0.47 view pixels, which draw
// nothing as designed, shows them only when asked.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QSlider>
#include <fstream>
#include <locale>

#include "WindowFixture.h"
#include "plotdata/ViewMapping.h"
#include "ui/ShowTinyCircles.h"

namespace {

using testing_support::WindowTest;

class ShowTinyCirclesTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        form->TrackBar1->setValue(0);
        Tiny()->setChecked(false);
    }
    void TearDown() override {
        Tiny()->setChecked(false);
        WindowTest::TearDown();
    }
    QAction* Tiny() { return form->TinyCircles->Action(); }
    QImage Circles() { return form->Image1->Canvas().Picture(); }

    // 12 x 12 circles of radius 0.47 view pixels, on every fourth pixel
    // around the view's centre.
    std::string TinyPacking() {
        const std::string path = dir.path().string() + "/tiny.ini";
        std::ofstream file(path);
        file.imbue(std::locale::classic());
        file.precision(17);
        file << "144\n";
        const double pixel = 1.0 / plotdata::PixelsPerUnit;
        for (int i = 0; i < 144; ++i) {
            file << 1 + (i % 12 - 6) * 4 * pixel << ' ' << (i / 12 - 6) * 4 * pixel << ' '
                 << 0.47 * pixel << '\n';
        }
        file << "0 0\n";
        return path;
    }
    static int Count(const QImage& picture, QRgb colour) {
        int n = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                n += (picture.pixel(x, y) & 0xFFFFFF) == colour;
        }
        return n;
    }
    // velmora --render FILE --view circles ARGUMENTS -o OUT; the picture.
    QImage Render(const std::string& file, QStringList arguments) {
        const QString out = QString::fromStdString(dir.path().string()) + "/render.png";
        QProcess program;
        program.start(VELMORA_PROGRAM, QStringList{"--render", QString::fromStdString(file),
                                                   "--view", "circles", "-o", out} +
                                           arguments);
        EXPECT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        return QImage(out).convertToFormat(QImage::Format_RGB32);
    }
};

// Off, the circles view is white but for its frame and axis, as designed,
// and --render draws the same; on, each circle is one pixel of its rim's
// colour (the last one's dark), in the view after the run and when it is
// drawn again, in --render --tiny, and in a run that begins with it on (it
// is remembered). Off again, every pixel is as before.
TEST_F(ShowTinyCirclesTest, APackingUnderHalfAPixelShowsOnlyWhenAsked) {
    EXPECT_EQ(Tiny()->text(), "Show Tiny Circles");
    EXPECT_TRUE(Tiny()->isCheckable());
    const std::string file = TinyPacking();
    Choose(file);
    ASSERT_EQ(form->Edit1->text(), "144");
    const QImage plain = Circles();
    EXPECT_EQ(Count(plain, 0xFF0000), 0);
    EXPECT_EQ(Count(plain, 0x000000), 0);
    EXPECT_EQ(Render(file, {}), plain);

    Tiny()->trigger();
    EXPECT_TRUE(QSettings().value("view/showTinyCircles").toBool());
    const QImage tiny = Circles();
    EXPECT_EQ(Count(tiny, 0xFF0000), 143);
    EXPECT_EQ(Count(tiny, 0x000000), 1);
    EXPECT_EQ(Render(file, {"--tiny"}), tiny);

    Tiny()->trigger();
    EXPECT_FALSE(QSettings().value("view/showTinyCircles").toBool());
    EXPECT_EQ(Circles(), plain);

    Tiny()->setChecked(true);
    about.reset();
    form.reset();
    WindowTest::SetUp();
    form->TrackBar1->setValue(0);
    EXPECT_TRUE(Tiny()->isChecked());
    Choose(file);
    EXPECT_EQ(Circles(), tiny);
}

}  // namespace
