// The main window: the control panel, the three views, and the plot run that
// the "Choose Input File" button starts.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/EventPump.h"
#include "platform/ImageView.h"
#include "plotting/PlotRun.h"

namespace plotting {
class BusyWhileReading;
}

class ColourByAction;
class DataExport;
class ElementTip;
class FileWatch;
class FinishDrawing;
class GoToAction;
class DataHint;
class OpenDialog;
class PictureActions;
class ShowNumbers;
class ShowTinyCircles;
class StatisticsAction;
class ViewZoom;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

class TForm1 : public QWidget, private plotting::PlotHost {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Controls, under the names the rest of the program knows them by.
    QGroupBox* GroupBox1;
    QLabel* Label6;
    platform::ImageView* Image1;
    QLabel* Label5;
    QLabel* Label4;
    QLabel* Label3;
    QLabel* Label2;
    QLabel* Label1;
    platform::ImageView* Image2;
    platform::ImageView* Image3;
    QPushButton* Button2;
    QLineEdit* Edit1;
    QPushButton* Button1;
    QGroupBox* RadioGroup1;
    QSlider* TrackBar1;
    QLineEdit* YEdit;
    QLineEdit* XEdit;
    QPushButton* AboutBtn;
    OpenDialog* OpenDialog1;

    // The views' context menu and the picture keys.
    PictureActions* Pictures;
    // Zoom, pan and fit of the three views.
    ViewZoom* Zoom;
    // The data of the last run, into a file for ParaView.
    DataExport* Exporter;
    // "Data Statistics…" of the file the views show.
    StatisticsAction* Statistics;
    // What a view shows under the pointer, as its tool tip.
    ElementTip* Tips;
    // Go To an element by its number, or a world point.
    GoToAction* Finder;
    // The word over a view that shows nothing of its file.
    DataHint* Hints;
    // "Show Numbers" in the views' menu.
    ShowNumbers* Numbers;
    // "Colour By" in the views' menu.
    ColourByAction* Colours;
    // "Reload" (F5) and "Reload When Changed".
    FileWatch* Watch;
    // "Finish Drawing" (Ctrl+Enter): the rest of a run without its waits.
    FinishDrawing* Finisher;
    // "Show Tiny Circles" in the views' menu.
    ShowTinyCircles* TinyCircles;

    // The plot type: 0 circles, 1 centres, 2 mesh.
    int ItemIndex() const;
    void SetItemIndex(int index);

    // The state shared with the plot run.
    plotting::PlotState& State() { return state_; }

    // Replaces the open dialog, for tests: returns the chosen path, or nothing
    // when the user cancels. An empty function restores the dialog.
    using FileChooser = std::function<std::optional<QString>()>;
    void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }

    platform::ImageView* VisibleView() const;

    // Runs a file as if it had been chosen in the open dialog: the views are
    // laid together, the dialog will start in the file's folder and offer it,
    // and a run in progress gives way to the new one. For a file named on the
    // command line, dropped on the window or opened from the desktop.
    void ChooseFile(const QString& path);
    // The same, once the events now pending have been handled.
    void ChooseFileSoon(const QString& path);
    // Runs the file chosen last again, as if chosen, with the view kept
    // (unless new files are fitted); `atOnce` draws it without waits.
    void Reload(bool atOnce = false);

    // Handlers.
    void FormShow();
    void FormPaint();
    void Button1Click();
    void Button2Click();
    void RadioGroup1Click();
    void Image1Click();
    void Image1MouseMove(QPoint position);
    void Image2MouseMove(QPoint position);
    void AboutBtnClick();

    // `atOnce`: drawn without waits from its start.
    void ShowCircles(bool atOnce = false);

protected:
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // What the plot run needs of the window.
    plotting::Canvas& CirclesCanvas() override;
    plotting::Canvas& CentersCanvas() override;
    plotting::Canvas& MeshCanvas() override;
    std::int32_t ViewWidth() override;
    std::int32_t ViewHeight() override;
    bool Running() override;
    void SetRunning(bool running) override;
    int SpeedPosition() override;
    void ShowDrawnCount(std::int32_t count) override;
    void Pump() override;
    void PumpNow() override;
    void ShowBusy(bool busy) override;
    void Wait(int milliseconds) override;
    bool Closing() override;

    void BuildControls();
    void BuildShortcuts();
    void BuildPictureActions();
    void AlignViews();
    void BuildWatch();
    // ChooseFile, the run drawn without waits when `atOnce`.
    void ChooseAndRun(const QString& path, bool atOnce);
    // Opens the input file and runs it. Only this file's run is drawn at
    // once: another chosen while it is read ahead runs as it was asked.
    void OpenAndRun(const QString& path, bool atOnce = false);
    // Asked between the parts of a file read ahead of its run: shows the
    // window busy and handles its events; false once another run has begun
    // (its serial is no longer `serial`) or the window is closing.
    std::function<bool()> WhileReading(plotting::BusyWhileReading& busy, std::uint64_t serial);
    // Shows what the run drew and counted since the last frame; `final` at the
    // end of a run shows all of it.
    void ShowProgress(bool final = false);
    void ShowReadout(QPoint position);
    // The read-out of the point under a still pointer, after the picture has
    // moved under it.
    void ShowReadoutUnderPointer();

    plotting::PlotState state_;
    platform::EventPump pump_{[this] { ShowProgress(); }};
    std::optional<std::int32_t> pendingCount_;
    std::chrono::steady_clock::time_point lastCountShown_{};
    QButtonGroup* plotTypes_ = nullptr;
    std::unique_ptr<OpenDialog> openDialog_;
    FileChooser chooseFile_;
    bool closing_ = false;
    bool shown_ = false;
    int runDepth_ = 0;
    // The file opened last, and the one whose data the views hold (the one
    // a save or an export names itself after): a file that fails to open
    // or to be read ahead leaves the views, and so the name, as they were.
    QString openedFile_, runFile_;
};

extern TForm1* Form1;
