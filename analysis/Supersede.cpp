// Field arithmetic over every cell and present layer of the region.
#include "analysis/Supersede.h"

#include <cmath>

namespace quorlen {

namespace {

// Written where no value results. run reads -500 and below as empty, so an empty cell of the
// result stays empty when the result is an operand again.
constexpr float Empty = -500;

// Sets layers 1 to LayerCount of every column in the region's range to 1; the constructor and run
// call it, the latter whenever the model's layout has changed.
void fillSingle(Field3D& r, const Model& m) {
    r.allocate(m.layout);
    for (int i = m.iBegin; i <= m.iEnd; ++i)
        for (int j = m.jBegin; j <= m.jEnd; ++j) {
            float* c = r.column(i, j);
            for (int k = 1, n = m.LayerCount(i, j); k <= n; ++k)
                c[k] = 1;
        }
    r.presence() = 0;
}

} // namespace

Supersede::Supersede(Model& m) : m_(m) {
    fillSingle(result_, m_);
}

std::array<std::string, 3> Supersede::operandCaptions() const {
    return {m_.fieldName(fSalinity), m_.fieldName(fTemperature), name_};
}

std::optional<std::string> Supersede::refusal(const std::string& name, Operand op1,
                                              Operand op2) const {
    // This is a lexicographic comparison. It refuses an empty name, a single space, or a name
    // whose first character sorts below a space; a name such as " a" passes.
    if (name <= " ") return std::string(NoResultNameMessage);
    for (Operand o : {op1, op2}) {
        // The Result operand is never checked. The slot number in the text counts fSalinity as 1.
        int slot = o == Operand::First ? fSalinity : fTemperature;
        if (o != Operand::Result && !m_.holdsData(slot))
            return "The field \"" + m_.fieldName(slot) + "\" (slot " +
                   std::to_string(slot - fSalinity + 1) + ") holds no data";
    }
    return std::nullopt;
}

bool Supersede::run(const std::string& name, Operand op1, double c1, Operation op, double c2,
                    Operand op2, Messages& msg) {
    if (auto why = refusal(name, op1, op2)) {
        // A missing name is the user's oversight; a slot without data is an error.
        if (*why == NoResultNameMessage)
            msg.warning(*why);
        else
            msg.error(*why);
        return false;
    }
    // A region loaded since the result was made has other cells: start again from "Single".
    if (result_.layout() != m_.layout.get()) fillSingle(result_, m_);
    name_ = name;
    // When an operand is Result, X or Y is result_ itself, the same memory that out writes to.
    auto array = [&](Operand o) -> const Field3D& {
        return o == Operand::First ? m_.Salinity : o == Operand::Second ? m_.Temperature : result_;
    };
    const Field3D& X = array(op1);
    const Field3D& Y = array(op2);
    bool divisionByZero = false;
    for (int i = m_.iBegin; i <= m_.iEnd; ++i)
        for (int j = m_.jBegin; j <= m_.jEnd; ++j) {
            const float* xs = X.column(i, j);
            const float* ys = Y.column(i, j);
            float* out = result_.column(i, j);
            for (int k = 1, n = m_.LayerCount(i, j); k <= n; ++k) {
                // Read before writing: a result operand combines each cell with its own
                // previous value.
                double x = xs[k], y = ys[k];
                float v = Empty;
                // Values at or below -500, or at or above 2e35, leave the cell Empty. The
                // coefficients apply only after this test: x = 3, c1 = 2, y = -1 and c2 = 4 with
                // Subtract give 6 - (-4) = 10.
                if (x > -500 && y > -500 && x < 2e35 && y < 2e35) {
                    x *= c1;
                    y *= c2;
                    switch (op) {
                    case Operation::Add:
                        v = float(x + y);
                        break;
                    case Operation::Subtract:
                        v = float(x - y);
                        break;
                    case Operation::Multiply:
                        v = float(x * y);
                        break;
                    case Operation::Divide:
                        // The scaled divisor is tested, so y = 0.5 with c2 = 1e-6 is 5e-7 and
                        // leaves the cell empty.
                        if (std::fabs(y) > 1e-6)
                            v = float(x / y);
                        else
                            divisionByZero = true;
                        break;
                    }
                    // A result beyond the range of a stored value is no value.
                    if (!std::isfinite(v)) v = Empty;
                }
                out[k] = v;
            }
        }
    // This is reported once, after the whole region. The run still succeeds and the result keeps
    // its empty cells.
    if (divisionByZero) msg.error(DivideByZeroMessage);
    return true;
}

// Any target other than 0 goes to the second field. Only layers 1 to LayerCount are copied, and
// the result's name replaces the slot's.
void Supersede::assign(int target) {
    Field3D& slot = target == 0 ? m_.Salinity : m_.Temperature;
    for (int i = m_.iBegin; i <= m_.iEnd; ++i)
        for (int j = m_.jBegin; j <= m_.jEnd; ++j) {
            const float* from = result_.column(i, j);
            float* to = slot.column(i, j);
            for (int k = 1, n = m_.LayerCount(i, j); k <= n; ++k)
                to[k] = from[k];
        }
    slot.presence() = 0;
    m_.fieldName(target == 0 ? fSalinity : fTemperature) = name_;
}

} // namespace quorlen
