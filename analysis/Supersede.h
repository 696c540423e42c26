// Field arithmetic: a new 3D field computed cell by cell from two operands (the first slot,
// the second slot or the previous result) times coefficients, combined with + - * /. The
// result is kept under a name, can feed the next operation and can be assigned to either
// slot. The "Supersede" dialog and the "supersede" script command share this.
#pragma once

#include "core/Messages.h"
#include "core/Model.h"

#include <array>
#include <optional>
#include <string>

namespace quorlen {

enum class Operand { First = 0, Second = 1, Result = 2 };
enum class Operation { Add = 0, Subtract = 1, Multiply = 2, Divide = 3 };

inline constexpr const char* NoResultNameMessage = "You have to set result's name";
inline constexpr const char* DivideByZeroMessage =
    " Divide by zero. Result values are marked as empty";

class Supersede {
  public:
    // The result starts as 1 in every present layer, named "Single".
    explicit Supersede(Model& m);

    // Why a run with these choices is refused (no name, an operand slot without data), or
    // nothing.
    std::optional<std::string> refusal(const std::string& name, Operand op1, Operand op2) const;
    // Computes the result; false (with a message) when the name is missing or an operand slot
    // holds no data. Cells where an operand is empty (-500 or less) or the divisor is within
    // 1e-6 of zero become -500; division by such a number is reported once.
    bool run(const std::string& name, Operand op1, double c1, Operation op, double c2, Operand op2,
             Messages& msg);
    // Copies the result into slot 201 (target 0) or 202 (target 1) and names the slot.
    void assign(int target);

    const Field3D& SupersedeResult() const { return result_; }
    const std::string& SupersedeResultName() const { return name_; }
    // The captions of the operand choices: the two slots' names and the result's name.
    std::array<std::string, 3> operandCaptions() const;

  private:
    Model& m_;
    Field3D result_;
    std::string name_ = "Single";
};

} // namespace quorlen
