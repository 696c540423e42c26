// An edit field that takes the focus back, without a message, when the user leaves it with a
// text it does not accept (by default: a text that is not a number).
#pragma once

#include <QLineEdit>
#include <functional>
#include <string>

namespace quorlen {

class NumberEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit NumberEdit(const QString& text = {}, QWidget* parent = nullptr);
    // Replaces the test of the text (the text as the field holds it, mask signs removed).
    void setAcceptable(std::function<bool(const std::string&)> f) { acceptable_ = std::move(f); }
    // The text without the literal signs of an input mask.
    std::string value() const;
    bool acceptable() const { return acceptable_(value()); }

  protected:
    void focusOutEvent(QFocusEvent* e) override;

  private:
    std::function<bool(const std::string&)> acceptable_;
};

} // namespace quorlen
