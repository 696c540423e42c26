// A date field that works like the date pickers scientists know: a click on the year, month
// or day selects that part, so typing replaces it (a plain date edit puts the cursor inside
// the full part and refuses the digits). The date changes when editing ends or an arrow is
// used, not with each digit, so a year on its way ("200" of "2004") never moves the other
// end of a period.
#pragma once

#include <QDateEdit>

namespace quorlen {

class DateField : public QDateEdit {
    Q_OBJECT
  public:
    explicit DateField(QWidget* parent = nullptr);

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

} // namespace quorlen
