// A raised bevel line along one edge of its box.
#pragma once

#include <QWidget>

namespace platform {

class Bevel : public QWidget {
public:
    enum class Edge { Top, Left, Right };
    Bevel(Edge edge, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Edge edge_;
};

}  // namespace platform
