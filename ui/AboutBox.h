// The about box: title, version line, makers, a link to the product's page and "Close";
// a click anywhere on it closes it.
#pragma once

#include <QDialog>

namespace quorlen {

class AboutBox : public QDialog {
    Q_OBJECT
  public:
    explicit AboutBox(QWidget* parent = nullptr);

  protected:
    void mousePressEvent(QMouseEvent* e) override;
};

} // namespace quorlen
