/*
 * Lets each of the three views (0 circles, 1 centres, 2 mesh) be coloured by a value and paints
 * its colour bar. The choice and its scale live in the shared plot state: a menu entry leads to
 * Choose, which stores the value, finds its range and scale and asks for a redraw, while the
 * decoration set on each view lays the bar out afresh from that state when it is painted.
 * StartFile has to come before a run, since it names the file that RangeOfFile reads and clears
 * the scales of the file before.
 */
#include "ColourByAction.h"

#include <QAction>
#include <QActionGroup>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QSettings>
#include <QWidget>
#include <array>
#include <utility>

#include "ViewZoom.h"
#include "platform/FileNames.h"
#include "platform/Fonts.h"
#include "platform/ImageView.h"
#include "platform/Runtime.h"

namespace {

using plotting::ColourValue;

// Indexed by view number. A choice is found again at the next start by its key, so renaming a key
// loses it.
const std::array<QString, 3> Settings = {QStringLiteral("view/colourBy/circles"),
                                         QStringLiteral("view/colourBy/centers"),
                                         QStringLiteral("view/colourBy/mesh")};
// The menu's order, which must stay that of the enum: the constructor fills values_ from this
// list, and ValueAction looks an entry up by the enum's number.
constexpr ColourValue Values[] = {ColourValue::AsDesigned, ColourValue::Radius,
                                  ColourValue::CircleNumber, ColourValue::SmallestAngle,
                                  ColourValue::Area};

QColor ColourOf(plotting::TColor color) { return QColor::fromRgb(platform::ToRgb(color)); }

// The length goes along because a string_view need not end in a zero.
QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A run is drawing (or has been halted in a handler of its own).
bool Running(const plotting::PlotState& state) { return state.Drawn && !state.RunEnded; }

}  // namespace

void PaintColourBar(QPainter& painter, const plotting::ColourBar& bar) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRect(bar.Left, bar.Top, bar.Width, bar.Height), Qt::white);
    // The frame one view pixel wide inside the box's edge, as a canvas draws it.
    painter.setPen(QPen(ColourOf(plotting::clBarFrame), 1));
    painter.setBrush(Qt::NoBrush);
    // The half pixel centres the pen on a pixel: with Left 10 and Width 20 the outline runs from
    // 10.5 to 29.5, so it covers pixels 10 to 29 and stays inside the box.
    painter.drawRect(QRectF(bar.Left + 0.5, bar.Top + 0.5, bar.Width - 1, bar.Height - 1));
    for (const plotting::BarSwatch& s : bar.Swatches) {
        painter.fillRect(QRect(s.Left, s.Top, s.Width, s.Height), ColourOf(s.Colour));
    }
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(platform::NumbersFont());
    painter.setPen(ColourOf(plotting::clBarText));
    for (const plotting::BarText& t : bar.Texts) {
        painter.drawText(QPointF(t.Left, t.Baseline), Text(t.Text));
    }
    painter.restore();
}

ColourByAction::ColourByAction(QWidget* window, plotting::PlotState& state, ViewZoom& zoom,
                               std::vector<platform::ImageView*> views,
                               std::function<int()> shownView)
    : QObject(window),
      state_(state),
      zoom_(zoom),
      views_(std::move(views)),
      shownView_(std::move(shownView)),
      menu_(new QMenu(QStringLiteral("Colour By"), window)),
      group_(new QActionGroup(this)) {
    action_ = menu_->menuAction();
    for (const ColourValue value : Values) {
        QAction* entry = menu_->addAction(Text(plotting::ColourValueName(value)));
        entry->setCheckable(true);
        group_->addAction(entry);
        values_.push_back(entry);
        // The view is asked for when the entry is clicked, as one menu serves all three. The
        // signal is triggered, not toggled, because ShowFor ticks entries with setChecked, which
        // must not count as a choice.
        connect(entry, &QAction::triggered, this,
                [this, value] { platform::RunHandler([&] { Choose(shownView_(), value); }); });
    }
    connect(menu_, &QMenu::aboutToShow, this, [this] { ShowFor(shownView_()); });
    // A stored word that is unknown or does not fit the view, such as a mesh value under the
    // circles' key, is passed over and the view keeps its default. Only the value is restored; its
    // scale needs a file.
    for (int view = 0; view < 3; ++view) {
        const QString word = QSettings().value(Settings[static_cast<std::size_t>(view)]).toString();
        const std::optional<ColourValue> value = plotting::ColourValueOfWord(word.toStdString());
        if (value && plotting::ColourFits(*value, view)) {
            state_.Colours.Views[static_cast<std::size_t>(view)].Value = *value;
        }
        // The user's decimal separator on the screen; a picture, like every
        // file the program writes, has the point.
        views_[static_cast<std::size_t>(view)]->SetDecoration(
            [this, view](QPainter& painter, bool onScreen) {
                const std::string separator =
                    onScreen ? QLocale().decimalPoint().toStdString() : std::string(".");
                if (const auto bar = plotting::LayOutColourBar(state_, view, separator)) {
                    PaintColourBar(painter, *bar);
                }
            });
    }
}

QAction* ColourByAction::ValueAction(ColourValue value) const {
    return values_[static_cast<std::size_t>(value)];
}

// Only the values that colour the view the menu is for.
void ColourByAction::ShowFor(int view) {
    const ColourValue chosen = state_.Colours.Views[static_cast<std::size_t>(view)].Value;
    for (const ColourValue value : Values) {
        QAction* entry = ValueAction(value);
        entry->setVisible(plotting::ColourFits(value, view));
        entry->setChecked(value == chosen);
    }
}

void ColourByAction::Choose(int view, ColourValue value) {
    if (view < 0 || view > 2 || !plotting::ColourFits(value, view)) return;
    plotting::ViewColouring& colouring = state_.Colours.Views[static_cast<std::size_t>(view)];
    platform::ImageView* shown = views_[static_cast<std::size_t>(view)];
    // Saved ahead of the returns below, so the choice is remembered even when reading its range is
    // given up.
    QSettings().setValue(Settings[static_cast<std::size_t>(view)],
                         Text(plotting::ColourValueWord(value)));
    // The same value again is work only if its scale is missing, as after a reading that was given
    // up: choosing it once more then tries again.
    if (value == colouring.Value && (value == ColourValue::AsDesigned || colouring.Scale)) return;
    colouring.Value = value;
    // The old scale belongs to the old value and must not colour the new one while a range is
    // being read.
    plotting::SetColourScale(state_, view, std::nullopt);
    // The marks' fill, which only a coloured view changes, as it was.
    shown->Canvas().SetBrushColor(plotting::clWhite);
    if (value != ColourValue::AsDesigned && state_.Drawn) {
        // A mesh gets its scale once it is read whole, a run's circles from
        // the whole file, what a run drew from that.
        std::optional<plotting::ValueRange> range;
        if (view != 2 && Running(state_)) {
            // The range reader may keep the window alive, so another run or choice can arrive
            // before it returns. The serial and the value, compared afterwards, tell whether this
            // answer is still wanted.
            const std::uint64_t serial = state_.RunSerial;
            range = RangeOfFile(value);
            // Given up, or chosen otherwise meanwhile: the newer choice holds.
            if (!range || state_.RunSerial != serial || colouring.Value != value) return;
        } else {
            range = plotting::DrawnRange(state_, view, value);
        }
        plotting::SetColourScale(state_, view, plotting::ScaleOf(*range));
        colouring.BarCorner = plotting::LeastCoveredCorner(state_, view);
    }
    zoom_.RedrawInPlace();
    shown->update();
}

std::optional<plotting::ValueRange> ColourByAction::RangeOfFile(ColourValue value) {
    if (readRange_) return readRange_(file_, value);
    return plotting::FileCircleRange(platform::SystemName(file_), value);
}

bool ColourByAction::StartFile(const QString& path, const std::function<bool()>& between) {
    file_ = path;
    // The mesh is cleared too, though the loop below gives scales only to circles and centres.
    for (int view = 0; view < 3; ++view) plotting::SetColourScale(state_, view, std::nullopt);
    // A copy, so that `between` is asked during these readings only and does not stay in the
    // shared options.
    plotdata::TableOptions reading = state_.Reading;
    reading.Between = between;
    for (int view = 0; view < 2; ++view) {
        const ColourValue value = state_.Colours.Views[static_cast<std::size_t>(view)].Value;
        if (value == ColourValue::AsDesigned) continue;
        const std::optional<plotting::ValueRange> range =
            plotting::FileCircleRange(platform::SystemName(path), value, reading);
        // Giving up at the centres leaves a scale already set for the circles in place.
        if (!range) return false;
        plotting::SetColourScale(state_, view, plotting::ScaleOf(*range));
    }
    return true;
}

void ColourByAction::PlaceBars() {
    for (int view = 0; view < 3; ++view) {
        if (!plotting::Coloured(state_, view)) continue;
        state_.Colours.Views[static_cast<std::size_t>(view)].BarCorner =
            plotting::LeastCoveredCorner(state_, view);
        views_[static_cast<std::size_t>(view)]->update();
    }
}

void ColourByAction::RunEnded() { PlaceBars(); }

void ColourByAction::Moved() {
    // During a run the bars stay where they are; RunEnded places them when the drawing is
    // complete.
    if (!Running(state_)) PlaceBars();
}
