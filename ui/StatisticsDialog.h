// "Data Statistics…" in the views' menu: the statistics of the file the views
// show (as velmora --stats prints them), histograms of its radii and of its
// triangles' smallest angles, and, for the bar clicked, its elements worst
// first, each of which Go To shows. The file is read again on a thread of its
// own, as a run reads it, so that the window goes on meanwhile.
#pragma once

#include <QDialog>
#include <QObject>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "plotting/Histogram.h"
#include "plotting/PlotState.h"

class HistogramView;
class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QWidget;

class StatisticsDialog : public QDialog {
    Q_OBJECT
public:
    // The most elements of a bar listed at once.
    static constexpr std::size_t MostListed = 200;

    // `goTo` goes to what a text names, as Go To does: empty when it went
    // there, else what to tell the user.
    StatisticsDialog(QWidget* window, std::function<QString(const QString&)> goTo);
    ~StatisticsDialog() override;

    // Reads `path` and shows what it holds once read; a reading under way
    // is given up.
    void Read(const QString& path);
    // True while a file is being read.
    bool Reading() const { return reading_; }
    QString File() const { return path_; }

    // What it shows, for tests.
    QString Table() const;
    HistogramView* Radii() const { return radii_; }
    HistogramView* Angles() const { return angles_; }
    QListWidget* Elements() const { return list_; }
    QString Message() const;

signals:
    // The file has been read, or has failed to be.
    void Shown();

protected:
    // Closed, it reads no more: opened again, it reads the file again.
    void hideEvent(QHideEvent* event) override;

private:
    struct Outcome {
        plotting::FileDetails Details;
        std::exception_ptr Error;
    };
    void Show(std::uint64_t serial, std::shared_ptr<Outcome> outcome);
    void ListBar(bool circles, int bar);
    void Activated(QListWidgetItem* item);

    std::function<QString(const QString&)> goTo_;
    QLabel* file_;
    QPlainTextEdit* table_;
    HistogramView* radii_;
    HistogramView* angles_;
    QLabel* caption_;
    QListWidget* list_;
    QLabel* message_;
    QString path_;
    bool reading_ = false;
    std::uint64_t serial_ = 0;  // of the latest reading
    std::shared_ptr<Outcome> shown_;
    // Last, so that it has ended before anything it reports to is gone.
    std::jthread reader_;
};

// The menu's action, and the dialog it opens for the file the views show.
class StatisticsAction : public QObject {
    Q_OBJECT
public:
    StatisticsAction(QWidget* window, std::function<QString(const QString&)> goTo);

    QAction* Action() const { return action_; }
    // A run of `path` begins: the action can act, and an open dialog turns
    // to that file.
    void FileBegins(const QString& path);
    // Opens the dialog (or brings it up) for the file of the latest run.
    void Open();
    StatisticsDialog* Dialog() const { return dialog_; }

private:
    QWidget* window_;
    std::function<QString(const QString&)> goTo_;
    QAction* action_;
    QString path_;
    StatisticsDialog* dialog_ = nullptr;
};
