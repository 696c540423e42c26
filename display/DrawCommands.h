// The drawing commands of a child window: their popup captions, script names, view (2D or
// 3D), the works each queues in order, and when they are enabled.
#pragma once

#include "core/Model.h"

#include <array>
#include <span>
#include <string_view>

namespace quorlen {

class FieldView;

enum class CommandNeeds {
    ScalarField,  // not Velocity or Wind
    VectorField,  // Velocity or Wind
    ModelResults, // model results are loaded
};

struct DrawCommand {
    std::string_view name;    // the name the `render` script command takes
    std::string_view caption; // the popup menu caption; empty for script-only commands
    bool case3D;
    std::array<int, 4> workList;
    int workCount;
    CommandNeeds needs;

    std::span<const int> works() const { return {workList.data(), std::size_t(workCount)}; }
};

// All drawing commands, in popup menu order (script-only ones last).
std::span<const DrawCommand> drawCommands();
// The command of a script name (lower case), or null. "default" is not in the table: it is
// the default drawing, whose works depend on the field and the options.
const DrawCommand* findDrawCommand(std::string_view name);

// Enabled by the current field and the loaded results, and only when the command draws
// something already (one of its works besides land boundaries exists).
bool isDrawCommandEnabled(const DrawCommand& c, const Model& m);

// Queues the command's works and runs them.
void runDrawCommand(FieldView& v, const DrawCommand& c);
// "Draw (default)": vectors for Velocity and Wind, smart colour otherwise; land; the
// filled cells when the last script "draw" asked for them; current and wind overlays as
// the options say.
void DrawDefault(FieldView& v);

} // namespace quorlen
