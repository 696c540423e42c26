// Progress of long loops under the toolkit: pending events are processed once per step,
// the hourglass is shown while busy, and a Stop request ends a drawing at its next step.
#pragma once

#include "core/Messages.h"

namespace quorlen {

class QtProgress final : public Progress {
  public:
    // With `userInput` false only painting and window events run during a step, so a
    // file read cannot be disturbed by clicks; drawings allow input so Stop can be chosen.
    explicit QtProgress(bool userInput = false) : userInput_(userInput) {}
    bool step() override;
    void busy(bool on) override;

    bool StopDrawing = false;

  private:
    bool userInput_;
};

} // namespace quorlen
