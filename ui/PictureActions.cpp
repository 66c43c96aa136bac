/*
 * Copies and saves the pictures of the window's views, from the keyboard or from a view's context
 * menu, and writes pictures as shapes. Both actions find their view the same way: the one whose
 * menu is open, or else the one the window gives as shown. Saving asks for a path first, then
 * hands SVG and PDF names to the vector writer that was set and other names to the raster writer.
 * The folder of a finished save is where the next dialog starts.
 */
#include "PictureActions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeDatabase>

#include "platform/ImageView.h"
#include "platform/Runtime.h"
#include "platform/SavedFile.h"
#include "plotting/ColourBar.h"
#include "plotting/Redraw.h"
#include "plotting/VectorCanvas.h"

bool IsVectorPicture(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QStringLiteral("svg") || suffix == QStringLiteral("pdf");
}

void WriteVectorPicture(const plotting::PlotState& state, int view, const QString& path,
                        plotting::VectorCanvas::Geometry geometry) {
    // Any suffix but pdf gives SVG, so a name is to be checked with IsVectorPicture beforehand.
    // The comparison is in lower case: "plot.PDF" is a PDF.
    const auto format = QFileInfo(path).suffix().toLower() == QStringLiteral("pdf")
                            ? plotting::VectorCanvas::Format::Pdf
                            : plotting::VectorCanvas::Format::Svg;
    platform::WriteWholeFile(
        path, QStringLiteral("picture"), [&](const platform::ByteWriter& write) {
            const auto bar = plotting::LayOutColourBar(state, view);
            plotting::VectorCanvas picture(format, state.Width, state.Height, write,
                                           state.ShowNumbers || bar, geometry);
            // The bar comes after the shapes because later drawing covers earlier in both formats.
            // Finish comes last, and inside the callback, where `write` is at hand.
            plotting::DrawAgain(state, view, picture);
            if (bar) plotting::DrawColourBar(*bar, picture);
            picture.Finish();
        });
}

PictureActions::PictureActions(QWidget* window, std::function<platform::ImageView*()> shownView,
                               std::function<QString()> inputPath)
    : QObject(window),
      window_(window),
      shownView_(std::move(shownView)),
      inputPath_(std::move(inputPath)),
      copy_(new QAction(QStringLiteral("Copy Picture"), window)),
      save_(new QAction(QStringLiteral("Save Picture As") + QChar(0x2026), window)) {
    copy_->setShortcut(QKeySequence::Copy);
    save_->setShortcut(QKeySequence::Save);
    for (QAction* action : {copy_, save_}) {
        // A shortcut needs a widget that owns its action: added to the window, both answer
        // whichever of its controls has the focus.
        action->setShortcutContext(Qt::WindowShortcut);
        window->addAction(action);
    }
    // From a menu, for its view; from the keyboard, for the view shown.
    const auto target = [this] { return menuView_ != nullptr ? menuView_ : shownView_(); };
    connect(copy_, &QAction::triggered, this,
            [this, target] { platform::RunHandler([&] { Copy(target()); }); });
    connect(save_, &QAction::triggered, this,
            [this, target] { platform::RunHandler([&] { Save(target()); }); });
    // Only the text fields that exist at this moment get the filter, so the window has to build
    // its fields before it makes this object.
    for (QLineEdit* edit : window->findChildren<QLineEdit*>()) edit->installEventFilter(this);
}

void PictureActions::AddView(platform::ImageView* view) {
    // With this policy the view emits the signal instead of opening a menu itself. The point comes
    // in the view's own coordinates, while QMenu::exec wants those of the screen.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](QPoint at) { ShowMenu(view, view->mapToGlobal(at)); });
}

bool PictureActions::eventFilter(QObject* watched, QEvent* event) {
    // A text field claims Ctrl+C and the Menu key for its text; with nothing
    // selected there is no text to copy, and they go to the picture.
    const auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit == nullptr || edit->hasSelectedText()) return false;
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        return true;  // not claimed: the window's shortcut fires
    }
    // Only the keyboard's request is taken: a right click in the field still opens the field's own
    // menu.
    if (event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        ShowMenuOfShownView();
        return true;
    }
    return false;
}

void PictureActions::ShowMenuOfShownView() {
    platform::ImageView* view = shownView_();
    ShowMenu(view, view->mapToGlobal(view->rect().center()));
}

void PictureActions::ShowMenu(platform::ImageView* view, QPoint globalPosition) {
    const bool drawn = view->Canvas().HasPicture();
    copy_->setEnabled(drawn);
    save_->setEnabled(drawn);
    // Set before exec, which runs its own event loop until the menu closes: the handler of a
    // chosen action runs within it and must find this view, which need not be the one shown.
    menuView_ = view;
    QMenu menu(window_);
    menu.addAction(copy_);
    menu.addAction(save_);
    for (const QList<QAction*>& group : more_) {
        menu.addSeparator();
        menu.addActions(group);
    }
    menu.exec(globalPosition);
    // Back to the rules for the keyboard. Left set, menuView_ would keep Ctrl+C on this view; left
    // disabled, the actions would ignore their shortcuts even once a picture is drawn. Copy and
    // Save look for a picture themselves, so enabling both is right for an empty view too.
    menuView_ = nullptr;
    copy_->setEnabled(true);
    save_->setEnabled(true);
}

void PictureActions::Copy(platform::ImageView* view) {
    if (!view->Canvas().HasPicture()) return;
    QGuiApplication::clipboard()->setImage(view->DecoratedPicture());
}

void PictureActions::Save(platform::ImageView* view) {
    if (!view->Canvas().HasPicture()) return;
    // A run in progress halts here while the dialog is open; what it has
    // drawn up to then is saved.
    std::optional<SaveChoice> choice;
    // A cancel leaves `choice` empty on either path. A chooser gives a path alone, so its pictures
    // take the default, true geometry.
    if (!chooseName_) {
        choice = RunSaveDialog();
    } else if (const std::optional<QString> path = chooseName_()) {
        choice = SaveChoice{*path};
    }
    if (!choice) return;
    const QString& path = choice->Path;
    const QString suffix = QFileInfo(path).suffix().toLower();
    // With no vector writer set, an .svg or .pdf name goes to the raster writer like any other.
    if (writeVector_ && (suffix == QStringLiteral("svg") || suffix == QStringLiteral("pdf"))) {
        writeVector_(view, path, choice->Geometry);
    } else {
        platform::WritePicture(view->DecoratedPicture(), path);
    }
    // Not reached when a writer throws: a failed save leaves the next dialog's folder as it was.
    saveFolder_ = QFileInfo(path).absolutePath();
}

std::optional<PictureActions::SaveChoice> PictureActions::RunSaveDialog() {
    QFileDialog dialog(window_, QStringLiteral("Save Picture As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList types;
    for (const QByteArray& type : QImageWriter::supportedMimeTypes())
        types << QString::fromLatin1(type);
    // As shapes, for documents: sharp at any size.
    types << QStringLiteral("image/svg+xml") << QStringLiteral("application/pdf");
    // This replaces the dialog's name filters with ones made from the types, so the two screen
    // filters can only be appended after it.
    dialog.setMimeTypeFilters(types);
    // The same in whole view pixels, as the screen shows them.
    const QString screenSvg = QStringLiteral("SVG, screen pixels (*.svg)");
    const QString screenPdf = QStringLiteral("PDF, screen pixels (*.pdf)");
    dialog.setNameFilters(dialog.nameFilters() << screenSvg << screenPdf);
    dialog.selectMimeTypeFilter(QStringLiteral("image/png"));
    // A bare name gets the extension of the type chosen in the type box.
    const auto followType = [&] {
        // The screen filters have no MIME type of their own and are known by their text alone,
        // which must therefore stay the same as in the list.
        const QString filter = dialog.selectedNameFilter();
        const QMimeType type = QMimeDatabase().mimeTypeForName(dialog.selectedMimeTypeFilter());
        dialog.setDefaultSuffix(filter == screenSvg   ? QStringLiteral("svg")
                                : filter == screenPdf ? QStringLiteral("pdf")
                                : type.isValid()      ? type.preferredSuffix()
                                                      : QStringLiteral("png"));
    };
    // The signal reports later choices of the user, not the type selected above, which needs this
    // first call.
    followType();
    connect(&dialog, &QFileDialog::filterSelected, &dialog, followType);
    // Beside the input file, until a picture has been saved elsewhere.
    const QString input = inputPath_();
    const QString folder = !saveFolder_.isEmpty() ? saveFolder_
                           : !input.isEmpty()     ? QFileInfo(input).absolutePath()
                                                  : QDir::homePath();
    dialog.setDirectory(folder);
    // Only the last extension is cut: "run.2.ini" offers "run.2.png".
    if (!input.isEmpty()) dialog.selectFile(QFileInfo(input).completeBaseName() + ".png");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // The geometry follows the type box, not the name: "a.svg" typed while PNG is chosen comes
    // back with the true geometry.
    const QString filter = dialog.selectedNameFilter();
    return SaveChoice{dialog.selectedFiles().first(), filter == screenSvg || filter == screenPdf
                                                          ? plotting::VectorCanvas::Geometry::Pixels
                                                          : plotting::VectorCanvas::Geometry::True};
}
