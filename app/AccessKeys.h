// Access keys (Alt + letter) for the buttons of a window, so that a window built without them
// can still be worked from the keyboard alone.
#pragma once

#include <string>
#include <vector>

namespace quorlen {

// The access key of a caption ("&Request" -> 'r'), lower-case, or 0 when it has none ("&&"
// stands for a plain ampersand).
char accessKeyOf(const std::string& caption);

// The captions of one window with an access key given to each that has none: the first
// letter of a word not taken yet, else any letter or digit not taken yet; a caption whose
// characters are all taken stays as it is. Keys already in `captions` and those in `reserved`
// (the menu bar's, for instance) are taken from the start, so no key is given twice.
std::vector<std::string> withAccessKeys(const std::vector<std::string>& captions,
                                        const std::string& reserved);

} // namespace quorlen
