// File dialogs: titles, filters, default extensions, start folders and the overwrite question.
#include "ui/QtFileDialogs.h"

#include <QFileDialog>
#include <QStringList>

namespace quorlen {

// Splits the filter on '|' into alternating description and pattern fields and pairs them. A
// trailing description without a pattern field is dropped by the k + 1 bound. For example,
// "Fields|*.fld;*.ufld" gives parts ["Fields", "*.fld;*.ufld"], which is one pair, written as
// "Fields (*.fld *.ufld)". An empty filter gives one empty part, so no pair is made and the result
// is empty.
QString QtFileDialogs::toQtFilter(const std::string& filter) {
    QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList out;
    for (int k = 0; k + 1 < parts.size(); k += 2) {
        // Skipping empty parts stops a trailing ';' such as "*.fld;" from adding an empty pattern
        // inside the parentheses.
        QStringList patterns = parts[k + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (auto& p : patterns)
            if (p == QLatin1String("*.*")) p = QStringLiteral("*"); // files without a dot too
        out << parts[k] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QStringLiteral(")");
    }
    // Qt expects separate filters to be joined with ";;".
    return out.join(QStringLiteral(";;"));
}

namespace {

// Runs the dialog modally. On cancel it returns an empty vector, which each caller takes to mean
// that nothing was chosen.
std::vector<std::string> run(QFileDialog& d) {
    std::vector<std::string> files;
    if (d.exec() == QDialog::Accepted)
        for (const auto& f : d.selectedFiles())
            files.push_back(f.toStdString());
    return files;
}

} // namespace

// ExistingFile mode accepts only a file that exists. The first selected file is returned, or
// nullopt if the dialog is cancelled.
std::optional<std::string> QtFileDialogs::openFile(const std::string& title,
                                                   const std::string& filter,
                                                   const std::string& dir,
                                                   const std::string& defaultExt) {
    QFileDialog d(parent_, QString::fromStdString(title), QString::fromStdString(dir),
                  toQtFilter(filter));
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::ExistingFile);
    // Qt appends this suffix to a typed name that has no suffix of its own. An empty defaultExt
    // adds nothing.
    d.setDefaultSuffix(QString::fromStdString(defaultExt));
    auto files = run(d);
    if (files.empty()) return std::nullopt;
    return files.front();
}

// ExistingFiles mode lets several existing files be picked at once. Cancelling gives an empty
// vector.
std::vector<std::string> QtFileDialogs::openFiles(const std::string& title,
                                                  const std::string& filter,
                                                  const std::string& dir) {
    QFileDialog d(parent_, QString::fromStdString(title), QString::fromStdString(dir),
                  toQtFilter(filter));
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::ExistingFiles);
    return run(d);
}

std::optional<std::string> QtFileDialogs::saveFile(const std::string& title,
                                                   const std::string& filter,
                                                   const std::string& dir,
                                                   const std::string& defaultExt,
                                                   const std::string& fileName, bool askOverwrite) {
    QFileDialog d(parent_, QString::fromStdString(title), QString::fromStdString(dir),
                  toQtFilter(filter));
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    d.setDefaultSuffix(QString::fromStdString(defaultExt));
    // The option is the inverse of askOverwrite. With askOverwrite false, an existing file is
    // accepted without a question.
    d.setOption(QFileDialog::DontConfirmOverwrite, !askOverwrite);
    // Preselects the proposed name. An empty fileName leaves the dialog's own choice in place.
    if (!fileName.empty()) d.selectFile(QString::fromStdString(fileName));
    auto files = run(d);
    if (files.empty()) return std::nullopt;
    return files.front();
}

std::optional<std::string> QtFileDialogs::chooseFolder(const std::string& title,
                                                       const std::string& dir) {
    QString d = QFileDialog::getExistingDirectory(parent_, QString::fromStdString(title),
                                                  QString::fromStdString(dir));
    // getExistingDirectory returns an empty string on cancel, and this maps it to nullopt.
    if (d.isEmpty()) return std::nullopt;
    return d.toStdString();
}

} // namespace quorlen
