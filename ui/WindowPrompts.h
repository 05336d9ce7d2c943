#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>
#include <optional>
#include <string>

namespace tindral {

// How the main window and the helpers it wires speak to the user: by default message boxes over
// the window, in a test whatever the test records. The window owns them; its helpers hold a
// reference and so always use the boxes set last.
struct WindowPrompts {
  using Box = std::function<void(const QString& caption, const QString& text)>;
  // Asks `text` with `buttons` and returns the one chosen.
  using Question = std::function<QMessageBox::StandardButton(const QString& text,
                                                             QMessageBox::StandardButtons buttons)>;

  Box error;   // an error: the file name and the reason
  Box notice;  // something that is not an error
  Question question;

  // The bytes of a name a dialog gave; none (and `error` says why) when the name fits several
  // files whose names are not UTF-8 (ExactFileNameBytes).
  std::optional<std::string> ChosenFile(const QString& name) const;
};

// The window's caption, the title of its boxes.
inline const QString kWindowTitle = QStringLiteral("Tindral");

}  // namespace tindral
