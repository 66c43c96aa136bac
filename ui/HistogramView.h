// A histogram drawn as bars, for "Data Statistics…": a click on a bar (or
// the arrow keys) chooses it, and the tool tip over a bar says what it holds.
#pragma once

#include <QString>
#include <QWidget>

#include "plotting/Histogram.h"

class HistogramView : public QWidget {
    Q_OBJECT
public:
    // `title` names the values.
    explicit HistogramView(QString title, QWidget* parent = nullptr);

    // The histogram shown (none: an empty frame with "none"); no bar chosen.
    void SetHistogram(const plotting::Histogram* histogram);
    const plotting::Histogram* Shown() const { return histogram_; }
    int ChosenBar() const { return chosen_; }
    // Chooses a bar that holds something, as a click on it does; -1 for none.
    void ChooseBar(int bar);
    // The bar under a point of the widget, or -1.
    int BarAt(QPoint point) const;
    // Where a bar lies, for tests and tool tips.
    QRect BarRect(int bar) const;

signals:
    void BarChosen(int bar);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    QSize sizeHint() const override { return {380, 170}; }
    QSize minimumSizeHint() const override { return {240, 120}; }

private:
    QRect PlotArea() const;
    QString Caption() const;

    QString title_;
    const plotting::Histogram* histogram_ = nullptr;
    int chosen_ = -1;
};

// An edge or value as the histograms write it: to `digits` significant
// digits, with a point whatever the locale, as --stats writes its numbers.
QString ShortNumber(double value, int digits = 3);
