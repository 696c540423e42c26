// Gives the push buttons and check boxes of a window access keys (Alt + letter) where their
// captions have none; the letters of the menu bar above them stay the menu bar's.
#pragma once

class QWidget;

namespace quorlen {

void giveAccessKeys(QWidget* root);

} // namespace quorlen
