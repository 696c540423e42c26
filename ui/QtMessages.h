// Messages shown in modal message boxes over the main window.
#pragma once

#include "core/Messages.h"

#include <QPointer>
#include <QWidget>

namespace quorlen {

class QtMessages final : public Messages {
  public:
    void setParentWidget(QWidget* parent) { parent_ = parent; }
    void warning(const std::string& text) override;
    void error(const std::string& text) override;
    void information(const std::string& text) override;
    Answer confirm(const std::string& text, Answer unattended) override;

  private:
    QPointer<QWidget> parent_;
};

} // namespace quorlen
