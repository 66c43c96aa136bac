/*
 * Shows one file's statistics, read on a worker thread and handed back to the window's thread.
 * Read stops and joins any earlier reading, clears the widgets and starts a thread that fills an
 * Outcome; Show then takes that Outcome through a queued call. A serial number, raised at each
 * reading, lets Show drop a result that was posted before a newer reading began. The histograms
 * are given pointers into the Outcome held by shown_, and ListBar looks up a clicked bar's
 * elements in the same place. StatisticsAction keeps the latest file's path and one dialog, made
 * when first opened.
 */
#include "StatisticsDialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <new>

#include "HistogramView.h"
#include "platform/FileNames.h"
#include "platform/Runtime.h"
#include "plotting/FileRead.h"

namespace {

const QString Ellipsis(QChar(0x2026));

}  // namespace

StatisticsDialog::StatisticsDialog(QWidget* window, std::function<QString(const QString&)> goTo)
    : QDialog(window),
      goTo_(std::move(goTo)),
      file_(new QLabel(this)),
      table_(new QPlainTextEdit(this)),
      radii_(new HistogramView(QStringLiteral("Radius"), this)),
      angles_(new HistogramView(QStringLiteral("Smallest angle in degrees"), this)),
      caption_(new QLabel(this)),
      list_(new QListWidget(this)),
      message_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Data Statistics"));
    table_->setReadOnly(true);
    // A fixed font without wrapping keeps the columns of the text table in line.
    table_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    table_->setLineWrapMode(QPlainTextEdit::NoWrap);
    table_->setMinimumHeight(table_->fontMetrics().height() * 12);
    table_->setAccessibleName(QStringLiteral("Statistics"));
    file_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    caption_->setWordWrap(true);
    message_->setWordWrap(true);
    list_->setAccessibleName(QStringLiteral("Elements"));

    auto* histograms = new QHBoxLayout;
    histograms->addWidget(radii_);
    histograms->addWidget(angles_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(file_);
    layout->addWidget(table_);
    // The histograms and the list below have the same stretch, so they share the height left over
    // by the other rows.
    layout->addLayout(histograms, 1);
    layout->addWidget(caption_);
    layout->addWidget(list_, 1);
    layout->addWidget(message_);
    layout->addWidget(buttons);

    // The Close button has the reject role; reject hides the dialog, which brings hideEvent and so
    // stops a reading.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(radii_, &HistogramView::BarChosen, this, [this](int bar) { ListBar(true, bar); });
    connect(angles_, &HistogramView::BarChosen, this, [this](int bar) { ListBar(false, bar); });
    connect(list_, &QListWidget::itemActivated, this, &StatisticsDialog::Activated);
    resize(820, 640);
}

// Destroying the thread member asks it to stop and joins it, so this can wait until the reading
// next looks at its stop token.
StatisticsDialog::~StatisticsDialog() = default;

void StatisticsDialog::Read(const QString& path) {
    // The reading under way, if any, ends at its next record or part.
    reader_ = {};
    path_ = path;
    reading_ = true;
    shown_.reset();
    file_->setText(QStringLiteral("File: %1").arg(QFileInfo(path).fileName()));
    file_->setToolTip(path);
    table_->setPlainText(QStringLiteral("Reading the file") + Ellipsis);
    radii_->SetHistogram(nullptr);
    angles_->SetHistogram(nullptr);
    caption_->setText(QStringLiteral("Click a bar to list its elements, the smallest first."));
    list_->clear();
    message_->clear();

    // Joining the old thread does not remove a result it has already queued. If reading 1 has
    // posted its result and this makes serial_ 2, Show(1, ...) finds the mismatch and returns.
    const std::uint64_t serial = ++serial_;
    // The name is converted here and captured by value, so the worker never reads path_, which
    // belongs to the window's thread.
    reader_ = std::jthread([this, serial, name = platform::SystemName(path)](std::stop_token stop) {
        auto outcome = std::make_shared<Outcome>();
        try {
            // A state of the thread's own: the one the views draw from is not touched.
            plotting::PlotState state;
            plotting::ReadAsARun(name, state, [&stop] { return !stop.stop_requested(); });
            // A reading told to stop posts nothing, as its details may cover just part of the
            // file.
            if (stop.stop_requested()) return;
            outcome->Details = plotting::DetailsOf(state);
        } catch (const std::bad_alloc&) {
            // No exception may leave the thread's function, as that would end the program; each is
            // carried to Show instead, this one with a plain text.
            outcome->Error = std::make_exception_ptr(std::runtime_error("Out of memory"));
        } catch (...) {
            outcome->Error = std::current_exception();
        }
        // Widgets may be used on the window's thread only, so the result goes there through its
        // event queue.
        QMetaObject::invokeMethod(
            this, [this, serial, outcome] { Show(serial, outcome); }, Qt::QueuedConnection);
    });
}

void StatisticsDialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // Asks only, without joining, so that hiding does not wait; the next Read or the destructor
    // joins. Before a first reading there is no thread, and this does nothing.
    reader_.request_stop();
}

void StatisticsDialog::Show(std::uint64_t serial, std::shared_ptr<Outcome> outcome) {
    if (serial != serial_) return;  // a reading since given up
    reading_ = false;
    // After a failure shown_ stays empty, as Read left it, so ListBar has nothing to list. Shown
    // is emitted before the error is raised, so its listeners do not wait for the error to be
    // dealt with.
    if (outcome->Error) {
        table_->setPlainText(QStringLiteral("The file cannot be read."));
        caption_->clear();
        emit Shown();
        // As every failure is shown: in the error box, with where it lies.
        platform::RunHandler([&] { std::rethrow_exception(outcome->Error); });
        return;
    }
    // Stored before the histograms get their pointers: the bars must live as long as the
    // histograms may draw them.
    shown_ = std::move(outcome);
    const plotting::FileDetails& details = shown_->Details;
    table_->setPlainText(
        QString::fromStdString(plotting::StatisticsText(details.Statistics)).trimmed());
    radii_->SetHistogram(&details.RadiusBars);
    angles_->SetHistogram(&details.AngleBars);
    emit Shown();
}

// `circles` tells the histograms apart: true for a bar of the radii, false for one of the angles.
void StatisticsDialog::ListBar(bool circles, int bar) {
    if (!shown_) return;
    const plotting::FileDetails& details = shown_->Details;
    // One bar chosen at a time, of either histogram.
    (circles ? angles_ : radii_)->SetHistogram(circles ? &details.AngleBars : &details.RadiusBars);
    const plotting::Histogram& bars = circles ? details.RadiusBars : details.AngleBars;
    const std::vector<double>& values = circles ? details.Radii : details.Angles;
    // Total counts everything in the bar, while Numbers holds at most MostListed of them.
    const plotting::BarElements elements = plotting::ElementsInBar(bars, values, bar, MostListed);
    const auto b = static_cast<std::size_t>(bar);
    // Bar b lies between edges b and b + 1, so there is one more edge than there are bars.
    const QString from = ShortNumber(bars.Edges[b]), to = ShortNumber(bars.Edges[b + 1]);
    caption_->setText(
        circles
            ? QStringLiteral("%1 circles of radius %2 to %3, the smallest first:")
                  .arg(elements.Total)
                  .arg(from, to)
            : QStringLiteral("%1 triangles of smallest angle %2 to %3 degrees, the worst first:")
                  .arg(elements.Total)
                  .arg(from, to));
    list_->clear();
    message_->clear();
    const QString kind = circles ? QStringLiteral("circle") : QStringLiteral("triangle");
    for (const std::int64_t number : elements.Numbers) {
        // Elements are numbered from 1 and stored from 0: circle 1 has its radius in values[0].
        const double value = values[static_cast<std::size_t>(number - 1)];
        auto* item = new QListWidgetItem(
            circles ? QStringLiteral("Circle %1: radius %2").arg(number).arg(ShortNumber(value, 6))
                    : QStringLiteral("Triangle %1: smallest angle %2")
                          .arg(number)
                          .arg(ShortNumber(value, 6)),
            list_);
        // The text Activated hands to goTo_, such as "circle 17".
        item->setData(Qt::UserRole, QStringLiteral("%1 %2").arg(kind).arg(number));
        item->setToolTip(QStringLiteral("Double-click to go to it"));
    }
    // With 350 elements in the bar and 200 listed, the last row says that 150 more follow.
    const std::int64_t more = elements.Total - static_cast<std::int64_t>(elements.Numbers.size());
    if (more > 0) {
        auto* item = new QListWidgetItem(Ellipsis + QStringLiteral("and %1 more").arg(more), list_);
        // Without flags the row can be neither selected nor activated; it has no target text
        // either, which Activated checks for.
        item->setFlags(Qt::NoItemFlags);
    }
}

void StatisticsDialog::Activated(QListWidgetItem* item) {
    const QString target = item->data(Qt::UserRole).toString();
    if (target.isEmpty()) return;
    // goTo_ returns an empty text on success, which also clears the message of an earlier failure.
    message_->setText(goTo_(target));
}

QString StatisticsDialog::Table() const { return table_->toPlainText(); }
QString StatisticsDialog::Message() const { return message_->text(); }

StatisticsAction::StatisticsAction(QWidget* window, std::function<QString(const QString&)> goTo)
    : QObject(window),
      window_(window),
      goTo_(std::move(goTo)),
      action_(new QAction(QStringLiteral("Data Statistics") + Ellipsis, window)) {
    // There is no file to read until FileBegins names one.
    action_->setEnabled(false);
    connect(action_, &QAction::triggered, this,
            [this] { platform::RunHandler([this] { Open(); }); });
}

void StatisticsAction::FileBegins(const QString& path) {
    path_ = path;
    action_->setEnabled(true);
    // A hidden dialog is left alone; Open reads the new path when it is next wanted.
    if (dialog_ != nullptr && dialog_->isVisible()) dialog_->Read(path_);
}

void StatisticsAction::Open() {
    if (path_.isEmpty()) return;
    // Made once and kept when closed; the window, as its parent, deletes it.
    if (dialog_ == nullptr) dialog_ = new StatisticsDialog(window_, goTo_);
    // The same file, still shown, is not read again.
    if (!dialog_->isVisible() || dialog_->File() != path_) dialog_->Read(path_);
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}
