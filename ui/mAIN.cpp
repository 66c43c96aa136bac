#include "mAIN.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSlider>
#include <QTimer>
#include <chrono>

#include "AboutUnit.h"
#include "ColourByAction.h"
#include "DataExport.h"
#include "DataHint.h"
#include "ElementTip.h"
#include "FileWatch.h"
#include "FinishDrawing.h"
#include "GoToAction.h"
#include "OpenDialog.h"
#include "PictureActions.h"
#include "Render.h"
#include "ShowNumbers.h"
#include "ShowTinyCircles.h"
#include "StatisticsDialog.h"
#include "ViewZoom.h"
#include "platform/Drops.h"
#include "platform/FileNames.h"
#include "platform/Fonts.h"
#include "platform/Runtime.h"
#include "plotdata/ViewMapping.h"
#include "plotting/BusyWhileReading.h"
#include "plotting/FileRead.h"
#include "plotting/RunFile.h"

TForm1* Form1 = nullptr;

namespace {

constexpr int PanelWidth = 921;
constexpr int PanelHeight = 673;

QColor FromTColor(plotting::TColor color) { return QColor::fromRgb(platform::ToRgb(color)); }

template <typename Widget>
Widget* Place(Widget* widget, int left, int top, int width, int height) {
    widget->setGeometry(left, top, width, height);
    return widget;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, int left, int top, int width, int height) {
    auto* label = Place(new QLabel(text, parent), left, top, width, height);
    // Where the window's font runs wider than the layout allows for, the label
    // grows to the right rather than cut its text.
    const QSize needed = label->sizeHint();
    if (needed.width() > width) label->resize(needed.width(), height);
    return label;
}

QLineEdit* MakeReadOnlyEdit(QWidget* parent, const QString& text, const QString& accessibleName,
                            int left, int top, int width, int height) {
    auto* edit = Place(new QLineEdit(text, parent), left, top, width, height);
    edit->setReadOnly(true);
    edit->setAccessibleName(accessibleName);
    return edit;
}

platform::ImageView* MakeView(QWidget* parent, const QString& accessibleName, int left, int top,
                              int width, int height) {
    auto* view = Place(new platform::ImageView(parent), left, top, width, height);
    view->setAccessibleName(accessibleName);
    return view;
}

QPushButton* MakeButton(QWidget* parent, const QString& text, int left, int top, int width,
                        int height) {
    return Place(new QPushButton(text, parent), left, top, width, height);
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Velmora Viewer"));
    setWindowIcon(QIcon(QStringLiteral(":/velmora.png")));
    setFont(platform::DialogFont());
    QPalette background = palette();
    background.setColor(QPalette::Window, FromTColor(plotting::clCream));
    setPalette(background);
    setAutoFillBackground(true);
    setGeometry(227, 128, 668, 519);
    setAcceptDrops(true);
    BuildControls();
    BuildShortcuts();
    BuildPictureActions();
    BuildWatch();
}

TForm1::~TForm1() {
    if (Form1 == this) Form1 = nullptr;
}

void TForm1::BuildControls() {
    GroupBox1 = Place(new QGroupBox(this), 64, 0, PanelWidth, PanelHeight);
    QWidget* panel = GroupBox1;

    // In the order of creation: later controls lie above earlier ones, so the
    // centres and mesh views cover the circles view once they are aligned.
    Label6 = MakeLabel(panel, QStringLiteral("Number of Circles:"), 40, 96, 86, 13);
    Image1 = MakeView(panel, QStringLiteral("Circles view"), 224, 8, 689, 657);
    Label5 = MakeLabel(panel, QStringLiteral("Fast"), 40, 256, 20, 13);
    Label4 = MakeLabel(panel, QStringLiteral("Slow"), 152, 256, 23, 13);
    Label3 = MakeLabel(panel, QStringLiteral("Speed:"), 40, 208, 34, 13);
    Label2 = MakeLabel(panel, QStringLiteral("Y:"), 120, 152, 10, 13);
    Label1 = MakeLabel(panel, QStringLiteral("X:"), 40, 152, 10, 13);
    Image2 = MakeView(panel, QStringLiteral("Centers view"), 240, 64, 161, 233);
    Image2->hide();
    Image3 = MakeView(panel, QStringLiteral("Mesh view"), 232, 32, 105, 105);
    Image3->hide();
    Button2 = MakeButton(panel, QStringLiteral("Stop Drawing"), 48, 448, 121, 25);
    Button2->setEnabled(false);
    Edit1 = MakeReadOnlyEdit(panel, QString(), Label6->text(), 40, 112, 137, 21);
    Button1 = MakeButton(panel, QStringLiteral("Choose Input File"), 48, 416, 121, 25);

    RadioGroup1 = Place(new QGroupBox(QStringLiteral("Plot Type  "), panel), 40, 288, 137, 89);
    plotTypes_ = new QButtonGroup(this);
    const QStringList items{QStringLiteral("Circles"), QStringLiteral("Centers"),
                            QStringLiteral("Mesh")};
    for (int i = 0; i < items.size(); ++i) {
        auto* item = Place(new QRadioButton(items[i], RadioGroup1), 8, 18 + i * 22, 121, 20);
        plotTypes_->addButton(item, i);
    }
    plotTypes_->button(0)->setChecked(true);

    TrackBar1 = Place(new QSlider(Qt::Horizontal, panel), 32, 224, 153, 33);
    TrackBar1->setRange(0, 10);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setTickInterval(1);
    TrackBar1->setSingleStep(1);
    TrackBar1->setPageStep(2);
    TrackBar1->setValue(5);
    TrackBar1->setAccessibleName(Label3->text());

    YEdit = MakeReadOnlyEdit(panel, QStringLiteral("YEdit"), Label2->text(), 120, 168, 57, 21);
    XEdit = MakeReadOnlyEdit(panel, QStringLiteral("XEdit"), Label1->text(), 40, 168, 57, 21);
    AboutBtn = MakeButton(panel, QStringLiteral("About"), 48, 544, 121, 25);

    Label6->setBuddy(Edit1);
    Label3->setBuddy(TrackBar1);
    Label2->setBuddy(YEdit);
    Label1->setBuddy(XEdit);

    setTabOrder(Button2, Edit1);
    setTabOrder(Edit1, Button1);
    setTabOrder(Button1, plotTypes_->button(0));
    setTabOrder(plotTypes_->button(0), plotTypes_->button(1));
    setTabOrder(plotTypes_->button(1), plotTypes_->button(2));
    setTabOrder(plotTypes_->button(2), TrackBar1);
    setTabOrder(TrackBar1, YEdit);
    setTabOrder(YEdit, XEdit);
    setTabOrder(XEdit, AboutBtn);

    openDialog_ = std::make_unique<OpenDialog>(this);
    OpenDialog1 = openDialog_.get();

    const auto handle = [](auto handler) { return [handler] { platform::RunHandler(handler); }; };
    connect(Button1, &QPushButton::clicked, this, handle([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, handle([this] { Button2Click(); }));
    connect(AboutBtn, &QPushButton::clicked, this, handle([this] { AboutBtnClick(); }));
    connect(plotTypes_, &QButtonGroup::idClicked, this, handle([this] { RadioGroup1Click(); }));
    connect(Image1, &platform::ImageView::Clicked, this, handle([this] { Image1Click(); }));
    connect(Image1, &platform::ImageView::PointerMoved, this,
            [this](QPoint p) { platform::RunHandler([&] { Image1MouseMove(p); }); });
    connect(Image2, &platform::ImageView::PointerMoved, this,
            [this](QPoint p) { platform::RunHandler([&] { Image2MouseMove(p); }); });
}

void TForm1::BuildShortcuts() {
    // Keys for what the panel's buttons do, whichever control has the focus;
    // during a run they act at its pump points, like a click.
    const auto key = [this](const QKeySequence& keys, auto action) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [action] { platform::RunHandler(action); });
    };
    key(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { Button1->click(); });
    key(QKeySequence(Qt::Key_Escape), [this] {
        if (Button2->isEnabled()) Button2->click();
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });
    key(QKeySequence(Qt::Key_F1), [this] { AboutBtn->click(); });
}

void TForm1::BuildPictureActions() {
    Pictures = new PictureActions(
        this, [this] { return VisibleView(); }, [this] { return runFile_; });
    for (platform::ImageView* view : {Image1, Image2, Image3}) Pictures->AddView(view);
    Pictures->SetVectorWriter([this](platform::ImageView* view, const QString& path,
                                     plotting::VectorCanvas::Geometry geometry) {
        WriteVectorPicture(state_, view == Image1 ? 0 : view == Image2 ? 1 : 2, path, geometry);
    });
    Zoom = new ViewZoom(this, state_, {Image1, Image2, Image3});
    Exporter = new DataExport(this, state_, [this] { return runFile_; });
    Statistics =
        new StatisticsAction(this, [this](const QString& text) { return Finder->Go(text); });
    Pictures->AddMenuActions({Exporter->ExportAction(), Statistics->Action()});
    Pictures->AddMenuActions(Zoom->MenuActions());
    Tips = new ElementTip(this, state_, {Image1, Image2, Image3});
    Finder = new GoToAction(
        this, state_, *Zoom, {Image1, Image2, Image3}, [this] { return ItemIndex(); },
        [this](int view) { SetItemIndex(view); });
    Pictures->AddMenuActions({Finder->Action()});
    // Ctrl+F during a run reads the whole file ahead as a new file fitted
    // ahead is read (OpenAndRun): the window handles its events meanwhile,
    // and a file chosen or a close ends the reading.
    Zoom->SetExtentReader([this](const QString& path) {
        const std::uint64_t serial = state_.RunSerial;
        plotting::BusyWhileReading busy(*this);
        plotdata::TableOptions reading = state_.Reading;
        reading.Between = WhileReading(busy, serial);
        return plotting::FileExtent(platform::SystemName(path), reading);
    });
    Hints = new DataHint(this, state_, {Image1, Image2, Image3});
    connect(Zoom, &ViewZoom::Moved, this, [this] {
        Hints->Moved();
        ShowReadoutUnderPointer();
    });
    Numbers = new ShowNumbers(this, state_, *Zoom);
    TinyCircles = new ShowTinyCircles(this, state_, *Zoom);
    Pictures->AddMenuActions({Numbers->Action(), TinyCircles->Action()});
    Colours = new ColourByAction(this, state_, *Zoom, {Image1, Image2, Image3},
                                 [this] { return ItemIndex(); });
    // A run's circles coloured meanwhile: the whole file read ahead, as for Ctrl+F.
    Colours->SetRangeReader([this](const QString& path, plotting::ColourValue value) {
        const std::uint64_t serial = state_.RunSerial;
        plotting::BusyWhileReading busy(*this);
        plotdata::TableOptions reading = state_.Reading;
        reading.Between = WhileReading(busy, serial);
        return plotting::FileCircleRange(platform::SystemName(path), value, reading);
    });
    connect(Zoom, &ViewZoom::Moved, Colours, &ColourByAction::Moved);
    Pictures->AddMenuActions({Colours->Action()});
}

void TForm1::BuildWatch() {
    FileWatch::Window hooks;
    hooks.Busy = [this] { return runDepth_ > 0; };
    // The run under way leaves at its next pump point, as one superseded by
    // a newer run does.
    hooks.Supersede = [this] { ++state_.RunSerial; };
    // With no run under way, no file is open and nothing runs.
    hooks.Settle = [this] {
        if (runDepth_ > 0) return;
        state_.InputFile.CloseInput();
        SetRunning(false);
        state_.RunEnded = true;
    };
    hooks.Reload = [this](bool atOnce) { Reload(atOnce); };
    hooks.Closing = [this] { return closing_; };
    Watch = new FileWatch(this, state_, std::move(hooks));
    Finisher = new FinishDrawing(this);
    Pictures->AddMenuActions({Watch->ReloadAction(), Watch->WatchAction(), Finisher->Action()});
}

void TForm1::contextMenuEvent(QContextMenuEvent* event) {
    // The menu key, pressed wherever no control has a menu of its own.
    if (event->reason() == QContextMenuEvent::Keyboard) Pictures->ShowMenuOfShownView();
}

platform::ImageView* TForm1::VisibleView() const {
    switch (ItemIndex()) {
        case 1:
            return Image2;
        case 2:
            return Image3;
        default:
            return Image1;
    }
}

int TForm1::ItemIndex() const { return plotTypes_->checkedId(); }

void TForm1::SetItemIndex(int index) {
    if (QAbstractButton* item = plotTypes_->button(index)) item->setChecked(true);
    RadioGroup1Click();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    closing_ = false;
    // Shown again after being minimised, the window keeps the dialog's folder:
    // the start-up setting is made once.
    const bool first = !shown_;
    shown_ = true;
    platform::RunHandler([this, first] {
        if (first) FormShow();
        FormPaint();
    });
    if (first) {
        // The views' pictures, made once the window is idle; a run gives
        // every view the first one's place (AlignViews).
        QTimer::singleShot(0, this, [this] {
            for (platform::ImageView* view : {Image1, Image2, Image3}) {
                view->Canvas().PrepareAhead(Image1->size());
            }
        });
    }
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    // Local files only: a web address or a piece of text is refused, so the
    // pointer shows that it cannot be dropped here.
    if (!platform::DroppedFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QStringList files = platform::DroppedFiles(event->mimeData());
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    // Answered once the drop is over, so that the program it came from is not
    // kept waiting for the message or the whole run.
    if (files.size() > 1) {
        QMetaObject::invokeMethod(
            this, [] { platform::ShowException(QStringLiteral("Drop one file at a time")); },
            Qt::QueuedConnection);
        return;
    }
    ChooseFileSoon(files.first());
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    platform::RunHandler([this] { FormPaint(); });
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A run in progress ends at its next pump point; the program then ends
    // as soon as the run has unwound.
    if (runDepth_ > 0) closing_ = true;
    event->accept();
}

void TForm1::FormShow() { OpenDialog1->SetFolder(QCoreApplication::applicationDirPath()); }

void TForm1::FormPaint() {
    // Keeps the panel centred, rounding halves to the even neighbour; the
    // offsets go negative when the window is smaller than the panel.
    const auto centred = [](int client, int panel) {
        return plotdata::RoundToView(static_cast<double>(client - panel) / 2);
    };
    GroupBox1->move(centred(width(), GroupBox1->width()), centred(height(), GroupBox1->height()));
}

void TForm1::Button1Click() {
    AlignViews();
    const std::optional<QString> path = chooseFile_ ? chooseFile_() : OpenDialog1->Run();
    if (!path) return;
    OpenAndRun(*path);
}

void TForm1::ChooseFile(const QString& path) { ChooseAndRun(path, false); }

void TForm1::ChooseAndRun(const QString& path, bool atOnce) {
    AlignViews();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    OpenDialog1->Offer(absolute);
    OpenAndRun(absolute, atOnce);
}

void TForm1::ChooseFileSoon(const QString& path) {
    QMetaObject::invokeMethod(
        this, [this, path] { platform::RunHandler([&] { ChooseFile(path); }); },
        Qt::QueuedConnection);
}

void TForm1::Reload(bool atOnce) {
    const QString path = Watch->File();
    if (path.isEmpty()) return;
    Zoom->KeepNextFile(true);
    // Taken back when the file does not get as far as its run.
    struct Once {
        TForm1& form;
        ~Once() { form.Zoom->KeepNextFile(false); }
    } once{*this};
    ChooseAndRun(path, atOnce);
}

void TForm1::AlignViews() {
    Image2->setGeometry(Image1->geometry());
    Image3->setGeometry(Image1->geometry());
}

void TForm1::OpenAndRun(const QString& path, bool atOnce) {
    Watch->Follow(path);
    plotting::OpenRunFile(state_, platform::SystemName(path));
    openedFile_ = path;
    // Fitting a new file reads it once before the run: the window handles
    // its events meanwhile, as in a run, and a file chosen or a close then
    // ends the reading.
    bool fitted = false;
    {
        ++runDepth_;
        struct Depth {
            int& depth;
            ~Depth() { --depth; }
        } depth{runDepth_};
        const std::uint64_t serial = state_.RunSerial;
        {
            plotting::BusyWhileReading busy(*this);
            fitted = Zoom->StartFile(path, WhileReading(busy, serial)) &&
                     Colours->StartFile(path, WhileReading(busy, serial));
        }
        // A run begun meanwhile has the file now; after a close, nobody.
        if (!fitted && state_.RunSerial == serial) plotting::CloseRunFile(state_);
    }
    if (fitted) ShowCircles(atOnce);
}

std::function<bool()> TForm1::WhileReading(plotting::BusyWhileReading& busy, std::uint64_t serial) {
    return [this, &busy, serial] {
        busy.Check();
        PumpNow();
        return state_.RunSerial == serial && !closing_;
    };
}

void TForm1::Button2Click() { Button2->setEnabled(false); }

void TForm1::RadioGroup1Click() {
    switch (ItemIndex()) {
        case 0:
            Image2->hide();
            Image1->show();
            Image3->hide();
            break;
        case 1:
            Image1->hide();
            Image2->show();
            Image3->hide();
            break;
        case 2:
            Image2->hide();
            Image1->hide();
            Image3->show();
            break;
        default:
            break;
    }
}

void TForm1::Image1Click() { platform::Sleep(2000); }

void TForm1::Image1MouseMove(QPoint position) { ShowReadout(position); }

void TForm1::Image2MouseMove(QPoint position) { ShowReadout(position); }

void TForm1::ShowReadout(QPoint position) {
    const std::string separator = QLocale().decimalPoint().toStdString();
    const auto text = [&](double value) {
        return QString::fromStdString(plotdata::ReadoutText(value, separator));
    };
    XEdit->setText(text(state_.View.ViewToWorldX(position.x())));
    YEdit->setText(text(state_.View.ViewToWorldY(position.y())));
    // Long values show from their start, as they are read.
    XEdit->setCursorPosition(0);
    YEdit->setCursorPosition(0);
}

void TForm1::ShowReadoutUnderPointer() {
    // Over the circles or centres view, where the read-out works, and not
    // over something that covers it.
    const QPoint pointer = QCursor::pos();
    for (platform::ImageView* view : {Image1, Image2}) {
        if (view->isVisible() && QApplication::widgetAt(pointer) == view) {
            ShowReadout(view->mapFromGlobal(pointer));
        }
    }
}

void TForm1::AboutBtnClick() {
    if (About != nullptr) About->exec();
}

void TForm1::ShowCircles(bool atOnce) {
    ++runDepth_;
    struct RunGuard {
        TForm1& form;
        ~RunGuard() {
            --form.runDepth_;
            form.Finisher->RunEnded();
            form.Exporter->UpdateAction();
            form.ShowProgress(true);  // what the run did after its last frame, too
            form.Zoom->RunEnded();
            if (!form.closing_) form.Hints->RunEnded();
            if (!form.closing_) form.Colours->RunEnded();
        }
    } guard{*this};
    // Each run draws at the density of the screen the window is on now.
    for (platform::ImageView* view : {Image1, Image2, Image3}) view->Canvas().FollowScreen();
    // From here on the views hold this file's data, whatever comes of it.
    runFile_ = openedFile_;
    Hints->FileBegins();
    Finisher->RunBegins(atOnce);
    Statistics->FileBegins(runFile_);
    // A run that ends, however it ends, leaves its numbers on what it drew
    // (unless the window is closing); the run's own error is the one reported.
    try {
        plotting::ShowCircles(state_, *this);
    } catch (...) {
        try {
            if (!closing_) Numbers->RunEnded();
        } catch (...) {
        }
        throw;
    }
    if (!closing_) Numbers->RunEnded();
}

void TForm1::ShowProgress(bool final) {
    if (!final) Hints->Progress();
    Image1->ShowDrawing();
    Image2->ShowDrawing();
    Image3->ShowDrawing();
    // The count changes too fast to be read at every frame, and repainting its
    // field costs more than a frame of circles: it is shown a little less often.
    constexpr auto CountInterval = std::chrono::milliseconds(50);
    const auto now = std::chrono::steady_clock::now();
    if (pendingCount_ && (final || now - lastCountShown_ >= CountInterval)) {
        Edit1->setText(QString::number(*pendingCount_));
        pendingCount_.reset();
        lastCountShown_ = now;
    }
}

plotting::Canvas& TForm1::CirclesCanvas() { return Image1->Canvas(); }
plotting::Canvas& TForm1::CentersCanvas() { return Image2->Canvas(); }
plotting::Canvas& TForm1::MeshCanvas() { return Image3->Canvas(); }
std::int32_t TForm1::ViewWidth() { return Image1->width(); }
std::int32_t TForm1::ViewHeight() { return Image1->height(); }
bool TForm1::Running() { return Button2->isEnabled(); }
void TForm1::SetRunning(bool running) { Button2->setEnabled(running); }
int TForm1::SpeedPosition() { return TrackBar1->value(); }

// Shown with a coming frame: a new text at every circle would repaint the
// field far more often than anyone can read it.
void TForm1::ShowDrawnCount(std::int32_t count) { pendingCount_ = count; }

void TForm1::Pump() { pump_.Pump(); }

void TForm1::PumpNow() {
    pump_.Waited();
    pump_.Pump();
}

// Qt's busy cursor (an arrow with an hourglass), not the wait cursor: the
// window still answers while a big file is read.
void TForm1::ShowBusy(bool busy) {
    if (busy) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    } else {
        QGuiApplication::restoreOverrideCursor();
    }
}

void TForm1::Wait(int milliseconds) {
    // Finishing, the circles come at the pace of the pumps.
    if (Finisher->Finishing()) return;
    platform::Sleep(milliseconds);
    pump_.Waited();
}

bool TForm1::Closing() { return closing_; }
