// The views' pictures, beyond the panel: a view's context menu (or the Menu
// key) offers "Copy Picture" (Ctrl+C) and "Save Picture As…" (Ctrl+S), which
// act on the view shown when used from the keyboard. The keys reach the
// pictures from every control of the window: a text field takes Ctrl+C and
// the Menu key for itself only while some of its text is selected.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QAction;
class QWidget;

#include "plotting/PlotState.h"
#include "plotting/VectorCanvas.h"

namespace platform {
class ImageView;
}

// True for a name whose extension asks for a vector picture: .svg or .pdf.
bool IsVectorPicture(const QString& path);
// Writes the picture of a view (0 circles, 1 centres, 2 mesh) as the run in
// `state` has drawn it so far, as SVG or PDF by the name's extension, whole
// or not at all: in its true geometry, or in the screen's pixels.
void WriteVectorPicture(
    const plotting::PlotState& state, int view, const QString& path,
    plotting::VectorCanvas::Geometry geometry = plotting::VectorCanvas::Geometry::True);

class PictureActions : public QObject {
    Q_OBJECT
public:
    // `shownView` gives the view shown now; `inputPath` the file of the last
    // run, beside which pictures are first saved.
    PictureActions(QWidget* window, std::function<platform::ImageView*()> shownView,
                   std::function<QString()> inputPath);

    QAction* CopyAction() const { return copy_; }
    QAction* SaveAction() const { return save_; }

    // Adds a view's context menu.
    void AddView(platform::ImageView* view);
    // Adds a group of actions to the views' menu, below the picture's own.
    void AddMenuActions(const QList<QAction*>& actions) { more_.append(actions); }
    // The menu of the view shown, for the Menu key.
    void ShowMenuOfShownView();

    void Copy(platform::ImageView* view);
    void Save(platform::ImageView* view);

    // Replaces the dialog that asks where to save, for tests: the chosen
    // path, or nothing when the user cancels. An empty function restores it.
    using NameChooser = std::function<std::optional<QString>()>;
    void SetNameChooser(NameChooser chooser) { chooseName_ = std::move(chooser); }

    // Who writes a vector picture (SVG, PDF) of a view, as shapes: in their
    // true geometry, or in the screen's pixels when the type box asked so.
    using VectorWriter = std::function<void(platform::ImageView* view, const QString& path,
                                            plotting::VectorCanvas::Geometry geometry)>;
    void SetVectorWriter(VectorWriter writer) { writeVector_ = std::move(writer); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowMenu(platform::ImageView* view, QPoint globalPosition);
    struct SaveChoice {
        QString Path;
        plotting::VectorCanvas::Geometry Geometry = plotting::VectorCanvas::Geometry::True;
    };
    std::optional<SaveChoice> RunSaveDialog();

    QWidget* window_;
    std::function<platform::ImageView*()> shownView_;
    std::function<QString()> inputPath_;
    QAction* copy_;
    QAction* save_;
    QList<QList<QAction*>> more_;
    platform::ImageView* menuView_ = nullptr;  // the view whose menu is open
    NameChooser chooseName_;
    VectorWriter writeVector_;
    QString saveFolder_;  // where the last picture was saved
};
