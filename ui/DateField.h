// A date field that works like the date pickers scientists know: a click on the year, month
// or day selects that part, so typing replaces it (a plain date edit puts the cursor inside
// the full part and refuses the digits). The date changes when editing ends or an arrow is
// used, not with each digit, so a year on its way ("200" of "2004") never moves the other
// end of a period. Typed from the keyboard, a whole date goes in as written: the separator
// after a full part, to which the field has moved on already, does not skip the next part,
// and digits typed over the whole text start with the first part.
#pragma once

#include <QDateEdit>

namespace quorlen {

class DateField : public QDateEdit {
    Q_OBJECT
  public:
    explicit DateField(QWidget* parent = nullptr);

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    bool movedOn_ = false; // the last digit filled its part and the field moved to the next
};

} // namespace quorlen
