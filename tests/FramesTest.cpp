// velmora --frames FILE -o DIR: the frames are the pictures the window shows
// at the same step of the same run, pixel for pixel.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSlider>

#include <string>
#include <tuple>
#include <vector>

#include "WindowFixture.h"
#include "ui/Frames.h"
#include "ui/ViewZoom.h"

namespace {

using testing_support::WindowTest;

struct Program {
    int exitCode = -1;
    QString errors;
};

// The program with no display at all.
Program RunFrames(const QStringList& arguments) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    program.setProcessEnvironment(environment);
    program.start(VELMORA_PROGRAM, QStringList{"--frames"} + arguments);
    EXPECT_TRUE(program.waitForFinished(60000));
    return {program.exitCode(), QString::fromLocal8Bit(program.readAllStandardError())};
}

QStringList Names(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

// A film of one view (or the circles, then the mesh), and where its frames
// fall in the run: a circle frame after every `every` circles, a mesh frame
// after every `every` triangles (0: the default steps).
struct Film {
    const char* name;
    QStringList options;
    int circlesView;  // 0 circles, 1 centres, -1 none
    bool mesh;
    int every;
    QString folder;
    // What went wrong: the run's counts where a frame differs, or is missing.
    std::vector<std::string> faults;
    int compared = 0;

    int CircleStep() const { return every > 0 ? every : 1; }
    std::int64_t MeshStep(std::size_t triangles) const {
        return every > 0 ? every : MeshFrameStep(triangles);
    }
    int CircleFrames(std::size_t circles) const {
        if (circlesView < 0) return 0;
        return static_cast<int>((circles + CircleStep() - 1) / CircleStep());
    }
    void Compare(std::int64_t frame, const QImage& shown, const std::string& step) {
        ++compared;
        const QImage written = QImage(FrameName(folder, frame));
        if (written.isNull()) {
            faults.push_back(step + ": no frame " + std::to_string(frame));
        } else if (written.convertToFormat(QImage::Format_RGB32) != shown) {
            faults.push_back(step + ": frame " + std::to_string(frame) + " differs");
        }
    }
};

// The window, looked at by the test at every pump point of its run, where
// the window itself handles its events only now and then.
class LookedAtForm : public TForm1 {
public:
    std::function<void()> OnPump;

private:
    void Pump() override {
        if (OnPump) OnPump();
        QCoreApplication::processEvents();
    }
};

class FramesTest : public WindowTest {
protected:
    std::unique_ptr<TForm1> MakeForm() override {
        auto looked = std::make_unique<LookedAtForm>();
        window = looked.get();
        return looked;
    }

    // Runs `file` in the window, at the fastest speed, comparing what the
    // views show after every circle and every triangle with the frames of
    // each film, then the finished views with the last frames.
    void CompareWithTheWindow(const std::string& file, std::vector<Film>& films) {
        form->TrackBar1->setValue(0);
        const plotting::PlotState& state = form->State();
        platform::ImageView* circleViews[] = {form->Image1, form->Image2};
        window->OnPump = [&] {
            if (state.MeshBegun) {
                const std::size_t t = state.TrianglesDrawn, m = state.Triangles.size();
                for (Film& film : films) {
                    if (!film.mesh || t == 0) continue;
                    const std::int64_t step = film.MeshStep(m);
                    if (t % step != 0 && t != m) continue;
                    film.Compare(film.CircleFrames(state.Circles.size()) + (t + step - 1) / step,
                                 form->Image3->Canvas().Picture(), "triangle " + std::to_string(t));
                }
            } else if (!state.LastCircleRedrawn) {
                // After circle c, before its count is shown; the last one
                // is filmed with its final rim, once the run has ended.
                const std::size_t c = state.Circles.size();
                for (Film& film : films) {
                    if (film.circlesView < 0 || c == 0 ||
                        c == static_cast<std::size_t>(state.CircleCount) ||
                        c % film.CircleStep() != 0) {
                        continue;
                    }
                    film.Compare(c / film.CircleStep(),
                                 circleViews[film.circlesView]->Canvas().Picture(),
                                 "circle " + std::to_string(c));
                }
            }
        };
        Choose(file);
        window->OnPump = nullptr;
        for (Film& film : films) {
            SCOPED_TRACE(film.name);
            const int circleFrames = film.CircleFrames(state.Circles.size());
            const bool meshDrawn = film.mesh && state.TrianglesDrawn > 0;
            const std::int64_t step = film.MeshStep(state.Triangles.size());
            const std::int64_t meshFrames =
                meshDrawn ? (static_cast<std::int64_t>(state.TrianglesDrawn) + step - 1) / step : 0;
            std::int64_t frames = circleFrames + meshFrames;
            if (frames == 0 && boxes.empty()) frames = 1;  // the empty view
            EXPECT_EQ(Names(film.folder).size(), static_cast<std::size_t>(frames));
            if (frames == 0) continue;
            const platform::ImageView* last =
                meshDrawn || film.circlesView < 0 ? form->Image3 : circleViews[film.circlesView];
            film.Compare(frames, last->Canvas().Picture(), "end");
            EXPECT_EQ(film.faults, std::vector<std::string>{});
        }
    }

    Film MakeFilm(const char* name, const std::string& file, QStringList options, int every = 0) {
        const QString folder = QString::fromStdString(dir.Folder()) + "/" + name;
        const int view = options.contains("centers") ? 1 : options.contains("mesh") ? -1 : 0;
        const bool mesh = !options.contains("circles") && !options.contains("centers");
        if (every > 0) options << "--every" << QString::number(every);
        RunFrames(QStringList{QString::fromStdString(file), "-o", folder} + options);
        return {name, options, view, mesh, every, folder, {}, 0};
    }

    LookedAtForm* window = nullptr;
};

TEST_F(FramesTest, TheExamplesFramesAreTheWindowsPictures) {
    const std::string hexagonal = VELMORA_EXAMPLES "/hexagonal-packing.ini";
    std::vector<Film> films = {
        MakeFilm("run", hexagonal, {}),
        MakeFilm("centers", hexagonal, {"--view", "centers"}),
        MakeFilm("mesh", hexagonal, {"--view", "mesh"}),
        MakeFilm("every-10", hexagonal, {}, 10),
    };
    CompareWithTheWindow(hexagonal, films);
    EXPECT_EQ(films[0].compared, 71 + 112 + 1);  // every circle but the last, every triangle

    const std::string two = VELMORA_EXAMPLES "/two-circles.ini";
    std::vector<Film> small = {
        MakeFilm("two", two, {}),
        MakeFilm("two-every-5", two, {}, 5),
        MakeFilm("two-circles", two, {"--view", "circles"}),
    };
    CompareWithTheWindow(two, small);
    EXPECT_EQ(Names(small[0].folder),
              (QStringList{"frame-000001.png", "frame-000002.png", "frame-000003.png"}));
    EXPECT_EQ(Names(small[1].folder).size(), 2);  // the circles, then the triangle

    // Fitted ahead to the whole file, as the window fits a new file.
    form->Zoom->SetFitNewFiles(true);
    std::vector<Film> fitted = {MakeFilm("fitted", hexagonal, {"--fit"}, 7)};
    CompareWithTheWindow(hexagonal, fitted);
    EXPECT_NE(form->State().View.Scale, plotdata::PixelsPerUnit);
}

// A mesh of more than 600 triangles takes two a frame, or what --every says.
// Read in parts by the window (and drawn at once when read), the last frame
// is its finished picture.
TEST_F(FramesTest, AMeshsFramesAreTheWindowsPictures) {
    const std::string file = Packing(20, 20, true, "mesh.ini", false);
    std::vector<Film> films = {
        MakeFilm("mesh", file, {}),
        MakeFilm("every-100", file, {"--view", "mesh"}, 100),
    };
    CompareWithTheWindow(file, films);
    EXPECT_EQ(MeshFrameStep(form->State().Triangles.size()), 2);
    EXPECT_EQ(films[0].compared, 361 + 1);

    form->State().ParallelFrom = 0;
    form->State().Reading.PartBytes = 1024;
    films = {MakeFilm("in-parts", file, {})};
    CompareWithTheWindow(file, films);
}

// A broken file: the frames up to the error, the last of them what the
// window is left with, and the error box's two lines.
TEST_F(FramesTest, ABrokenFileLeavesItsFramesUpToTheError) {
    const std::string file = VELMORA_EXAMPLES "/broken-record.ini";
    const QString folder = QString::fromStdString(dir.Folder()) + "/broken";
    const Program program = RunFrames({QString::fromStdString(file), "-o", folder});
    EXPECT_EQ(program.exitCode, 1);
    EXPECT_EQ(program.errors,
              "Invalid numeric input.\nLine 5, column 1: \"1,25\" is not a number (circle 4, "
              "field x)\n");
    std::vector<Film> films = {{"broken", {}, 0, true, 0, folder, {}, 0},
                               MakeFilm("broken-every-2", file, {}, 2)};
    CompareWithTheWindow(file, films);
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(Names(folder).size(), 3);
    EXPECT_EQ(Names(films[1].folder).size(), 2);  // after circle 2, and circle 3 at the error
}

// A file another program wrote (or the program's own export) is filmed as
// the same data in a file of the program's own: frame for frame, byte for
// byte.
TEST(FramesFolderTest, AFileOfAnotherKindIsFilmedAsTheSameDataOfOurOwn) {
    testing_support::TempDir dir;
    const QString folder = QString::fromStdString(dir.Folder());
    const QString meshes = VELMORA_TEST_DATA "/meshes/";
    const QString hexagonal = VELMORA_EXAMPLES "/hexagonal-packing.ini";
    QProcess exporter;
    exporter.start(VELMORA_PROGRAM, {"--export", hexagonal, "-o", folder + "/hexagonal.vtu"});
    ASSERT_TRUE(exporter.waitForFinished(60000));
    ASSERT_EQ(exporter.exitCode(), 0);
    // A mesh big enough to be read in parts and drawn on every core in the
    // window, which a film draws triangle by triangle all the same.
    const QString big = folder + "/big.ini";
    {
        std::FILE* file = std::fopen(big.toLocal8Bit().constData(), "wb");
        ASSERT_NE(file, nullptr);
        tools::PackingOptions options;
        options.Rows = options.Cols = 190;
        options.Circles = false;
        tools::WritePacking(options, file);
        std::fclose(file);
    }
    exporter.start(VELMORA_PROGRAM, {"--export", big, "-o", folder + "/big.vtu"});
    ASSERT_TRUE(exporter.waitForFinished(60000));
    ASSERT_EQ(exporter.exitCode(), 0);
    const std::vector<std::tuple<QString, QStringList, QString>> cases = {
        {meshes + "square.ini",
         {meshes + "square.off", meshes + "square.node", meshes + "square-41.msh",
          meshes + "square-22-bin.msh"},
         "7"},
        {hexagonal, {folder + "/hexagonal.vtu"}, "7"},
        {big, {folder + "/big.vtu"}, "20000"},
    };
    for (const auto& [ours, others, every] : cases) {
        const QString film = folder + "/" + QFileInfo(ours).fileName() + ".film";
        ASSERT_EQ(RunFrames({ours, "-o", film, "--every", every}).exitCode, 0);
        const QStringList names = Names(film);
        ASSERT_GT(names.size(), 1);
        for (const QString& other : others) {
            SCOPED_TRACE(other.toStdString());
            const QString otherFilm = film + "-" + QFileInfo(other).fileName();
            const Program program = RunFrames({other, "-o", otherFilm, "--every", every});
            ASSERT_EQ(program.exitCode, 0) << program.errors.toStdString();
            ASSERT_EQ(Names(otherFilm), names);
            for (const QString& name : names) {
                QFile a(film + "/" + name), b(otherFilm + "/" + name);
                ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
                EXPECT_EQ(a.readAll(), b.readAll()) << name.toStdString();
            }
        }
    }
}

// The folder is made when missing; a film replaces an earlier one whole (its
// frames of higher numbers too) and leaves other files; a run that writes no
// frame leaves the folder as it was; a folder that cannot be made is told.
TEST(FramesFolderTest, AFilmReplacesAnEarlierOne) {
    testing_support::TempDir dir;
    const QString folder = QString::fromStdString(dir.Folder()) + "/films/two";
    const QString two = VELMORA_EXAMPLES "/two-circles.ini";
    Program program = RunFrames({VELMORA_EXAMPLES "/hexagonal-packing.ini", "-o", folder});
    EXPECT_EQ(program.exitCode, 0) << program.errors.toStdString();
    EXPECT_EQ(Names(folder).size(), 72 + 112);
    dir.Write("films/two/notes.txt", "kept");
    dir.Write("films/two/frame-1.png", "not a frame of a film");

    program = RunFrames({VELMORA_EXAMPLES "/missing.ini", "-o", folder});
    EXPECT_EQ(program.exitCode, 1);
    EXPECT_EQ(Names(folder).size(), 72 + 112 + 2);

    program = RunFrames({two, "-o", folder});
    EXPECT_EQ(program.exitCode, 0) << program.errors.toStdString();
    EXPECT_EQ(Names(folder), (QStringList{"frame-000001.png", "frame-000002.png",
                                          "frame-000003.png", "frame-1.png", "notes.txt"}));

    const QString file = QString::fromStdString(dir.Write("a-file", "x"));
    program = RunFrames({two, "-o", file});
    EXPECT_EQ(program.exitCode, 1);
    EXPECT_EQ(program.errors, "Cannot save the frames: Not a directory.\nFolder: " + file + "\n");
}

}  // namespace

// At a density of 2 (smooth shapes, of many colours) the last frames of the
// circles and of the mesh are the pictures --render writes of the finished
// run.
TEST(FramesFolderTest, AtADensityOf2TheLastFramesAreTheFinishedPictures) {
    testing_support::TempDir dir;
    const QString folder = QString::fromStdString(dir.Folder());
    const QString file = VELMORA_EXAMPLES "/hexagonal-packing.ini";
    const Program program = RunFrames(
        {file, "-o", folder + "/film", "--scale", "2", "--size", "400x300", "--every", "1000"});
    EXPECT_EQ(program.exitCode, 0) << program.errors.toStdString();
    ASSERT_EQ(Names(folder + "/film").size(), 2);
    for (const auto& [view, frame] : {std::pair{"circles", 1}, std::pair{"mesh", 2}}) {
        SCOPED_TRACE(view);
        const QString out = folder + "/" + view + ".png";
        QProcess render;
        render.start(VELMORA_PROGRAM, {"--render", file, "--view", view, "--scale", "2", "--size",
                                       "400x300", "-o", out});
        ASSERT_TRUE(render.waitForFinished(20000));
        const QImage rendered = QImage(out).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(rendered.size(), QSize(800, 600));
        EXPECT_EQ(QImage(FrameName(folder + "/film", frame)).convertToFormat(QImage::Format_RGB32),
                  rendered);
    }
}

// A frame's PNG holds its pixels exactly, with a palette for a picture of at
// most 256 colours and without one beyond.
TEST(FrameEncodingTest, APictureComesBackExactly) {
    for (const int colours : {1, 5, 256, 257, 5000}) {
        SCOPED_TRACE(colours);
        QImage picture(120, 90, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const int c = (y * picture.width() + x) % colours;
                picture.setPixel(x, y, qRgb(c % 256, (c * 7) % 256, 255 - c / 256));
            }
        }
        QByteArray encoded;
        QString reason;
        ASSERT_TRUE(EncodeFrame(picture, encoded, reason)) << reason.toStdString();
        const QImage decoded = QImage::fromData(encoded, "PNG");
        // The colour type in the PNG's header: 3 for a palette.
        EXPECT_EQ(encoded.at(25) == 3, colours <= 256) << int(encoded.at(25));
        EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), picture);
    }
}
