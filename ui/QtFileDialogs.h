// File and folder dialogs of the toolkit behind the FileDialogs seam.
#pragma once

#include "core/Messages.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace quorlen {

// Implements FileDialogs with QFileDialog. Each call builds its own modal dialog over the parent
// widget, so no dialog state is kept between calls.
class QtFileDialogs final : public FileDialogs {
  public:
    // May be called at any time. Without a parent, the dialogs open with no owner window.
    void setParentWidget(QWidget* parent) { parent_ = parent; }
    std::optional<std::string> openFile(const std::string& title, const std::string& filter,
                                        const std::string& dir,
                                        const std::string& defaultExt) override;
    std::vector<std::string> openFiles(const std::string& title, const std::string& filter,
                                       const std::string& dir) override;
    std::optional<std::string> saveFile(const std::string& title, const std::string& filter,
                                        const std::string& dir, const std::string& defaultExt,
                                        const std::string& fileName, bool askOverwrite) override;
    std::optional<std::string> chooseFolder(const std::string& title,
                                            const std::string& dir) override;

    // "Fields|*.fld;*.ufld|All files|*.*" becomes "Fields (*.fld *.ufld);;All files (*)".
    static QString toQtFilter(const std::string& filter);

  private:
    // A QPointer becomes null when the widget is destroyed. A dialog opened after that gets no
    // parent rather than a dangling one.
    QPointer<QWidget> parent_;
};

} // namespace quorlen
